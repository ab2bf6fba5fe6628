// Runs the QML tests with the app's module, fonts, style and routes.
#include "core/navigator.h"
#include "setup/app_registration.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

// Runs the Qt Quick tests with a Setup object whose slots the test runner calls by name:
// application-wide fonts, style and routes once the application exists, then the import path for a
// QML engine.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

// What the tests need beyond QML: deleting an object at once, as a torn-down
// page does, where destroy() would wait for the event loop.
class TestSupport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void deleteNow(QObject *object) { delete object; }
};

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        for (const char *w : {"Regular", "Medium", "SemiBold", "Bold"})
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Vazirmatn-%1.ttf").arg(QLatin1String(w)));
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        QFont::insertSubstitution(QStringLiteral("IranYekan"), QStringLiteral("Vazirmatn"));
        QQuickStyle::setStyle(QStringLiteral("Material"));
        registerAppRoutes(*Navigator::instance());
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("testSupport"), new TestSupport(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(qml_quick, Setup)

#include "main.moc"
