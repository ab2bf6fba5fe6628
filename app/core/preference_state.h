/*
 * Offers the theme and the file list mode to QML as read-only properties backed by members.
 * Reading them never touches the store: init() fills the members, and setThemeMode() updates store
 * and member together.
 */
#pragma once
#include <QObject>
#include <QSettings>
#include <memory>

/// Theme and list mode, kept in the platform preference store.
class PreferenceState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ThemeMode themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(FileListMode fileListMode READ fileListMode NOTIFY changed)
    Q_PROPERTY(QString themeModeName READ themeModeName NOTIFY changed)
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

    [[nodiscard]] ThemeMode themeMode() const { return _themeMode; }
    [[nodiscard]] FileListMode fileListMode() const { return _fileListMode; }
    [[nodiscard]] QString themeModeName() const;

    static QString themeModeToName(ThemeMode m);
    static ThemeMode themeModeFromName(const QString &name);

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<QSettings> _store;
    ThemeMode _themeMode = ThemeMode::system;
    // Holds only until init(), which turns a missing value into list.
    FileListMode _fileListMode = FileListMode::grid;
};
