// The two appearances: every text colour reads on the backgrounds it is drawn
// on, the mode decides which one is drawn, and "system" follows the desktop
// portal's colour scheme (read at start, followed on change, light without one).
#include "core/preference_state.h"
#include "core/system_color_scheme.h"
#include "support/private_session_bus.h"
#include "ui/app_theme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Contrast and mode choice are checked as plain functions, while the desktop's scheme goes over
// real D-Bus calls on a private session bus. A fake portal object answers the first read and emits
// changes, which reach AppTheme through SystemColorScheme and are weighed there against the mode
// in PreferenceState. The bus is shared by the tests, and Qt Test runs slots in declaration order,
// so the test without a portal has to stay before the one that registers the service.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
} // namespace

/// The portal's settings object as a desktop publishes it.
class FakePortalSettings : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // An unsigned value, as the signals below also carry: 1 is expected to mean dark and 2 light.
    QVariant colorScheme = QVariant::fromValue(1u);
    // Counts calls for whichever key, so a test can tell a followed signal from a repeated read.
    int reads = 0;

public Q_SLOTS:
    // Version 1 wraps the value in one more variant.
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        ++reads;
        // The outer QDBusVariant is the reply's own and the inner one is the extra layer, so the
        // receiver unwraps twice to reach the number.
        if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
        // Other keys get 0 in the same double wrapping, not a D-Bus error.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(0u))));
    }

Q_SIGNALS:
    // Carries the value in a single variant, one layer less than Read.
    void SettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);
};

