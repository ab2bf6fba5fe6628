/*
 * Turns what the user types into entries, and the backend's listings into printable lines. A path
 * is walked one folder at a time, each step listing that folder in full, while an id is fetched
 * directly; resolveFolder builds on the same lookup. Lookups gather their pages in memory, whereas
 * streamListing prints pages as they arrive and renders them on worker threads. Lookup results are
 * not kept here between calls, so each call asks the backend again.
 */
#include "cli/cli_entries.h"
#include "cli/cli_listing_page.h"

#include "core/text_helpers.h"
#include "entries/file_entries_api.h"

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimeZone>
#include <QCoroFuture>
#include <algorithm>
#include <deque>

/// A listing larger than this many pages is cut off rather than read forever.
static constexpr int maxPages = 10000;

QCoro::Task<QList<Json>> listAll(CliSession &s, Json query)
{
    QList<Json> records;
    query["perPage"] = "1000";
    // Applies only when the caller has not chosen an order, so the order of "ls --recent" stays.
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
        // 2300 records come as pages of 1000, 1000 and 300, and the third ends the loop because
        // page 3 is also the last. An empty page ends it too, whatever last page was announced.
        const Pagination p = Pagination::fromJson(body);
        if (body["data"].empty() || p.currentPage >= p.lastPage)
            break;
    }
    co_return records;
}

// Works on its own copy of the query, because several pages are requested from the same one at the
// same time. Page size and default order match those of listAll.
static Json pageQuery(Json query, int page)
{
    query["perPage"] = "1000";
    if (!query.contains("orderBy")) {
        query["orderBy"] = "name";
        query["orderDir"] = "asc";
    }
    query["page"] = std::to_string(page);
    return query;
}

// The first page is fetched alone, since it tells how many there are; the others then overlap,
// with at most `parallel` in each of the two queues. An unreadable page throws, but the pages
// printed before it stay printed.
QCoro::Task<> streamListing(CliSession &s, Json query, std::function<ListingPage(const QByteArray &page)> render,
                            int parallel)
{
    // With a limit of zero neither queue would ever take a page, and the loop below would not end.
    parallel = std::max(1, parallel);
    // Each task owns a copy of render and the bytes of its page, so a worker still running when
    // this coroutine leaves early on an error has what it needs.
    const auto rendered = [render](QByteArray bytes) {
        return QtConcurrent::run([render, bytes = std::move(bytes)] { return render(bytes); });
    };
    // Waits for the page, refuses an unreadable one, prints it; false once the listing ended.
    const auto print = [&s](const ListingPage &page) {
        if (!page.readable)
            throw CliError(CliExit::refused, QStringLiteral("The backend sent a listing that cannot be read."));
        if (page.empty)
            return false;
        s.env.output->write(page.text);
        return true;
    };
    // Awaited as named values: GCC 12 destroys some temporaries of a co_await twice.
    QCoro::Task<QByteArray> firstTask = s.api()->loadEntriesBytes(pageQuery(query, 1));
    const QByteArray firstBytes = co_await firstTask;
    QFuture<ListingPage> firstRendered = rendered(firstBytes);
    const ListingPage first = co_await firstRendered;
    // An empty listing and one with a single page both end here.
    if (!print(first) || first.pagination.currentPage >= first.pagination.lastPage)
        co_return;
    // The smaller value is chosen in 64 bits before the cast, so a huge page count becomes 10000
    // instead of overflowing int.
    const int last = int(std::min<qint64>(first.pagination.lastPage, maxPages));
    // Pages in flight together, then parsed on worker threads; printed in order, so no
    // more than `parallel` pages wait at each step.
    std::deque<QCoro::Task<QByteArray>> fetching;
    std::deque<QFuture<ListingPage>> parsing;
    int next = 2;
    while (next <= last || !fetching.empty() || !parsing.empty()) {
        // A QCoro task starts running when it is created, so putting it in the queue already sends
        // the request.
        while (next <= last && int(fetching.size()) < parallel)
            fetching.push_back(s.api()->loadEntriesBytes(pageQuery(query, next++)));
        // Awaits the oldest request, one per round, which keeps the pages in order while the later
        // ones go on loading.
        if (!fetching.empty() && int(parsing.size()) < parallel) {
            QCoro::Task<QByteArray> task = std::move(fetching.front());
            fetching.pop_front();
            const QByteArray bytes = co_await task;
            parsing.push_back(rendered(bytes));
        }
        // The front page is taken when it is ready, when the queue is full, or when no request is
        // left to wait for. With a limit of 2 and two pages parsing, the first is awaited even if
        // the second is done, so the output stays in order.
        while (!parsing.empty() && (parsing.front().isFinished() || int(parsing.size()) >= parallel || fetching.empty())) {
            QFuture<ListingPage> future = parsing.front();
            parsing.pop_front();
            const ListingPage page = co_await future;
            if (!print(page))
                co_return; // the listing ended before its announced last page
        }
    }
}

QCoro::Task<QList<Json>> listFolder(CliSession &s, std::optional<qint64> folderId)
{
    // Without an id the field is left out, which is how resolveEntry lists the drive's root.
    Json q = Json::object();
    if (folderId)
        q["folderId"] = std::to_string(*folderId);
    co_return co_await listAll(s, std::move(q));
}

// Eighteen digits always fit in a qint64, whose largest value has nineteen. A name made of digits
// alone is therefore read as an id; written with a slash, as "/2024", it is a path.
static bool isId(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    return digits.match(text).hasMatch();
}

