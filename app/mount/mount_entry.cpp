/*
 * Turns backend entries into the compact records the mount keeps and back, gives each record of a
 * folder its own local name, and writes and reads a folder's listing as bytes. Names are chosen
 * for the whole folder at once, since the name one entry gets depends on the others beside it. The
 * saved form carries no field tags: encode() and decode() agree only through the order of their
 * calls, so a field added, moved or resized in one must change in the other too.
 */
#include "mount/mount_entry.h"

#include <QHash>
#include <QTimeZone>
#include <QSet>
#include <QtEndian>
#include <algorithm>

// Absent values become plain ones: no parent, no size, a negative size or no creation time all
// give 0. Without an update time the creation time stands in, so versionKey() still has a time to
// use.
MountEntry MountEntry::fromEntry(const FileEntry &e)
{
    MountEntry m;
    m.id = e.id;
    m.parentId = e.parentId.value_or(0);
    m.name = e.name;
    m.folder = e.isFolder();
    m.size = m.folder ? 0 : std::max<qint64>(0, e.fileSize.value_or(0));
    m.createdMs = e.createdAt.isValid() ? e.createdAt.toMSecsSinceEpoch() : 0;
    m.updatedMs = e.updatedAt.isValid() ? e.updatedAt.toMSecsSinceEpoch() : m.createdMs;
    m.hash = e.hash;
    m.fileName = e.fileName.value_or(QString());
    m.extension = e.extension.value_or(QString());
    m.canDownload = e.hasPermission(EntryPermission::download);
    m.canEdit = e.hasPermission(EntryPermission::update);
    m.canDelete = e.hasPermission(EntryPermission::delete_);
    m.trashed = e.deletedAt.has_value();
    return m;
}

// The way back is partial: permissions and the trashed mark are not carried over, and a time kept
// as 0 returns as the valid date 1 January 1970.
FileEntry MountEntry::toFileEntry() const
{
    FileEntry e;
    e.id = id;
    e.name = name;
    e.type = folder ? QStringLiteral("folder") : QStringLiteral("file");
    e.fileSize = size;
    if (parentId > 0)
        e.parentId = parentId;
    e.hash = hash;
    if (!fileName.isEmpty())
        e.fileName = fileName;
    if (!extension.isEmpty())
        e.extension = extension;
    e.createdAt = QDateTime::fromMSecsSinceEpoch(createdMs, Qt::UTC);
    e.updatedAt = QDateTime::fromMSecsSinceEpoch(updatedMs, Qt::UTC);
    return e;
}

// Id 12, updatedMs 5000 and size 300 give "12-5000-300"; the name is not part of the key.
QString MountEntry::versionKey() const
{
    return QStringLiteral("%1-%2-%3").arg(id).arg(updatedMs).arg(size);
}

// Longest name most local file systems hold, in bytes.
static constexpr qsizetype maxNameBytes = 255;

QString withIdSuffix(const QString &name, qint64 id)
{
    const QString suffix = QStringLiteral(" (%1)").arg(id);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot (".profile") is part of the name, not an extension.
    QString base = dot > 0 ? name.left(dot) : name;
    QString ext = dot > 0 ? name.mid(dot) : QString();
    // Long text after the last dot is not taken for an extension; the id then goes at the very
    // end. This also leaves the loop below enough base to cut.
    if (ext.toUtf8().size() > 32) {
        base = name;
        ext.clear();
    }
    // Only the base is shortened, so the id and the extension survive. The size is measured in
    // UTF-8 after each cut, and a surrogate pair goes as a whole, as half of one is not valid
    // text.
    while (!base.isEmpty() && (base + suffix + ext).toUtf8().size() > maxNameBytes)
        base.chop(base.size() > 1 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
    return base + suffix + ext;
}

/// The name with what no local file system holds replaced; empty when it cannot stand alone.
static QString cleanName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('/'), QChar(0x2215));
    n.remove(QChar(0));
    // The length is checked after the replacement because U+2215 takes three bytes where "/" took
    // one: 250 bytes with three slashes grow to 256 and are refused.
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..") || n.toUtf8().size() > maxNameBytes)
        return {};
    return n;
}

// Plain names are handed out in a first pass and suffixed ones in a second, so a suffixed name
// cannot take one that another entry keeps. With ids 9 and 4 both named "a.txt", 4 keeps it and 9
// becomes "a (9).txt", whatever their order in the list.
QStringList localNames(const QList<MountEntry> &entries, const QStringList &reserved)
{
    QStringList out(entries.size());
    // Who holds each plain name: the lowest id among the entries that want it.
    QHash<QString, qint64> holder;
    holder.reserve(entries.size());
    QList<QString> wanted(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        wanted[i] = cleanName(entries[i].name);
        if (wanted[i].isEmpty())
            continue;
        auto it = holder.find(wanted[i]);
        if (it == holder.end())
            holder.insert(wanted[i], entries[i].id);
        else if (entries[i].id < *it)
            *it = entries[i].id;
    }
    const QSet<QString> taken(reserved.begin(), reserved.end());
    QSet<QString> used = taken;
    used.reserve(entries.size() + taken.size());
    QList<qsizetype> renamed;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &w = wanted[i];
        // The check of used matters when one id is listed twice: both match the holder, but only
        // the first may keep the name.
        if (!w.isEmpty() && holder.value(w) == entries[i].id && !taken.contains(w) && !used.contains(w)) {
            out[i] = w;
            used.insert(w);
        } else {
            renamed.append(i);
        }
    }
    for (qsizetype i : renamed) {
        const MountEntry &e = entries[i];
        QString base = cleanName(e.name);
        // Empty also stands for a name that was too long; it is rebuilt here and withIdSuffix()
        // cuts it to length.
        if (base.isEmpty()) {
            base = e.name;
            base.replace(QLatin1Char('/'), QChar(0x2215));
            base.remove(QChar(0));
            if (base == QLatin1String(".") || base == QLatin1String(".."))
                base.replace(QLatin1Char('.'), QChar(0x2024)); // one dot leader per dot
        }
        QString n = withIdSuffix(base, e.id);
        // Ids are unique, so only a plain name that already reads "x (id)" can clash.
        for (int k = 2; used.contains(n); ++k)
            n = withIdSuffix(base, e.id) + QStringLiteral(" ~%1").arg(k);
        out[i] = n;
        used.insert(n);
    }
    return out;
}

