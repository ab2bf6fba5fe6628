#pragma once
// The image preview's addresses carry the access token: QML gets a key that
// stands for one ("image://abrinak-preview/KEY"), so that neither it nor the
// token reaches a log line of the engine; the image provider asks for the
// address behind the key.
#include <QString>
#include <QUrl>

namespace preview_image_keys {
inline const char *const providerName = "abrinak-preview";
/// The source for an address; empty for an empty address. The oldest keys are
/// forgotten beyond a few hundred.
QString sourceFor(const QUrl &address);
/// The address behind a key of sourceFor; any thread may ask.
QUrl addressOf(const QString &key);
} // namespace preview_image_keys
