#pragma once
// Network images of the QML engine (thumbnails, previews, avatars) go through a
// network access manager with a disk cache in the user's temporary folder, so a
// folder visited again shows its thumbnails without downloading them again.
// The addresses carry the access token: the cache keys and files never hold it,
// and no console line ever shows it.
#include <QNetworkDiskCache>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <QUrl>

class QQmlEngine;

/// A disk cache whose keys and stored addresses have the access token replaced
/// by a digest of it: entries stay per user without the token on disk.
class TokenFreeDiskCache : public QNetworkDiskCache
{
    Q_OBJECT
public:
    using QNetworkDiskCache::QNetworkDiskCache;

    QNetworkCacheMetaData metaData(const QUrl &url) override;
    void updateMetaData(const QNetworkCacheMetaData &metaData) override;
    QIODevice *data(const QUrl &url) override;
    bool remove(const QUrl &url) override;
    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;

    /// The address with the value of "accessToken" replaced by its digest.
    [[nodiscard]] static QUrl cacheKey(const QUrl &url);
};

class NetworkImageCacheFactory : public QQmlNetworkAccessManagerFactory
{
public:
    explicit NetworkImageCacheFactory(QString cacheFolder);
    /// Called by the engine, also from its image loading thread: each manager
    /// gets its own cache object over the same folder.
    QNetworkAccessManager *create(QObject *parent) override;

    [[nodiscard]] const QString &cacheFolder() const { return _folder; }

private:
    QString _folder;
};

/// "accessToken=..." in any text becomes "accessToken=<hidden>".
QString redactAccessTokens(const QString &text);

/// Installs the factory on the engine (cache under the app's temporary folder)
/// and, once per process, a message handler that hides access tokens in every
/// console line.
void installNetworkImageCache(QQmlEngine &engine);
