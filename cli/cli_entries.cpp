/*
 * Turns what the user types into drive entries and turns entries into text for the terminal. All
 * reading goes through listAll, which walks the pages of one listing. listFolder narrows that to
 * one folder, resolveEntry follows a path by listing one folder per part, and resolveFolder also
 * demands that the result is a folder. Nothing is kept here between calls, so each lookup lists
 * again. Names are compared as received and pass through printableName only when they are shown.
 */
#include "cli/cli_entries.h"

#include "core/text_helpers.h"
#include "entries/file_entries_api.h"

#include <QRegularExpression>
#include <algorithm>

/// A listing larger than this many pages is cut off rather than read forever.
static constexpr int maxPages = 10000;

// Works on its own copy of the query, so the paging keys do not reach the caller. An order set by
// the caller is kept; otherwise entries come by name. An unreadable page throws, and the records
// gathered so far are lost with it.
QCoro::Task<QList<Json>> listAll(CliSession &s, Json query)
{
    QList<Json> records;
    query["perPage"] = "1000";
    if (!query.contains("orderBy")) {
        query["orderBy"] = "name";
        query["orderDir"] = "asc";
    }
    for (int page = 1; page <= maxPages; ++page) {
        query["page"] = std::to_string(page);
        const QString text = co_await s.api()->loadEntries(query);
        const Json body = parseJson(text.toUtf8());
        if (!body.is_object() || !body.contains("data") || !body["data"].is_array())
            throw CliError(CliExit::refused, QStringLiteral("The backend sent a listing that cannot be read."));
        for (const Json &r : body["data"])
            records.append(r);
        // An empty page ends the loop even if the page numbers promise more. With 2500 records at
        // 1000 a page, page 3 is the last, and its currentPage of 3 equals lastPage.
        const Pagination p = Pagination::fromJson(body);
        if (body["data"].empty() || p.currentPage >= p.lastPage)
            break;
    }
    co_return records;
}

QCoro::Task<QList<Json>> listFolder(CliSession &s, std::optional<qint64> folderId)
{
    Json q = Json::object();
    if (folderId)
        q["folderId"] = std::to_string(*folderId);
    co_return co_await listAll(s, std::move(q));
}

// At most 18 digits are accepted because such a number is sure to fit in qint64, whose largest
// value has 19. A longer run of digits is treated as a name.
static bool isId(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    return digits.match(text).hasMatch();
}

/// The single record named `name`, or the error that lists the candidates.
static FileEntry pickNamed(const QList<Json> &records, const QString &name, const QString &where)
{
    // Names must match exactly, including case. All matches are collected rather than the first,
    // because one folder can hold several entries of the same name and choosing one silently could
    // change the wrong entry.
    QList<FileEntry> found;
    for (const Json &r : records) {
        FileEntry e = FileEntry::fromJson(r);
        if (e.name == name)
            found.append(std::move(e));
    }
    if (found.isEmpty())
        throw CliError(CliExit::refused, QStringLiteral("Not found: %1").arg(printableName(where)));
    if (found.size() > 1) {
        QString text = QStringLiteral("\"%1\" is ambiguous; use one of these ids:").arg(printableName(where));
        for (const FileEntry &e : found)
            text += QStringLiteral("\n  %1  %2  %3").arg(QString::number(e.id), e.type, e.updatedAt.toString(Qt::ISODate));
        throw CliError(CliExit::refused, text);
    }
    return found.first();
}

