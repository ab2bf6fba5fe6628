#include "transfers/transfers_model.h"

#include "core/localization.h"
#include "core/navigator.h"
#include "transfers/transfer_queue.h"
#include "transfers/transfers_screen.h"

TransfersModel::TransfersModel(Navigator *navigator, QObject *parent)
    : QAbstractListModel(parent)
    , _navigator(navigator)
{
}

void TransfersModel::setQueue(TransferQueue *queue)
{
    if (_queue)
        disconnect(_queue, nullptr, this, nullptr);
    _queue = queue;
    if (_queue) {
        connect(_queue, &TransferQueue::transfersReplaced, this, &TransfersModel::rebuild);
        connect(_queue, &TransferQueue::transferAdded, this, &TransfersModel::add);
        connect(_queue, &TransferQueue::transferChanged, this, &TransfersModel::refresh);
        connect(_queue, &TransferQueue::restored, this, &TransfersModel::refreshAll);
    }
    rebuild();
}

int TransfersModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : int(_rows.size());
}

static QString sectionTitle(FileTransferType type)
{
    switch (type) {
    case FileTransferType::download:
        return QStringLiteral("دانلود ها");
    case FileTransferType::upload:
        return QStringLiteral("آپلود ها");
    case FileTransferType::offline:
        return QStringLiteral("آفلاین");
    }
    return {};
}

QVariant TransfersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const auto &[key, t] = _rows.at(index.row());
    // A row whose transfer left the queue reads as in progress with nothing left.
    const bool present = _queue && _queue->transfer(key) == t;
    const TransferQueueStatus status = present ? t->status : TransferQueueStatus::inProgress;
    switch (role) {
    case KeyRole:
        return key;
    case SectionRole:
        return transferTypeName(t->type());
    case SectionTitleRole:
        return sectionTitle(t->type());
    case NameRole:
        return t->displayName();
    case StatusRole:
        return transferStatusName(status);
    case ProgressRole:
        if (status == TransferQueueStatus::completed)
            return 1.0;
        return present ? t->progress.percentage / 100.0 : 0.0;
    case StatusTextRole:
        // Queued behind the transfers that run: it says so, not "left to send".
        if (present && _queue->isWaiting(key))
            return trans(QStringLiteral("در صف"));
        return transferStatusText(present ? t.get() : nullptr);
    default:
        return {};
    }
}

QHash<int, QByteArray> TransfersModel::roleNames() const
{
    return {{KeyRole, "key"},       {SectionRole, "section"},   {SectionTitleRole, "sectionTitle"},
            {NameRole, "name"},     {StatusRole, "status"},     {ProgressRole, "progress"},
            {StatusTextRole, "statusText"}};
}

// The status is taken from the queue at the time of the tap, not from what the row last showed. A
// failed transfer is resumed with restart set, a paused one without.
void TransfersModel::activate(const QString &key)
{
    if (!_queue)
        return;
    const FileTransferPtr t = _queue->transfer(key);
    if (!t)
        return;
    switch (t->status) {
    case TransferQueueStatus::inProgress:
        _queue->pauseTransfer(key);
        break;
    case TransferQueueStatus::paused:
        _queue->resumeTransfer(key);
        break;
    case TransferQueueStatus::error:
        _queue->resumeTransfer(key, true);
        break;
    case TransferQueueStatus::completed:
        break;
    }
}

void TransfersModel::cancel(const QString &key)
{
    if (_queue)
        _queue->cancelTransfer(key);
}

void TransfersModel::openScreen()
{
    TransfersScreen::open(_navigator, _queue);
}
