/*
 * Asks the preview state for a local copy of an entry, hands it to the desktop and shows a message
 * if no program took it.
 */
#include "preview/external_app_opener.h"

#include "core/desktop_opener.h"
#include "core/screen_services.h"
#include "preview/file_preview_state.h"

#include <QUrl>

ExternalAppOpener::ExternalAppOpener(FilePreviewState *state, DesktopOpener *desktop, SnackBarPresenter *snackBars)
    : _state(state)
    , _desktop(desktop)
    , _snackBars(snackBars)
{
}

QCoro::Task<bool> ExternalAppOpener::open(FileEntry entry)
{
    QPointer<FilePreviewState> state = _state;
    if (!state)
        co_return false;
    const std::optional<QString> path = co_await state->getLocallyStoredFile(entry, true);
    // The state holds this opener as a member, so once it is gone _desktop and _snackBars must not
    // be touched either.
    if (!state || !path)
        co_return false;
    bool opened = false;
    if (_desktop)
        opened = co_await _desktop->open(QUrl::fromLocalFile(*path));
    if (!state)
        co_return opened;
    if (!opened && _snackBars)
        _snackBars->presentSnackBar(FilePreviewState::noAppMessage);
    co_return opened;
}
