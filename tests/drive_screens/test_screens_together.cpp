// The areas' screens meeting in the running app against the local backend: a
// PDF row of a folder listing opens the preview, which shows the document; the
// preview's "more" opens the entry's context sheet without the preview action,
// and renaming there renames the entry; back from the preview the listing has
// the keyboard again; the entry screens work for an entry no listing loaded;
// the sidebar's update tile announces a newer version the account website
// publishes.
#include "support/app_test_main.h"
#include "support/screen_rig.h"

#include "core/dialogs.h"
#include "core/json.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"
#include "preview/file_preview_screen.h"
#include "support/await.h"
#include "updates/update_manifest.h"
#include "updates/update_state.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestScreensTogether : public QObject
{
    Q_OBJECT
    QTemporaryDir site;
    ScreenRig rig{{QStringLiteral("--account-site-dir"), site.path()}};

    DriveState *drive() { return Registry::instance().get<DriveState>(); }

    /// The id of the listed entry with this name, 0 when it is not listed.
    qint64 listed(const QString &name)
    {
        for (qint64 id : drive()->entryIds()) {
            if (const FileEntryPtr e = drive()->cache()->get(id); e && e->name == name)
                return id;
        }
        return 0;
    }

    QQuickItem *row(qint64 id) { return rig.waitFor(QStringLiteral("fileRow:%1").arg(id)); }

    /// The listing of `folder` (0: the drive's root) is the active one and its first
    /// page is in. (Any page loaded will not do: the one shown before a navigation
    /// stays loaded until the new screen opens its own.)
    bool listingOf(qint64 folder)
    {
        return waitUntil([&] {
            const FilePage *page = drive()->activePagePointer();
            return page && (folder ? page->folderId() == folder : page->kind() == QLatin1String("root"))
                && drive()->hasCurrentPage() && !drive()->isLoading();
        });
    }

    /// No popup is shown, closing ones included: a modal one's barrier takes every
    /// click until its exit transition has ended.
    bool noPopupShown()
    {
        return waitUntil([&] {
            for (QObject *o : rig.window()->contentItem()->findChildren<QObject *>()) {
                for (const QMetaObject *m = o->metaObject(); m; m = m->superClass())
                    if (qstrcmp(m->className(), "QQuickPopup") == 0 && o->property("visible").toBool())
                        return false;
            }
            return true;
        });
    }

    /// The listing has the keyboard: the focus is in the file list, on a row.
    bool listHasTheKeyboard()
    {
        return waitUntil([&] {
            QQuickItem *list = rig.find(QStringLiteral("fileList"));
            QQuickItem *focus = rig.window()->activeFocusItem();
            return list && focus && (focus == list || list->isAncestorOf(focus))
                && list->property("currentIndex").toInt() >= 0;
        });
    }


    /// The preview page of this entry, once shown and settled; null otherwise.
    QQuickItem *previewOf(qint64 id)
    {
        if (!rig.settledOn(QStringLiteral("filePreview")))
            return nullptr;
        QQuickItem *page = rig.waitFor(QStringLiteral("FilePreviewScreen"));
        return page && page->property("entry").toMap().value(QStringLiteral("id")).toLongLong() == id ? page : nullptr;
    }

    /// Shows the "اسناد" folder of the demo files; its id.
    qint64 openDocs()
    {
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        // The page takes no clicks while it slides in, nor while a popup (one closing too) covers it.
        if (!listingOf(0) || !rig.settledOn(QStringLiteral("/files")) || !noPopupShown())
            return 0;
        const qint64 docs = listed(QStringLiteral("اسناد"));
        if (!docs || !row(docs))
            return 0;
        rig.click(row(docs));
        if (!listingOf(docs) || !rig.settledOn(QStringLiteral("folder")))
            return 0;
        return docs;
    }

    /// The entry as the backend lists it in the folder.
    FileEntry backendEntry(qint64 id, std::optional<qint64> folder)
    {
        Json q = Json::object();
        q["perPage"] = "100";
        if (folder)
            q["folderId"] = QString::number(*folder).toStdString();
        const Json body = parseJson(awaitTask(rig.api()->loadEntries(q)).toUtf8());
        for (const Json &e : body.at("data"))
            if (e.at("id").get<qint64>() == id)
                return FileEntry::fromJson(e);
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(site.isValid());
        QVERIFY(rig.startOnHome());
    }
    void cleanupTestCase() { rig.stop(); }

    void pdfRowOpensThePreviewAndItsMoreButtonTheSheet()
    {
        const qint64 docs = openDocs();
        QVERIFY(docs > 0);
        const QString name = QStringLiteral("گزارش سالانه.pdf");
        const qint64 pdf = listed(name);
        QVERIFY(pdf > 0);

        QVERIFY(row(pdf));
        rig.click(row(pdf));
        QQuickItem *page = previewOf(pdf);
        QVERIFY(page);
        QTRY_VERIFY(rig.find(QStringLiteral("previewTitle"))->property("text").toString().contains(name));
        // The document itself is shown, not the "no preview" card.
        QVERIFY(rig.waitFor(QStringLiteral("pdfPageView"), 20000));
        QTRY_VERIFY(rig.find(QStringLiteral("pdfFilePreview"))->property("pageCount").toInt() >= 1);
        rig.screenshot(QStringLiteral("preview-pdf-1280"));

        // "more": the entry's own context actions, without the preview action.
        QQuickItem *more = rig.waitFor(QStringLiteral("moreOptionsButton"));
        QVERIFY(more && more->isEnabled());
        rig.click(more);
        QVERIFY(rig.waitFor(QStringLiteral("contextSheetRows")));
        QTRY_VERIFY(rig.find(QStringLiteral("action:rename")));
        QVERIFY(rig.find(QStringLiteral("action:download")));
        QVERIFY(!rig.find(QStringLiteral("action:preview")));
        QTest::qWait(250); // the sheet's rise
        rig.screenshot(QStringLiteral("preview-more-1280"));
        rig.window()->resize(420, 800);
        QTest::qWait(100);
        rig.screenshot(QStringLiteral("preview-more-420"));
        rig.window()->resize(1280, 800);

        // Renaming from the preview: the backend and the preview's title take the new name.
        const QString renamed = QStringLiteral("گزارش نهایی.pdf");
        rig.click(rig.find(QStringLiteral("action:rename")));
        QQuickItem *field = rig.waitFor(QStringLiteral("entryNameField"));
        QVERIFY(field);
        QTRY_VERIFY(rig.window()->activeFocusItem() && rig.window()->activeFocusItem()->objectName() != QStringLiteral("contextSheetRows"));
        QTest::keyClick(rig.window(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : renamed)
            QTest::sendKeyEvent(QTest::Click, rig.window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        rig.click(rig.waitFor(QStringLiteral("submitButton")));
        QVERIFY(noPopupShown());
        QTRY_VERIFY(rig.namesIn(docs).contains(renamed));
        QTRY_VERIFY(rig.find(QStringLiteral("previewTitle"))->property("text").toString().contains(renamed));
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("filePreview"));
    }

    // Back from the preview, the keyboard is on the listing again: Enter opens the
    // entry it was on. Both ways back: Escape and the app bar's back button.
    void backToTheListKeepsTheKeyboardOnIt()
    {
        const qint64 docs = openDocs();
        QVERIFY(docs > 0);
        const qint64 pdf = listed(QStringLiteral("گزارش نهایی.pdf")) ? listed(QStringLiteral("گزارش نهایی.pdf"))
                                                                      : listed(QStringLiteral("گزارش سالانه.pdf"));
        QVERIFY(pdf > 0);
        rig.click(row(pdf));
        QVERIFY(previewOf(pdf));
        for (const char *way : {"escape", "backButton"}) {
            if (QByteArray(way) == "escape")
                QTest::keyClick(rig.window(), Qt::Key_Escape);
            else
                rig.click(rig.waitFor(QStringLiteral("previewBack")));
            QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("folder"));
            QVERIFY2(listingOf(docs), way);
            QVERIFY2(rig.settledOn(QStringLiteral("folder")), way);
            QVERIFY2(listHasTheKeyboard(), way);
            QTest::keyClick(rig.window(), Qt::Key_Return);
            QVERIFY2(previewOf(pdf), way);
        }
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
    }

    // Entries handed to the entry screens that no listing has loaded (a
    // notification, another screen): they show, and their actions work.
    void entryScreensWorkForAnEntryTheCacheDoesNotKnow()
    {
        // Uploaded while a listing of another folder shows: nothing puts it in the cache.
        const qint64 docs = openDocs();
        QVERIFY(docs > 0);
        Navigator::instance()->pushAndClear(QStringLiteral("recent"));
        QVERIFY(waitUntil([&] {
            const FilePage *page = drive()->activePagePointer();
            return page && page->kind() == QLatin1String("recent") && drive()->hasCurrentPage() && !drive()->isLoading();
        }));
        const qint64 id = rig.upload(QStringLiteral("نامه.txt"), QByteArray("سلام از نامه"), std::nullopt);
        QVERIFY(id > 0);
        QVERIFY(!drive()->cache()->get(id));
        const FileEntry entry = backendEntry(id, std::nullopt);
        QCOMPARE(entry.id, id);

        QVERIFY(FilePreviewScreen::open(Navigator::instance(), entry));
        QVERIFY(previewOf(id));
        QQuickItem *text = rig.waitFor(QStringLiteral("previewText"));
        QVERIFY(text);
        QTRY_VERIFY(text->property("text").toString().contains(QStringLiteral("سلام از نامه")));
        rig.click(rig.waitFor(QStringLiteral("moreOptionsButton")));
        QVERIFY(rig.waitFor(QStringLiteral("contextSheetRows")));
        QTRY_VERIFY(rig.find(QStringLiteral("action:shareableLink")));
        QVERIFY(!rig.find(QStringLiteral("action:preview")));
        QVERIFY(rig.find(QStringLiteral("contextSheetHeader"))->property("text").toString().contains(QStringLiteral("نامه.txt")));
        // One of them: the link screen of this entry.
        rig.click(rig.find(QStringLiteral("action:shareableLink")));
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("shareableLink"));
        QQuickItem *title = rig.waitFor(QStringLiteral("sharingTitle"));
        QVERIFY(title);
        QTRY_VERIFY(title->property("text").toString().contains(QStringLiteral("نامه.txt")));

        // A sharing screen pushed with the route's arguments of an entry no one loaded.
        const qint64 other = rig.upload(QStringLiteral("فهرست.txt"), QByteArray("فهرست"), std::nullopt);
        QVERIFY(other > 0);
        QVERIFY(!drive()->cache()->get(other));
        const FileEntry otherEntry = backendEntry(other, std::nullopt);
        Navigator::instance()->push(QStringLiteral("manageUsers"),
                                    QVariantMap{{QStringLiteral("entryId"), other},
                                                {QStringLiteral("entry"), jsonToVariant(otherEntry.toJson())}});
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("manageUsers"));
        QVERIFY(rig.settledOn(QStringLiteral("manageUsers")));
        title = rig.waitFor(QStringLiteral("sharingTitle"));
        QVERIFY(title);
        // The sharing screens keep the route's entry when the cache has none.
        QTRY_VERIFY_WITH_TIMEOUT(title->property("text").toString().contains(QStringLiteral("فهرست.txt")), 2000);
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
    }

    // Deleted from its own "more", the file's preview closes onto the listing without it.
    void deletingFromThePreviewClosesIt()
    {
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        QVERIFY(listingOf(0));
        const qint64 docsId = listed(QStringLiteral("اسناد"));
        QVERIFY(docsId > 0);
        const qint64 id = rig.upload(QStringLiteral("پیش نویس.txt"), QByteArray("پیش نویس"), docsId);
        QVERIFY(id > 0);
        QCOMPARE(openDocs(), docsId);
        QTRY_VERIFY(row(id));
        rig.click(row(id));
        QVERIFY(previewOf(id));
        rig.click(rig.waitFor(QStringLiteral("moreOptionsButton")));
        QVERIFY(rig.waitFor(QStringLiteral("contextSheetRows")));
        QTRY_VERIFY(rig.find(QStringLiteral("action:delete")));
        rig.click(rig.find(QStringLiteral("action:delete")));
        QQuickItem *confirm = rig.waitFor(QStringLiteral("confirmationConfirm"));
        QVERIFY(confirm);
        QTest::qWait(250); // the dialog's opening
        rig.click(confirm);
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("folder"));
        QTRY_VERIFY(!rig.namesIn(docsId).contains(QStringLiteral("پیش نویس.txt")));
        QTRY_VERIFY(!rig.find(QStringLiteral("fileRow:%1").arg(id)));
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
    }

    void sidebarTileAnnouncesANewerVersion()
    {
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        // The page takes no clicks while it slides in.
        QVERIFY(rig.settledOn(QStringLiteral("/files")));
        QQuickItem *tile = rig.waitFor(QStringLiteral("updateMenuTile"));
        QVERIFY(tile);
        QVERIFY(rig.find(QStringLiteral("driveSidebar")));
        QCOMPARE(tile->height(), 52.0); // the sidebar's dense form
        QVERIFY(!tile->property("available").toBool());

        // The account website publishes a newer release; a tap on the tile checks.
        Json release = Json::object();
        release["latest_version"] = "99.0.0";
        Json manifest = Json::object();
        manifest["app"] = Json::object();
        manifest["settings"] = Json::object();
        manifest[currentUpdatePlatform().toStdString()] = release;
        QFile file(site.filePath(QStringLiteral("update.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(dumpJson(manifest));
        file.close();

        // The last row of the sidebar's list: at 800 high it lies below the fold.
        QQuickItem *list = rig.find(QStringLiteral("sidebarList"));
        QVERIFY(list);
        list->setProperty("contentY", std::max(0.0, list->property("contentHeight").toReal() - list->height()));
        QTest::qWait(50);
        rig.click(tile);
        QTRY_VERIFY_WITH_TIMEOUT(tile->property("available").toBool(), 10000);
        QCOMPARE(tile->property("titleText").toString(), QStringLiteral("بهروزرسانی برنامه"));
        QQuickItem *versions = rig.find(QStringLiteral("updateTileVersions"));
        QVERIFY(versions);
        QVERIFY(versions->property("source").toString().contains(QStringLiteral("99.0.0")));
        rig.screenshot(QStringLiteral("sidebar-update-1280"));
        if (UpdateState *updates = Registry::instance().get<UpdateState>(); updates && updates->dialogOpen())
            QTest::keyClick(rig.window(), Qt::Key_Escape);
    }
};

ABRINAK_APP_TEST_MAIN(TestScreensTogether)
#include "test_screens_together.moc"
