// The file list screens of the running app against the local backend: paging a
// folder to its end by scrolling, selecting with long-press, Ctrl+click and
// Shift+click, restoring a folder from the trash, dropping files to upload them,
// the grid's geometry and the empty folder.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "support/screen_rig.h"

#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "entries/file_entries_api.h"
#include "support/await.h"

#include <QApplication>
#include <QDateTime>
#include <QBuffer>
#include <QMimeData>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestFileLists : public QObject
{
    Q_OBJECT
    ScreenRig rig;

    DriveState *drive() { return Registry::instance().get<DriveState>(); }

    /// Opens a folder screen the way a tap does, from the root listing.
    void openFolder(qint64 id)
    {
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        // The root may be the active page already, listed before the test made
        // its folder behind the app's back: pull to refresh, as a user would.
        drive()->reload();
        QVERIFY(waitUntil([&] { return drive()->hasCurrentPage() && !drive()->isLoading(); }));
        QVERIFY(rig.waitFor(QStringLiteral("fileRow:%1").arg(id)) || rig.waitFor(QStringLiteral("fileTile:%1").arg(id)));
        QTest::qWait(200); // the listing's layout settles
        QQuickItem *row = rig.find(QStringLiteral("fileRow:%1").arg(id));
        if (!row)
            row = rig.find(QStringLiteral("fileTile:%1").arg(id));
        QVERIFY(!drive()->selectionMode());
        rig.click(row);
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("folder"));
        QTRY_VERIFY(drive()->activePage()->folderId() == id && drive()->hasCurrentPage() && !drive()->isLoading());
    }

    QList<qint64> selected() { return drive()->selectedEntryIds(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.startOnHome());
    }
    void cleanupTestCase() { rig.stop(); }
    void cleanup()
    {
        if (drive())
            drive()->deselectAll();
        Dialogs::instance()->hideSnackBar();
    }

    void pagesFolderToItsEndByScrolling()
    {
        const FileEntry big = rig.createFolder(QStringLiteral("بزرگ"));
        for (int i = 0; i < 60; ++i)
            rig.createFolder(QStringLiteral("پوشه %1").arg(i), big.id);
        openFolder(big.id);
        // Every row from the first page on; the later pages' wait for them.
        QCOMPARE(drive()->entryCount(), 60);
        QCOMPARE(drive()->loadedEntryIds().size(), 25);
        rig.screenshot(QStringLiteral("folder-list-1280"));
        auto *list = qobject_cast<QQuickItem *>(rig.waitFor(QStringLiteral("fileList")));
        QVERIFY(list);
        // The wheel, as a user scrolls, until the last page is in.
        const QPoint at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
        QVERIFY(waitUntil([&] {
            QWheelEvent wheel(at, rig.window()->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // Each notch with its own time, as a real wheel sends them (a flickable
            // takes notches of the same time as one).
            wheel.setTimestamp(quint64(QDateTime::currentMSecsSinceEpoch()));
            QCoreApplication::sendEvent(rig.window(), &wheel);
            QTest::qWait(30);
            return drive()->placeholderCount() == 0 && !drive()->isLoading();
        }, 30000));
        QCOMPARE(drive()->entryCount(), 60);
        QCOMPARE(drive()->lastPage(), 3);
        // Each id once, in the backend's order.
        const QList<qint64> ids = drive()->entryIds();
        QCOMPARE(QSet<qint64>(ids.begin(), ids.end()).size(), 60);
        // No spinner or error once the end is reached; rows stay bounded.
        QTRY_VERIFY(!rig.find(QStringLiteral("footerSpinner")));
        QVERIFY(!rig.find(QStringLiteral("footerError")));
        QVERIFY(list->property("count").toInt() == 60);
        // The rows, then the footer's 100-pixel blank (nothing else in it now);
        // the view lays the last page out at its next polish.
        QTRY_COMPARE(list->property("contentHeight").toDouble(), 60 * 72 + 100.0);
    }

    void selectsByLongPressCtrlAndShiftClick()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("انتخاب"));
        for (int i = 0; i < 6; ++i)
            rig.createFolder(QStringLiteral("f%1").arg(i), folder.id);
        openFolder(folder.id);
        const QList<qint64> ids = drive()->entryIds();
        QCOMPARE(ids.size(), 6);
        auto row = [&](int i) { return rig.waitFor(QStringLiteral("fileRow:%1").arg(ids.at(i))); };

        rig.longPress(row(0));
        QTRY_COMPARE(selected(), QList<qint64>{ids.at(0)});
        // In selection mode the "more" buttons turn into check boxes.
        QTRY_VERIFY(rig.find(QStringLiteral("entryCheckBox")));
        QVERIFY(!rig.find(QStringLiteral("moreButton")));
        rig.screenshot(QStringLiteral("selection-1280"));

        rig.click(row(2), Qt::ControlModifier);
        QTRY_COMPARE(selected(), (QList<qint64>{ids.at(0), ids.at(2)}));
        rig.click(row(4), Qt::ShiftModifier);
        QTRY_COMPARE(selected(), (QList<qint64>{ids.at(0), ids.at(2), ids.at(3), ids.at(4)}));
        rig.click(row(2), Qt::ControlModifier);
        QTRY_COMPARE(selected(), (QList<qint64>{ids.at(0), ids.at(3), ids.at(4)}));
        // A plain click toggles while anything is selected; the folder is not opened.
        rig.click(row(0));
        QTRY_COMPARE(selected(), (QList<qint64>{ids.at(3), ids.at(4)}));
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("folder"));
        // Ctrl+A on the focused listing selects everything.
        QTest::keyClick(rig.window(), Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(selected().size(), 6);
    }

    void rightClickAndKeysOnTheFocusedEntry()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("کلیدها"));
        const FileEntry inner = rig.createFolder(QStringLiteral("درونی"), folder.id);
        const FileEntry deepest = rig.createFolder(QStringLiteral("ژرف"), inner.id);
        // Made last, it is listed first: the folder opened by keyboard is on row 1.
        rig.createFolder(QStringLiteral("دیگری"), folder.id);
        openFolder(folder.id);
        QQuickItem *row = rig.waitFor(QStringLiteral("fileRow:%1").arg(inner.id));
        QVERIFY(row);

        // Right-click: the entry's context sheet.
        rig.click(row, Qt::NoModifier, Qt::RightButton);
        QVERIFY(rig.waitFor(QStringLiteral("contextSheetContent")));
        QTest::keyClick(rig.window(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.find(QStringLiteral("contextSheetContent")));
        QTest::qWait(300);

        // Ctrl+click twice focuses the row and leaves nothing selected.
        rig.click(row, Qt::ControlModifier);
        rig.click(row, Qt::ControlModifier);
        QTRY_VERIFY(selected().isEmpty());
        // F2: the name dialog for it.
        QTest::keyClick(rig.window(), Qt::Key_F2);
        QVERIFY(rig.waitFor(QStringLiteral("entryNameField")));
        QTest::keyClick(rig.window(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.find(QStringLiteral("entryNameField")));
        QTest::qWait(300);
        // Delete asks first; cancelling keeps the folder.
        rig.click(row, Qt::ControlModifier);
        rig.click(row, Qt::ControlModifier);
        QTest::keyClick(rig.window(), Qt::Key_Delete);
        QTRY_VERIFY(Dialogs::instance()->confirmationId() != 0);
        Dialogs::instance()->answerConfirmation(Dialogs::instance()->confirmationId(), false);
        QTest::qWait(500);
        QVERIFY(rig.namesIn(folder.id).contains(inner.name));
        // Enter opens it.
        rig.click(row, Qt::ControlModifier);
        rig.click(row, Qt::ControlModifier);
        QTest::keyClick(rig.window(), Qt::Key_Return);
        QTRY_COMPARE(drive()->activePage()->folderId(), inner.id);
        // The keyboard starts on the first row of the folder opened, not on the
        // row number it had in the folder above.
        QQuickItem *first = rig.waitFor(QStringLiteral("fileRow:%1").arg(deepest.id));
        QVERIFY(first);
        QQuickItem *list = rig.find(QStringLiteral("fileList"));
        QVERIFY(list);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 0);
        QTest::keyClick(rig.window(), Qt::Key_Return);
        QTRY_COMPARE(drive()->activePage()->folderId(), deepest.id);
    }

    void folderInTrashAsksToRestore()
    {
        const FileEntry gone = rig.createFolder(QStringLiteral("بازیابی من"));
        awaitTask(rig.api()->deleteFiles({gone.id}, false));
        Navigator::instance()->push(QStringLiteral("trash"));
        QTRY_VERIFY(drive()->activePage()->kind() == QStringLiteral("trash") && drive()->hasCurrentPage()
                    && !drive()->isLoading());
        QQuickItem *row = rig.waitFor(QStringLiteral("fileRow:%1").arg(gone.id));
        QVERIFY(row);
        QTest::qWait(400); // the page's entrance transition takes no input
        rig.screenshot(QStringLiteral("trash-1280"));

        // Cancel: nothing restored, nothing opened.
        rig.click(row);
        QTRY_VERIFY(Dialogs::instance()->confirmationId() != 0);
        QCOMPARE(Dialogs::instance()->confirmationTitle(), QStringLiteral("پوشه در سطل زباله است"));
        Dialogs::instance()->answerConfirmation(Dialogs::instance()->confirmationId(), false);
        QTest::qWait(500); // the dialog's exit transition
        QVERIFY(rig.namesIn(std::nullopt, true).contains(gone.name));
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("trash"));

        // Confirm: restored, gone from the trash listing, named in the message.
        rig.click(row);
        QTRY_VERIFY(Dialogs::instance()->confirmationId() != 0);
        Dialogs::instance()->answerConfirmation(Dialogs::instance()->confirmationId(), true);
        QTRY_VERIFY(!drive()->entryIds().contains(gone.id));
        QTRY_VERIFY(Dialogs::instance()->snackMessage().contains(gone.name));
        QVERIFY(Dialogs::instance()->snackMessage().endsWith(QStringLiteral(" بازگردانی شد")));
        QVERIFY(!rig.namesIn(std::nullopt, true).contains(gone.name));
        QVERIFY(rig.namesIn(std::nullopt).contains(gone.name));
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("trash"));
        Navigator::instance()->maybePop();
    }

    void droppedFilesUploadIntoTheFolderShown()
    {
        const FileEntry target = rig.createFolder(QStringLiteral("مقصد رها کردن"));
        openFolder(target.id);
        QQuickItem *container = rig.waitFor(QStringLiteral("fileListContainer"));
        QVERIFY(container);
        QList<QUrl> urls;
        for (const char *name : {"drop-one.txt", "drop-two.txt"}) {
            const QString path = rig.home.filePath(QString::fromLatin1(name));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("dropped\n");
            urls.append(QUrl::fromLocalFile(path));
        }
        auto *mime = new QMimeData;
        mime->setUrls(urls);
        const QPoint at = container->mapToScene(QPointF(container->width() / 2, container->height() / 2)).toPoint();
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.window(), &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.window(), &move);
        // The drop target is shown while the files hover over the listing.
        QTRY_VERIFY(rig.find(QStringLiteral("dropTarget")));
        QDropEvent dropEvent(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.window(), &dropEvent);
        QVERIFY(dropEvent.isAccepted());
        QTRY_VERIFY_WITH_TIMEOUT(rig.namesIn(target.id).size() == 2, 20000);
        const QStringList names = rig.namesIn(target.id);
        QCOMPARE(QSet<QString>(names.begin(), names.end()),
                 (QSet<QString>{QStringLiteral("drop-one.txt"), QStringLiteral("drop-two.txt")}));
        // Finished uploads join the listing shown.
        QTRY_COMPARE(drive()->entryCount(), 2);
        QTRY_VERIFY(!rig.find(QStringLiteral("dropTarget")));
        delete mime;
    }

    void emptyFolderAndGrid()
    {
        const FileEntry empty = rig.createFolder(QStringLiteral("خالی"));
        openFolder(empty.id);
        QQuickItem *title = rig.waitFor(QStringLiteral("indicatorTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("فولدر خالی است"));
        QCOMPARE(rig.find(QStringLiteral("indicatorSubtitle"))->property("text").toString(),
                 QStringLiteral("روی + کلیک کنید تا فایل اضافه کنید"));
        rig.screenshot(QStringLiteral("empty-1280"));
        rig.window()->resize(420, 800);
        rig.screenshot(QStringLiteral("empty-420"));
        rig.window()->resize(1280, 800);

        // A folder with images among other entries, in the grid.
        const FileEntry media = rig.createFolder(QStringLiteral("شبکه"));
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(QColor(0x6E, 0x4B, 0xC3));
        QByteArray png;
        {
            QBuffer b(&png);
            b.open(QIODevice::WriteOnly);
            img.save(&b, "PNG");
        }
        const qint64 picture = rig.upload(QStringLiteral("عکس.png"), png, media.id);
        rig.upload(QStringLiteral("یادداشت.txt"), "hello", media.id);
        rig.createFolder(QStringLiteral("زیرپوشه"), media.id);
        rig.setListMode(QStringLiteral("grid"));
        openFolder(media.id);
        QQuickItem *grid = rig.waitFor(QStringLiteral("fileGrid"));
        QVERIFY(grid);
        // The footer (loading, error, end of list) follows the tiles as it follows rows.
        QVERIFY(grid->property("footerItem").value<QQuickItem *>());
        const double tile = grid->property("tile").toDouble();
        QVERIFY2(tile <= 210 && tile > 150, qPrintable(QString::number(tile)));
        QCOMPARE(grid->property("cellWidth").toDouble(), tile + 10);
        QCOMPARE(grid->property("cellHeight").toDouble(), tile + 10);
        // The picture's tile paints it from the network; the others show their type.
        const auto faces = [] { return findAllVisible(QStringLiteral("tileFace")); };
        const auto tileSources = [&] {
            QStringList sources;
            for (QQuickItem *f : faces())
                sources.append(f->property("pictureSource").toString());
            sources.sort();
            return sources;
        };
        QTRY_COMPARE(tileSources(), QStringList({QString(), QString(), QStringLiteral("network")}));
        rig.screenshot(QStringLiteral("folder-grid-1280"));

        // A long press selects a tile: its face repaints in the selection's
        // colours and every tile shows its check box.
        const auto faceOf = [&](qint64 id) -> QQuickItem * {
            for (QQuickItem *f : faces())
                if (qint64(f->property("entryId").toDouble()) == id)
                    return f;
            return nullptr;
        };
        QQuickItem *face = faceOf(picture);
        QVERIFY(face);
        const QVariant unselectedName = face->property("nameColor");
        rig.longPress(rig.find(QStringLiteral("fileTile:%1").arg(picture)));
        QTRY_COMPARE(selected(), QList<qint64>{picture});
        QTRY_VERIFY(face->property("nameColor") != unselectedName);
        int boxes = 0;
        for (QQuickItem *f : faces())
            for (QQuickItem *i : f->findChildren<QQuickItem *>())
                boxes += i->objectName() == QLatin1String("entryCheckBox") && i->isVisible();
        QCOMPARE(boxes, 3);
        rig.screenshot(QStringLiteral("folder-grid-selection-1280"));
        drive()->deselectAll();
        QTRY_COMPARE(face->property("nameColor"), unselectedName);
        rig.window()->resize(420, 800);
        QTRY_VERIFY(grid->property("columns").toInt() == 2);
        rig.screenshot(QStringLiteral("folder-grid-420"));
        rig.setListMode(QStringLiteral("list"));
        QTRY_VERIFY(rig.find(QStringLiteral("fileList")));
        rig.screenshot(QStringLiteral("folder-list-420"));
        rig.window()->resize(1280, 800);
    }
};

ABRINAK_APP_TEST_MAIN(TestFileLists)
#include "test_file_lists.moc"
