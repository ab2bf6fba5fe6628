// The entry actions of the running app against the local backend, started the
// way a user starts them (right-click or the selection bar, the context sheet,
// the name dialog, the destination picker, the confirmation dialog, the
// transfers screen) and checked both on the screen and on the backend.
#include "support/app_test_main.h"
#include "support/screen_rig.h"

#include "core/dialogs.h"
#include "core/download_location.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/destination_picker_state.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"
#include "support/await.h"
#include "support/file_dialogs.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

// A step that checks (QVERIFY inside a helper only leaves the helper): a failed
// step ends the test at once instead of piling further failures on it.
#define STEP(call)                                                                                                     \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

class TestEntryActions : public QObject
{
    Q_OBJECT
    ScreenRig rig;

    DriveState *drive() { return Registry::instance().get<DriveState>(); }
    DestinationPickerState *picker() { return Registry::instance().get<DestinationPickerState>(); }
    static QString route() { return Navigator::instance()->currentRoute(); }

    QList<QObject *> popups() const
    {
        QList<QObject *> found;
        for (QObject *o : rig.window()->findChildren<QObject *>())
            if (o->inherits("QQuickPopup") && o->property("visible").toBool())
                found.append(o);
        return found;
    }

    /// Nothing moves and nothing loads: no page transition, no popup opening or
    /// closing, no listing on its way. Clicks land where the items are drawn.
    bool settled() const
    {
        for (QQuickItem *i : rig.window()->findChildren<QQuickItem *>())
            if (i->inherits("QQuickStackView") && i->property("busy").toBool())
                return false;
        for (QObject *p : popups())
            if (!p->property("opened").toBool())
                return false;
        return !Registry::instance().get<DriveState>()->isLoading();
    }
    void settle() { QVERIFY2(waitUntil([&] { return settled(); }), "the screen did not settle"); }

    /// Clicks an item once the screen is still; fails when it is not shown.
    bool clickOn(const QString &objectName, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 Qt::MouseButton button = Qt::LeftButton)
    {
        // Found again once still: a listing may have rebuilt its rows meanwhile.
        QQuickItem *item = nullptr;
        if (!waitUntil([&] { return settled() && (item = rig.find(objectName)) != nullptr; }, 10000)) {
            qWarning() << "not shown:" << objectName;
            return false;
        }
        rig.click(item, modifiers, button);
        return true;
    }
    QString row(qint64 id) { return QStringLiteral("fileRow:%1").arg(id); }

    /// `root` or a visible descendant whose `text` shows `text` (isolation marks aside).
    static QQuickItem *textInside(QQuickItem *root, const QString &text)
    {
        if (bare(root->property("text").toString()) == text)
            return root;
        for (QQuickItem *i : root->findChildren<QQuickItem *>())
            if (i->isVisible() && bare(i->property("text").toString()) == text)
                return i;
        return nullptr;
    }
    /// The snack bar's text as shown, without the marks that isolate numbers and names.
    QString shownSnack() const
    {
        QQuickItem *bar = rig.find(QStringLiteral("snackMessage"));
        return bar ? bare(bar->property("text").toString()) : QString();
    }
    static QString bare(QString text)
    {
        text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
        return text;
    }

