#pragma once
#include <QObject>
#include <QSettings>
#include <memory>

/// Theme, list mode and the listings' order, kept in the platform preference store.
class PreferenceState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ThemeMode themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(FileListMode fileListMode READ fileListMode NOTIFY fileListModeChanged)
    /// True while the listings show tiles ("fileListMode" is "grid").
    Q_PROPERTY(bool gridMode READ gridMode NOTIFY fileListModeChanged)
    Q_PROPERTY(QString themeModeName READ themeModeName NOTIFY changed)
    /// The column the listings are ordered by ("fileListOrderBy": "name",
    /// "updatedAt", "fileSize" or "type") and the direction ("fileListOrderDir":
    /// "asc" or "desc"); newest change first until the user chooses.
    Q_PROPERTY(QString fileListOrderBy READ fileListOrderBy NOTIFY fileListOrderChanged)
    Q_PROPERTY(QString fileListOrderDir READ fileListOrderDir NOTIFY fileListOrderChanged)
public:
    // Saved by name, so reordering these leaves stored preferences readable.
    enum class ThemeMode { system, light, dark };
    Q_ENUM(ThemeMode)
    enum class FileListMode { grid, list };
    Q_ENUM(FileListMode)

    explicit PreferenceState(QObject *parent = nullptr);

    /// Reads both preferences and notifies. Throws when the store is unusable.
    void init();
    Q_INVOKABLE void setThemeMode(PreferenceState::ThemeMode mode);
    Q_INVOKABLE void setFileListMode(PreferenceState::FileListMode mode);
    /// Grid or list, as the app bar's switch sets it.
    Q_INVOKABLE void setGridMode(bool grid) { setFileListMode(grid ? FileListMode::grid : FileListMode::list); }
    /// A column or direction that is not one of the above leaves the order as it is.
    void setFileListOrder(const QString &orderBy, const QString &orderDir);

    [[nodiscard]] ThemeMode themeMode() const { return _themeMode; }
    [[nodiscard]] FileListMode fileListMode() const { return _fileListMode; }
    [[nodiscard]] bool gridMode() const { return _fileListMode == FileListMode::grid; }
    [[nodiscard]] const QString &fileListOrderBy() const { return _orderBy; }
    [[nodiscard]] const QString &fileListOrderDir() const { return _orderDir; }
    /// The columns and directions an order may have.
    static bool isOrderColumn(const QString &name);
    static bool isOrderDirection(const QString &name);
    [[nodiscard]] QString themeModeName() const;

    static QString themeModeToName(ThemeMode m);
    static ThemeMode themeModeFromName(const QString &name);

Q_SIGNALS:
    void changed();
    void fileListModeChanged();
    void fileListOrderChanged();

private:
    std::unique_ptr<QSettings> _store;
    ThemeMode _themeMode = ThemeMode::system;
    FileListMode _fileListMode = FileListMode::grid;
    QString _orderBy = QStringLiteral("updatedAt");
    QString _orderDir = QStringLiteral("desc");
};
