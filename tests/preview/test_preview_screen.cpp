// The preview screen in the running app against the local backend: the PDF's
// pages, toolbar and go-to-page dialog; an offline PDF without any download; the
// download overlay dismissed with Escape; text, invalid UTF-8 and rtf; audio and
// an mp4 of another type in the player; the image's zoom; and a share
// notification that opens the shares page and the shared entry's preview.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "auth/auth_state.h"
#include "core/app_http_client.h"
#include "core/pictures.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"
#include "drive/offlined_entries.h"
#include "drive/qml/file_list_actions.h"
#include "main/startup.h"
#include "notifications/notifications.h"
#include "preview/file_preview_screen.h"
#include "preview/file_preview_state.h"
#include "preview/preview_text.h"
#include "preview/support_preview.h"
#include "support/await.h"
#include "support/sample_pictures.h"
#include "support/screen_rig.h"
#include "transfers/file_upload.h"
#include "transfers/transfer_queue.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A QML plugin linked in statically is registered through this import; without it the engine could
// not find the module's types when the app starts inside the test.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

/// Pictures of the window go to $ABRINAK_TEST_SCREENSHOTS when it is set.
void shoot(const QString &name)
{
    saveScreenshot(name, "ABRINAK_TEST_SCREENSHOTS", 0);
}

// The messages seen since the last clear. A test that inspects the log clears the list just before
// the action it checks, so that earlier output cannot decide the result.
QStringList g_console;
// The handler that was active before recordConsole: kept by initTestCase, called for each message,
// and put back by cleanupTestCase.
QtMessageHandler g_previous = nullptr;
// Stores the text and then hands the message on, so that it still appears in the test's normal
// output.
void recordConsole(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_console.append(message);
    g_previous(type, context, message);
}

// Builds a mono 16-bit PCM WAV at 8000 samples a second in memory: a 44-byte header, then two
// bytes per sample. wav(16000) gives 32000 bytes of sound, which is two seconds.
QByteArray wav(int samples)
{
    QByteArray pcm(samples * 2, '\0');
    // A square wave that changes sign every 20 samples. Just the high byte is set, so the values
    // are +8192 (0x2000) and -8192 (0xE000); a full period is 40 samples, or 200 Hz at this rate.
    for (int i = 0; i < samples; ++i)
        pcm[2 * i + 1] = static_cast<char>((i / 20) % 2 ? 0x20 : 0xE0);
    QByteArray out;
    // RIFF numbers are little-endian, so both helpers append the lowest byte first, whatever the
    // byte order of the machine.
    auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](quint16 v) { out.append(char(v & 0xFF)); out.append(char(v >> 8)); };
    // The RIFF size leaves out its own first 8 bytes, hence 36 plus the data: 32036 for
    // wav(16000). The format fields must agree with each other: 8000 samples of 2 bytes make 16000
    // bytes a second, in blocks of 2 bytes with 16 bits each.
    out += "RIFF"; u32(36 + pcm.size()); out += "WAVEfmt "; u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
    out += "data"; u32(pcm.size()); out += pcm;
    return out;
}

} // namespace

// Runs one app for all its tests. A test typically uploads its own entry, opens it with
// openPreview() and finds the items by object name. Since the window, the navigator and the
// registry's states are shared, a test that resizes the window, replaces the desktop opener or
// connects lambdas to a state puts that back itself; init() clears only the snack bar and the
// overlay.
class TestPreviewScreen : public QObject
{
    Q_OBJECT
    ScreenRig rig;
    Registry &registry = Registry::instance();

    FileEntryPtr upload(const QString &name, const QByteArray &content)
    {
        return rig.uploadEntry(name, content, std::nullopt);
    }

    /// Opens the preview of the entry and returns its page once shown.
    QQuickItem *openPreview(const FileEntry &entry)
    {
        // Starts from a stack with just the home page, so a preview left open by an earlier step
        // is not underneath the new one.
        nav()->pushAndClear(QStringLiteral("/"));
        if (!FilePreviewScreen::open(nav(), entry))
            return nullptr;
        QQuickItem *page = nullptr;
        // Waits until the route's host has loaded its page and is fully opaque, which means that
        // its transition is over. Tests click at scene positions and read geometry right after
        // this, so a page still fading in would be too early.
        waitUntil([&] {
            QQuickItem *host = findVisible(QStringLiteral("route:filePreview"));
            page = host && host->property("loaded").toBool() && host->opacity() == 1.0
                ? host->property("page").value<QQuickItem *>() : nullptr;
            // Not the page of a preview that is still going away.
            return page && page->property("entry").toMap().value(QStringLiteral("id")).toLongLong() == entry.id;
        });
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed before the app starts, so that messages from the start are recorded too.
        g_previous = qInstallMessageHandler(recordConsole);
        // The preview cache lives in the temporary folder: the rig's own.
        QVERIFY(rig.start({.size = QSize(1000, 700), .activate = true}));
        // The signed-in user arrives some time after the start, and the uploads in the tests need
        // that session.
        QTRY_VERIFY(registry.get<AuthState>()->hasUser());
    }