    /// Types text into the focused field, one character at a time.
    void type(const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(rig.window(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(rig.window(), &release);
        }
    }

    /// Shows a folder's listing as a tap on its row would.
    void openFolder(const FileEntry &folder)
    {
        drive()->cache()->set(folder.id, std::make_shared<FileEntry>(folder));
        Navigator::instance()->push(QStringLiteral("folder"), QVariantMap{{QStringLiteral("folderId"), folder.id}});
        QTRY_VERIFY(drive()->activePage() && drive()->activePage()->folderId() == folder.id && drive()->hasCurrentPage());
        STEP(settle());
    }

    /// The first line of the title of the picker level shown.
    QString pickerTitle()
    {
        QQuickItem *title = rig.find(QStringLiteral("pickerTitle"));
        const QList<QQuickItem *> lines = title ? title->childItems() : QList<QQuickItem *>();
        return lines.isEmpty() ? QString() : bare(lines.first()->property("text").toString());
    }
    /// Opens a folder in the picker by clicking its row and waits for its level.
    void pickerInto(const FileEntry &folder)
    {
        QVERIFY(clickOn(row(folder.id)));
        QTRY_VERIFY(drive()->activePage()->folderId() == folder.id);
        STEP(settle());
        QTRY_COMPARE(pickerTitle(), folder.name);
        QCOMPARE(route(), QStringLiteral("destinationPicker"));
    }

    /// Right-click on an entry's row opens the sheet; then the action's row is clicked.
    void runFromSheet(qint64 entryId, const QString &action)
    {
        QVERIFY(clickOn(row(entryId), Qt::NoModifier, Qt::RightButton));
        QVERIFY(rig.waitFor(QStringLiteral("contextSheetContent")));
        QVERIFY(clickOn(QStringLiteral("action:") + action));
        QTRY_VERIFY(!rig.find(QStringLiteral("contextSheetContent")));
    }

    /// Waits for the snack bar to time out. It may lie over the listing's last
    /// rows meanwhile, so a user waits for it too.
    void waitSnackGone()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!rig.find(QStringLiteral("snackBar")), Dialogs::snackDurationMs + 3000);
    }

    /// The shown popup (sheet or dialog) with this object name.
    QObject *popup(const QString &objectName) const
    {
        for (QObject *p : popups())
            if (p->objectName() == objectName)
                return p;
        return nullptr;
    }
    QObject *confirmation() const { return popup(QStringLiteral("confirmationDialog")); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
        QTRY_COMPARE_WITH_TIMEOUT(route(), QStringLiteral("/"), 15000);
        rig.window()->resize(1280, 800);
    }
    void cleanupTestCase() { rig.stop(); }

    // Each test starts on the root listing with nothing open, whatever the last one left.
    void init()
    {
        for (QObject *p : popups())
            QMetaObject::invokeMethod(p, "close");
        while (Dialogs::instance()->confirmationId() != 0)
            Dialogs::instance()->answerConfirmation(Dialogs::instance()->confirmationId(), false);
        // Modal ones only: a tooltip under the pointer may stay.
        auto modalShown = [&] {
            const QList<QObject *> shown = popups();
            return std::any_of(shown.cbegin(), shown.cend(), [](QObject *p) { return p->property("modal").toBool(); });
        };
        QTRY_VERIFY(!modalShown());
        Dialogs::instance()->hideSnackBar();
        picker()->reset();
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        QTRY_VERIFY(drive()->activePage() && drive()->activePage()->kind() == QStringLiteral("root"));
        drive()->reload();
        STEP(settle());
    }

    void renamesThroughTheNameDialog()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("نام گذاری"));
        const FileEntry entry = rig.createFolder(QStringLiteral("قدیمی"), folder.id);
        STEP(openFolder(folder));
        STEP(runFromSheet(entry.id, QStringLiteral("rename")));
        QQuickItem *field = rig.waitFor(QStringLiteral("entryNameField"));
        QVERIFY(field);
        STEP(settle());
        // Titled for renaming a folder, it starts with the current name, and has the keyboard.
        QCOMPARE(bare(popup(QStringLiteral("crupdateFileDialog"))->property("titleText").toString()),
                 QStringLiteral("تغییر نام پوشه"));
        QVERIFY(textInside(field, entry.name));
        QTRY_VERIFY(rig.window()->activeFocusItem() == field || field->isAncestorOf(rig.window()->activeFocusItem()));

        // The current name is selected, so typing replaces it. The backend refuses
        // a slash; its message shows under the field and the dialog stays.
        type(QStringLiteral("الف/ب"));
        QTest::keyClick(rig.window(), Qt::Key_Return);
        const QString refused = QStringLiteral("نام نمی تواند شامل / یا \\ باشد.");
        QQuickItem *error = nullptr;
        QTRY_VERIFY((error = textInside(field, refused)) != nullptr);
        QVERIFY(error->mapToItem(field, QPointF(0, 0)).y() >= field->height() / 2);
        QVERIFY(rig.find(QStringLiteral("entryNameField")));
        QCOMPARE(rig.namesIn(folder.id), QStringList{entry.name});

        // A good name, typed over the whole field and submitted with the button.
        QTest::keyClick(rig.window(), Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("تازه"));
        QVERIFY(clickOn(QStringLiteral("submitButton")));
        QTRY_VERIFY(!rig.find(QStringLiteral("entryNameField")));
        QTRY_COMPARE(rig.namesIn(folder.id), QStringList{QStringLiteral("تازه")});
        QQuickItem *renamed = rig.waitFor(row(entry.id));
        QVERIFY(renamed);
        QTRY_VERIFY(textInside(renamed, QStringLiteral("تازه")));
    }

    void movesIntoASubFolderChosenInThePicker()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("جابجایی"));
        const FileEntry moved = rig.createFolder(QStringLiteral("منتقل شونده"), folder.id);
        const FileEntry target = rig.createFolder(QStringLiteral("مقصد"), folder.id);
        const FileEntry inner = rig.createFolder(QStringLiteral("درون مقصد"), target.id);
        STEP(openFolder(folder));
        STEP(runFromSheet(moved.id, QStringLiteral("move")));

        // The picker opens on the root; each folder clicked opens a level that
        // lists that folder, not the root again.
        QTRY_COMPARE(route(), QStringLiteral("destinationPicker"));
        QTRY_VERIFY(drive()->activePage()->kind() == QStringLiteral("root"));
        STEP(settle());
        QCOMPARE(pickerTitle(), QStringLiteral("تمام فایل ها"));
        STEP(pickerInto(folder));
        QVERIFY(rig.find(row(target.id)) && rig.find(row(moved.id)));
        QVERIFY(!rig.find(row(folder.id)));
        STEP(pickerInto(target));
        QVERIFY(rig.find(row(inner.id)));
        QVERIFY(!rig.find(row(moved.id)));
        STEP(pickerInto(inner));
        rig.screenshot(QStringLiteral("picker-1280"));

        QVERIFY(clickOn(QStringLiteral("moveHereButton")));
        // Back on the listing it was started from, without the moved folder.
        QTRY_COMPARE(route(), QStringLiteral("folder"));
        QTRY_VERIFY(drive()->activePage()->folderId() == folder.id && drive()->hasCurrentPage());
        STEP(settle());
        QVERIFY(!picker()->pickerMode());
        QCOMPARE(rig.namesIn(inner.id), QStringList{moved.name});
        QCOMPARE(rig.namesIn(folder.id), QStringList{target.name});
        QTRY_VERIFY(!drive()->entryIds().contains(moved.id));
        QVERIFY(rig.find(row(target.id)));
        QVERIFY(!rig.find(row(moved.id)));
    }

    void refusesMovingAFolderIntoItselfOrItsSubFolder()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("خودش"));
        const FileEntry moved = rig.createFolder(QStringLiteral("پوشه منتقل شونده"), folder.id);
        const FileEntry sub = rig.createFolder(QStringLiteral("زیرپوشه آن"), moved.id);
        STEP(openFolder(folder));
        STEP(runFromSheet(moved.id, QStringLiteral("move")));
        QTRY_COMPARE(route(), QStringLiteral("destinationPicker"));
        STEP(settle());
        STEP(pickerInto(folder));
        STEP(pickerInto(moved));

        const QString refused = DestinationPickerState::refusedMessage;
        for (const FileEntry *into : {&moved, &sub}) {
            if (into == &sub) {
                STEP(waitSnackGone());
                STEP(pickerInto(sub));
            }
            QVERIFY(clickOn(QStringLiteral("moveHereButton")));
            QTRY_COMPARE(shownSnack(), refused);
            // Above the buttons: the next choice needs no wait for it to go.
            QQuickItem *bar = rig.find(QStringLiteral("snackBar"));
            QQuickItem *button = rig.find(QStringLiteral("copyHereButton"));
            QVERIFY(bar && button);
            QTRY_VERIFY(bar->mapToScene(QPointF(0, bar->height())).y() <= button->mapToScene(QPointF(0, 0)).y());
            // The picker stays open for another choice.
            QCOMPARE(route(), QStringLiteral("destinationPicker"));
            QVERIFY(picker()->pickerMode());
        }
        QCOMPARE(rig.namesIn(folder.id), QStringList{moved.name});
        QCOMPARE(rig.namesIn(moved.id), QStringList{sub.name});

        // Backing out level by level shows each level's folder again (the move
        // buttons act on the folder shown), then closes the picker and forgets
        // the entries.
        for (const FileEntry *level : {&moved, &folder}) {
            QVERIFY(clickOn(QStringLiteral("pickerBack")));
            QTRY_VERIFY(drive()->activePage()->folderId() == level->id);
            STEP(settle());
            QTRY_COMPARE(pickerTitle(), level->name);
        }
        QVERIFY(clickOn(QStringLiteral("pickerBack")));
        QTRY_VERIFY(drive()->activePage()->kind() == QStringLiteral("root"));
        STEP(settle());
        QCOMPARE(pickerTitle(), QStringLiteral("تمام فایل ها"));
        QVERIFY(clickOn(QStringLiteral("pickerBack")));
        QTRY_COMPARE(route(), QStringLiteral("folder"));
        QTRY_VERIFY(drive()->activePage()->folderId() == folder.id);
        QVERIFY(!picker()->pickerMode());
        QVERIFY(!drive()->selectionMode());
    }

    void copiesIntoTheSameFolder()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("کپی کردن"));
        const qint64 note = rig.upload(QStringLiteral("note.txt"), "copied text\n", folder.id);
        QVERIFY(note > 0);
        STEP(openFolder(folder));
        QTRY_VERIFY(rig.find(row(note)));
        STEP(runFromSheet(note, QStringLiteral("move")));
        QTRY_COMPARE(route(), QStringLiteral("destinationPicker"));
        STEP(settle());
        STEP(pickerInto(folder));
        QVERIFY(rig.find(row(note)));

        // Moving into the folder it is in already is refused; copying is not.
        QVERIFY(clickOn(QStringLiteral("moveHereButton")));
        QTRY_COMPARE(shownSnack(), DestinationPickerState::refusedMessage);
        STEP(waitSnackGone());
        QVERIFY(clickOn(QStringLiteral("copyHereButton")));
        QTRY_COMPARE(route(), QStringLiteral("folder"));
        const QStringList expected{QStringLiteral("note (1).txt"), QStringLiteral("note.txt")};
        QTRY_VERIFY(drive()->activePage()->folderId() == folder.id && drive()->entryCount() == 2);
        STEP(settle());
        QStringList onBackend = rig.namesIn(folder.id);
        onBackend.sort();
        QCOMPARE(onBackend, expected);
        for (qint64 id : drive()->entryIds()) {
            QQuickItem *shown = rig.waitFor(row(id));
            QVERIFY(shown);
            QVERIFY(textInside(shown, QStringLiteral("note.txt")) || textInside(shown, QStringLiteral("note (1).txt")));
        }
    }

    void deletesAfterConfirmationAndKeepsOnCancel()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("حذف کردن"));
        const FileEntry keep = rig.createFolder(QStringLiteral("ماندنی"), folder.id);
        const FileEntry one = rig.createFolder(QStringLiteral("رفتنی ۱"), folder.id);
        const FileEntry two = rig.createFolder(QStringLiteral("رفتنی ۲"), folder.id);
        STEP(openFolder(folder));

        for (const bool confirm : {false, true}) {
            QVERIFY(clickOn(row(one.id), Qt::ControlModifier));
            QVERIFY(clickOn(row(two.id), Qt::ControlModifier));
            QTRY_COMPARE(drive()->selectedEntryIds(), (QList<qint64>{one.id, two.id}));
            // Right-click on a selected row acts on the whole selection.
            STEP(runFromSheet(two.id, QStringLiteral("delete")));
            QTRY_VERIFY(confirmation() && confirmation()->property("opened").toBool());
            // It says how many go, and where: to the trash, from where they come back.
            QVERIFY2(Dialogs::instance()->confirmationMessage().contains(QStringLiteral("2 مورد")),
                     qPrintable(Dialogs::instance()->confirmationMessage()));
            QVERIFY(Dialogs::instance()->confirmationMessage().contains(QStringLiteral("سطل زباله")));
            rig.screenshot(confirm ? QStringLiteral("delete-confirm-1280") : QStringLiteral("delete-cancel-1280"));
            QVERIFY(clickOn(confirm ? QStringLiteral("confirmationConfirm") : QStringLiteral("confirmationCancel")));
            QTRY_VERIFY(!confirmation());
            if (!confirm) {
                // Nothing is asked of the backend: both rows stay; the
                // selection is cleared as after a deletion.
                QTRY_VERIFY(!drive()->selectionMode());
                QCOMPARE(rig.namesIn(folder.id).size(), 3);
                QVERIFY(rig.find(row(one.id)) && rig.find(row(two.id)));
            }
        }
        QTRY_COMPARE(drive()->entryIds(), QList<qint64>{keep.id});
        QTRY_VERIFY(!rig.find(row(one.id)) && !rig.find(row(two.id)));
        QVERIFY(rig.find(row(keep.id)));
        QVERIFY(!drive()->selectionMode());
        QCOMPARE(rig.namesIn(folder.id), QStringList{keep.name});
        const QStringList trash = rig.namesIn(std::nullopt, true);
        QVERIFY(trash.contains(one.name) && trash.contains(two.name));
    }

    void deleteForeverNamesTheEntryAndSaysItIsFinal()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("برای همیشه"));
        const qint64 id = rig.upload(QStringLiteral("گزارش نهایی.pdf"), QByteArray("pdf"), folder.id);
        awaitTask(rig.api()->deleteFiles({id}, false));
        Navigator::instance()->push(QStringLiteral("trash"));
        QTRY_VERIFY(drive()->activePage()->kind() == QStringLiteral("trash") && drive()->hasCurrentPage());
        STEP(settle());
        QTRY_VERIFY(rig.find(row(id)));
        STEP(runFromSheet(id, QStringLiteral("deleteForever")));
        QTRY_VERIFY(confirmation() && confirmation()->property("opened").toBool());
        Dialogs *d = Dialogs::instance();
        QCOMPARE(d->confirmationTitle(), QStringLiteral("حذف برای همیشه"));
        QCOMPARE(d->confirmationConfirmText(), QStringLiteral("حذف برای همیشه"));
        QVERIFY2(bare(d->confirmationMessage()).contains(QStringLiteral("گزارش نهایی.pdf")), qPrintable(d->confirmationMessage()));
        QVERIFY(d->confirmationMessage().contains(QStringLiteral("قابل بازگشت نیست")));
        QTest::qWait(300);
        rig.screenshot(QStringLiteral("delete-forever-1280"));
        rig.window()->resize(420, 800);
        QTest::qWait(300);
        rig.screenshot(QStringLiteral("delete-forever-420"));
        rig.window()->resize(1280, 800);
        QVERIFY(clickOn(QStringLiteral("confirmationCancel")));
        QTRY_VERIFY(!confirmation());
        QVERIFY(rig.namesIn(std::nullopt, true).contains(QStringLiteral("گزارش نهایی.pdf")));
    }

    void renameSelectsTheNameWithoutItsExtension()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("پسوند"));
        const qint64 id = rig.upload(QStringLiteral("report.final.pdf"), QByteArray("pdf"), folder.id);
        STEP(openFolder(folder));
        STEP(runFromSheet(id, QStringLiteral("rename")));
        QQuickItem *field = rig.waitFor(QStringLiteral("entryNameField"));
        QVERIFY(field);
        STEP(settle());
        QCOMPARE(field->property("selectedText").toString(), QStringLiteral("report.final"));
        // Typing keeps the type of the file.
        type(QStringLiteral("new"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("new.pdf"));
        QTest::keyClick(rig.window(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.find(QStringLiteral("entryNameField")));
    }

    static QFileDialog *shownChooser() { return shownFileDialog(); }

    void addSheetOpensTheChooser()
    {
        // The add sheet's "انتخاب فایل": the sheet closes and the chooser opens (it
        // called a function its picker does not have, and nothing opened).
        const FileEntry folder = rig.createFolder(QStringLiteral("از برگه افزودن"));
        STEP(openFolder(folder));
        QVERIFY(clickOn(QStringLiteral("addButton")));
        QVERIFY(clickOn(QStringLiteral("pickFilesRow")));
        QFileDialog *chooser = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chooser = shownChooser()) != nullptr, 5000);
        QTRY_VERIFY(popups().isEmpty());
        chooser->reject();
        QTRY_VERIFY(!shownChooser());
        QCOMPARE(route(), QStringLiteral("folder"));
        // The sheet opens again, and closes on Escape.
        QVERIFY(clickOn(QStringLiteral("addButton")));
        QTRY_VERIFY(rig.find(QStringLiteral("pickFilesRow")));
        QTest::keyClick(rig.window(), Qt::Key_Escape);
        QTRY_VERIFY(popups().isEmpty());
    }

    void uploadChooserIsAWindowOfItsOwn()
    {
        // "آپلود فایل": the desktop's chooser (here Qt's own, in a window of its own),
        // never covered by the app's overlay; only the chosen files are queued.
        const FileEntry folder = rig.createFolder(QStringLiteral("آپلود انتخابی"));
        STEP(openFolder(folder));
        QVERIFY(clickOn(QStringLiteral("sidebarUpload")));
        QFileDialog *chooser = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chooser = shownChooser()) != nullptr, 5000);
        QVERIFY(chooser->windowHandle() != rig.window());
        QCOMPARE(chooser->fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(chooser->windowTitle(), QStringLiteral("انتخاب فایل برای آپلود"));
        QCOMPARE(chooser->layoutDirection(), Qt::RightToLeft);
        // Its path is not drawn reversed ("root/" for "/root").
        if (QWidget *lookIn = chooser->findChild<QWidget *>(QStringLiteral("lookInCombo")))
            QCOMPARE(lookIn->layoutDirection(), Qt::LeftToRight);
        // Qt's own texts in Persian.
        const QDialogButtonBox *buttons = chooser->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        for (QAbstractButton *b : buttons->buttons())
            QVERIFY2(!b->text().contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))), qPrintable(b->text()));
        // Open for a while: nothing of the app is drawn over it.
        QTest::qWait(600);
        QVERIFY(!LoadingDialog::instance()->showing());
        if (!qEnvironmentVariableIsEmpty("ABRINAK_SCREENSHOT_DIR")) {
            for (const int width : {1280, 420}) {
                chooser->resize(std::min(width, 760), 520);
                QTest::qWait(100);
                chooser->grab().save(QDir(qEnvironmentVariable("ABRINAK_SCREENSHOT_DIR"))
                                         .filePath(QStringLiteral("upload-chooser-%1.png").arg(width)));
            }
        }
        // Cancelled: nothing happens.
        chooser->reject();
        QTRY_VERIFY(!shownChooser());
        QCOMPARE(route(), QStringLiteral("folder"));

        // Chosen: queued into the folder on display, and the transfers screen opens.
        const QString path = rig.home.filePath(QStringLiteral("chosen-upload.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("chosen");
        f.close();
        QTest::qWait(300);
        QVERIFY(clickOn(QStringLiteral("sidebarUpload")));
        QTRY_VERIFY_WITH_TIMEOUT((chooser = shownChooser()) != nullptr, 5000);
        chooser->setDirectory(rig.home.path());
        // As a user types it: the chooser checks the file exists before it closes.
        QTRY_VERIFY(chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")));
        chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        QTest::qWait(200);
        QMetaObject::invokeMethod(chooser, "accept");
        QTRY_VERIFY(!shownChooser());
        QTRY_COMPARE(route(), QStringLiteral("transfers"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.namesIn(folder.id).contains(QStringLiteral("chosen-upload.txt")), 20000);
        Navigator::instance()->maybePop();
    }

    void starsAMultiSelection()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("ستاره زدن"));
        const FileEntry plain = rig.createFolder(QStringLiteral("بی ستاره"), folder.id);
        const FileEntry first = rig.createFolder(QStringLiteral("ستاره یک"), folder.id);
        const FileEntry second = rig.createFolder(QStringLiteral("ستاره دو"), folder.id);
        STEP(openFolder(folder));
        QVERIFY(clickOn(row(first.id), Qt::ControlModifier));
        QVERIFY(clickOn(row(second.id), Qt::ControlModifier));
        QTRY_COMPARE(drive()->selectedEntryIds().size(), 2);
        // The selection bar's "more" opens the sheet for the selection.
        QVERIFY(clickOn(QStringLiteral("selectionMore")));
        QQuickItem *header = rig.waitFor(QStringLiteral("contextSheetHeader"));
        QVERIFY(header);
        QCOMPARE(bare(header->property("text").toString()), QStringLiteral("2 ای"));
        QVERIFY(clickOn(QStringLiteral("action:toggleStarred")));
        QTRY_COMPARE(shownSnack(), QStringLiteral("به ستاره دار ها اضافه شد."));

        auto starred = [&](qint64 id) {
            QQuickItem *r = rig.find(row(id));
            if (!r)
                return false;
            for (QQuickItem *i : r->findChildren<QQuickItem *>())
                if (i->objectName() == QLatin1String("badgeStarred") && i->isVisible())
                    return true;
            return false;
        };
        QTRY_VERIFY(starred(first.id) && starred(second.id));
        QVERIFY(!starred(plain.id));

        QVERIFY(clickOn(QStringLiteral("sidebar:starred")));
        QTRY_VERIFY(drive()->activePage()->kind() == QStringLiteral("starred") && drive()->hasCurrentPage());
        STEP(settle());
        QVERIFY(rig.waitFor(row(first.id)) && rig.waitFor(row(second.id)));
        QVERIFY(!rig.find(row(plain.id)));
    }

    // Ctrl+F, a query typed with "+", "&" and "%" in it, Enter: the backend gets it
    // as typed (a "+" read as a space would find the other file). Then a type chip.
    void searchesByTypedTextAndByType()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("جستجو"));
        const qint64 plus = rig.upload(QStringLiteral("c++ & 100%.txt"), QByteArray("code"), folder.id);
        const qint64 spaces = rig.upload(QStringLiteral("c   & 100%.txt"), QByteArray("code"), folder.id);
        QVERIFY(plus > 0 && spaces > 0);
        QTest::keyClick(rig.window(), Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(route(), QStringLiteral("search"));
        STEP(settle());
        QTRY_VERIFY(rig.window()->activeFocusItem()
                    && rig.window()->activeFocusItem()->objectName() == QStringLiteral("searchField"));
        type(QStringLiteral("c++ & 100%"));
        QTest::keyClick(rig.window(), Qt::Key_Return);
        QTRY_VERIFY(rig.find(row(plus)));
        STEP(settle());
        QVERIFY(drive()->entryIds().contains(plus));
        QVERIFY(!drive()->entryIds().contains(spaces));

        // The type chips: clearing the text shows them; "text" lists text files only.
        QVERIFY(clickOn(QStringLiteral("searchClear")));
        QVERIFY(clickOn(QStringLiteral("type:text")));
        QTRY_VERIFY(rig.find(QStringLiteral("typeChip")));
        QTRY_VERIFY(rig.find(row(spaces)));
        STEP(settle());
        const QList<qint64> listed = drive()->entryIds();
        QVERIFY(listed.contains(plus) && listed.contains(spaces));
        for (qint64 id : listed) {
            const FileEntryPtr e = drive()->cache()->get(id);
            QVERIFY(e);
            QCOMPARE(e->type, QStringLiteral("text"));
        }
    }

    void downloadsTwoEntriesShownInTransfers()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("دانلود کردن"));
        QByteArray big(300 * 1024, Qt::Uninitialized);
        for (char &c : big)
            c = char(QRandomGenerator::global()->bounded(256));
        const QList<QPair<QString, QByteArray>> files{{QStringLiteral("first.txt"), "first file\n"},
                                                      {QStringLiteral("second.bin"), big}};
        QList<qint64> ids;
        for (const auto &[name, content] : files) {
            ids.append(rig.upload(name, content, folder.id));
            QVERIFY(ids.last() > 0);
        }
        const QString downloads = rig.home.filePath(QStringLiteral("downloads"));
        DownloadLocation::instance()->set(downloads);
        STEP(openFolder(folder));
        for (qint64 id : ids)
            QVERIFY(clickOn(row(id), Qt::ControlModifier));
        QTRY_COMPARE(drive()->selectedEntryIds().size(), 2);
        STEP(runFromSheet(ids.first(), QStringLiteral("download")));
        QTRY_COMPARE(shownSnack(), QStringLiteral("تعداد 2 فایل به صف دانلود اضافه شد."));
        QVERIFY(!drive()->selectionMode());

        // The snack bar's action opens the transfers screen with both rows.
        QVERIFY(clickOn(QStringLiteral("snackAction")));
        QTRY_COMPARE(route(), QStringLiteral("transfers"));
        for (const auto &[name, content] : files) {
            QQuickItem *transfer = rig.waitFor(QStringLiteral("transferRow:download:") + name);
            QVERIFY2(transfer, qPrintable(name));
            QTRY_COMPARE_WITH_TIMEOUT(transfer->property("status").toString(), QStringLiteral("completed"), 20000);
            QFile f(downloads + QLatin1Char('/') + name);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            QVERIFY(f.readAll() == content);
        }
        rig.screenshot(QStringLiteral("transfers-1280"));

        // The snack bar's action kept the keyboard focus after its click; a click on a
        // row then leaves Escape closing the screen all the same.
        QVERIFY(clickOn(QStringLiteral("transferRow:download:first.txt")));
        QTest::qWait(200);
        QTest::keyClick(rig.window(), Qt::Key_Escape);
        QTRY_VERIFY(route() != QStringLiteral("transfers"));
    }
};

ABRINAK_APP_TEST_MAIN(TestEntryActions)
#include "test_entry_actions.moc"
