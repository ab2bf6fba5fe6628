/*
 * Hands out running numbers as keys for picture addresses and looks them up again, both through
 * one process-wide table under its mutex.
 */
#include "preview/preview_image_keys.h"

#include <QHash>
#include <QList>
#include <QMutex>

namespace {
/// The provider asks from the engine's loader thread, hence the lock.
struct ImageAddresses
{
    QMutex mutex;
    QHash<QString, QUrl> byKey;
    QList<QString> order;
    quint64 next = 1;
};
ImageAddresses &imageAddresses()
{
    static ImageAddresses addresses;
    return addresses;
}
} // namespace

namespace preview_image_keys {

QString sourceFor(const QUrl &address)
{
    if (address.isEmpty())
        return {};
    ImageAddresses &a = imageAddresses();
    QMutexLocker lock(&a.mutex);
    // The same address gets a new key on each call.
    const QString key = QString::number(a.next++);
    a.byKey.insert(key, address);
    a.order.append(key);
    // The 257th key pushes out key 1, whose lookup then gives an empty QUrl.
    while (a.order.size() > 256)
        a.byKey.remove(a.order.takeFirst());
    return QStringLiteral("image://") + QLatin1String(providerName) + QLatin1Char('/') + key;
}

QUrl addressOf(const QString &key)
{
    ImageAddresses &a = imageAddresses();
    QMutexLocker lock(&a.mutex);
    return a.byKey.value(key);
}

} // namespace preview_image_keys
