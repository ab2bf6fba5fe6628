#pragma once
// Fakes of the update flow's outside world: the notifier, the opener, snack bars,
// and a site folder served by the local backend as the account website.
#include "core/notifier.h"
#include "core/screen_services.h"
#include "support/test_server.h"
#include "updates/update_opener.h"
#include "updates/update_state.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <unistd.h>

struct Notice
{
    int id = 0;
    QString title;
    QString body;
    QString notifId;
    NoticeKind kind = NoticeKind::general;
};

class RecordingNotifier : public Notifier
{
public:
    int notify(const QString &title, const Json &payload, const std::optional<QString> &body,
               std::optional<int> localId, NoticeKind kind) override
    {
        notices.append({localId.value_or(-1), title, body.value_or(QString()),
                        QString::fromStdString(payload.value("notifId", std::string())), kind});
        return localId.value_or(-1);
    }
    void cancel(int id) override { cancelled.append(id); }
    [[nodiscard]] QList<Notice> withId(int id) const
    {
        QList<Notice> out;
        for (const Notice &n : notices)
            if (n.id == id)
                out.append(n);
        return out;
    }
    QList<Notice> notices;
    QList<int> cancelled;
};

class FakeOpener : public UpdateOpener
{
public:
    QCoro::Task<bool> openFile(const CheckedInstaller &installer) override
    {
        files.append(installer.path);
        // What the desktop would open: the bytes behind the descriptor.
        QByteArray bytes;
        char buffer[65536];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(installer.descriptor, buffer, sizeof buffer, at);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
            at += n;
        }
        contents.append(bytes);
        co_return fileOpens;
    }
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        return true;
    }
    bool fileOpens = true;
    QStringList files;
    QList<QByteArray> contents;
    QList<QUrl> urls;
};

class RecordingSnackBars : public SnackBarPresenter
{
public:
    void presentSnackBar(const QString &message) override { messages.append(message); }
    QStringList messages;
};

/// Private preference and temporary folders for the whole test program.
inline void isolateUserFolders(const QTemporaryDir &home)
{
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    QDir().mkpath(home.filePath(QStringLiteral("config")));
    QCoreApplication::setOrganizationName(QStringLiteral("AbrinakTest"));
    QCoreApplication::setApplicationName(QStringLiteral("Updates"));
    QStandardPaths::setTestModeEnabled(false);
}

inline void clearUpdatePreferences()
{
    QSettings s;
    for (const QString &key : {UpdateState::manifestKey, UpdateState::fetchedAtKey, UpdateState::skippedKey,
                               UpdateState::notifiedKey})
        s.remove(key);
    s.sync();
}

/// The local backend with an account website served from a folder of the test's.
struct UpdateSite
{
    QTemporaryDir folder;
    TestServer server{{QStringLiteral("--account-site-dir"), folder.path()}};

    [[nodiscard]] QString manifestUrl() const { return server.url() + QStringLiteral("/update.json"); }
    void publish(const Json &manifest) const { write(QStringLiteral("update.json"), dumpJson(manifest)); }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(folder.filePath(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    /// Publishes an installer and returns its SHA-256 digest (lower-case hex).
    QString publishInstaller(const QString &name, const QByteArray &bytes) const
    {
        write(name, bytes);
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
};

/// A release of this build's platform ("linux" here) with the given members.
inline Json manifestWith(const Json &release, const Json &settings = Json::object(), const Json &app = Json::object())
{
    Json m = Json::object();
    m["app"] = app;
    m["settings"] = settings;
    m[currentUpdatePlatform().toStdString()] = release;
    return m;
}
