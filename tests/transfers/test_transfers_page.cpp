// The transfers screen in the running app against the local backend, as a user
// who has just uploaded files meets it: each section has its header, and the rows
// sit under it.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "support/screen_rig.h"

#include "core/navigator.h"

#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestTransfersPage : public QObject
{
    Q_OBJECT
    ScreenRig rig;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
    }

    void sectionsHaveTheirHeaders()
    {
        QVERIFY(rig.upload(QStringLiteral("گزارش.txt"), "hello", std::nullopt) > 0);
        nav()->push(QStringLiteral("transfers"));
        QVERIFY(rig.settledOn(QStringLiteral("transfers")));
        QQuickItem *row = rig.waitFor(QStringLiteral("transferRow:upload:گزارش.txt"));
        QVERIFY(row);
        QQuickItem *header = rig.waitFor(QStringLiteral("transferSection:آپلود ها"));
        QVERIFY2(header, "the uploads section shows no header");
        QQuickItem *title = findVisible(header, QStringLiteral("transferSectionTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("آپلود ها"));
        // The header comes before its rows.
        QVERIFY(header->mapToScene(QPointF(0, header->height())).y() <= row->mapToScene(QPointF(0, 0)).y() + 0.5);
        rig.screenshot(QStringLiteral("transfers-sections"));
    }

    void cleanupTestCase() { rig.stop(); }
};

ABRINAK_APP_TEST_MAIN(TestTransfersPage)
#include "test_transfers_page.moc"
