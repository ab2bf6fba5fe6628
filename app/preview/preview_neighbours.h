#pragma once
// Next and previous in the image and PDF previews: the pictures and PDFs of the
// listing the preview was opened from, in that listing's order; entries of
// other kinds are stepped over.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <optional>

class DriveState;
class FilePage;

namespace preview_neighbours {
struct Place
{
    /// 1-based among the browsable entries; 0 when the current one is not one of them.
    int position = 0;
    /// How many entries of the listing are browsable.
    int count = 0;
    std::optional<qint64> previous;
    std::optional<qint64> next;
};
/// Where `current` stands among the ids that are `browsable`, in the ids' order.
Place placeIn(const QList<qint64> &ids, qint64 current, const std::function<bool(qint64)> &browsable);
/// Image and PDF previews step through each other.
bool browsableKind(const QString &previewKind);
} // namespace preview_neighbours

/// Takes the listing when the preview first shows an entry of it, and follows
/// that listing while it stays the drive's page (reloaded, reordered, an entry
/// removed); another page opened under the preview leaves the steps as they were.
class PreviewNeighbours : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap entry READ entry WRITE setEntry NOTIFY entryChanged)
    /// Empty maps at the ends.
    Q_PROPERTY(QVariantMap previousEntry READ previousEntry NOTIFY placeChanged)
    Q_PROPERTY(QVariantMap nextEntry READ nextEntry NOTIFY placeChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY placeChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY placeChanged)
    /// Whether stepping applies at all: the entry is a picture or PDF of a listing
    /// that has another one.
    Q_PROPERTY(bool available READ available NOTIFY placeChanged)
    Q_PROPERTY(int position READ position NOTIFY placeChanged)
    Q_PROPERTY(int count READ count NOTIFY placeChanged)
public:
    explicit PreviewNeighbours(DriveState *drive, QObject *parent = nullptr);

    [[nodiscard]] QVariantMap entry() const { return _entry; }
    void setEntry(const QVariantMap &entry);
    [[nodiscard]] QVariantMap previousEntry() const { return _variantOf(_place.previous); }
    [[nodiscard]] QVariantMap nextEntry() const { return _variantOf(_place.next); }
    [[nodiscard]] bool hasPrevious() const { return _place.previous.has_value(); }
    [[nodiscard]] bool hasNext() const { return _place.next.has_value(); }
    [[nodiscard]] bool available() const { return _place.position > 0 && _place.count > 1; }
    [[nodiscard]] int position() const { return _place.position; }
    [[nodiscard]] int count() const { return _place.count; }

Q_SIGNALS:
    void entryChanged();
    void placeChanged();

private:
    /// Takes the drive's listing when it holds the current entry.
    void _takeListing();
    void _update();
    [[nodiscard]] bool _browsable(qint64 id) const;
    [[nodiscard]] QVariantMap _variantOf(const std::optional<qint64> &id) const;

    QPointer<DriveState> _drive;
    QVariantMap _entry;
    qint64 _entryId = 0;
    QList<qint64> _ids;
    /// The page the listing is of; compared, never used.
    const FilePage *_page = nullptr;
    bool _taken = false;
    preview_neighbours::Place _place;
};
