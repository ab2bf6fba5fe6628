// The commands that list and change entries through the app's entries API.
#include "cli/cli_commands.h"
#include "cli/cli_entries.h"
#include "cli/cli_secret_input.h"

#include "core/app_config.h"
#include "drive/offlined_entries.h"
#include "entries/file_entries_api.h"

#include <QDate>

static QCoro::Task<QList<Json>> offlinedRecords(CliSession &s)
{
    // The app's offline store, read only: its ids, then their records.
    QList<qint64> ids;
    {
        // The inner block lets go of the store before the first request is awaited, so it is not
        // held open during the network calls.
        OfflinedEntries offlined(s.api(), nullptr);
        ids = offlined.offlinedEntryIds();
    }
    QList<Json> records;
    // Ids are asked for in slices of 500: 1200 ids make three requests, of 500, 500 and 200.
    // Without ids no request is made, so an empty entryIds filter is not sent.
    for (qsizetype at = 0; at < ids.size(); at += 500) {
        QStringList slice;
        for (qsizetype i = at; i < std::min(ids.size(), at + 500); ++i)
            slice.append(QString::number(ids.at(i)));
        Json q = Json::object();
        q["entryIds"] = toStd(slice.join(QLatin1Char(',')));
        records += co_await listAll(s, std::move(q));
    }
    co_return records;
}

// JSON output prints one object per record as the backend sent it. The table needs the whole list
// at once, because entryTable puts the folders first.
static void printEntries(CliSession &s, const QList<Json> &records)
{
    if (s.json) {
        for (const Json &r : records)
            s.outJson(r);
        return;
    }
    QList<FileEntry> entries;
    for (const Json &r : records)
        entries.append(FileEntry::fromJson(r));
    for (const QString &line : entryTable(entries))
        s.out(line);
}

// Each filter option adds a field to one shared query, so options given together are sent together
// and the backend combines them.
QCoro::Task<> cmdLs(CliSession &s, CliArgs args)
{
    s.requireUser();
    Json q = Json::object();
    // Sets its own order, newest first; the listing code fills in the order by name only when
    // orderBy is absent.
    if (args.has(QStringLiteral("recent"))) {
        q["recentOnly"] = "true";
        q["orderBy"] = "updatedAt";
        q["orderDir"] = "desc";
    }
    if (args.has(QStringLiteral("shared")))
        q["sharedOnly"] = "true";
    if (args.has(QStringLiteral("starred")))
        q["starredOnly"] = "true";
    if (args.has(QStringLiteral("trash")))
        q["deletedOnly"] = "true";
    if (args.has(QStringLiteral("search")))
        q["query"] = toStd(args.value(QStringLiteral("search")));
    if (args.has(QStringLiteral("type")))
        q["type"] = toStd(args.value(QStringLiteral("type")));
    if (!args.positional.isEmpty()) {
        const QString target = args.positional.first();
        // "/" resolves to no folder, which leaves folderId out and gives the same query as no
        // argument at all.
        const std::optional<qint64> folder = co_await resolveFolder(s, target);
        if (folder)
            q["folderId"] = std::to_string(*folder);
    }
    // Prints the entries of the offline store alone; the query built above is not used for them.
    if (args.has(QStringLiteral("offline"))) {
        const QList<Json> records = co_await offlinedRecords(s);
        printEntries(s, records);
        co_return;
    }
    // Printed as the pages arrive: a listing of any length costs a few pages of memory.
    // Each page is turned into its lines on a worker thread.
    if (s.json)
        co_await streamListing(s, std::move(q), [](const QByteArray &page) {
            // Runs on a worker thread, so it works from the page's bytes alone and captures
            // nothing of the session. Each record becomes one line.
            return renderedPage(page, [](const Json &record) { return dumpJsonEscapingControls(record) + '\n'; });
        });
    else
        co_await streamListing(s, std::move(q), listingLines);
}

QCoro::Task<> cmdMkdir(CliSession &s, CliArgs args)
{
    s.requireUser();
    // Only the last part is created: "a/b/c" makes c inside a/b, which must exist already. With
    // "c" or "/c" the parent path is empty and the folder goes into the root.
    QStringList parts = args.positional.first().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        throw CliError(CliExit::usage, QStringLiteral("mkdir needs a folder name."));
    const QString name = parts.takeLast();
    const QString parentPath = parts.join(QLatin1Char('/'));
    const std::optional<qint64> parent = co_await resolveFolder(s, parentPath);
    // Arguments as named values: GCC 12 frees temporaries of a throwing co_await twice.
    std::optional<QString> parentId;
    // An id left unset stands for the drive's root.
    if (parent)
        parentId = QString::number(*parent);
    const FileEntry created = co_await s.api()->createFolder(name, parentId);
    if (s.json)
        s.outJson(created.toJson());
    else
        s.out(QStringLiteral("Created %1 (id %2).").arg(printableName(created.name), QString::number(created.id)));
}

