#pragma once
// The desktop portal's OpenURI interface (org.freedesktop.portal.Desktop): an
// address or an open file handed to the desktop over D-Bus, so that neither shows
// in any process's arguments (an address may carry a secret; a file handed as a
// descriptor is opened as exactly the bytes behind it, whatever its path holds later).
#include <QCoroTask>
#include <QDBusConnection>
#include <QUrl>

namespace desktop_portal {

inline constexpr const char *service = "org.freedesktop.portal.Desktop";
inline constexpr const char *path = "/org/freedesktop/portal/desktop";
inline constexpr const char *openUriInterface = "org.freedesktop.portal.OpenURI";
/// A portal being started by the bus answers within a second or two.
inline constexpr int callTimeoutMs = 5000;

/// Whether the bus has a portal running or one it can start.
[[nodiscard]] bool available(const QDBusConnection &bus);
/// OpenURI: true when the portal took the address (it then asks the desktop to open it).
/// (Arguments by reference to the caller's own objects: GCC 12 frees temporaries
/// made inside a co_await too early.)
QCoro::Task<bool> openUri(const QUrl &url, const QDBusConnection &bus);
/// OpenFile with a descriptor of the file (read only, no "ask"); true when taken.
QCoro::Task<bool> openFile(int descriptor, const QDBusConnection &bus);

} // namespace desktop_portal
