#pragma once
// The rows of the transfers screen: every transfer of the queue, downloads first,
// then uploads, then offline copies, each group in queue order.
#include "transfers/file_transfer.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <array>

class Navigator;
class TransferQueue;

class TransfersModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool empty READ isEmpty NOTIFY countChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        SectionRole,  ///< "download", "upload" or "offline"
        SectionTitleRole,
        NameRole,
        StatusRole,   ///< "paused", "inProgress", "completed" or "error"
        ProgressRole, ///< 0..1; full when completed
        StatusTextRole,
    };

    /// `navigator` opens the screen (openScreen); the rows are the queue's, set by setQueue.
    explicit TransfersModel(Navigator *navigator = nullptr, QObject *parent = nullptr);
    void setQueue(TransferQueue *queue);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] bool isEmpty() const { return _rows.isEmpty(); }

    /// Tap on a row: pause a running transfer, resume a paused one, retry a failed one.
    Q_INVOKABLE void activate(const QString &key);
    Q_INVOKABLE void cancel(const QString &key);
    /// Opens the screen and clears completed transfers once it is left.
    Q_INVOKABLE void openScreen();

Q_SIGNALS:
    void countChanged();

private:
    /// Brings the rows to the queue's map with row inserts and removals, so that
    /// a view keeps its place (a reset would take it back to the top).
    void rebuild();
    /// One transfer changed in place: its row only.
    void refresh(const QString &key);
    void refreshAll();
    /// A transfer joined the queue's end: its row goes to the end of its section.
    void add(const QString &key);
    void reindexFrom(int row);

    Navigator *_navigator;
    QPointer<TransferQueue> _queue;
    QList<QPair<QString, FileTransferPtr>> _rows;
    /// Row of each key, and rows per section (download, upload, offline): a change
    /// or an addition costs the same however long the list.
    QHash<QString, int> _rowOf;
    std::array<int, 3> _sectionRows{};
};
