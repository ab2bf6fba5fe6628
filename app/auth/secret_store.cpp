/*
 * Implements a secret store twice: in a hash that lasts as long as its object, and in the platform
 * keychain through QtKeychain jobs. Each keychain call creates a job for the service and key,
 * awaits it in runJob and turns the error code into an optional or a bool, so callers see no
 * keychain errors, only the log does.
 */
#include "auth/secret_store.h"
#include "auth/auth_log.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <qt6keychain/keychain.h>

#include <memory>

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    const auto it = _secrets.constFind(key);
    co_return it == _secrets.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<bool> MemorySecretStore::write(QString key, QString secret)
{
    // Replaces an earlier secret under the same key.
    _secrets.insert(key, secret);
    co_return true;
}

QCoro::Task<bool> MemorySecretStore::remove(QString key)
{
    _secrets.remove(key);
    co_return true;
}

KeychainSecretStore::KeychainSecretStore(QString service)
    : _service(std::move(service))
{
}

namespace {

// The awaiting coroutine can resume from inside the job's finished signal. Deleting the job right
// there would destroy the sender while it is still emitting, so deletion waits for the event loop.
struct LaterDelete
{
    void operator()(QObject *o) const { o->deleteLater(); }
};
template<class J>
using JobPtr = std::unique_ptr<J, LaterDelete>;

/// Runs a keychain job to its end; the caller owns the job.
QCoro::Task<QKeychain::Error> runJob(QKeychain::Job *job)
{
    // Jobs delete themselves after finishing by default, but the error and the text are still read
    // afterwards and JobPtr does the deleting.
    job->setAutoDelete(false);
    // Never a plain file when the keychain is missing.
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error();
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(_service));
    job->setKey(key);
    const QKeychain::Error error = co_await runJob(job.get());
    // A missing entry is a normal answer and is not logged, unlike the failures below, though the
    // caller gets no secret in both cases.
    if (error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (error != QKeychain::NoError) {
        qCWarning(lcAuth) << "keychain read failed, error" << int(error);
        co_return std::nullopt;
    }
    co_return job->textData();
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString secret)
{
    JobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(_service));
    job->setKey(key);
    job->setTextData(secret);
    const QKeychain::Error error = co_await runJob(job.get());
    if (error != QKeychain::NoError)
        qCWarning(lcAuth) << "keychain write failed, error" << int(error);
    co_return error == QKeychain::NoError;
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key)
{
    JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(_service));
    job->setKey(key);
    const QKeychain::Error error = co_await runJob(job.get());
    // Removing an entry that does not exist counts as success: the secret is gone either way.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
        qCWarning(lcAuth) << "keychain delete failed, error" << int(error);
        co_return false;
    }
    co_return true;
}
