#pragma once
#include <QObject>
#include <QString>

/// The download folder: the user's choice ("downloadDirectory") or the default.
class DownloadLocation : public QObject
{
    Q_OBJECT
    /// The folder last resolved by get(); empty until then.
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)
public:
    static DownloadLocation *instance();

    /// Resolves and creates the folder, falling back to the default one.
    Q_INVOKABLE QString get();
    /// Stores a non-empty path, removes the choice for an empty one; then get().
    Q_INVOKABLE QString set(const QString &path);
    Q_INVOKABLE bool isCustom() const;
    Q_INVOKABLE static QString defaultPath();
    /// Shows the folder in the system file manager.
    Q_INVOKABLE void open();

    [[nodiscard]] QString current() const { return _current; }

Q_SIGNALS:
    void currentChanged();

private:
    using QObject::QObject;
    QString _current;
};
