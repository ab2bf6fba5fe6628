// The program the user starts: owns the process and the event loop, and hosts
// the app module.
#include "main/startup.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

int main(int argc, char *argv[])
{
    QApplication::setOrganizationName(QStringLiteral(ABRINAK_COMPANY));
    QApplication::setApplicationName(QStringLiteral(ABRINAK_PRODUCT));
    QApplication::setApplicationVersion(QStringLiteral(ABRINAK_VERSION));
    QApplication app(argc, argv);
    // Developer detail stays quiet unless QT_LOGGING_RULES asks for it.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("abrinak.*.debug=false"));
    // The tray keeps the app alive when the window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    abrinak::startApp(app, abrinak::parseStartOptions(QApplication::arguments()));
    return QApplication::exec();
}
