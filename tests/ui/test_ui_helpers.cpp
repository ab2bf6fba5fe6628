// The digit normaliser of text fields, typed through real key events, and the
// icon loader's rendering.
#include "ui/icon_images.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Types into one text field in a real window, and separately asks IconImageProvider for images and
// checks their pixels. The engine, window and field are built once in initTestCase() and shared,
// and init() empties and focuses the field before each test or data row. The icon tests call
// static functions and use none of that state.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestUiHelpers : public QObject
{
    Q_OBJECT
private:
    QQmlApplicationEngine *engine = nullptr;
    QQuickWindow *window = nullptr;
    QQuickItem *field = nullptr;

    // Sends a press and a release for each character. The window passes them to the item with
    // active focus, so the field must have it first. The character travels as the event's text
    // with an unknown key code, and sendEvent() returns after delivery, so callers can check the
    // field straight away.
    void type(const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window, &release);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The style has to be chosen before any QML that uses Qt Quick Controls is loaded.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        engine = new QQmlApplicationEngine(this);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->loadData(R"(
            import QtQuick
            import Abrinak
            Window {
                width: 400; height: 200; visible: true
                AppTextField { objectName: "field"; width: 300; englishDigits: true; focus: true }
            })");
        // Loading from data is synchronous, and a QML error shows up here as an empty list of root
        // objects.
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        field = window->findChild<QQuickItem *>(QStringLiteral("field"));
        QVERIFY(field);
    }

    void init()
    {
        field->setProperty("text", QString());
        field->forceActiveFocus();
        // Window activation can arrive through the event loop, so the focus is polled; keys typed
        // earlier would miss the field.
        QTRY_VERIFY(field->hasActiveFocus());
    }

    void typedDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("persian") << QStringLiteral("۱۲۳") << QStringLiteral("123");
        QTest::newRow("arabic-indic") << QStringLiteral("٤٥٦") << QStringLiteral("456");
        // Persian and Arabic-Indic digits are separate Unicode ranges; this row has one of each
        // around a Latin 8, and the letter must pass unchanged.
        QTest::newRow("mixed with latin and letters") << QStringLiteral("a۷8٩") << QStringLiteral("a789");
    }
    void typedDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        type(typed);
        QCOMPARE(field->property("text").toString(), expected);
        // Each digit is replaced by exactly one character, so the cursor after "a۷8٩" stands at 4.
        QCOMPARE(field->property("cursorPosition").toInt(), expected.size());
    }

    void editInTheMiddleMovesCursorToEnd()
    {
        type(QStringLiteral("۱۲"));
        field->setProperty("cursorPosition", 1);
        type(QStringLiteral("۹"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("192"));
        // From "12" with the cursor at 1, the new digit lands between the two and gives "192". A
        // plain insertion would leave the cursor at 2; here it goes to the end, 3.
        QCOMPARE(field->property("cursorPosition").toInt(), 3);
    }

    void iconIsTintedAtTheRequestedSize()
    {
        // The size is not square, so swapped or squared dimensions would show. ARGB32 is not
        // premultiplied, so half-transparent pixels keep their full colour value.
        const QImage image = IconImageProvider::render(QStringLiteral("icon_home"), QColor(255, 0, 0), QSize(40, 30))
                                 .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(40, 30));
        int tinted = 0;
        int other = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = QColor::fromRgba(image.pixel(x, y));
                // Faint edge pixels are skipped, since rounding at low alpha can shift their
                // colour.
                if (c.alpha() < 128)
                    continue;
                (c.red() > 200 && c.green() < 40 && c.blue() < 40) ? ++tinted : ++other;
            }
        // Without this an empty image would pass, as it has no pixels of another colour either.
        QVERIFY(tinted > 20);
        QCOMPARE(other, 0);
    }

    // A fully transparent colour as the tint asks for the icon as drawn.
    void untintedIconKeepsItsColours()
    {
        // The PDF icon is drawn in its own red with a white label.
        const QImage image = IconImageProvider::render(QStringLiteral("file_pdf.svg"), QColor(Qt::transparent), QSize(48, 48));
        bool white = false;
        bool red = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = QColor::fromRgba(image.pixel(x, y));
                if (c.alpha() < 250)
                    continue;
                // Only nearly opaque pixels get here. White needs green above 240 and red needs it
                // below 80, so no pixel counts as both.
                white = white || (c.red() > 240 && c.green() > 240 && c.blue() > 240);
                red = red || (c.red() > 200 && c.green() < 80);
            }
        QVERIFY(white);
        QVERIFY(red);
    }

    // A stem is given only for a bare name, with ".svg" dropped if present. Names that hold a path
    // give an empty stem, which keeps lookups inside the icon folder.
    void iconNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::newRow("plain") << QStringLiteral("trash-custom") << QStringLiteral("trash-custom");
        QTest::newRow("with suffix") << QStringLiteral("folder-file-custom.svg") << QStringLiteral("folder-file-custom");
        QTest::newRow("parent folder") << QStringLiteral("../logos/logo-dark") << QString();
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void iconNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QCOMPARE(IconImageProvider::assetStem(name), stem);
    }

    // An unknown name still gives an image of the requested size, with nothing drawn at its
    // centre.
    void missingIconIsTransparent()
    {
        const QImage image = IconImageProvider::render(QStringLiteral("no-such-icon"), QColor(Qt::red), QSize(8, 8));
        QCOMPARE(image.size(), QSize(8, 8));
        QCOMPARE(qAlpha(image.pixel(4, 4)), 0);
    }
};

QTEST_MAIN(TestUiHelpers)
#include "test_ui_helpers.moc"