/// The single record named `name`, or the error that lists the candidates.
static FileEntry pickNamed(const QList<Json> &records, const QString &name, const QString &where)
{
    // Names are compared exactly, case included, and in their raw form; the error messages show
    // the cleaned one.
    QList<FileEntry> found;
    for (const Json &r : records) {
        FileEntry e = FileEntry::fromJson(r);
        if (e.name == name)
            found.append(std::move(e));
    }
    if (found.isEmpty())
        throw CliError(CliExit::refused, QStringLiteral("Not found: %1").arg(printableName(where)));
    // One folder may hold several entries of the same name. The ids listed here can be given in
    // place of the path.
    if (found.size() > 1) {
        QString text = QStringLiteral("\"%1\" is ambiguous; use one of these ids:").arg(printableName(where));
        for (const FileEntry &e : found)
            text += QStringLiteral("\n  %1  %2  %3").arg(QString::number(e.id), e.type, e.updatedAt.toString(Qt::ISODate));
        throw CliError(CliExit::refused, text);
    }
    return found.first();
}

// An id costs one lookup, a path one folder listing per part: "a/b/c.txt" lists the root, then a,
// then b. Failure is a CliError, so a returned entry was found.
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
    // Empty parts are dropped, so "/a//b/" means the same as "a/b", and a text of slashes alone
    // leaves nothing to look up.
    const QStringList parts = pathOrId.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        throw CliError(CliExit::usage, QStringLiteral("The drive's root is not an entry."));
    if (inTrash) {
        // Entries in the trash are listed flat, without their folders.
        Json q = Json::object();
        q["deletedOnly"] = "true";
        const QList<Json> trashed = co_await listAll(s, std::move(q));
        // Only the last part can be matched, so entries of the same name from different folders
        // come out as ambiguous and must be named by id.
        co_return pickNamed(trashed, parts.constLast(), pathOrId);
    }
    std::optional<qint64> folder;
    QString walked;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        walked += QLatin1Char('/') + parts.at(i);
        const QList<Json> children = co_await listFolder(s, folder);
        FileEntry e = pickNamed(children, parts.at(i), walked);
        if (i + 1 == parts.size())
            co_return e;
        // Holds for the parts before the last; the last one has been returned above, whatever its
        // type.
        if (e.type != QLatin1String("folder"))
            throw CliError(CliExit::refused, QStringLiteral("Not a folder: %1").arg(printableName(walked)));
        folder = e.id;
    }
    throw CliError(CliExit::refused, QStringLiteral("Not found: %1").arg(printableName(pathOrId)));
}

// No value means the drive's root, not a failure; failures throw. The root is handled first
// because resolveEntry refuses it.
QCoro::Task<std::optional<qint64>> resolveFolder(CliSession &s, QString pathOrId)
{
    if (pathOrId.split(QLatin1Char('/'), Qt::SkipEmptyParts).isEmpty())
        co_return std::nullopt;
    const FileEntry e = co_await resolveEntry(s, pathOrId);
    if (e.type != QLatin1String("folder"))
        throw CliError(CliExit::refused, QStringLiteral("Not a folder: %1").arg(printableName(pathOrId)));
    co_return e.id;
}

QString cliSizeText(qint64 n)
{
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    static const char *units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(n);
    int u = -1;
    // Runs at least once, as n is 1024 or more here, so u is a valid index afterwards. It stops at
    // PB however large the number. 1536 gives "1.5 KB" and 15360 gives "15 KB", since the decimal
    // is shown below 10 only.
    while (value >= 1024 && u < 4) {
        value /= 1024;
        ++u;
    }
    return QString::number(value, 'f', value < 10 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(units[u]);
}

QString printableName(const QString &name)
{
    // Tabs and line breaks are control characters as well and are dropped, so a name stays on one
    // line. The result is for display: looking up an entry needs the raw name.
    QString out = stripBidiControls(name);
    // Terminal control sequences in a name must not reach the terminal.
    out.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format; });
    return out;
}

QStringList entryTable(const QList<FileEntry> &entries)
{
    QList<FileEntry> sorted = entries;
    // Stable, so the order of the backend is kept among the folders and among the rest: b.txt,
    // docs, a.txt becomes docs, b.txt, a.txt.
    std::stable_sort(sorted.begin(), sorted.end(), [](const FileEntry &a, const FileEntry &b) {
        return (a.type == QLatin1String("folder")) > (b.type == QLatin1String("folder"));
    });
    // One zone per thread: converting each time through the C library reads the zone
    // file again for every line.
    thread_local const QTimeZone localZone = QTimeZone::systemTimeZone();
    struct Row { QString type, size, date, name; };
    QList<Row> rows;
    // Wide enough for the backend's kinds ("spreadsheet") and sizes ("1023.9 MB").
    qsizetype typeWidth = 11, sizeWidth = 9;
    // A file without a size is shown as "0 B", a folder as "-" with a slash after its name.
    for (const FileEntry &e : sorted) {
        const bool folder = e.type == QLatin1String("folder");
        Row r{printableName(e.type), folder ? QStringLiteral("-") : cliSizeText(e.fileSize.value_or(0)),
              e.updatedAt.toTimeZone(localZone).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
              printableName(e.name) + (folder ? QStringLiteral("/") : QString())};
        rows.append(r);
    }
    QStringList lines;
    // The column widths are fixed, so tables made by separate calls line up; a longer text is not
    // cut but pushes its row to the right. All four texts go into one arg call, so a "%1" inside a
    // name is printed and not replaced.
    for (const Row &r : rows)
        lines.append(QStringLiteral("%1  %2  %3  %4")
                         .arg(r.type.leftJustified(typeWidth), r.size.rightJustified(sizeWidth), r.date, r.name));
    return lines;
}