// ---- the saved listing: a small binary form, read with every length checked ----

namespace {

// A change of the layout needs a new value here, or files saved earlier would be read into the
// wrong fields.
constexpr quint32 listingMagic = 0x41424d31; // "ABM1"
constexpr qsizetype maxListingBytes = 512LL * 1024 * 1024;
constexpr quint32 maxListingEntries = 5'000'000;

void putU32(QByteArray &b, quint32 v)
{
    const quint32 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char *>(&le), 4);
}
void putI64(QByteArray &b, qint64 v)
{
    const qint64 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char *>(&le), 8);
}
void putText(QByteArray &b, const QString &s)
{
    const QByteArray u = s.toUtf8();
    putU32(b, quint32(u.size()));
    b.append(u);
}

// Reads forward through bytes it does not own, so they must outlive it. A failure sticks: later
// reads give 0 or empty text, which lets decode() read a whole entry before looking at ok.
struct Reader
{
    const QByteArray &b;
    qsizetype at = 0;
    bool ok = true;

    bool need(qsizetype n)
    {
        // Compared with the bytes left instead of adding n to at, so a huge length cannot overflow
        // the sum.
        if (!ok || n < 0 || b.size() - at < n)
            ok = false;
        return ok;
    }
    quint32 u32()
    {
        if (!need(4))
            return 0;
        const quint32 v = qFromLittleEndian<quint32>(b.constData() + at);
        at += 4;
        return v;
    }
    qint64 i64()
    {
        if (!need(8))
            return 0;
        const qint64 v = qFromLittleEndian<qint64>(b.constData() + at);
        at += 8;
        return v;
    }
    QString text()
    {
        const quint32 n = u32();
        if (n > 64 * 1024 || !need(qsizetype(n)))
            return ok = false, QString();
        QString s = QString::fromUtf8(b.constData() + at, qsizetype(n));
        at += n;
        return s;
    }
};

} // namespace

QByteArray SavedListing::encode() const
{
    QByteArray b;
    b.reserve(64 + entries.size() * 96);
    putU32(b, listingMagic);
    putI64(b, fetchedMs);
    putU32(b, quint32(entries.size()));
    for (const MountEntry &e : entries) {
        putI64(b, e.id);
        putI64(b, e.parentId);
        putI64(b, e.size);
        putI64(b, e.createdMs);
        putI64(b, e.updatedMs);
        const quint32 flags = (e.folder ? 1u : 0u) | (e.canDownload ? 2u : 0u) | (e.canEdit ? 4u : 0u)
                              | (e.canDelete ? 8u : 0u) | (e.trashed ? 16u : 0u);
        putU32(b, flags);
        putText(b, e.name);
        putText(b, e.hash);
        putText(b, e.fileName);
        putText(b, e.extension);
    }
    return b;
}

std::optional<SavedListing> SavedListing::decode(const QByteArray &bytes)
{
    if (bytes.size() > maxListingBytes)
        return std::nullopt;
    Reader r{bytes};
    if (r.u32() != listingMagic)
        return std::nullopt;
    SavedListing l;
    l.fetchedMs = r.i64();
    const quint32 n = r.u32();
    // Every entry takes at least 60 bytes: a count beyond that is a lie.
    if (!r.ok || n > maxListingEntries || qsizetype(n) * 60 > bytes.size())
        return std::nullopt;
    // The 60 bytes are five 8-byte numbers, the flags and four text lengths of 4 bytes each. The
    // check above therefore bounds this reservation: 600 bytes of input can ask for 10 entries at
    // most.
    l.entries.reserve(n);
    for (quint32 i = 0; i < n && r.ok; ++i) {
        MountEntry e;
        e.id = r.i64();
        e.parentId = r.i64();
        e.size = r.i64();
        e.createdMs = r.i64();
        e.updatedMs = r.i64();
        const quint32 flags = r.u32();
        e.folder = flags & 1u;
        e.canDownload = flags & 2u;
        e.canEdit = flags & 4u;
        e.canDelete = flags & 8u;
        e.trashed = flags & 16u;
        e.name = r.text();
        e.hash = r.text();
        e.fileName = r.text();
        e.extension = r.text();
        // A failed read leaves the id at 0, so input cut off there ends here; a cut further on is
        // caught by ok after the loop.
        if (e.id <= 0 || e.size < 0)
            return std::nullopt;
        l.entries.append(std::move(e));
    }
    if (!r.ok || r.at != bytes.size())
        return std::nullopt;
    return l;
}