// Looks the items up one after another and keeps their order; an item given twice yields its id
// twice. The first one that cannot be resolved throws, and since the callers await this before
// they change something, a mistyped name leaves the drive as it was.
static QCoro::Task<QList<qint64>> resolveIds(CliSession &s, QStringList items, bool inTrash = false)
{
    QList<qint64> ids;
    for (const QString &item : items) {
        const FileEntry e = co_await resolveEntry(s, item, inTrash);
        ids.append(e.id);
    }
    co_return ids;
}

QCoro::Task<> cmdMvCp(CliSession &s, CliArgs args, bool copy)
{
    s.requireUser();
    // The destination comes off the list first, so that what remains are the sources: "mv a b
    // /docs" moves a and b into docs. It has to be the root or an existing folder, so this does
    // not rename. The argument count checked in runCli must guarantee a last item.
    const QString dest = args.positional.takeLast();
    const std::optional<qint64> folder = co_await resolveFolder(s, dest);
    const QList<qint64> ids = co_await resolveIds(s, args.positional);
    const EntryMoveType type = copy ? EntryMoveType::copy : EntryMoveType::move;
    const QList<FileEntry> done = co_await s.api()->moveOrCopyEntries(ids, folder, type);
    if (s.json) {
        for (const FileEntry &e : done)
            s.outJson(e.toJson());
        co_return;
    }
    // Counts the entries asked for, not the records the backend returned.
    s.out(QStringLiteral("%1 %2 entr%3.").arg(copy ? QStringLiteral("Copied") : QStringLiteral("Moved"),
                                              QString::number(ids.size()),
                                              ids.size() == 1 ? QStringLiteral("y") : QStringLiteral("ies")));
}

QCoro::Task<> cmdRm(CliSession &s, CliArgs args)
{
    s.requireUser();
    const bool permanently = args.has(QStringLiteral("forever"));
    QList<qint64> ids;
    for (const QString &item : args.positional) {
        // With --forever, what is already in the trash may go too.
        bool inDrive = true;
        Json q = Json::object();
        // With --forever an item is looked for in the drive first, and in the trash only when that
        // lookup throws a CliError.
        if (permanently) {
            bool found = false;
            try {
                const FileEntry e = co_await resolveEntry(s, item);
                ids.append(e.id);
                found = true;
            } catch (const CliError &) {
                // A co_await is not allowed inside a catch handler, so the handler just sets the
                // flag and the second lookup follows below.
                inDrive = false;
            }
            if (found)
                continue;
        }
        // Reached without --forever, to look in the drive, or after a failed drive lookup, to look
        // in the trash. In the second case the error shown is the one from the trash.
        const FileEntry e = co_await resolveEntry(s, item, !inDrive);
        ids.append(e.id);
    }
    // Called once, after every item has been resolved, so a wrong name among several deletes
    // nothing.
    co_await s.api()->deleteFiles(ids, permanently);
    if (!s.json)
        s.out(permanently ? QStringLiteral("Deleted for good: %1.").arg(ids.size())
                      : QStringLiteral("Moved to the trash: %1.").arg(ids.size()));
}

QCoro::Task<> cmdRestore(CliSession &s, CliArgs args)
{
    s.requireUser();
    // The flag makes resolveEntry search the trash, where a path is matched by its last part:
    // "docs/a.txt" looks for a.txt.
    const QList<qint64> ids = co_await resolveIds(s, args.positional, true);
    co_await s.api()->restoreEntries(ids);
    if (!s.json)
        s.out(QStringLiteral("Restored: %1.").arg(ids.size()));
}

QCoro::Task<> cmdStar(CliSession &s, CliArgs args, bool star)
{
    s.requireUser();
    // Resolved in full before the single request, so one unknown name leaves all the stars
    // unchanged.
    const QList<qint64> ids = co_await resolveIds(s, args.positional);
    if (star)
        co_await s.api()->addToStarred(ids);
    else
        co_await s.api()->removeFromStarred(ids);
    if (!s.json)
        s.out(QStringLiteral("%1: %2.").arg(star ? QStringLiteral("Starred") : QStringLiteral("Unstarred"))
                  .arg(ids.size()));
}

