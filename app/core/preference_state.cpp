/*
 * Loads the two preferences from QSettings and writes the theme back by name. Until init() has
 * run, the getters give the defaults set in the header.
 */
#include "core/preference_state.h"

#include <stdexcept>

PreferenceState::PreferenceState(QObject *parent)
    : QObject(parent)
    , _store(std::make_unique<QSettings>())
{
}

QString PreferenceState::themeModeToName(ThemeMode m)
{
    switch (m) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

PreferenceState::ThemeMode PreferenceState::themeModeFromName(const QString &name)
{
    // Exact names only: "Dark" reads as system.
    if (name == QLatin1String("light"))
        return ThemeMode::light;
    if (name == QLatin1String("dark"))
        return ThemeMode::dark;
    return ThemeMode::system;
}

QString PreferenceState::themeModeName() const
{
    return themeModeToName(_themeMode);
}

void PreferenceState::init()
{
    _store->sync();
    // Only an access error throws; a missing value reads as an empty string and falls to the
    // defaults below.
    if (_store->status() == QSettings::AccessError)
        throw std::runtime_error("the preference store cannot be opened");
    // Anything but exactly "grid", a missing value included, reads as list.
    _fileListMode = _store->value(QStringLiteral("fileListMode")).toString() == QLatin1String("grid")
                        ? FileListMode::grid
                        : FileListMode::list;
    _themeMode = themeModeFromName(_store->value(QStringLiteral("themeMode")).toString());
    Q_EMIT changed();
}

void PreferenceState::setThemeMode(ThemeMode mode)
{
    _store->setValue(QStringLiteral("themeMode"), themeModeToName(mode));
    _store->sync();
    // Set before the signal, so handlers read the new mode.
    _themeMode = mode;
    Q_EMIT changed();
}
