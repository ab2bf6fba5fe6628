#pragma once
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

/// The platform's protected per-user secret store. Every failure (no keychain,
/// locked, denied) reads as "no secret" or a failed write; nothing ever falls
/// back to a plain file.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    /// The secret, or none when absent or when the store cannot be reached.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    /// True when the secret is now in the store.
    virtual QCoro::Task<bool> write(QString key, QString secret) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

/// Keeps secrets for the run only (tests, and a machine without a keychain).
class MemorySecretStore : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<bool> remove(QString key) override;

    [[nodiscard]] const QHash<QString, QString> &contents() const { return _secrets; }

private:
    QHash<QString, QString> _secrets;
};

/// The user's keychain through QtKeychain: Secret Service on Linux, the
/// Credential Store on Windows.
class KeychainSecretStore : public SecretStore
{
public:
    /// `service` groups the app's entries in the keychain.
    explicit KeychainSecretStore(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<bool> remove(QString key) override;

    /// Asks the keychain for `key` now; the next read of it takes this answer
    /// (waiting for it if need be). The keychain answers in its own time, often
    /// tens of milliseconds: started first, the wait hides behind other work.
    void prefetch(const QString &key);

private:
    struct Prefetch;
    QString _service;
    std::shared_ptr<Prefetch> _prefetch;
};
