/*
 * Passes files and addresses to the desktop's handlers through QDesktopServices, turning a local
 * path into the file URL that call expects.
 */
#include "updates/update_opener.h"

#include <QDesktopServices>

namespace {
class DesktopUpdateOpener : public UpdateOpener
{
public:
    bool openFile(const QString &path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};
} // namespace

std::unique_ptr<UpdateOpener> createDesktopUpdateOpener()
{
    return std::make_unique<DesktopUpdateOpener>();
}
