/*
 * Keeps secrets either in a hash in memory or in the platform's keychain, behind one interface.
 * Each keychain operation makes a QtKeychain job, waits for its finished signal and turns its
 * error into an optional or a bool. prefetch() starts a read early; the next read() of that key
 * takes over the job, while a write() or remove() of it discards it. Keys and secrets are passed
 * by value because the coroutines outlive the caller's arguments.
 */
#include "auth/secret_store.h"
#include "auth/auth_log.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <qt6keychain/keychain.h>

#include <memory>

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    // An empty secret that was stored is still found; only a missing key gives none.
    const auto it = _secrets.constFind(key);
    co_return it == _secrets.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<bool> MemorySecretStore::write(QString key, QString secret)
{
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

// A coroutine can resume inside the job's own finished signal; deleting the job there would
// destroy the sender while it is still emitting.
struct LaterDelete
{
    void operator()(QObject *o) const { o->deleteLater(); }
};
template<class J>
using JobPtr = std::unique_ptr<J, LaterDelete>;

/// Runs a keychain job to its end; the caller owns the job.
QCoro::Task<QKeychain::Error> runJob(QKeychain::Job *job)
{
    // By default a job deletes itself after finishing, but its error and data are still read after
    // that, and JobPtr deletes it.
    job->setAutoDelete(false);
    // Never a plain file when the keychain is missing.
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error();
}

/// The secret a finished read job found.
std::optional<QString> secretOf(const QKeychain::ReadPasswordJob &job)
{
    const QKeychain::Error error = job.error();
    // A missing entry is normal and stays silent; other errors are logged by number. The caller
    // sees none in both cases.
    if (error == QKeychain::EntryNotFound)
        return std::nullopt;
    if (error != QKeychain::NoError) {
        qCWarning(lcAuth) << "keychain read failed, error" << int(error);
        return std::nullopt;
    }
    return job.textData();
}

} // namespace

/// A read started before anyone asked; its end may come before the read that takes it.
struct KeychainSecretStore::Prefetch
{
    Prefetch(const QString &service, const QString &key)
        : key(key)
        , job(new QKeychain::ReadPasswordJob(service))
    {
        job->setKey(key);
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        // The lambda holds `this` but the connection lives as long as the job, so the destructor
        // has to cut it.
        ended = QObject::connect(job, &QKeychain::Job::finished, job, [this] { done = true; });
        job->start();
    }
    ~Prefetch()
    {
        // A running job must not be deleted (the keychain's answer would reach it
        // freed): it deletes itself once it ends.
        QObject::disconnect(ended);
        // A job that has ended will not finish again, so self-deletion would never happen and it
        // is deleted here.
        if (done)
            job->deleteLater();
        else
            job->setAutoDelete(true);
    }
    // A copy would share the job and delete it twice, and the lambda would still set the first
    // object's flag.
    Prefetch(const Prefetch &) = delete;
    Prefetch &operator=(const Prefetch &) = delete;

    QString key;
    QKeychain::ReadPasswordJob *job;
    QMetaObject::Connection ended;
    bool done = false;
};

void KeychainSecretStore::prefetch(const QString &key)
{
    // Only one prefetch is held; a new one replaces the last, whatever its key.
    _prefetch = std::make_shared<Prefetch>(_service, key);
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    if (_prefetch && _prefetch->key == key) {
        // Moved out before waiting: the answer serves one read only, and a write() or prefetch()
        // meanwhile cannot free the job being awaited.
        const std::shared_ptr<Prefetch> prefetched = std::exchange(_prefetch, nullptr);
        // The finished signal comes once; waiting for it after the job has ended would never
        // resume.
        if (!prefetched->done)
            co_await qCoro(prefetched->job, &QKeychain::Job::finished);
        co_return secretOf(*prefetched->job);
    }
    JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(_service));
    job->setKey(key);
    co_await runJob(job.get());
    co_return secretOf(*job);
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString secret)
{
    // A read that started earlier no longer tells what the keychain holds.
    if (_prefetch && _prefetch->key == key)
        _prefetch.reset();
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
    if (_prefetch && _prefetch->key == key)
        _prefetch.reset();
    JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(_service));
    job->setKey(key);
    const QKeychain::Error error = co_await runJob(job.get());
    // An entry that was not there counts as removed, as in the memory store.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
        qCWarning(lcAuth) << "keychain delete failed, error" << int(error);
        co_return false;
    }
    co_return true;
}
