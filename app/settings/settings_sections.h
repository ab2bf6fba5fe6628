#pragma once
// The state of the settings page's sections: each lives while the page shows, so
// every visit reads the subscription and measures the cache again.
#include "core/lifetime.h"
#include "core/preference_state.h"
#include "settings/settings_services.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>

/// Sign-in account: the e-mail and signing out after a confirmation.
class AccountSectionState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString email READ email CONSTANT)
    /// What the row calls the account: its e-mail, else its name (an account made
    /// with a one-time code has no e-mail).
    Q_PROPERTY(QString accountName READ accountName CONSTANT)
public:
    explicit AccountSectionState(SettingsServices services, QObject *parent = nullptr);
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString accountName() const;
    QCoro::Task<> signOut();
    Q_INVOKABLE void requestSignOut() { signOut(); }

private:
    SettingsServices _services;
};

/// The subscription to "something was shared with you" ("A01", mobile channel).
class NotificationSectionState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool subscribed READ subscribed NOTIFY changed)
public:
    /// Starts reading the selection at once.
    explicit NotificationSectionState(SettingsServices services, QObject *parent = nullptr);
    [[nodiscard]] bool loading() const { return _loading; }
    [[nodiscard]] bool subscribed() const { return _subscribed; }
    /// Resolves when the first read has ended.
    QCoro::Task<> loaded();
    QCoro::Task<> setSubscribed(bool value);
    Q_INVOKABLE void changeSubscribed(bool value) { setSubscribed(value); }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> load();
    SettingsServices _services;
    bool _loading = true;
    bool _subscribed = true;
    bool _loaded = false;
    Lifetime _lifetime;
};

/// The download folder: shown, opened, changed and reset.
class DownloadLocationSectionState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString folder READ folder NOTIFY changed)
    Q_PROPERTY(bool custom READ custom NOTIFY changed)
public:
    explicit DownloadLocationSectionState(SettingsServices services, QObject *parent = nullptr);
    [[nodiscard]] QString folder() const { return _folder; }
    [[nodiscard]] bool custom() const { return _custom; }
    /// A chosen folder (an empty path, or reset, returns to the default).
    Q_INVOKABLE void setFolder(const QString &path);
    /// The folder chooser's answer, as a local file URL.
    Q_INVOKABLE void setFolderUrl(const QUrl &url);
    Q_INVOKABLE void reset() { setFolder(QString()); }
    /// The desktop's folder chooser, titled "انتخاب پوشه دانلود", starting in the
    /// current folder; a chosen folder is set, a cancelled chooser changes nothing.
    Q_INVOKABLE void pickFolder() { _pickFolder(); }
    QCoro::Task<> _pickFolder();
    Q_INVOKABLE void openFolder();
    [[nodiscard]] Q_INVOKABLE QUrl folderUrl() const { return QUrl::fromLocalFile(_folder); }

Q_SIGNALS:
    void changed();

private:
    void refresh();
    SettingsServices _services;
    QString _folder;
    bool _custom = false;
    Lifetime _lifetime;
};

/// The temporary storage's size and its clearing.
class DocumentCacheSectionState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 spaceUsed READ spaceUsed NOTIFY changed)
    /// "حذف تمامی کش ها (:size)" with the size filled in.
    Q_PROPERTY(QString sizeLine READ sizeLine NOTIFY changed)
public:
    explicit DocumentCacheSectionState(SettingsServices services, QObject *parent = nullptr);
    [[nodiscard]] qint64 spaceUsed() const { return _spaceUsed; }
    [[nodiscard]] QString sizeLine() const;
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void changed();

private:
    void measure();
    SettingsServices _services;
    qint64 _spaceUsed = 0;
};

/// The theme row and its choice.
class ThemeSectionState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString modeLabel READ modeLabel NOTIFY changed)
    Q_PROPERTY(PreferenceState::ThemeMode mode READ mode NOTIFY changed)
    /// The stored name of the current mode ("system", "light", "dark").
    Q_PROPERTY(QString modeName READ modeName NOTIFY changed)
public:
    explicit ThemeSectionState(SettingsServices services, QObject *parent = nullptr);
    [[nodiscard]] PreferenceState::ThemeMode mode() const;
    /// The current mode's name as the row shows it (before translation).
    [[nodiscard]] QString modeLabel() const;
    [[nodiscard]] QString modeName() const { return PreferenceState::themeModeToName(mode()); }
    static QString labelOf(PreferenceState::ThemeMode mode);
    /// The theme dialog's answer: stored even when it is the current mode.
    Q_INVOKABLE void choose(PreferenceState::ThemeMode mode);
    /// The same by the mode's stored name.
    Q_INVOKABLE void chooseByName(const QString &name) { choose(PreferenceState::themeModeFromName(name)); }

Q_SIGNALS:
    void changed();

private:
    SettingsServices _services;
};

/// The version, the backend's about menu and the account's deletion.
class AboutSectionState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString version READ version CONSTANT)
    /// The about menu's items: {label, action}, in menu order.
    Q_PROPERTY(QVariantList menuItems READ menuItems CONSTANT)
public:
    explicit AboutSectionState(SettingsServices services, QObject *parent = nullptr);
    [[nodiscard]] QString version() const { return _version; }
    [[nodiscard]] QVariantList menuItems() const { return _menuItems; }
    /// Opens the item's address, made absolute, in the default browser; says so
    /// when no program took it.
    QCoro::Task<> openMenuItemTask(int index);
    Q_INVOKABLE void openMenuItem(int index) { openMenuItemTask(index); }
    static const QString noBrowserMessage;
    QCoro::Task<> deleteAccount();
    Q_INVOKABLE void requestDeleteAccount() { deleteAccount(); }

private:
    SettingsServices _services;
    QString _version;
    QVariantList _menuItems;
    Lifetime _lifetime;
};
