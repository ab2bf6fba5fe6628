#pragma once
// Drive paths and ids turned into entries, whole listings, and entry lines.
#include "cli/cli_listing_page.h"
#include "cli/cli_session.h"
#include "entries/file_entry.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <optional>

/// Every record of a listing, page after page (the backend's records, unchanged).
QCoro::Task<QList<Json>> listAll(CliSession &s, Json query);
/// A listing's pages printed in order as they arrive: the first alone (it tells the
/// total), then up to `parallel` fetched at once, each turned into its text by `render` on
/// a worker thread. A few pages are held at most, however long the listing claims to be
/// (it is cut at 10,000 pages).
QCoro::Task<> streamListing(CliSession &s, Json query, std::function<ListingPage(const QByteArray &page)> render,
                            int parallel = 4);
/// The children of a folder (none: the drive's root).
QCoro::Task<QList<Json>> listFolder(CliSession &s, std::optional<qint64> folderId);
/// A number is an id; anything else a path from the root. In the trash, a name
/// is looked up among the trash's entries. Throws CliError when none or several match.
QCoro::Task<FileEntry> resolveEntry(CliSession &s, QString pathOrId, bool inTrash = false);
/// "/" (or "") is the root (none); anything else must be a folder.
QCoro::Task<std::optional<qint64>> resolveFolder(CliSession &s, QString pathOrId);

/// Aligned lines: type, size text, date, name; folders first. The columns have fixed
/// widths, so that lines printed page by page line up too.
QStringList entryTable(const QList<FileEntry> &entries);
/// "12.3 MB"-style size in English.
QString cliSizeText(qint64 bytes);
/// A name from the backend made safe to print: no control or direction characters.
QString printableName(const QString &name);
