// The preview's state against the local backend: where a local copy comes from
// (offline copy, cached copy, download with the overlay), what a download that
// is cut, too long, cancelled or refused leaves behind, hostile names, the text
// preview's limits, the routing by type, the go-to-page answer, and requests
// still running when the state goes away.
#include "core/dialogs.h"
#include "core/json.h"
#include "preview/preview_download.h"
#include "core/pictures.h"
#include "preview/preview_loaders.h"
#include "preview/support_preview.h"
#include "support/await.h"
#include "support/http_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

// Drives a FilePreviewState and the loaders around it through one PreviewRig that the test
// functions share. The rig is started and a PDF uploaded once; tests then copy that entry, alter a
// field such as hash, size or name, ask for a local file and check the returned path together with
// the cache folder, the overlay and the snack bars. Before each function and each data row the
// cache, the messages and the overlay are reset, so no test can count on a copy fetched by an
// earlier one. The test that destroys a state in mid-request builds its own client and state,
// leaving the shared one usable.
class TestPreviewState : public QObject
{
    Q_OBJECT
    PreviewRig rig;
    // Uploaded once and reused, so tests take a copy (FileEntry e = *pdf) before changing fields;
    // a change made through this pointer would reach the later tests.
    FileEntryPtr pdf;

    /// Every file below the cache folder, relative to it.
    QStringList cacheFiles() const
    {
        QStringList out;
        // Hidden files are listed so that a leftover under a dot name would count too. Folders are
        // not, so an empty folder left behind still passes as an empty cache.
        QDirIterator it(rig.state->downloadLocation(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(QDir(rig.state->downloadLocation()).relativeFilePath(it.next()));
        return out;
    }
    // Deletes the whole tree and makes the root again. The root has to exist before a download
    // starts: hostileNamesStayInside takes its canonicalPath() first, and Qt returns an empty
    // string for a folder that is missing.
    void clearCache() const
    {
        QDir(rig.state->downloadLocation()).removeRecursively();
        QDir().mkpath(rig.state->downloadLocation());
    }

private Q_SLOTS:
    // Qt Test runs this once before the other functions, and a failed check here keeps them from
    // running, so they can dereference pdf without testing it.
    void initTestCase()
    {
        QVERIFY(rig.start());
        pdf = rig.uploadFile(QStringLiteral("report.pdf"), makePdf(5));
        QVERIFY(pdf);
        QCOMPARE(pdf->type, QStringLiteral("pdf"));
        QVERIFY(rig.state->downloadLocation().endsWith(QStringLiteral("/open-in-external-cache")));
    }

    // Qt Test calls this before each test function and again before each data row. It does not
    // touch rig.desktop or the offline copies, so tests that look at opened files clear that list
    // themselves.
    void init()
    {
        rig.snackBars.shown.clear();
        // The dialog is a single instance for the whole process. Starting hidden makes a count of
        // showingChanged signals meaningful: one showing and one hiding give exactly 2.
        LoadingDialog::instance()->hide();
        clearCache();
    }

    void routingByType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("kind");
        QTest::newRow("video") << "video" << "avi" << "video/x-msvideo" << "video";
        QTest::newRow("audio") << "audio" << "wav" << "audio/wav" << "video";
        // Neither the type nor the mime says video here, so the extension alone has to decide.
        QTest::newRow("mp4 of another type") << "default" << "mp4" << "application/octet-stream" << "video";
        QTest::newRow("image") << "image" << "png" << "image/png" << "image";
        QTest::newRow("pdf") << "pdf" << "pdf" << "application/pdf" << "pdf";
        QTest::newRow("spreadsheet") << "spreadsheet" << "xlsx" << "" << "office";
        QTest::newRow("powerPoint") << "powerPoint" << "pptx" << "" << "office";
        QTest::newRow("word") << "word" << "docx" << "" << "office";
        QTest::newRow("text") << "text" << "txt" << "text/plain" << "text";
        // Same type as the row above but another kind: rtf must not reach the plain text preview
        // although its type is "text".
        QTest::newRow("rtf") << "text" << "rtf" << "text/rtf" << "generic";
        QTest::newRow("archive") << "archive" << "zip" << "application/zip" << "generic";
    }
    void routingByType()
    {
        QFETCH(QString, type);
        QFETCH(QString, extension);
        QFETCH(QString, mime);
        QFETCH(QString, kind);
        FileEntry e;
        e.createdAt = e.updatedAt = QDateTime::currentDateTimeUtc();
        e.type = type;
        e.extension = extension;
        // An empty column leaves the optional mime unset rather than set to an empty string, so
        // the office rows are routed without one.
        if (!mime.isEmpty())
            e.mime = mime;
        QCOMPARE(FilePreviewState::previewKind(e), kind);
        // The QML side asks with the entry's variant form and gets the same answer.
        QCOMPARE(rig.state->previewKindOf(jsonToVariant(e.toJson()).toMap()), kind);
    }

    // The typed text counts pages from 1 and the target from 0, in a document of 10 pages: "3"
    // gives 2 and "999" gives 9. A number out of range is clamped, while -1 means the text is no
    // page number at all.
    void goToPageAnswer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("target");
        QTest::newRow("a page") << "3" << 2;
        // Plain subtraction would give -1 here, which is the answer for unusable text; the clamp
        // to 0 keeps the two cases apart.
        QTest::newRow("zero clamps to the first") << "0" << 0;
        QTest::newRow("beyond clamps to the last") << "999" << 9;
        QTest::newRow("negative") << "-4" << 0;
        QTest::newRow("spaces") << " 7 " << 6;
        // The text is the Persian digit five, so digits outside ASCII must be read as numbers too:
        // 5 becomes target 4.
        QTest::newRow("Persian digits") << "۵" << 4;
        // Too large for a 64-bit integer, yet still a number: it has to end at the last page like
        // 999, not be refused as a failed conversion.
        QTest::newRow("huge") << "99999999999999999999999" << 9;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("mixed") << "3a" << -1;
        QTest::newRow("decimal") << "2.5" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void goToPageAnswer()
    {
        QFETCH(QString, text);
        QFETCH(int, target);
        QCOMPARE(PdfPreviewLoader::goToPageTarget(text, 10), target);
    }

    // Checks the progress object alone, without a transfer. The total is 2048 bytes, so 512
    // received is 512 / 2048 = 0.25, shown as 25 percent, and the total reads as 2 kilobytes at
    // 1024 bytes each.
    void progressChannel()
    {
        PreviewDownload d(QStringLiteral("a.pdf"), QStringLiteral("pdf"), QStringLiteral("pdf"), 2048);
        QCOMPARE(d.percentage(), 0);
        d.report(512);
        QCOMPARE(d.percentage(), 25);
        QCOMPARE(d.fraction(), 0.25);
        QVERIFY2(d.progressText().contains(QStringLiteral("(25٪) بارگیری شد")), qPrintable(d.progressText()));
        QVERIFY(d.progressText().contains(QStringLiteral("512 B")));
        QVERIFY(d.progressText().contains(QStringLiteral("2 کیلوبایت")));
        // 2047 / 2048 is about 99.95 percent, which rounding to nearest would show as 100.
        d.report(2047); // floor, never rounded up to a full bar before the end
        QCOMPARE(d.percentage(), 99);
        // After close() a late report is dropped, so received() keeps 2047 although 2048 is
        // reported next.
        d.close();
        d.report(2048);
        QCOMPARE(d.received(), 2047);
    }

    void offlineCopyNeedsNoDownload()
    {
        const FileEntryPtr entry = rig.uploadFile(QStringLiteral("offline.pdf"), makePdf(3));
        QVERIFY(rig.keepOffline(entry));
        // The spies are created after the upload and the offline copy are done, so they count only
        // what getLocallyStoredFile() itself sets off.
        QSignalSpy overlay(LoadingDialog::instance(), &LoadingDialog::showingChanged);
        QSignalSpy downloads(rig.state.get(), &FilePreviewState::activeDownloadChanged);
        const auto path = awaitTask(rig.state->getLocallyStoredFile(*entry, true));
        QCOMPARE(path, std::optional<QString>(rig.offline->getPath(*entry)));
        QCOMPARE(overlay.count(), 0);
        QCOMPARE(downloads.count(), 0);
        QVERIFY(cacheFiles().isEmpty());
    }

    void downloadThenCachedCopy()
    {
        // With false as the second argument nothing is downloaded: the call only looks for a
        // stored copy, and the cache is empty at this point.
        QCOMPARE(awaitTask(rig.state->getLocallyStoredFile(*pdf, false)), std::nullopt);
        QSignalSpy overlay(LoadingDialog::instance(), &LoadingDialog::showingChanged);
        const auto path = awaitTask(rig.state->getLocallyStoredFile(*pdf, true));
        QVERIFY(path);
        QCOMPARE(*path, rig.state->cachedCopyPath(*pdf));
        QCOMPARE(QFileInfo(*path).size(), *pdf->fileSize);
        QCOMPARE(QFileInfo(*path).fileName(), QStringLiteral("report.pdf"));
        QCOMPARE(overlay.count(), 2); // shown, then hidden
        QVERIFY(!LoadingDialog::instance()->showing());
        QVERIFY(rig.snackBars.shown.isEmpty());
        QCOMPARE(rig.state->activeDownload(), nullptr);
        // Later, and with the current entry as the default: the cached copy, no overlay.
        rig.state->setCurrentEntry(*pdf);
        // Passing no entry means the current one, set just above. The overlay count staying at 2
        // on the next line proves that no second download was shown.
        QCOMPARE(awaitTask(rig.state->getLocallyStoredFile(std::nullopt, true)), path);
        QCOMPARE(overlay.count(), 2);
        QCOMPARE(cacheFiles().size(), 1);
        // The first folder below the cache root is the entry's id, so files with the same name
        // under different ids do not collide.
        QVERIFY(cacheFiles().constFirst().startsWith(QString::number(pdf->id) + QLatin1Char('/')));
        QVERIFY(cacheFiles().constFirst().endsWith(QStringLiteral("/report.pdf")));
    }

    // Each row changes one thing only: the first gives another hash with the same date, the second
    // keeps the hash and moves updatedAt on by 1500 ms. Either difference alone must be enough to
    // reject the stored copy.
    void anotherFileUnderTheSameIdIsNotServedTheCachedCopy_data()
    {
        QTest::addColumn<QString>("hash");
        QTest::addColumn<qint64>("laterMs");
        QTest::newRow("another hash") << QStringLiteral("anotherHash1") << qint64(0);
        QTest::newRow("changed since") << QString() << qint64(1500);
    }
    void anotherFileUnderTheSameIdIsNotServedTheCachedCopy()
    {
        QFETCH(QString, hash);
        QFETCH(qint64, laterMs);
        QVERIFY(awaitTask(rig.state->getLocallyStoredFile(*pdf, true)));
        // Same id, name and size (a backend gave a deleted entry's id to a new file, or
        // the file changed): the copy of the first is not this one's content.
        FileEntry other = *pdf;
        if (!hash.isEmpty())
            other.hash = hash;
        other.updatedAt = pdf->updatedAt.addMSecs(laterMs);
        // Asked without permission to download, so an empty answer can only mean that the stored
        // copy was not accepted for this entry.
        QCOMPARE(awaitTask(rig.state->getLocallyStoredFile(other, false)), std::nullopt);
        // Looking up the other entry must not remove or spoil the first one's copy, which is still
        // found without a download.
        QVERIFY(awaitTask(rig.state->getLocallyStoredFile(*pdf, false)));
    }

    // The server sends the same bytes in both rows; only the size claimed by the entry moves. With
    // +7 the transfer ends 7 bytes short, with -7 it runs 7 bytes over, and neither may leave a
    // file behind.
    void wrongSizeYieldsNoFile_data()
    {
        QTest::addColumn<qint64>("delta");
        QTest::newRow("entry says more than arrives") << qint64(7);
        QTest::newRow("more arrives than the entry says") << qint64(-7);
    }
    void wrongSizeYieldsNoFile()
    {
        QFETCH(qint64, delta);
        FileEntry e = *pdf;
        e.fileSize = *pdf->fileSize + delta;
        QCOMPARE(awaitTask(rig.state->getLocallyStoredFile(e, true)), std::nullopt);
        QVERIFY2(cacheFiles().isEmpty(), qPrintable(cacheFiles().join(u',')));
        QVERIFY(!LoadingDialog::instance()->showing());
        // Nothing was opened either.
        rig.desktop.opened.clear();
        // Opening in another application goes through the same download, so the wrong size has to
        // stop it before the desktop is asked to open anything.
        QCOMPARE(awaitTask(rig.state->externalApp().open(e)), false);
        QVERIFY(rig.desktop.opened.isEmpty());
    }

    // The cancel comes from inside the showingChanged signal, the earliest moment a user could go
    // back. Unlike a failed download, a cancelled one returns no path and shows no message.
    void dismissingTheOverlayCancels()
    {
        // 6 << 20 is 6 MiB, large enough to make this a real transfer to interrupt; the content
        // need not be a valid PDF because nothing renders it.
        const FileEntryPtr big = rig.uploadFile(QStringLiteral("big.pdf"), QByteArray(6 << 20, 'x'));
        QVERIFY(big);
        // Back navigation (Escape, the back button) as soon as the overlay shows.
        bool refused = false;
        // The signal also fires when the overlay hides, even from within handleBack(). The
        // showing() check keeps that second signal from calling handleBack() again and overwriting
        // refused.
        auto c = connect(LoadingDialog::instance(), &LoadingDialog::showingChanged, this, [&] {
            if (LoadingDialog::instance()->showing())
                refused = !LoadingDialog::instance()->handleBack();
        });
        const auto path = awaitTask(rig.state->getLocallyStoredFile(*big, true));
        // The lambda writes to a local variable by reference while the dialog outlives this
        // function, so the connection must be cut before returning; it is done ahead of the checks
        // because a failing one returns early.
        disconnect(c);
        QVERIFY(refused); // the page itself stays
        QCOMPARE(path, std::nullopt);
        QVERIFY(rig.snackBars.shown.isEmpty());
        QVERIFY2(cacheFiles().isEmpty(), qPrintable(cacheFiles().join(u',')));
    }

    // The size is right and only the hash is unknown to the backend, so the request itself fails.
    // Comparing the whole list also proves that the message appears once and not repeatedly.
    void failedDownloadSaysSo()
    {
        FileEntry e = *pdf;
        e.hash = QStringLiteral("no-such-hash");
        QCOMPARE(awaitTask(rig.state->getLocallyStoredFile(e, true)), std::nullopt);
        QCOMPARE(rig.snackBars.shown, QStringList{FilePreviewState::downloadFailedMessage});
        QVERIFY(cacheFiles().isEmpty());
    }

    // Names and extensions come from the entry and end up in a path, so both columns try to climb
    // out or add folders. The empty row shows that a usable file name is still produced when there
    // is nothing to build it from.
    void hostileNamesStayInside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("parent folders") << "../../x" << "pdf";
        QTest::newRow("separators") << "a/b\\c.pdf" << "pdf";
        QTest::newRow("dots only") << ".." << "";
        QTest::newRow("extension climbs") << "r.pdf" << "/../../../evil";
        QTest::newRow("absolute") << "/etc/passwd" << "";
        QTest::newRow("empty") << "" << "";
    }
    void hostileNamesStayInside()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        FileEntry e = *pdf;
        e.name = name;
        e.extension = extension;
        // Taken before the download, so the path announced for an entry and the path really
        // written have to agree for each odd name.
        const QString expected = rig.state->cachedCopyPath(e);
        // The trailing slash matters for the prefix check: without it a sibling such as
        // "cache-other" would pass as being inside "cache".
        const QString folder = QDir(rig.state->downloadLocation()).canonicalPath() + QLatin1Char('/');
        const auto path = awaitTask(rig.state->getLocallyStoredFile(e, true));
        QVERIFY(path);
        QCOMPARE(*path, expected);
        const QFileInfo info(*path);
        // The canonical path has ".." and symbolic links resolved, so the check concerns where the
        // file really lies, not how its path is spelled.
        QVERIFY2(info.canonicalFilePath().startsWith(folder), qPrintable(info.canonicalFilePath()));
        // For root/17/sub/x.pdf, absolutePath() is root/17/sub, its dir() is root/17 and dirName()
        // gives 17. The file must therefore sit exactly two levels below the root, so no separator
        // from the name made an extra folder.
        QCOMPARE(QFileInfo(info.absolutePath()).dir().dirName(), QString::number(e.id));
        QCOMPARE(info.size(), *pdf->fileSize);
        QCOMPARE(cacheFiles().size(), 1);
    }

    // Contents are run both streamed and from an offline copy, since the two ways of reading must
    // agree on what counts as invalid and where a long text is cut.
    void text_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("truncated");
        const QByteArray persian = QStringLiteral("سلام دنیا\nline two\n").toUtf8();
        // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so this text must be reported as
        // failed rather than shown with replacement characters.
        QByteArray invalid = "abc\xff\xfe def";
        // Over the limit, with a three-byte character across the cut.
        QByteArray large = QByteArray(preview_text::limit - 1, 'a') + QStringLiteral("€").toUtf8()
                         + QByteArray(1000, 'b');
        QTest::newRow("UTF-8, streamed") << persian << false << false << false;
        QTest::newRow("UTF-8, offline") << persian << true << false << false;
        QTest::newRow("invalid, streamed") << invalid << false << true << false;
        QTest::newRow("invalid, offline") << invalid << true << true << false;
        QTest::newRow("large, streamed") << large << false << false << true;
        QTest::newRow("large, offline") << large << true << false << true;
        // Ends inside a character as well, but the file is far below the limit. No cut explains
        // the missing byte, so this one counts as failed and not as truncated.
        QTest::newRow("cut inside a character, whole") << QByteArray("ab\xe2\x82") << true << true << false;
    }
    void text()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, offline);
        QFETCH(bool, failed);
        QFETCH(bool, truncated);
        // Static, so it goes on counting across the data rows and each row uploads its own file:
        // t1.txt, t2.txt and so on.
        static int n = 0;
        const FileEntryPtr entry = rig.uploadFile(QStringLiteral("t%1.txt").arg(++n), content);
        QVERIFY(entry);
        if (offline)
            QVERIFY(rig.keepOffline(entry));
        const TextPreview t = awaitTask(TextPreviewLoader::loadText(rig.state.get(), *entry));
        QCOMPARE(t.failed, failed);
        QCOMPARE(t.truncated, truncated);
        if (!failed && !truncated)
            QCOMPARE(t.text, QString::fromUtf8(content));
        if (truncated) {
            // (Shown wrapped: the long line comes in pieces.)
            QCOMPARE(QString(t.text).remove(QLatin1Char('\n')).size(), preview_text::limit - 1);
            QVERIFY(!t.text.contains(QChar::ReplacementCharacter));
        }
        QVERIFY(cacheFiles().isEmpty()); // the text preview never downloads the whole file
    }

    void longLinesAreWrappedAndManyLinesCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::newRow("short lines stay") << QStringLiteral("one\ntwo\n") << false;
        QTest::newRow("letters without a space") << QString(5000, QLatin1Char('a')) << false;
        QTest::newRow("words") << QStringLiteral("lorem ipsum dolor ").repeated(400) << false;
        // The leading letter puts each surrogate pair at an odd offset (1, 3, 5), so a break at an
        // even offset chosen by length alone would split a pair.
        QTest::newRow("pairs across each break") << QStringLiteral("a") + emoji.repeated(3000) << false;
        // Each letter is followed by a combining vowel mark, so a break at an odd offset would
        // leave the mark alone at the start of a line.
        QTest::newRow("combining marks") << QStringLiteral("\u0633\u064E").repeated(3000) << false;
        QTest::newRow("many lines") << QStringLiteral("x\n").repeated(10000) << true;
        // The text has no line break of its own and is still cut, so the line limit applies to the
        // pieces after wrapping, not to the lines of the input.
        QTest::newRow("many long lines") << QString(preview_text::maxLineLength * 5000, QLatin1Char('z')) << true;
    }
    // Checks properties of the result instead of fixed break positions, so the places where lines
    // break may change as long as the limits, whole characters and the original text are kept.
    void longLinesAreWrappedAndManyLinesCut()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        bool wasCut = false;
        const QString shown = preview_text::wrapped(text, &wasCut);
        QCOMPARE(wasCut, cut);
        const QStringList lines = shown.split(QLatin1Char('\n'));
        QVERIFY(lines.size() <= preview_text::maxLines);
        for (const QString &line : lines) {
            QVERIFY(line.size() <= preview_text::maxLineLength);
            // No line starts inside a character.
            QVERIFY(line.isEmpty() || (!line.front().isLowSurrogate() && !line.front().isMark()));
        }
        // Only breaks were added; a cut text is the start of the whole.
        const QString joined = QString(shown).remove(QLatin1Char('\n'));
        if (cut)
            QVERIFY(QString(text).remove(QLatin1Char('\n')).startsWith(joined));
        else
            QCOMPARE(joined, QString(text).remove(QLatin1Char('\n')));
    }

    // Three requests are left hanging and the state is destroyed under them. The awaiting
    // coroutines must finish with an empty result instead of staying suspended or touching the
    // destroyed state.
    void endingTheStateEndsItsRequests()
    {
        // A backend that takes every request and never answers.
        FixtureResponse never{200, "text"};
        never.kind = FixtureResponse::Kind::never;
        HttpFixture peer([&](const FixtureRequest &) { return never; });
        AppHttpClient client(peer.url(), QStringLiteral("v1"));
        client.setAccessToken(QStringLiteral("tok"));
        FileEntriesApi api(&client, &rig.storage);
        RecordingSnackBars snackBars;
        // The state gets raw pointers to the storage, the api and the snack bars. The local ones
        // are declared before it, so they are still alive while it shuts down.
        auto state = std::make_unique<FilePreviewState>(nullptr, &rig.storage, &api, nullptr, &snackBars);
        FileEntry e = *pdf;
        e.id = 987654; // no cached copy
        e.url = peer.url() + QStringLiteral("/preview");
        TextPreviewLoader loader(state.get());
        QSignalSpy texts(&loader, &TextPreviewLoader::textChanged);

        bool textDone = false;
        bool fileDone = false;
        TextPreview text;
        // A value no real answer would have, so that finding nullopt later proves the coroutine
        // resumed and assigned it.
        std::optional<QString> file = QStringLiteral("not yet");
        // A coroutine lambda keeps its captures in the lambda object, not in its own frame. Both
        // lambdas are therefore named locals that live past state.reset(); a temporary would leave
        // the resumed code with dangling references.
        auto loadText = [&]() -> QCoro::Task<> {
            text = co_await TextPreviewLoader::loadText(state.get(), e);
            textDone = true;
        };
        auto download = [&]() -> QCoro::Task<> {
            file = co_await state->getLocallyStoredFile(e, true);
            fileDone = true;
        };
        loadText();
        download();
        loader.setEntry(jsonToVariant(e.toJson()).toMap());
        // Waits until all three requests (text, file and loader) have reached the peer; otherwise
        // the reset could come before a request was under way and the test would prove less.
        QTRY_COMPARE(peer.requests().size(), 3);

        state.reset();
        // No event loop runs between the reset and these checks, so the waiting coroutines must
        // have been resumed and finished during the destruction itself, not at some later turn.
        QVERIFY(textDone);
        QVERIFY(text.failed);
        QVERIFY(fileDone);
        QCOMPARE(file, std::nullopt);
        // Quietly: no text answer, no failure message for a screen that is gone.
        QCOMPARE(texts.count(), 0);
        QVERIFY(loader.loading());
        QVERIFY(snackBars.shown.isEmpty());
    }

    // Follows one entry through three states of its fields: no thumbnail flag, the flag set to
    // false, and no address. The plain address from the first is the base for the exact
    // comparisons after it.
    void imageAddress()
    {
        // The thumbnail flag, true or false, asks for "thumbnail=true"; without it the address is plain.
        FileEntry e = *pdf;
        e.thumbnail = std::nullopt;
        const QString plain = ImagePreviewLoader::addressFor(rig.state.get(), e).value_or(QUrl()).toString();
        QVERIFY(plain.contains(u"accessToken="));
        QVERIFY(!plain.contains(u"thumbnail"));
        e.thumbnail = false;
        QCOMPARE(ImagePreviewLoader::addressFor(rig.state.get(), e)->toString(), plain + QStringLiteral("&thumbnail=true"));
        // QML gets a key that stands for the address, never the address itself.
        ImagePreviewLoader loader(rig.state.get());
        // The entry passes through its variant form here, so a flag of false must survive that as
        // "present"; if it were lost, the address would lack the thumbnail part checked below.
        loader.setEntry(jsonToVariant(e.toJson()).toMap());
        QTRY_VERIFY(!loader.loading());
        QVERIFY(!loader.failed());
        const QString source = loader.source();
        QVERIFY(source.startsWith(u"image://abrinak-picture/"));
        QVERIFY(!source.contains(u"accessToken"));
        // section with -1 takes the part after the last slash, which is the key. Looking it up
        // must lead back to the full address, token included, on the C++ side.
        QCOMPARE(pictures::sourceOf(source.section(u'/', -1))->address.toString(), plain + QStringLiteral("&thumbnail=true"));
        QCOMPARE(pictures::sourceOf(source.section(u'/', -1))->maxBytes, pictures::maxPreviewBytes);
        // Without an address and without a local copy: failed, the placeholder shows.
        e.url = std::nullopt;
        QCOMPARE(ImagePreviewLoader::addressFor(rig.state.get(), e), std::nullopt);
        // A different id, so that no stored copy can be found for this entry and hide the missing
        // address.
        e.id = 424242;
        loader.setEntry(jsonToVariant(e.toJson()).toMap());
        QTRY_VERIFY(!loader.loading());
        QVERIFY(loader.failed());
        // The loader showed a picture a moment ago, so the old key must be cleared and not left
        // standing beside the failed flag.
        QCOMPARE(loader.source(), QString());
    }

    // The first open() downloads the file, but the desktop refuses it, which gives the message
    // about a missing application rather than the download one. The second succeeds and must add
    // no message, so the count stays at 1.
    void noDefaultApplication()
    {
        rig.desktop.answer = false;
        QCOMPARE(awaitTask(rig.state->externalApp().open(*pdf)), false);
        QCOMPARE(rig.snackBars.shown, QStringList{FilePreviewState::noAppMessage});
        // The answer belongs to the shared rig and init() does not reset it, so it has to be
        // turned back on for later use. The list is cleared next so that it holds only the second
        // attempt.
        rig.desktop.answer = true;
        rig.desktop.opened.clear();
        QCOMPARE(awaitTask(rig.state->externalApp().open(*pdf)), true);
        QCOMPARE(rig.desktop.opened, QList<QUrl>{QUrl::fromLocalFile(rig.state->cachedCopyPath(*pdf))});
        QCOMPARE(rig.snackBars.shown.size(), 1);
    }
};

// Supplies main() for the test program. Since the class with Q_OBJECT is defined in a .cpp file,
// its generated moc code has to be included here, after the class.
QTEST_MAIN(TestPreviewState)
#include "test_preview_state.moc"