    void cleanupTestCase()
    {
        // The earlier handler returns before the app is stopped, so messages from the shutdown go
        // straight to it and are not recorded.
        qInstallMessageHandler(g_previous);
        rig.stop();
    }

    // QTest runs this before each test function. A message or overlay left by one test would
    // otherwise disturb checks such as an empty snackMessage() or an overlay that must not be
    // showing.
    void init()
    {
        Dialogs::instance()->hideSnackBar();
        LoadingDialog::instance()->hide();
    }

    // Walks through a PDF of twelve pages by keys, then by the dialog, then checks the toolbar's
    // geometry. The steps build on each other: each expected page follows from the page where the
    // step before it stopped.
    void pdfPagesToolbarAndGoTo()
    {
        const FileEntryPtr entry = upload(QStringLiteral("twelve.pdf"), makePdf(12));
        QVERIFY(entry);
        // Created before the preview opens, because a spy counts only the signals sent after its
        // construction.
        QSignalSpy overlay(LoadingDialog::instance(), &LoadingDialog::showingChanged);
        QQuickItem *page = openPreview(*entry);
        QVERIFY(page);
        QCOMPARE(findVisible(page, QStringLiteral("previewTitle"))->property("text").toString().contains(u"twelve.pdf"), true);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(page, QStringLiteral("pdfPageView")), 10000);
        QVERIFY(overlay.count() >= 2); // it was downloaded behind the overlay, which is gone again
        QQuickItem *pdf = findVisible(page, QStringLiteral("pdfFilePreview"));
        QQuickItem *view = findVisible(page, QStringLiteral("pdfPageView"));
        QCOMPARE(pdf->property("pageCount").toInt(), 12);
        QCOMPARE(pdf->property("currentPage").toInt(), 1);
        // Only the pages in and next to the view exist.
        QTRY_VERIFY(findVisible(view, QStringLiteral("pdfPage0")));
        // The object names count pages from 0, while currentPage counts from 1: pdfPage5 is the
        // sixth page, far from the first one shown here.
        QVERIFY(!findVisible(view, QStringLiteral("pdfPage5")));
        shoot(QStringLiteral("pdf-toolbar"));

        // The pointer rests on the page, away from the app bar's tooltips.
        QTest::mouseMove(appWindow(), view->mapToScene(QPointF(view->width() / 2, view->height() / 2)).toPoint());
        QTest::qWait(200);
        // Keys: arrows and Page Up / Page Down, animated to whole pages.
        auto pageAt = [&] { return qRound(view->property("contentX").toDouble() / view->width()) + 1; };
        QTest::keyClick(appWindow(), Qt::Key_Right);
        // Waiting for each page before the next key keeps the keys from running into a slide that
        // has not got there yet.
        QTRY_COMPARE(pageAt(), 2);
        QTest::keyClick(appWindow(), Qt::Key_PageDown);
        QTRY_COMPARE(pageAt(), 3);
        // This PDF was not reached through a listing, so the arrows turn its pages: Left goes back
        // from 3 to 2.
        QTest::keyClick(appWindow(), Qt::Key_Left);
        QTRY_COMPARE(pageAt(), 2);
        QCOMPARE(pdf->property("currentPage").toInt(), 2);
        QTest::keyClick(appWindow(), Qt::Key_PageUp);
        QTest::keyClick(appWindow(), Qt::Key_PageUp); // stays on the first page
        QTRY_COMPARE(pageAt(), 1);
        // The slide ends on the page's edge (pageAt() is 1 half way already).
        QTRY_COMPARE(view->property("contentX").toDouble(), 0.0);

        // The go-to-page dialog: a page, clamping 0 and 999, letters do nothing.
        struct Case { QString text; int page; };
        // The order of the cases matters: "abc" expects 12 because the case before it, 999, was
        // clamped to the last page. The final case is a Persian digit, which must be read as 4.
        for (const Case &c : {Case{QStringLiteral("7"), 7}, Case{QStringLiteral("0"), 1}, Case{QStringLiteral("999"), 12},
                              Case{QStringLiteral("abc"), 12}, Case{QStringLiteral("۴"), 4}}) {
            QQuickItem *indicator = findVisible(page, QStringLiteral("pdfPageIndicator"));
            QVERIFY(indicator);
            QTest::mouseClick(appWindow(), Qt::LeftButton, {}, indicator->mapToScene(QPointF(10, 10)).toPoint());
            QQuickItem *field = nullptr;
            QTRY_VERIFY((field = findVisible(QStringLiteral("goToPageField"))) != nullptr);
            // Return goes to the item with the focus, so the key must wait until the field has it.
            QTRY_VERIFY(field->hasActiveFocus());
            // The dialog opens with the current page filled in, which also shows that the case
            // before it took effect.
            QCOMPARE(field->property("text").toString(), QString::number(pdf->property("currentPage").toInt()));
            field->setProperty("text", c.text);
            QTest::keyClick(appWindow(), Qt::Key_Return);
            // The dialog closes on Return for each of the cases, including the letters that change
            // nothing.
            QTRY_VERIFY(!findVisible(QStringLiteral("goToPageField")));
            QTRY_COMPARE(pdf->property("currentPage").toInt(), c.page);
            // Checked without a retry: once currentPage holds the new page, the view must already
            // be nearest to that page as well.
            QCOMPARE(pageAt(), c.page);
        }

