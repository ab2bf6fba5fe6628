/*
 * Keeps theme, list mode and listing order in memory and mirrors them to a QSettings store as
 * short text names. init() fills the members from the store, so until it has run the getters
 * return the members' initial values. The setters write and sync the store first, then change the
 * member and emit, so a slot that reads a getter back already sees the new value.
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
    // Shared by system and by a value outside the enum, so the caller gets a usable name either
    // way.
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
    // Syncing first makes the store touch its backing storage, so status() can report an access
    // error. The throw comes before any member changes or any signal goes out.
    _store->sync();
    if (_store->status() == QSettings::AccessError)
        throw std::runtime_error("the preference store cannot be opened");
    // Anything but exactly "grid", a missing key included, becomes list.
    _fileListMode = _store->value(QStringLiteral("fileListMode")).toString() == QLatin1String("grid")
                        ? FileListMode::grid
                        : FileListMode::list;
    _themeMode = themeModeFromName(_store->value(QStringLiteral("themeMode")).toString());
    const QString orderBy = _store->value(QStringLiteral("fileListOrderBy")).toString();
    const QString orderDir = _store->value(QStringLiteral("fileListOrderDir")).toString();
    // A stored order the app does not know (an older or a damaged store) is the default.
    const bool known = isOrderColumn(orderBy) && isOrderDirection(orderDir);
    // Column and direction stand or fall together: a stored "name" with "up" gives updatedAt and
    // desc, not name and desc.
    _orderBy = known ? orderBy : QStringLiteral("updatedAt");
    _orderDir = known ? orderDir : QStringLiteral("desc");
    Q_EMIT changed();
    Q_EMIT fileListModeChanged();
    Q_EMIT fileListOrderChanged();
}

// Has no check for an unchanged mode: setting the current one again still writes and emits.
void PreferenceState::setThemeMode(ThemeMode mode)
{
    _store->setValue(QStringLiteral("themeMode"), themeModeToName(mode));
    _store->sync();
    _themeMode = mode;
    Q_EMIT changed();
}

bool PreferenceState::isOrderColumn(const QString &name)
{
    return name == QLatin1String("name") || name == QLatin1String("updatedAt") || name == QLatin1String("fileSize")
        || name == QLatin1String("type");
}

bool PreferenceState::isOrderDirection(const QString &name)
{
    return name == QLatin1String("asc") || name == QLatin1String("desc");
}

void PreferenceState::setFileListMode(FileListMode mode)
{
    if (mode == _fileListMode)
        return;
    _store->setValue(QStringLiteral("fileListMode"), mode == FileListMode::grid ? QStringLiteral("grid")
                                                                               : QStringLiteral("list"));
    _store->sync();
    _fileListMode = mode;
    Q_EMIT fileListModeChanged();
}

void PreferenceState::setFileListOrder(const QString &orderBy, const QString &orderDir)
{
    // A bad half rejects the whole pair: ("name", "down") changes neither column nor direction. An
    // unchanged order returns here too, without a write or a signal.
    if (!isOrderColumn(orderBy) || !isOrderDirection(orderDir) || (orderBy == _orderBy && orderDir == _orderDir))
        return;
    _store->setValue(QStringLiteral("fileListOrderBy"), orderBy);
    _store->setValue(QStringLiteral("fileListOrderDir"), orderDir);
    _store->sync();
    _orderBy = orderBy;
    _orderDir = orderDir;
    Q_EMIT fileListOrderChanged();
}
