#pragma once
// Runs abrinak-cli commands in process against a local backend, with the app's
// storage folders inside a temporary home and one in-memory keychain shared by
// every run (and by the app started in the same folders).
#include "auth/secret_store.h"
#include "cli/cli.h"
#include "support/await.h"
#include "support/test_server.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

/// Hands every run the same secrets, as the platform's keychain would.
class SharedSecretStore : public SecretStore
{
public:
    explicit SharedSecretStore(MemorySecretStore *store)
        : _store(store)
    {
    }
    QCoro::Task<std::optional<QString>> read(QString key) override { return _store->read(std::move(key)); }
    QCoro::Task<bool> write(QString key, QString secret) override
    {
        return _store->write(std::move(key), std::move(secret));
    }
    QCoro::Task<bool> remove(QString key) override { return _store->remove(std::move(key)); }

private:
    MemorySecretStore *_store;
};

struct CliRun
{
    int code = -1;
    QString out;
    QString err;
};

/// Puts the app's storage folders into `home` (as the app names them).
inline void useHome(const QTemporaryDir &home)
{
    QCoreApplication::setOrganizationName(QStringLiteral(ABRINAK_COMPANY));
    QCoreApplication::setApplicationName(QStringLiteral(ABRINAK_PRODUCT));
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name).toLower()).toUtf8());
}

inline CliRun runCliIn(const QString &config, MemorySecretStore *secrets, QStringList arguments,
                       const QByteArray &input = {})
{
    QBuffer in, out, err;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    CliEnvironment env;
    env.arguments = QStringList{QStringLiteral("--config"), config} + arguments;
    env.input = &in;
    env.output = &out;
    env.errors = &err;
    env.makeSecrets = [secrets] { return std::make_unique<SharedSecretStore>(secrets); };
    CliRun run;
    run.code = awaitTask(runCli(std::move(env)));
    run.out = QString::fromUtf8(out.data());
    run.err = QString::fromUtf8(err.data());
    return run;
}

inline QByteArray sha256Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

/// A file of `size` bytes that differ from place to place.
inline void writeFile(const QString &path, qint64 size, char seed)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (qint64 written = 0; written < size;) {
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((written + i) * 131 + seed + (written + i) / 977);
        const qint64 n = std::min<qint64>(block.size(), size - written);
        f.write(block.constData(), n);
        written += n;
    }
}