class TestThemeColors : public QObject
{
    Q_OBJECT
    PrivateSessionBus bus;
    QTemporaryDir home;

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the first PreferenceState is made, so a lookup of the config directory
        // through this variable leads to the temporary folder, not the user's own.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        QVERIFY(bus.start());
    }

    void textContrastInBothAppearances_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("pair");
        // Each pair gets one row per palette, so 10 pairs would give 20 rows. The row holds the
        // pair's index, as int needs no metatype declaration.
        for (bool dark : {false, true})
            for (int i = 0; i < PaletteColors::textPairs().size(); ++i)
                QTest::addRow("%s: %s", dark ? "dark" : "light", PaletteColors::textPairs().at(i).name) << dark << i;
    }
    void textContrastInBothAppearances()
    {
        QFETCH(bool, dark);
        QFETCH(int, pair);
        const PaletteColors &p = dark ? PaletteColors::dark() : PaletteColors::light();
        const PaletteColors::TextPair &t = PaletteColors::textPairs().at(pair);
        // The pair holds pointers to members, so the same pair picks its two colours out of either
        // palette.
        const double ratio = contrastRatio(p.*t.foreground, p.*t.background);
        // 4.5:1 is the WCAG AA minimum for text of normal size.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                              .arg((p.*t.foreground).name(), (p.*t.background).name())
                                              .arg(ratio, 0, 'f', 2)));
    }

    void contrastRatioOfKnownColours()
    {
        // Rounded to hundredths to compare whole numbers: black on white is (1 + 0.05) / (0 +
        // 0.05) = 21, so 2100, and equal colours give 1, so 100.
        QCOMPARE(qRound(contrastRatio(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(qRound(contrastRatio(Qt::white, Qt::white) * 100), 100);
        // The original faint text on white, which fell short.
        QVERIFY(contrastRatio(QColor(0x9B96A2), Qt::white) < 4.5);
    }

    void modeDecidesTheAppearance()
    {
        using M = PreferenceState::ThemeMode;
        // The second argument is the desktop's preference for dark. It counts only in system mode:
        // light with true stays light.
        QCOMPARE(usesDarkColors(M::dark, false), true);
        QCOMPARE(usesDarkColors(M::light, true), false);
        QCOMPARE(usesDarkColors(M::system, true), true);
        QCOMPARE(usesDarkColors(M::system, false), false);
    }

    void schemeValuesAsPortalsSendThem()
    {
        using S = SystemColorScheme::Scheme;
        QCOMPARE(SystemColorScheme::schemeFrom(QVariant(1u)), S::preferDark);
        QCOMPARE(SystemColorScheme::schemeFrom(QVariant::fromValue(QDBusVariant(QVariant(2u)))), S::preferLight);
        // Two layers, as Read sends them; the value has to be found at whatever depth these cases
        // use.
        QCOMPARE(SystemColorScheme::schemeFrom(
                     QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u)))))),
                 S::preferDark);
        QCOMPARE(SystemColorScheme::schemeFrom(QVariant(7u)), S::noPreference);
        // The text "1" is not taken for the number 1, although QVariant could convert it.
        QCOMPARE(SystemColorScheme::schemeFrom(QVariant(QStringLiteral("1"))), S::noPreference);
        QCOMPARE(SystemColorScheme::schemeFrom(QVariant()), S::noPreference);
    }

    void withoutPortalTheDesktopIsLight()
    {
        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("noPortal"));
        QVERIFY(client.isConnected());
        SystemColorScheme scheme(client);
        // Before this point a false prefersDark could just mean that no answer had come yet.
        // Having no portal must also end in the settled state.
        QTRY_VERIFY_WITH_TIMEOUT(scheme.settled(), 10000);
        QVERIFY(!scheme.prefersDark());
        QDBusConnection::disconnectFromBus(QStringLiteral("noPortal"));
    }

    void followsThePortalAndThePreference()
    {
        // The portal on a connection of its own, as the desktop's would be.
        QDBusConnection desktop = QDBusConnection::connectToBus(bus.address(), QStringLiteral("desktop"));
        FakePortalSettings portal;
        // The object is registered before the name, so a client that finds the service also finds
        // its settings.
        QVERIFY(desktop.registerObject(portalPath, &portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(desktop.registerService(portalService));

        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("app"));
        SystemColorScheme scheme(client);
        // The fake lives in this same thread and can answer only while the event loop runs, which
        // this wait takes care of.
        QTRY_VERIFY_WITH_TIMEOUT(scheme.settled(), 10000);
        QCOMPARE(portal.reads, 1);
        QVERIFY(scheme.prefersDark());

        PreferenceState preferences;
        preferences.init();
        preferences.setThemeMode(PreferenceState::ThemeMode::system);
        // Declared after the preferences and the scheme it is given pointers to, so it is
        // destroyed before them.
        AppTheme colors(&preferences, &scheme);
        QVERIFY(colors.dark());
        QCOMPARE(colors.surface(), PaletteColors::dark().surface);

        // The desktop turns light, then dark again: followed without another read.
        QSignalSpy changed(&colors, &AppTheme::changed);
        Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                     QDBusVariant(QVariant(2u)));
        // The signal travels over the bus, so the change needs a wait, unlike setThemeMode further
        // down, whose effect is checked at once.
        QTRY_VERIFY(!colors.dark());
        QCOMPARE(colors.mainText(), PaletteColors::light().mainText);
        // Another setting of the same namespace changes nothing.
        Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                                     QDBusVariant(QVariant(1u)));
        Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                     QDBusVariant(QVariant(1u)));
        QTRY_VERIFY(colors.dark());
        // One change from dark to light for the value 2, and one back to dark for the value 1.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(portal.reads, 1);

        // A chosen mode holds over the desktop's.
        preferences.setThemeMode(PreferenceState::ThemeMode::light);
        QVERIFY(!colors.dark());
        preferences.setThemeMode(PreferenceState::ThemeMode::dark);
        QVERIFY(colors.dark());
        Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                     QDBusVariant(QVariant(2u)));
        // The colours are expected to stay as they are, so there is no change to wait for, only
        // time for the signal to arrive.
        QTest::qWait(100);
        QVERIFY(colors.dark());
        // Shows that the signal did arrive: the scheme is now light, and the colours are dark only
        // because of the chosen mode.
        QVERIFY(!scheme.prefersDark());
    }
};

int main(int argc, char **argv)
{
    // QSettings builds its default location from these two names, so they are set before any
    // object of the test exists.
    QCoreApplication::setOrganizationName(QStringLiteral("AbrinakTest"));
    QCoreApplication::setApplicationName(QStringLiteral("ThemeColors"));
    QCoreApplication app(argc, argv);
    TestThemeColors t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_theme_colors.moc"
