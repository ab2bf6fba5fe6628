#include "updates/update_opener.h"

#include "core/desktop_opener.h"
#include "core/desktop_portal.h"

#include <QDesktopServices>

namespace {
class DesktopUpdateOpener : public UpdateOpener
{
public:
    QCoro::Task<bool> openFile(const CheckedInstaller &installer) override
    {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        const bool taken = co_await desktop_portal::openFile(installer.descriptor, bus);
        if (taken)
            co_return true;
        // The path lies in the user's private folder: nobody else can swap it. The
        // desktop's opener says when no program takes it (not a console line only).
        SystemDesktopOpener desktop;
        const QUrl file = QUrl::fromLocalFile(installer.path);
        co_return co_await desktop.open(file);
    }
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};
} // namespace

std::unique_ptr<UpdateOpener> createDesktopUpdateOpener()
{
    return std::make_unique<DesktopUpdateOpener>();
}
