// File names from outside, as the transfers screen and the transfer notices show
// them: direction controls cannot turn "evil<RLO>gpj.exe" into "evilexe.jpg".
#include "core/registry.h"
#include "support/await.h"
#include "transfers/support_transfers.h"
#include "transfers/file_upload.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin has to be imported explicitly, otherwise the engine cannot
// resolve the module that the test window imports.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

const QString spoofed = QStringLiteral("evil\u202Egpj.exe");
/// Shown: the override removed and the name isolated in its line or sentence.
const QString shown = QStringLiteral("\u2068evilgpj.exe\u2069");

// Walks the visual tree breadth first and collects the text property of items that are named
// appText or are QQuickText. Children of matching items are visited too, so nested texts are
// included.
QStringList textsUnder(QQuickItem *root)
{
    QStringList texts;
    QList<QQuickItem *> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeFirst();
        if (item->objectName() == QLatin1String("appText") || item->inherits("QQuickText"))
            texts.append(item->property("text").toString());
        todo.append(item->childItems());
    }
    return texts;
}

} // namespace

class TestTransferNames : public QObject
{
    Q_OBJECT
    TransferRig rig;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
        rig.makeQueue();
        // Has to happen before the screen is loaded below. The registry receives a raw pointer,
        // and the rig keeps ownership of the queue.
        Registry::instance().provideUnowned<TransferQueue>(rig.queue.get());
    }

    void spoofedNameIsNeutralised()
    {
        const QString path = rig.makeFile(spoofed, 2000);
        awaitTask(rig.queue->addUpload(FileUpload(path, std::nullopt)));

        // The notice embeds the name in a sentence.
        QVERIFY(waitUntil([&] {
            const auto n = rig.notifier.last(TransferQueue::uploadNotificationId);
            return n && n->title.contains(shown);
        }, 5000));
        // The title could contain the expected name and still carry an override elsewhere, so its
        // absence is checked separately.
        QVERIFY(!rig.notifier.last(TransferQueue::uploadNotificationId)->title.contains(QChar(0x202E)));

        // The style has to be chosen before any QML that uses Qt Quick Controls is loaded.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.loadData(R"(
            import QtQuick
            import Abrinak
            Window {
                width: 800; height: 600; visible: true
                Loader { anchors.fill: parent; source: "qrc:/qt/qml/Abrinak/transfers/qml/TransfersScreen.qml" }
            })");
        QVERIFY(!engine.rootObjects().isEmpty());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Retries because the list's items may be created some time after the window is exposed.
        // On failure the message lists the texts that were found.
        QTRY_VERIFY2(textsUnder(window->contentItem()).contains(shown), qPrintable(textsUnder(window->contentItem()).join(u'|')));
        for (const QString &t : textsUnder(window->contentItem()))
            QVERIFY2(!t.contains(QChar(0x202E)), qPrintable(t));
    }
};

QTEST_MAIN(TestTransferNames)
#include "test_transfer_names.moc"
