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
/// The row of the first row not loaded yet (a placeholder, negative id) after
/// `current`'s row (or before it, the nearest), -1 when none lies there.
int waitingRowBeside(const QList<qint64> &ids, qint64 current, bool forward);
/// Image and PDF previews step through each other.
bool browsableKind(const QString &previewKind);
} // namespace preview_neighbours

/// Takes the listing when the preview first shows an entry of it, and follows
/// that listing while it stays the drive's page (reloaded, reordered, an entry
/// removed); another page opened under the preview leaves the steps as they were.
/// Rows whose page has not come yet may hold more: a step toward them fetches
/// their pages (as a view showing them would) until one brings a picture or PDF.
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
    /// that has another one (or rows still to come).
    Q_PROPERTY(bool available READ available NOTIFY placeChanged)
    Q_PROPERTY(int position READ position NOTIFY placeChanged)
    Q_PROPERTY(int count READ count NOTIFY placeChanged)
public:
    explicit PreviewNeighbours(DriveState *drive, QObject *parent = nullptr);

    [[nodiscard]] QVariantMap entry() const { return _entry; }
    void setEntry(const QVariantMap &entry);
    [[nodiscard]] QVariantMap previousEntry() const { return _variantOf(_place.previous); }
    [[nodiscard]] QVariantMap nextEntry() const { return _variantOf(_place.next); }
    [[nodiscard]] bool hasPrevious() const { return _place.previous.has_value() || _waitingBefore; }
    [[nodiscard]] bool hasNext() const { return _place.next.has_value() || _waitingAfter; }
    /// The neighbour's rows are not loaded yet: fetches them and sends `reached`
    /// once the neighbour is known (nothing when those rows hold none).
    Q_INVOKABLE void reach(bool forward);
    [[nodiscard]] bool available() const
    {
        return _place.position > 0 && (_place.count > 1 || _waitingBefore || _waitingAfter);
    }
    [[nodiscard]] int position() const { return _place.position; }
    [[nodiscard]] int count() const { return _place.count; }

Q_SIGNALS:
    void entryChanged();
    void placeChanged();
    void reached(const QVariantMap &entry, bool forward);

private:
    /// Takes the drive's listing when it holds the current entry.
    void _takeListing();
    void _update();
    [[nodiscard]] bool _browsable(qint64 id) const;
    [[nodiscard]] QVariantMap _variantOf(const std::optional<qint64> &id) const;
    [[nodiscard]] bool _waitingBeside(bool forward) const;
    /// Asks for the pages of the rows next to the first waiting one that way.
    bool _fetchBeside(bool forward);
    void _checkReach();

    QPointer<DriveState> _drive;
    QVariantMap _entry;
    qint64 _entryId = 0;
    QList<qint64> _ids;
    /// The page the listing is of; compared, never used.
    const FilePage *_page = nullptr;
    bool _taken = false;
    preview_neighbours::Place _place;
    /// A step waiting for rows: its direction and the pages asked so far.
    std::optional<bool> _reaching;
    int _fetches = 0;
    /// The waiting row last asked for: asked again only once it came.
    int _askedRow = -1;
    /// Rows not loaded yet lie before / after the current one.
    bool _waitingBefore = false;
    bool _waitingAfter = false;
};