QCoro::Task<> cmdUsage(CliSession &s, CliArgs)
{
    s.requireUser();
    const Json usage = co_await s.api()->client()->get(QStringLiteral("/user/space-usage"));
    if (s.json) {
        s.outJson(usage);
        co_return;
    }
    // A missing field or one that is not a number counts as 0, so an unexpected reply prints zeros
    // instead of raising a JSON exception.
    const auto number = [&](const char *key) -> qint64 {
        return usage.is_object() && usage.contains(key) && usage[key].is_number() ? usage[key].get<qint64>() : 0;
    };
    const qint64 used = number("used"), available = number("available");
    QString line = QStringLiteral("%1 used of %2").arg(cliSizeText(used), cliSizeText(available));
    // Guards the division against a zero total. With 512 MB used of 2 GB the line reads "512 MB
    // used of 2.0 GB (25.0%)".
    if (available > 0)
        line += QStringLiteral(" (%1%)").arg(QString::number(100.0 * double(used) / double(available), 'f', 1));
    s.out(line);
}

QCoro::Task<> cmdShare(CliSession &s, CliArgs args)
{
    s.requireUser();
    // Checked before the first request, so a wrong level is reported without a lookup.
    const QString level = args.value(QStringLiteral("level"));
    EntryPermissionName name;
    if (level == QLatin1String("view"))
        name = EntryPermissionName::view;
    else if (level == QLatin1String("edit"))
        name = EntryPermissionName::edit;
    else if (level == QLatin1String("download"))
        name = EntryPermissionName::download;
    else
        throw CliError(CliExit::usage, QStringLiteral("--level must be view, edit or download."));
    // The first argument is the entry; once it is taken off, those that remain are the people to
    // share with.
    const QString target = args.positional.takeFirst();
    const FileEntry entry = co_await resolveEntry(s, target);
    const SharedEntryPermissions permissions = SharedEntryPermissions::fromName(name);
    const QStringList emails = args.positional;
    const QList<FileEntryUser> users = co_await s.api()->addUsers(entry.id, emails, permissions);
    if (s.json) {
        for (const FileEntryUser &u : users)
            s.outJson(u.toJson());
        co_return;
    }
    s.out(QStringLiteral("Shared %1 with %2 (%3).")
              .arg(printableName(entry.name), args.positional.join(QStringLiteral(", ")), level));
}

QCoro::Task<> cmdLink(CliSession &s, CliArgs args)
{
    s.requireUser();
    Json payload = Json::object();
    if (args.has(QStringLiteral("expires"))) {
        // A day that does not exist, such as 30 February, is refused as well. The end of the day
        // is meant in local time and sent in UTC: two hours ahead of UTC, 23:59:59 goes out as
        // 21:59:59Z.
        const QDate date = QDate::fromString(args.value(QStringLiteral("expires")), Qt::ISODate);
        if (!date.isValid())
            throw CliError(CliExit::usage, QStringLiteral("--expires needs a date as YYYY-MM-DD."));
        // The link works through the whole day given.
        payload["expiresAt"] = toStd(QDateTime(date, QTime(23, 59, 59)).toUTC().toString(Qt::ISODate));
    }
    if (args.has(QStringLiteral("password"))) {
        // Read before the entry is looked up, so an empty password ends the command with no
        // request made.
        const QString password = readSecretInput(s, QStringLiteral("Link password: "));
        if (password.isEmpty())
            throw CliError(CliExit::usage, QStringLiteral("No password given."));
        payload["password"] = toStd(password);
    }
    const QString target = args.positional.first();
    const FileEntry entry = co_await resolveEntry(s, target);
    Json existing;
    bool exists = false;
    // A 404 means that the entry has no link yet and leaves exists false. Other backend errors go
    // on to runCli, so a failed lookup is not mistaken for a missing link.
    try {
        existing = co_await s.api()->fetchLink(entry.id);
        exists = existing.is_object() && existing.contains("hash");
    } catch (const BackendError &e) {
        if (e.status != 404)
            throw;
    }
    const Json link = co_await s.api()->crupdateLink(entry.id, exists, std::move(payload));
    if (s.json) {
        s.outJson(link);
        co_return;
    }
    // The type is tested before get, which would throw on a value that is not a string; a missing
    // hash and a malformed one then give the same error below.
    const QString hash = link.is_object() && link.contains("hash") && link["hash"].is_string()
        ? toQt(link["hash"].get<std::string>())
        : QString();
    if (hash.isEmpty())
        throw CliError(CliExit::refused, QStringLiteral("The backend sent a link without an address."));
    // The address from the configuration comes first; the client's own serves when none is
    // configured.
    const QString backend = s.registry.get<AppConfig>()->localConfig.backendUrl.value_or(
        s.api()->client()->backendAddress());
    // Encoding keeps the hash a single path segment: a "/" in it becomes %2F.
    s.out(backend + QStringLiteral("/drive/s/") + QString::fromLatin1(QUrl::toPercentEncoding(hash)));
}
