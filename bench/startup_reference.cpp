// The reference of bench/startup: the smallest Qt Quick Controls window of the
// kind the app opens — the same toolkit, application type, style (Material),
// renderer and window size, with a list of 30 rows — from process start to its
// first frame. Prints `first_frame_epoch_ms=...` as the program does.
#include <QApplication>
#include <QDateTime>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

static const char *const windowQml = R"(
import QtQuick
import QtQuick.Controls

ApplicationWindow {
    width: 420
    height: 640
    visible: true
    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: "Home"
        }
    }
    ListView {
        anchors.fill: parent
        model: 30
        delegate: ItemDelegate {
            required property int index
            width: ListView.view.width
            text: "Row " + index
        }
    }
}
)";

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQmlApplicationEngine engine;
    engine.loadData(windowQml);
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&app] {
            std::printf("first_frame_epoch_ms=%lld first_page=reference\n",
                        static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(stdout);
            QTimer::singleShot(0, &app, [&app] { app.exit(0); });
        },
        Qt::SingleShotConnection);
    return app.exec();
}
