#pragma once
// One running instance per user. A lock file in the user's runtime folder plays
// the mutex: the system forgets its holder when the holder dies, so a crashed
// instance never blocks the next start. The first instance listens on a local
// socket beside it for the hand-offs of later starts.
#include <QLocalServer>
#include <QLockFile>
#include <QLocalSocket>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *defaultName = "Abrinak.SingleInstance";
    /// How long a peer may take to deliver its message, once its turn came, before it is dropped.
    static constexpr int receiveTimeoutMs = 5000;
    /// Hand-offs read at the same time; later ones wait in the socket's queue (their
    /// senders wait too), so what is held stays a few messages whatever the crowd.
    static constexpr int maxReading = 4;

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
        /// How long a found instance may take to say it has the message (a busy one
        /// reads others first); the message is sent again until then.
        int sendTimeoutMs = 60000;
    };
    enum class HandOff {
        delivered, ///< the running instance has the paths
        noInstance, ///< nothing answered in all the tries
        notTaken, ///< an instance answered but did not take the message in time
    };
    /// A later start: finds the running instance and sends it the paths (none: it
    /// only shows its window).
    HandOff handOff(const QStringList &paths, HandOffTiming timing) const;
    HandOff handOff(const QStringList &paths) const { return handOff(paths, HandOffTiming{}); }
    /// Whether the app can take more paths now; while it cannot, no hand-off is read.
    void setReady(std::function<bool()> ready) { _ready = std::move(ready); }
    /// Reads waiting hand-offs if there is room (after the app took what it held).
    void resume();

Q_SIGNALS:
    /// A later start handed these paths over (possibly none).
    void pathsReceived(const QStringList &paths);
    /// A later start asks for the window.
    void activationRequested();

private:
    void _accept();
    void _read(QLocalSocket *socket);

    QString _name;
    std::unique_ptr<QLockFile> _lock;
    std::unique_ptr<QLocalServer> _server;
    std::function<bool()> _ready;
    int _reading = 0;
};