        // A tap on the page slides the toolbar out and back.
        QQuickItem *toolbar = findVisible(page, QStringLiteral("pdfToolbar"));
        QCOMPARE(toolbar->y(), 12.0);
        // The toolbar floats above the page, never over its top.
        QQuickItem *shown = findVisible(view, QStringLiteral("pdfPage%1").arg(pdf->property("currentPage").toInt() - 1));
        QVERIFY(shown);
        // The page and the toolbar may have different parents, so both edges are turned into scene
        // coordinates before they are compared.
        QVERIFY(shown->mapToScene(QPointF(0, 0)).y() >= toolbar->mapToScene(QPointF(0, toolbar->height())).y());
        QVERIFY(shown->mapToScene(QPointF(0, shown->height())).y() <= view->mapToScene(QPointF(0, view->height())).y());
        const QPoint middle = view->mapToScene(QPointF(view->width() / 2, view->height() / 2)).toPoint();
        QTest::mouseClick(appWindow(), Qt::LeftButton, {}, middle);
        // A negative y places the toolbar above the top edge of its parent; 12 is its resting
        // place.
        QTRY_COMPARE(toolbar->y(), -80.0);
        shoot(QStringLiteral("pdf-no-toolbar"));
        QTest::qWait(400); // not a double click
        QTest::mouseClick(appWindow(), Qt::LeftButton, {}, middle);
        QTRY_COMPARE(toolbar->y(), 12.0);
        nav()->pop();
    }

    // Keeps a PDF offline first, then opens it with spies on the overlay and on the active
    // download. Both must stay at zero: a spy also catches an overlay or a download that comes and
    // goes between two looks at the screen.
    void offlinePdfOpensWithoutDownload()
    {
        const FileEntryPtr entry = upload(QStringLiteral("kept.pdf"), makePdf(3));
        QVERIFY(entry);
        OfflinedEntries *offline = registry.get<OfflinedEntries>();
        awaitTask(offline->offline({entry}));
        // The copy must be complete before the preview opens, or the preview could need the
        // network and the counts below would say nothing.
        QVERIFY(waitUntil([&] { return offline->isFullyDownloaded(*entry); }));
        QSignalSpy overlay(LoadingDialog::instance(), &LoadingDialog::showingChanged);
        QSignalSpy downloads(registry.get<FilePreviewState>(), &FilePreviewState::activeDownloadChanged);
        QQuickItem *page = openPreview(*entry);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(page, QStringLiteral("pdfPageView")), 10000);
        QCOMPARE(findVisible(page, QStringLiteral("pdfFilePreview"))->property("pageCount").toInt(), 3);
        QCOMPARE(overlay.count(), 0);
        QCOMPARE(downloads.count(), 0);
    }

    // Presses Escape from inside a progress signal, so the cancel is certain to come while the
    // download is running and not after a fixed delay.
    void escapeCancelsTheDownload()
    {
        // 40 << 20 is 40 MiB of spaces behind a small PDF, which makes the download long enough to
        // be interrupted.
        const FileEntryPtr entry = upload(QStringLiteral("large.pdf"), makePdf(2) + QByteArray(40 << 20, ' '));
        QVERIFY(entry);
        FilePreviewState *state = registry.get<FilePreviewState>();
        bool escaped = false;
        // At the first progress report, with the overlay up: picture it, then Escape.
        connect(state, &FilePreviewState::activeDownloadChanged, this, [&] {
            // The signal also comes when the download ends and the pointer is null, so the inner
            // connection is made only for a running one.
            if (PreviewDownload *d = state->activeDownload()) {
                // d is captured by value because it is a local of the outer lambda and is gone
                // when the progress reports arrive; the variables captured by reference belong to
                // the test function, which is still running then.
                connect(d, &PreviewDownload::receivedChanged, this, [&, d] {
                    // Further reports can arrive after the first Escape. A second key press could
                    // reach the preview page once the overlay is gone and close it.
                    if (escaped || d->received() == 0)
                        return;
                    // Set before the key is sent, since the picture and the key click may process
                    // events and let another progress report in before they return.
                    escaped = true;
                    // A QVERIFY that fails here marks the test as failed but returns from the
                    // lambda alone, so Escape is not sent and the wait for the overlay's end below
                    // decides when the test stops.
                    QVERIFY(findVisible(QStringLiteral("loadingFileDialog")));
                    shoot(QStringLiteral("download-overlay"));
                    QTest::keyClick(appWindow(), Qt::Key_Escape);
                });
            }
        });
        QQuickItem *page = openPreview(*entry);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(escaped, 20000);
        QTRY_VERIFY(!LoadingDialog::instance()->showing());
        // After the cancel the page is still there, with the generic card in place of the PDF.
        QTRY_VERIFY(findVisible(page, QStringLiteral("genericFilePreview")));
        QCOMPARE(nav()->currentRoute(), QStringLiteral("filePreview")); // Escape closed the overlay, not the page
        // A cancel by the user is not an error and shows no message. init() has hidden older ones,
        // so a text found here would come from this test.
        QVERIFY(Dialogs::instance()->snackMessage().isEmpty());
        // Neither the finished copy nor the partial file may remain, so an incomplete download
        // cannot be taken for the cached document later.
        QVERIFY(!QFileInfo::exists(state->cachedCopyPath(*entry)));
        QVERIFY(!QFileInfo::exists(state->cachedCopyPath(*entry) + QStringLiteral(".partial")));
        shoot(QStringLiteral("generic-card"));
        // The lambda refers to the local flag above, so the connection must end before this
        // function returns; later tests start downloads on the same state.
        disconnect(state, &FilePreviewState::activeDownloadChanged, this, nullptr);
    }

    void textPreviews()
    {
        const FileEntryPtr text = upload(QStringLiteral("notes.txt"), QStringLiteral("سلام\nhello").toUtf8());
        QQuickItem *page = openPreview(*text);
        QTRY_VERIFY(findVisible(page, QStringLiteral("previewText")));
        QCOMPARE(findVisible(page, QStringLiteral("previewText"))->property("text").toString(), QStringLiteral("سلام\nhello"));

        // Mixed lines: each takes its own direction from its first strong character,
        // Persian from the right edge, English from the left (also after a neutral start).
        const QStringList lines{QStringLiteral("سلام دنیا، این خط فارسی است"), QStringLiteral(".Line 2 in English"),
                                QStringLiteral("۳. خط سوم با 3 رقم"), QStringLiteral("4) English again, with فارسی inside")};
        const FileEntryPtr mixed = upload(QStringLiteral("mixed.txt"), lines.join(u'\n').toUtf8());
        page = openPreview(*mixed);
        QQuickItem *area = nullptr;
        QTRY_VERIFY((area = findVisible(page, QStringLiteral("previewText"))) != nullptr);
        QTRY_COMPARE(area->property("text").toString(), lines.join(u'\n'));
        // Asks the text item for the cursor rectangle at a character position and returns its left
        // edge in the item's own coordinates. It goes through the meta-object because the item is
        // known here only as a QQuickItem.
        const auto xOf = [&](int position) {
            QRectF rect;
            QMetaObject::invokeMethod(area, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, position));
            return rect.x();
        };
        // Returns an empty string when each line is in place, otherwise a description of the first
        // one that is not. Compared with QString() below, a failure then prints the line and its
        // measured positions.
        const auto checkLines = [&] {
            int start = 0;
            for (int i = 0; i < lines.size(); ++i) {
                // Its first character at its own edge, and the next ones beside it on the
                // inner side (a leading "." or "4)" stays in front of the English words).
                const bool rtl = i % 2 == 0;
                const double first = xOf(start);
                // Three characters on is past the neutral or numeric start of a line: in "4)
                // English" it is the E, in ".Line" the n. So the comparison spans the place where
                // the prefix meets the words.
                const double later = xOf(start + 3);
                // The even lines are Persian: they start in the right half and continue to the
                // left. The odd ones are English and do the opposite.
                if (!(rtl ? first > area->width() / 2 && later < first : first < area->width() / 2 && later > first))
                    return QStringLiteral("line %1: %2, then %3, of %4").arg(i).arg(first).arg(later).arg(area->width());
                start += int(lines.at(i).size()) + 1;
            }
            return QString();
        };
        for (const QSize size : {QSize(1280, 800), QSize(420, 800)}) {
            appWindow()->resize(size);
            // The text is laid out again some time after the resize, so the check is repeated
            // until the lines are in place.
            QTRY_COMPARE(checkLines(), QString());
            QTest::qWait(200);
            shoot(QStringLiteral("text-mixed-%1").arg(size.width()));
        }
        // Returns to the size the app was started with, on which the following steps and tests
        // rely.
        appWindow()->resize(1000, 700);

        // The length is given because the data ends in a zero byte, which would otherwise be taken
        // for the end of the string. The bytes 0xFF and 0xFE do not occur in valid UTF-8.
        const FileEntryPtr invalid = upload(QStringLiteral("binary.txt"), QByteArray("ok\xff\xfe\x00", 5));
        page = openPreview(*invalid);
        QTRY_VERIFY(findVisible(page, QStringLiteral("genericFilePreview")));
        // The entry is still handled by the text preview, which shows the generic card inside
        // itself once the bytes turn out not to be text.
        QVERIFY(findVisible(page, QStringLiteral("textFilePreview")));
        QVERIFY(!findVisible(page, QStringLiteral("previewText")));

        const FileEntryPtr rtf = upload(QStringLiteral("letter.rtf"), QByteArray("{\\rtf1 hi}"));
        // The type starts with "text/", yet unlike the invalid file above this one must not reach
        // the text preview at all.
        QCOMPARE(rtf->mime, std::optional<QString>(QStringLiteral("text/rtf")));
        page = openPreview(*rtf);
        QVERIFY(!findVisible(page, QStringLiteral("textFilePreview")));
        QTRY_VERIFY(findVisible(page, QStringLiteral("genericFilePreview")));
        QVERIFY(findVisible(page, QStringLiteral("noPreviewText")));
    }

    void longSingleLineTextIsWrapped()
    {
        // 256 KiB on one line, without a space: laid out whole it froze the window.
        const FileEntryPtr text = upload(QStringLiteral("one-line.txt"), QByteArray(256 * 1024, 'a'));
        QQuickItem *page = openPreview(*text);
        QTRY_VERIFY(findVisible(page, QStringLiteral("previewText")));
        const QString shown = findVisible(page, QStringLiteral("previewText"))->property("text").toString();
        const QStringList lines = shown.split(QLatin1Char('\n'));
        // More than 200 lines for 262144 characters means an average of less than about 1305 per
        // line, so the text really was broken up.
        QVERIFY(lines.size() > 200);
        for (const QString &line : lines)
            QVERIFY(line.size() <= preview_text::maxLineLength);
        // Without the added line breaks the length is the original one, so wrapping neither drops
        // nor repeats characters. The copy is needed because remove() changes the string it is
        // called on.
        QCOMPARE(QString(shown).remove(QLatin1Char('\n')).size(), 256 * 1024);
    }

    void tooLargePdfOffersTheDefaultApplication()
    {
        // A file that announces 10 GiB is not downloaded for a preview.
        FileEntryPtr uploaded = upload(QStringLiteral("huge.pdf"), makePdf(1));
        QVERIFY(uploaded);
        // Only this copy claims the large size; the file on the backend stays the small PDF that
        // was uploaded.
        FileEntry huge = *uploaded;
        // The cast comes before the shift: 10 << 30 is 10737418240, which does not fit in a 32-bit
        // int.
        huge.fileSize = qint64(10) << 30;
        FilePreviewState *state = registry.get<FilePreviewState>();
        QSignalSpy downloads(state, &FilePreviewState::activeDownloadChanged);
        QQuickItem *page = openPreview(huge);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(page, QStringLiteral("previewTooLargeNote")), 10000);
        QQuickItem *open = findVisible(page, QStringLiteral("openTooLargeInDefaultAppButton"));
        QVERIFY(open);
        shoot(QStringLiteral("pdf-too-large"));
        QCOMPARE(downloads.count(), 0);
        QVERIFY(!LoadingDialog::instance()->showing());
        // The default application gets the whole file, behind the progress overlay
        // (the real file is small: its download may end between two looks).
        bool downloaded = false;
        // Once true, the flag stays true. The signal comes again when the download ends and
        // activeDownload() is null, and a plain assignment would then lose what was seen.
        connect(state, &FilePreviewState::activeDownloadChanged, this, [&] { downloaded = downloaded || state->activeDownload(); });
        clickItem(open);
        QTRY_VERIFY_WITH_TIMEOUT(downloaded, 10000);
        // Escape is sent only while a download is running; without the overlay the key would go to
        // the preview page itself.
        if (state->activeDownload())
            QTest::keyClick(appWindow(), Qt::Key_Escape);
        QTRY_VERIFY(!state->activeDownload());
        disconnect(state, &FilePreviewState::activeDownloadChanged, this, nullptr);
    }

    void decompressionBombStaysWithinItsBound()
    {
        // A few kilobytes that decode to 5000 × 5000 pixels (100 MB as 32-bit pixels,
        // within the toolkit's own limit of 128 MB).
        const FileEntryPtr entry = upload(QStringLiteral("bomb.png"), pngOfSize(5000, 5000));
        QQuickItem *page = openPreview(*entry);
        QQuickItem *img = nullptr;
        QTRY_VERIFY((img = findVisible(page, QStringLiteral("previewImage"))) != nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(img->property("status").toInt(), 1, 20000); // Image.Ready: the picture or the placeholder
        // The implicit size follows the decoded picture, not the size it is drawn at.
        // Undiminished, 5000 × 5000 pixels at 4 bytes would take 100000000 bytes.
        const qint64 pixels = qint64(img->implicitWidth()) * qint64(img->implicitHeight());
        QVERIFY2(pixels * 4 <= pictures::maxDecodedBytes, qPrintable(QString::number(pixels)));
    }

    // Opens three entries in turn: a generated WAV, a video found by a search on the backend, and
    // bytes that are no video under an mp4 name. loading turning false means that the attempt is
    // over, and hasPlayer then tells whether it succeeded.
    void audioAndMp4GoToThePlayer()
    {
        const FileEntryPtr audio = upload(QStringLiteral("tone.wav"), wav(16000));
        QCOMPARE(audio->type, QStringLiteral("audio"));
        QQuickItem *page = openPreview(*audio);
        QQuickItem *player = nullptr;
        QTRY_VERIFY((player = findVisible(page, QStringLiteral("videoFilePreview"))) != nullptr);
        shoot(QStringLiteral("audio-player"));
        QTRY_VERIFY_WITH_TIMEOUT(!player->property("loading").toBool(), 25000);
        // Whether the sound can be played depends on the media backend of the machine, so a
        // missing player gives a warning here and not a failure.
        if (player->property("hasPlayer").toBool()) {
            QQuickItem *box = findVisible(page, QStringLiteral("audioBox"));
            QVERIFY(box);
            QCOMPARE(box->height(), 200.0);
        } else {
            qWarning("the media backend could not play the WAV here; the card shows instead");
        }

        // The demo drive's video, streamed from its preview address.
        Json query = Json::object();
        query["query"] = "ویدیوی نمونه";
        const Json found = parseJson(awaitTask(registry.get<FileEntriesApi>()->loadEntries(query)).toUtf8());
        // Checked before at(0) is used below, which needs at least one hit.
        QVERIFY(!found.at("data").empty());
        const FileEntry video = FileEntry::fromJson(found.at("data").at(0));
        QCOMPARE(video.type, QStringLiteral("video"));
        page = openPreview(video);
        QTRY_VERIFY((player = findVisible(page, QStringLiteral("videoFilePreview"))) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!player->property("loading").toBool(), 25000);
        if (player->property("hasPlayer").toBool()) {
            QQuickItem *square = findVisible(page, QStringLiteral("videoSquare"));
            QVERIFY(square);
            QCOMPARE(square->width(), square->height());
            QTest::keyClick(appWindow(), Qt::Key_Space); // plays
            QTest::qWait(700);
            shoot(QStringLiteral("video-player"));
        }

        // An mp4 whose type says otherwise still opens the player; what cannot be
        // played leaves the console line and the generic card.
        FileEntryPtr clip = upload(QStringLiteral("clip.mp4"), QByteArray(4096, 'z'));
        FileEntry other = *clip;
        // With this type the player can be chosen only from something else the entry carries, such
        // as its name, extension or mime.
        other.type = QStringLiteral("default");
        // The players opened above may have written the same error line, which must not satisfy
        // the search below.
        g_console.clear();
        page = openPreview(other);
        QTRY_VERIFY((player = findVisible(page, QStringLiteral("videoFilePreview"))) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!player->property("loading").toBool(), 25000);
        QTRY_VERIFY(!player->property("hasPlayer").toBool());
        QTRY_VERIFY(findVisible(page, QStringLiteral("genericFilePreview")));
        QVERIFY2(std::any_of(g_console.begin(), g_console.end(),
                             [](const QString &m) { return m.startsWith(u"Error initializing video player: "); }),
                 qPrintable(g_console.join(u'\n')));
    }

    void imageFailureKeepsTheTokenOutOfTheLog()
    {
        FileEntry gone;
        // The entry is built by hand and not uploaded, so that loading its picture fails.
        gone.id = 999999;
        gone.name = QStringLiteral("gone.png");
        gone.type = QStringLiteral("image");
        gone.extension = QStringLiteral("png");
        gone.url = QStringLiteral("secure/file-entries/999999");
        gone.createdAt = gone.updatedAt = QDateTime::currentDateTimeUtc();
        gone.hash = QStringLiteral("gone");
        g_console.clear();
        QQuickItem *page = openPreview(gone);
        QQuickItem *img = nullptr;
        QTRY_VERIFY((img = findVisible(page, QStringLiteral("previewImage"))) != nullptr);
        // Neither on the server nor kept locally: the placeholder picture.
        QTRY_VERIFY_WITH_TIMEOUT(img->property("source").toUrl().toString().endsWith(u"default-image.jpg"), 10000);
        // Once the placeholder is ready the failed attempt is over, so what it wrote to the log is
        // there to be searched.
        QTRY_COMPARE(img->property("status").toInt(), 1);
        const QString token = *registry.get<AppHttpClient>()->accessToken();
        // Looks for the token's value and also for the parameter name, so an address logged with
        // its query is found even if the value in it is written differently.
        for (const QString &line : g_console)
            QVERIFY2(!line.contains(token) && !line.contains(u"accessToken"), qPrintable(line));
    }

    void imageZoom()
    {
        // Larger than the window of 1000 × 700, so the picture must be shrunk to fit. The white
        // column every 100 pixels makes zoom and panning visible in the screenshots.
        QImage image(1600, 1000, QImage::Format_RGB32);
        image.fill(QColor(60, 120, 200));
        for (int x = 0; x < image.width(); x += 100)
            for (int y = 0; y < image.height(); ++y)
                image.setPixel(x, y, qRgb(255, 255, 255));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const FileEntryPtr entry = upload(QStringLiteral("grid.png"), buffer.data());
        QQuickItem *page = openPreview(*entry);
        QQuickItem *preview = nullptr;
        QTRY_VERIFY((preview = findVisible(page, QStringLiteral("imageFilePreview"))) != nullptr);
        QQuickItem *img = findVisible(page, QStringLiteral("previewImage"));
        QTRY_COMPARE_WITH_TIMEOUT(img->property("status").toInt(), 1, 10000); // Image.Ready
        // Kept as the reference: the zoomed picture must be wider than this, and the reset at the
        // end must bring back exactly this width.
        const double fitted = img->width();
        QVERIFY(fitted <= preview->width());
        shoot(QStringLiteral("image-fitted"));

        // Ctrl with = and Ctrl with + both zoom in, since on many keyboards the two share a key
        // and + needs Shift.
        QTest::keyClick(appWindow(), Qt::Key_Equal, Qt::ControlModifier);
        QTRY_VERIFY(preview->property("zoom").toDouble() > 1.0);
        QTest::keyClick(appWindow(), Qt::Key_Plus, Qt::ControlModifier);
        // Read straight after the key without a retry, so the property must change at once and not
        // follow an animation.
        const double zoom = preview->property("zoom").toDouble();
        QTest::keyClick(appWindow(), Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(preview->property("zoom").toDouble() < zoom);
        // The wheel zooms around the pointer.
        const QPointF centre = preview->mapToScene(QPointF(preview->width() / 2, preview->height() / 2));
        // An angle of 240 is two notches of an ordinary wheel at 120 each. No modifier is held:
        // the image zooms on the plain wheel, whereas the PDF preview needs Ctrl.
        QWheelEvent wheel(centre, appWindow()->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(appWindow(), &wheel);
        // The Ctrl with - above went below this value, so the two notches must make up for that
        // step and go beyond it.
        QTRY_VERIFY(preview->property("zoom").toDouble() > zoom);
        QVERIFY(img->width() > fitted);
        // Dragging pans the zoomed image.
        QQuickItem *flick = findVisible(page, QStringLiteral("imageFlickable"));
        const double before = flick->property("contentX").toDouble();
        const QPoint p = centre.toPoint();
        QTest::mousePress(appWindow(), Qt::LeftButton, {}, p);
        // Moves in ten steps of 20 pixels with pauses, like a hand would: a flickable takes over
        // the pointer only after it has moved past a start distance.
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(appWindow(), p + QPoint(20 * i, 0), 10);
        QTest::mouseRelease(appWindow(), Qt::LeftButton, {}, p + QPoint(200, 0));
        // The limit is well below the 200 pixels dragged, because the start distance and the edge
        // of the picture can take some of the movement.
        QTRY_VERIFY(qAbs(flick->property("contentX").toDouble() - before) > 50);
        shoot(QStringLiteral("image-zoomed"));
        QTest::keyClick(appWindow(), Qt::Key_0);
        QTRY_COMPARE(preview->property("zoom").toDouble(), 1.0);
        QCOMPARE(img->width(), fitted);
    }

    void cancelledDeletionKeepsThePreview()
    {
        const FileEntryPtr entry = upload(QStringLiteral("keep-me.txt"), QByteArray("stay"));
        QQuickItem *page = openPreview(*entry);
        QVERIFY(page);
        Dialogs *d = Dialogs::instance();
        // The refusal comes first, since the confirmed round deletes the entry and closes the page
        // both rounds work on.
        for (const bool confirm : {false, true}) {
            QTest::qWait(300);
            clickItem(findVisible(page, QStringLiteral("moreOptionsButton")));
            QQuickItem *row = nullptr;
            // Searched in the whole window and not under the page, so it is found wherever the
            // menu is placed.
            QTRY_VERIFY((row = findVisible(QStringLiteral("action:delete"))) != nullptr);
            // Lets the menu finish opening, since the click goes to the position the row has at
            // that moment.
            QTest::qWait(300);
            clickItem(row);
            QTRY_VERIFY(d->confirmationId() != 0);
            QVERIFY(d->confirmationMessage().contains(u"keep-me.txt"));
            // Answers by the id of the pending confirmation, without a click on the dialog; an id
            // of 0 means that none is pending.
            d->answerConfirmation(d->confirmationId(), confirm);
            if (!confirm) {
                // Cancelled: the screen stays.
                QTRY_COMPARE(d->confirmationId(), 0);
                // Gives a deletion started by mistake time to close the screen. Without the wait
                // the check below would pass too early.
                QTest::qWait(500);
                QCOMPARE(nav()->currentRoute(), QStringLiteral("filePreview"));
            }
        }
        // Deleted from its own "more": the preview closes.
        QTRY_VERIFY(nav()->currentRoute() != QStringLiteral("filePreview"));
    }

    void previewedCopyServesTheThumbnail()
    {
        // The copy an earlier preview downloaded is what a thumbnail falls back to
        // when the network cannot give the picture.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const FileEntryPtr entry = upload(QStringLiteral("seen-before.png"), buffer.data());
        QVERIFY(entry);
        // localCopyUrl() is given nothing but the id, so the entry is put in the cache for it to
        // be looked up.
        registry.get<EntryCache>()->set(entry->id, entry);
        // No copy exists before the download, so the address found at the end must come from it.
        QCOMPARE(FileListActions::instance()->localCopyUrl(entry->id), QUrl());
        FilePreviewState *state = registry.get<FilePreviewState>();
        const auto path = awaitTask(state->getLocallyStoredFile(*entry, true));
        QVERIFY(path);
        QCOMPARE(FileListActions::instance()->localCopyUrl(entry->id), QUrl::fromLocalFile(*path));
    }

    void openInTheDefaultApplication()
    {
        const FileEntryPtr entry = upload(QStringLiteral("open-me.txt"), QByteArray("open me"));
        FilePreviewState *state = registry.get<FilePreviewState>();
        // Records the addresses it is asked to open and answers false, as if no application could
        // open them. That leads to the message checked below and keeps real programs from
        // starting.
        FakeDesktopOpener desktop;
        desktop.answer = false;
        state->setDesktopOpener(&desktop);
        // Gives an empty address while nothing has been opened, because constLast() needs a list
        // with at least one element and the check is polled from the start.
        const auto opened = [&] { return desktop.opened.isEmpty() ? QUrl() : desktop.opened.constLast(); };
        QQuickItem *page = openPreview(*entry);
        QQuickItem *button = findVisible(page, QStringLiteral("openInExternalAppButton"));
        QVERIFY(button);
        QTest::mouseClick(appWindow(), Qt::LeftButton, {}, button->mapToScene(QPointF(10, 10)).toPoint());
        // The address is that of the cached copy, so the file has to be fetched before it is
        // handed to the desktop.
        QTRY_COMPARE(opened(), QUrl::fromLocalFile(state->cachedCopyPath(*entry)));
        QTRY_COMPARE(Dialogs::instance()->snackMessage(), FilePreviewState::noAppMessage);

        // Office documents: the card, with a button that opens the file the same way.
        const FileEntryPtr doc = upload(QStringLiteral("letter.docx"), QByteArray(2048, 'd'));
        QCOMPARE(doc->type, QStringLiteral("word"));
        page = openPreview(*doc);
        QQuickItem *office = findVisible(page, QStringLiteral("officeFilePreview"));
        QVERIFY(office);
        QVERIFY(findVisible(office, QStringLiteral("noPreviewText")));
        button = findVisible(office, QStringLiteral("openInDefaultAppButton"));
        QVERIFY(button);
        shoot(QStringLiteral("office-card"));
        // Forgets the first file, so the next check can be met only by the click on the card's
        // button.
        desktop.opened.clear();
        QTest::mouseClick(appWindow(), Qt::LeftButton, {}, button->mapToScene(QPointF(10, 10)).toPoint());
        QTRY_COMPARE(opened(), QUrl::fromLocalFile(state->cachedCopyPath(*doc)));
        // The fake is a local object that the state points to, so the registered opener must be
        // back before the function returns.
        state->setDesktopOpener(registry.get<DesktopOpener>());
    }

    void shareNotificationOpensThePreview()
    {
        const FileEntryPtr entry = upload(QStringLiteral("shared-note.txt"), QByteArray("shared"));
        registry.get<EntryCache>()->set(entry->id, entry);
        DriveState *drive = registry.get<DriveState>();
        Notifications *notifications = registry.get<Notifications>();
        // The id and the flag both travel as JSON strings: payload(5, "true") gives entryId "5"
        // and multiple "true".
        const auto payload = [](qint64 id, const char *multiple) {
            return QStringLiteral(R"({"notifId":"A01","entryId":"%1","multiple":"%2"})").arg(id).arg(QLatin1String(multiple));
        };
        const QString home = QStringLiteral("/"), shared = QStringLiteral("shared"), preview = QStringLiteral("filePreview");
        // Several entries: the shares page only.
        nav()->pushAndClear(home);
        // The drive starts away from the shares page, so the notification has to bring that page
        // up itself.
        drive->openPageOfKind(QStringLiteral("root"));
        notifications->_onSelectNotification(payload(entry->id, "true"));
        QTRY_COMPARE(nav()->stack(), (QStringList{home, shared}));
        // The drive shows its shares page: one entry the cache knows gets its
        // preview on top, and the shares page is not opened a second time.
        drive->openPageOfKind(QStringLiteral("shares"));
        // The stack was not cleared after the first notification, so a second opening of the
        // shares page would appear as a doubled entry in the comparison below.
        notifications->_onSelectNotification(payload(entry->id, "false"));
        QTRY_COMPARE(nav()->stack(), (QStringList{home, shared, preview}));
        QQuickItem *host = nullptr;
        QTRY_VERIFY((host = findVisible(QStringLiteral("route:filePreview"))) != nullptr);
        // The route's host appears before its page is loaded, and the title can be looked up only
        // inside the page.
        QTRY_VERIFY(host->property("page").value<QQuickItem *>());
        QQuickItem *title = findVisible(host->property("page").value<QQuickItem *>(), QStringLiteral("previewTitle"));
        QVERIFY(title->property("text").toString().contains(u"shared-note.txt"));
        // Away from the shares page, an entry the cache does not know: the shares page only.
        nav()->pushAndClear(home);
        drive->openPageOfKind(QStringLiteral("root"));
        notifications->_onSelectNotification(payload(987654, "false"));
        QTRY_COMPARE(nav()->stack(), (QStringList{home, shared}));
        // A preview pushed late would come after the stack was compared, so the route is checked
        // once more after a short wait.
        QTest::qWait(50);
        QCOMPARE(nav()->currentRoute(), shared);
    }
};

ABRINAK_APP_TEST_MAIN(TestPreviewScreen)
#include "test_preview_screen.moc"
