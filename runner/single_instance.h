#pragma once
// One running instance per user. A lock file in the user's runtime folder plays
// the mutex: the system forgets its holder when the holder dies, so a crashed
// instance never blocks the next start. The first instance listens on a local
// socket beside it for the hand-offs of later starts.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *defaultName = "Abrinak.SingleInstance";
    /// How long a peer may take to deliver its message before it is dropped.
    static constexpr int receiveTimeoutMs = 5000;

    explicit SingleInstance(QString name = QString::fromLatin1(defaultName), QObject *parent = nullptr);
    ~SingleInstance() override;

    /// The socket's full name: per user, in the runtime folder.
    [[nodiscard]] QString socketPath() const;

    /// Takes the lock. True: this is the first instance and now listens for
    /// hand-offs (a socket left by a crashed instance is replaced). False: another
    /// running instance holds it.
    bool acquire();
    [[nodiscard]] bool isListening() const { return _server && _server->isListening(); }

    struct HandOffTiming
    {
        int tries = 100;
        int intervalMs = 100;
        int sendTimeoutMs = 5000;
    };
    /// A later start: finds the running instance and sends it the paths (none: it
    /// only shows its window). False when nothing answered in all the tries.
    bool handOff(const QStringList &paths, HandOffTiming timing) const;
    bool handOff(const QStringList &paths) const { return handOff(paths, HandOffTiming{}); }

Q_SIGNALS:
    /// A later start handed these paths over (possibly none).
    void pathsReceived(const QStringList &paths);
    /// A later start asks for the window.
    void activationRequested();

private:
    void _accept();

    QString _name;
    std::unique_ptr<QLockFile> _lock;
    std::unique_ptr<QLocalServer> _server;
};
