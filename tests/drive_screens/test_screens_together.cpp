// The areas' screens meeting in the running app against the local backend: a
// PDF row of a folder listing opens the preview, which shows the document; the
// preview's "more" opens the entry's context sheet without the preview action;
// the sidebar's update tile announces a newer version the account website
// publishes.
#include "support_screens.h"

#include "core/dialogs.h"
#include "core/json.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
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

    void settle()
    {
        QVERIFY(waitUntil([&] { return drive()->hasCurrentPage() && !drive()->isLoading(); }));
        QTest::qWait(200); // the listing's layout settles
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(site.isValid());
        QVERIFY(rig.start());
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/"), 15000);
        rig.window()->resize(1280, 800);
    }
    void cleanupTestCase() { rig.stop(); }

    void pdfRowOpensThePreviewAndItsMoreButtonTheSheet()
    {
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        settle();
        const qint64 docs = listed(QStringLiteral("اسناد"));
        QVERIFY(docs > 0);
        rig.click(row(docs));
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("folder"));
        QTRY_VERIFY(drive()->activePage()->folderId() == docs);
        settle();
        const QString name = QStringLiteral("گزارش سالانه.pdf");
        const qint64 pdf = listed(name);
        QVERIFY(pdf > 0);

        QVERIFY(row(pdf));
        rig.click(row(pdf));
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("filePreview"));
        QVERIFY(rig.waitFor(QStringLiteral("FilePreviewScreen")));
        QTRY_VERIFY(rig.find(QStringLiteral("previewTitle"))
                        && rig.find(QStringLiteral("previewTitle"))->property("text").toString().contains(name));
        // The document itself is shown, not the "no preview" card.
        QVERIFY(rig.waitFor(QStringLiteral("pdfPageView"), 20000));
        QTRY_VERIFY(rig.find(QStringLiteral("pdfFilePreview"))->property("pageCount").toInt() >= 1);
        rig.screenshot(QStringLiteral("preview-pdf-1280"));

        // "more": the entry's own context actions, without the preview action.
        QQuickItem *more = rig.waitFor(QStringLiteral("moreOptionsButton"));
        QVERIFY(more && more->isEnabled());
        // Pressed through its signal: a synthesised mouse click on this offscreen
        // window did not reach the app bar's button (not yet explained).
        QVERIFY(QMetaObject::invokeMethod(more, "clicked"));
        QVERIFY(rig.waitFor(QStringLiteral("contextSheetRows")));
        QTRY_VERIFY(rig.find(QStringLiteral("action:download")) || rig.find(QStringLiteral("action:rename")));
        QVERIFY(!rig.find(QStringLiteral("action:preview")));
        rig.screenshot(QStringLiteral("preview-more-1280"));
        QTest::keyClick(rig.window(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.find(QStringLiteral("contextSheetContent")));

        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
    }

    void sidebarTileAnnouncesANewerVersion()
    {
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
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

int main(int argc, char **argv)
{
    qputenv("LANGUAGE", "fa_IR:en");
    qputenv("LANG", "fa_IR.UTF-8");
    QApplication::setOrganizationName(QStringLiteral(ABRINAK_COMPANY));
    QApplication::setApplicationName(QStringLiteral(ABRINAK_PRODUCT));
    QApplication app(argc, argv);
    TestScreensTogether t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_screens_together.moc"