// Chooses between three lookups: an id is fetched directly, a name in the trash is searched in the
// flat listing, and a path is walked from the root. "2024" is taken as an id, while "/2024" is a
// path because of its slash.
QCoro::Task<FileEntry> resolveEntry(CliSession &s, QString pathOrId, bool inTrash)
{
    if (isId(pathOrId)) {
        Json q = Json::object();
        q["entryIds"] = toStd(pathOrId);
        if (inTrash)
            q["deletedOnly"] = "true";
        const QList<Json> records = co_await listAll(s, std::move(q));
        if (records.isEmpty())
            throw CliError(CliExit::refused, QStringLiteral("No entry has the id %1.").arg(pathOrId));
        co_return FileEntry::fromJson(records.first());
    }
    // Text made only of slashes leaves no parts and is refused, since the root has no record to
    // return.
    const QStringList parts = pathOrId.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        throw CliError(CliExit::usage, QStringLiteral("The drive's root is not an entry."));
    if (inTrash) {
        // Entries in the trash are listed flat, without their folders.
        Json q = Json::object();
        q["deletedOnly"] = "true";
        const QList<Json> trashed = co_await listAll(s, std::move(q));
        co_return pickNamed(trashed, parts.constLast(), pathOrId);
    }
    // An unset folder stands for the root, where the walk begins. "/a/b/c" takes three listings:
    // the root for "a", then "a" for "b", then "b" for "c". walked grows along, so an error names
    // the part where the path broke.
    std::optional<qint64> folder;
    QString walked;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        walked += QLatin1Char('/') + parts.at(i);
        const QList<Json> children = co_await listFolder(s, folder);
        FileEntry e = pickNamed(children, parts.at(i), walked);
        // The last part may be of any type; the folder check below applies only to parts that have
        // something after them.
        if (i + 1 == parts.size())
            co_return e;
        if (e.type != QLatin1String("folder"))
            throw CliError(CliExit::refused, QStringLiteral("Not a folder: %1").arg(printableName(walked)));
        folder = e.id;
    }
    throw CliError(CliExit::refused, QStringLiteral("Not found: %1").arg(printableName(pathOrId)));
}

QCoro::Task<std::optional<qint64>> resolveFolder(CliSession &s, QString pathOrId)
{
    // Tested before resolveEntry(), which throws for the root.
    if (pathOrId.split(QLatin1Char('/'), Qt::SkipEmptyParts).isEmpty())
        co_return std::nullopt;
    const FileEntry e = co_await resolveEntry(s, pathOrId);
    if (e.type != QLatin1String("folder"))
        throw CliError(CliExit::refused, QStringLiteral("Not a folder: %1").arg(printableName(pathOrId)));
    co_return e.id;
}

// Divides by 1024 until the value is below 1024 or PB is reached. One decimal is shown below 10
// and none from there on: 1536 gives "1.5 KB" and 15728640 gives "15 MB".
QString cliSizeText(qint64 n)
{
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    static const char *units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(n);
    // Starts one before the first unit, since the first division leads to KB. The early return for
    // n below 1024 guarantees at least one division, so the index is not negative.
    int u = -1;
    while (value >= 1024 && u < 4) {
        value /= 1024;
        ++u;
    }
    return QString::number(value, 'f', value < 10 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(units[u]);
}

// The result is for display only. Dropping format characters also removes harmless ones such as
// the zero-width non-joiner, so it may differ from the stored name and must not be used for a
// lookup.
QString printableName(const QString &name)
{
    QString out = stripBidiControls(name);
    // Terminal control sequences in a name must not reach the terminal.
    out.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format; });
    return out;
}

// Works in two passes, because the column widths are known only after every row has been built.
// The name comes last and is not padded, so a long one does not widen the table.
QStringList entryTable(const QList<FileEntry> &entries)
{
    QList<FileEntry> sorted = entries;
    // Comparing the two booleans with > puts folders (1) before the rest (0). The stable sort
    // keeps the received order within both groups, such as newest first for recent files.
    std::stable_sort(sorted.begin(), sorted.end(), [](const FileEntry &a, const FileEntry &b) {
        return (a.type == QLatin1String("folder")) > (b.type == QLatin1String("folder"));
    });
    struct Row { QString type, size, date, name; };
    QList<Row> rows;
    qsizetype typeWidth = 0, sizeWidth = 0;
    for (const FileEntry &e : sorted) {
        const bool folder = e.type == QLatin1String("folder");
        // Folders show "-" for the size and a slash after the name; a file without a size counts
        // as 0 B.
        Row r{printableName(e.type), folder ? QStringLiteral("-") : cliSizeText(e.fileSize.value_or(0)),
              e.updatedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
              printableName(e.name) + (folder ? QStringLiteral("/") : QString())};
        typeWidth = std::max(typeWidth, r.type.size());
        sizeWidth = std::max(sizeWidth, r.size.size());
        rows.append(r);
    }
    QStringList lines;
    // All four texts go into one arg() call, so a "%1" inside a file name is printed as it is and
    // not replaced.
    for (const Row &r : rows)
        lines.append(QStringLiteral("%1  %2  %3  %4")
                         .arg(r.type.leftJustified(typeWidth), r.size.rightJustified(sizeWidth), r.date, r.name));
    return lines;
}
