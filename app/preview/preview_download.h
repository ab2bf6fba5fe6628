#pragma once
// The download behind a preview: the progress channel the loading-file dialog
// listens to, and a plain download client of its own that streams to disk.
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

/// The progress channel of one preview download: received bytes against the
/// entry's size, and the user's cancel. Closed once the download has ended.
class PreviewDownload : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString entryName READ entryName CONSTANT)
    Q_PROPERTY(QString entryType READ entryType CONSTANT)
    Q_PROPERTY(QString extension READ extension CONSTANT)
    Q_PROPERTY(qint64 total READ total CONSTANT)
    Q_PROPERTY(qint64 received READ received NOTIFY receivedChanged)
    /// floor(received × 100 ÷ total) ÷ 100, for the determinate bar.
    Q_PROPERTY(double fraction READ fraction NOTIFY receivedChanged)
    Q_PROPERTY(int percentage READ percentage NOTIFY receivedChanged)
    /// ":current of :total (:percentage%) loaded", translated and filled.
    Q_PROPERTY(QString progressText READ progressText NOTIFY receivedChanged)
    Q_PROPERTY(bool closed READ isClosed NOTIFY closedChanged)
public:
    PreviewDownload(QString entryName, QString entryType, QString extension, qint64 total, QObject *parent = nullptr);

    [[nodiscard]] QString entryName() const { return _entryName; }
    [[nodiscard]] QString entryType() const { return _entryType; }
    [[nodiscard]] QString extension() const { return _extension; }
    [[nodiscard]] qint64 total() const { return _total; }
    [[nodiscard]] qint64 received() const { return _received; }
    [[nodiscard]] int percentage() const;
    [[nodiscard]] double fraction() const { return percentage() / 100.0; }
    [[nodiscard]] QString progressText() const;
    [[nodiscard]] bool isClosed() const { return _closed; }
    [[nodiscard]] bool isCancelled() const { return _cancelled; }

    /// A progress report; ignored once the channel is closed.
    void report(qint64 received);
    /// Asks the running download to stop; the download then ends as cancelled.
    Q_INVOKABLE void cancel();
    void close();

Q_SIGNALS:
    void receivedChanged();
    void closedChanged();
    void cancelRequested();

private:
    QString _entryName;
    QString _entryType;
    QString _extension;
    qint64 _total = 0;
    qint64 _received = 0;
    bool _closed = false;
    bool _cancelled = false;
};

/// Downloads one address straight into a file, with its own network manager (not
/// the backend client): the body goes to disk as it arrives, so memory stays at
/// the read buffer whatever the file's size. The file is written under a
/// ".partial" name and takes its final name only when it has the expected size.
class PreviewDownloader
{
public:
    enum class Outcome {
        completed, ///< the file is at the path, with the expected size
        wrongSize, ///< the transfer ended with another size; nothing is kept
        failed,    ///< network, HTTP or disk failure; nothing is kept
        cancelled, ///< the channel asked to stop; nothing is kept
    };
    /// No data for this long ends the download as failed.
    static constexpr int stallTimeoutMs = 30000;
    /// What the reply may buffer before the body is written out.
    static constexpr qint64 readBufferBytes = 256 * 1024;

    PreviewDownloader();
    ~PreviewDownloader();
    PreviewDownloader(const PreviewDownloader &) = delete;
    PreviewDownloader &operator=(const PreviewDownloader &) = delete;
    /// Ends every running request: each awaiting task resumes now, with the
    /// outcome of a failed request.
    void abortAll();
    /// `expectedSize` bounds the body too: a server sending more is cut off.
    /// The address carries the access token, so it is never logged.
    QCoro::Task<Outcome> download(QUrl url, QString path, qint64 expectedSize, PreviewDownload *channel);
    /// The first `maxBytes` of the body (a byte more when there is more), asked with
    /// "Content-type: text/plain"; none when the request fails.
    QCoro::Task<std::optional<QByteArray>> fetchHead(QUrl url, qint64 maxBytes);

private:
    QNetworkAccessManager _network;
    /// Replies a task is waiting on.
    QSet<QNetworkReply *> _running;
};
