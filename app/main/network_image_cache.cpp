/*
 * Gives the QML engine network managers with a disk cache, and masks access tokens in Qt's log
 * messages. The engine calls the factory for each manager, and the cache overrides pass addresses
 * through cacheKey before the base class sees them. The saved previous message handler is
 * process-wide state shared by all engines.
 */
#include "main/network_image_cache.h"

#include "core/local_storage.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

constexpr qint64 maximumCacheBytes = 200LL * 1024 * 1024;

QtMessageHandler previousHandler = nullptr;

// The search leaves out the first letter so that "accessToken" and "AccessToken" both match; other
// messages skip the regular expression.
void redactingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Failed image loads print their address, token included.
    const QString safe = message.contains(QLatin1String("ccessToken")) ? redactAccessTokens(message) : message;
    if (previousHandler)
        previousHandler(type, context, safe);
}

} // namespace

QString redactAccessTokens(const QString &text)
{
    // A value ends at "&", whitespace, a quote or an angle bracket, so "?accessToken=abc&w=50"
    // becomes "?accessToken=<hidden>&w=50".
    static const QRegularExpression token(QStringLiteral("(accessToken=)[^&\\s\"'<>]*"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(token, QStringLiteral("\\1<hidden>"));
    return out;
}

QUrl TokenFreeDiskCache::cacheKey(const QUrl &url)
{
    QUrlQuery query(url);
    if (!query.hasQueryItem(QStringLiteral("accessToken")))
        return url;
    const QString token = query.queryItemValue(QStringLiteral("accessToken"), QUrl::FullyDecoded);
    const QByteArray digest = QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    // Adding alone would leave the real token beside its digest. The parameter moves to the end:
    // "?accessToken=abc&w=50" gives "?w=50&accessToken=" plus 32 hex digits.
    query.removeAllQueryItems(QStringLiteral("accessToken"));
    query.addQueryItem(QStringLiteral("accessToken"), QString::fromLatin1(digest));
    QUrl key = url;
    key.setQuery(query);
    return key;
}

// A miss must stay invalid: setting an address on an empty record would make it count as valid.
QNetworkCacheMetaData TokenFreeDiskCache::metaData(const QUrl &url)
{
    QNetworkCacheMetaData md = QNetworkDiskCache::metaData(cacheKey(url));
    // The manager compares the address with its request's.
    if (md.isValid())
        md.setUrl(url);
    return md;
}

void TokenFreeDiskCache::updateMetaData(const QNetworkCacheMetaData &metaData)
{
    QNetworkCacheMetaData md = metaData;
    md.setUrl(cacheKey(metaData.url()));
    QNetworkDiskCache::updateMetaData(md);
}

QIODevice *TokenFreeDiskCache::data(const QUrl &url)
{
    return QNetworkDiskCache::data(cacheKey(url));
}

bool TokenFreeDiskCache::remove(const QUrl &url)
{
    return QNetworkDiskCache::remove(cacheKey(url));
}

// The base class writes this metadata into the cache file, so the address has to be replaced
// before the call.
QIODevice *TokenFreeDiskCache::prepare(const QNetworkCacheMetaData &metaData)
{
    QNetworkCacheMetaData md = metaData;
    md.setUrl(cacheKey(metaData.url()));
    return QNetworkDiskCache::prepare(md);
}

NetworkImageCacheFactory::NetworkImageCacheFactory(QString cacheFolder)
    : _folder(std::move(cacheFolder))
{
}

QNetworkAccessManager *NetworkImageCacheFactory::create(QObject *parent)
{
    // The cache is a child of its manager and is destroyed with it.
    auto *manager = new QNetworkAccessManager(parent);
    auto *cache = new TokenFreeDiskCache(manager);
    cache->setCacheDirectory(_folder);
    cache->setMaximumCacheSize(maximumCacheBytes);
    manager->setCache(cache);
    return manager;
}

void installNetworkImageCache(QQmlEngine &engine)
{
    // A second installation would return redactingHandler itself as the previous handler, and it
    // would then call itself without end.
    static bool handlerInstalled = false;
    if (!handlerInstalled) {
        handlerInstalled = true;
        previousHandler = qInstallMessageHandler(redactingHandler);
    }
    // The engine does not own its factory; it goes with the engine (whose
    // loader threads have ended by the time `destroyed` is emitted).
    auto *factory = new NetworkImageCacheFactory(LocalStorage::temporaryFolder() + QStringLiteral("/network-images"));
    engine.setNetworkAccessManagerFactory(factory);
    QObject::connect(&engine, &QObject::destroyed, [factory] { delete factory; });
}
