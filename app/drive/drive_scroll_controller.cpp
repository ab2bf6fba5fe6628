/*
 * Keeps the last reported scroll position and relays view reports and jump requests as signals.
 */
#include "drive/drive_scroll_controller.h"

void DriveScrollController::attach()
{
    ++_clients;
    Q_EMIT clientsChanged();
}

void DriveScrollController::detach()
{
    // At -1, the next attach would reach only 0 and hasClients() would stay false.
    if (_clients == 0)
        return;
    --_clients;
    Q_EMIT clientsChanged();
}

void DriveScrollController::onScrolled(double position, double maxScrollExtent)
{
    // Compare before `_offset` is overwritten; an equal position gives false.
    _towardsEnd = position > _offset;
    _offset = position;
    _maxScrollExtent = maxScrollExtent;
    Q_EMIT scrolled();
}

void DriveScrollController::onRowsShown(int first, int last)
{
    if (first < 0 || last < first)
        return;
    Q_EMIT rowsShown(first, last);
}

void DriveScrollController::jumpTo(double offset)
{
    if (!hasClients())
        return;
    _towardsEnd = false;
    // Stored ahead of the view's own report.
    _offset = offset;
    Q_EMIT jumpRequested(offset);
}
