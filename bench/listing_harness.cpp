// Loads a large folder page by page through the drive state against the local
// backend and reports per-page handling time, total time and heap per entry.
// Usage: abrinak-listing-harness URL TOKEN WORKDIR COUNT [FOLDER_ID]
// (with FOLDER_ID, the backend's folder of COUNT entries, seeded by --seed-folder)
// The objects are the app's own, made by its start-up.
#include "core/app_http_client.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"
#include "harness_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QCoroTask>
#include <QCoroTimer>
#include <vector>

#include <algorithm>
#include <cstdio>
#include <malloc.h>

static size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

static double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

static QCoro::Task<> waitIdle(DriveState *drive)
{
    while (drive->isLoading()) {
        QTimer t;
        t.setSingleShot(true);
        t.start(1);
        co_await t;
    }
}

static QCoro::Task<FileEntry> seededFolder(FileEntriesApi &api, QString id)
{
    Json query = Json::object();
    query["entryIds"] = id.toStdString();
    const QString text = co_await api.loadEntries(std::move(query));
    const Json page = parseJson(text.toUtf8());
    if (!page.contains("data") || page["data"].empty())
        throw std::runtime_error("the seeded folder is not listed");
    co_return FileEntry::fromJson(page["data"][0]);
}

// One folder with `count` sub-folders, made through the API with several requests in flight.
static QCoro::Task<FileEntry> seedFolder(FileEntriesApi &api, int count)
{
    QElapsedTimer seedTimer;
    seedTimer.start();
    FileEntry folder = co_await api.createFolder(QStringLiteral("bench-listing"), std::nullopt);
    const QString parent = QString::number(folder.id);
    int made = 0, next = 0;
    auto worker = [&]() -> QCoro::Task<> {
        while (next < count) {
            const int i = next++;
            co_await api.createFolder(QStringLiteral("entry %1").arg(i), parent);
            ++made;
        }
    };
    std::vector<QCoro::Task<>> workers;
    for (int w = 0; w < 6; ++w)
        workers.push_back(worker());
    for (auto &w : workers)
        co_await w;
    std::fprintf(stderr, "seeded %d entries in %.1f s\n", made, seedTimer.elapsed() / 1000.0);
    co_return folder;
}

static QCoro::Task<int> run(QStringList args)
{
    const QString url = args.value(1), token = args.value(2), work = args.value(3);
    const int count = args.value(4, QStringLiteral("10000")).toInt();
    Registry registry;
    co_await setUpHarness(registry, url, work);
    registry.get<AppHttpClient>()->setAccessToken(token);
    FileEntriesApi &api = *registry.get<FileEntriesApi>();

    // The folder of `count` sub-folders: the backend's seeded one when its id is given (made in
    // one transaction at its start), else made here through the API.
    std::shared_ptr<FileEntry> folder;
    if (!args.value(5).isEmpty())
        folder = std::make_shared<FileEntry>(co_await seededFolder(api, args.value(5)));
    else
        folder = std::make_shared<FileEntry>(co_await seedFolder(api, count));

    EntryCache &cache = *registry.get<EntryCache>();
    DriveState *drive = registry.get<DriveState>();
    // A view that reads the rows it is given, as a list delegate would.
    QObject::connect(drive->entriesModel(), &QAbstractItemModel::rowsInserted, drive,
                     [model = drive->entriesModel()](const QModelIndex &, int first, int last) {
                         for (int r = first; r <= last; ++r)
                             (void)model->data(model->index(r), DriveEntriesModel::NameRole);
                     });
    co_await waitIdle(drive);
    cache.set(folder->id, folder);

    // Pass 1: the whole folder through the scroll controller, as a user would.
    const size_t heapBefore = heapInUse();
    QElapsedTimer total;
    total.start();
    drive->openFolderPage(folder->id);
    co_await waitIdle(drive);
    // A view moving a page of rows at a time from the top shows the next page's
    // rows each time (moves of a screen or less are not jumps: fetched at once).
    DriveScrollController *sc = drive->scrollController();
    sc->attach();
    const int screen = FilePage::perPage;
    for (int first = 0; drive->placeholderCount() > 0 && first < drive->entryCount(); first += screen) {
        sc->onRowsShown(first, std::min(first + screen, drive->entryCount()) - 1);
        co_await waitIdle(drive);
        if (drive->hasError()) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(drive->lastErrorMessage()));
            co_return 1;
        }
    }
    const double totalSeconds = total.elapsed() / 1000.0;
    const qsizetype held = drive->loadedEntryIds().size();
    const size_t heapAfter = heapInUse();
    if (held != count) {
        std::fprintf(stderr, "listed %lld entries, expected %d\n", static_cast<long long>(held), count);
        co_return 1;
    }

    // Pass 2: the page handling alone (decode, cache, model update) over the saved
    // responses, so that the network is not part of it.
    const int pages = drive->lastPage();
    drive->clearEntries();
    QList<double> pageMs;
    for (int n = 1; n <= pages; ++n) {
        const Json q = drive->activePage()->getQueryParams(n);
        const std::optional<QString> text = co_await cache.getResponse(q);
        if (!text)
            co_return 1;
        QElapsedTimer t;
        t.start();
        cache.cacheResponse(*text, q);
        drive->_handleRawLoadedEntriesResponse(*text);
        pageMs.append(t.nsecsElapsed() / 1e6);
    }
    // The backend's own share: the same requests straight through the entries API.
    QList<double> backendMs;
    for (int n : {1, pages / 2, pages}) {
        QElapsedTimer t;
        t.start();
        (void)co_await api.loadEntries(drive->activePage()->getQueryParams(n));
        backendMs.append(t.nsecsElapsed() / 1e6);
    }
    std::fprintf(stderr, "backend request ms (first, middle, last page): %.1f %.1f %.1f\n", backendMs[0], backendMs[1],
                 backendMs[2]);
    const int tenth = std::max(1, pages / 10);
    std::fprintf(stderr, "pages=%d first_tenth_median_ms=%.3f last_tenth_median_ms=%.3f max_ms=%.3f\n", pages,
                 median(pageMs.mid(0, tenth)), median(pageMs.mid(pages - tenth)),
                 *std::max_element(pageMs.begin(), pageMs.end()));
    std::printf("page_ms_median=%.3f total_s=%.2f bytes_per_entry=%lld backend_page_ms_median=%.3f\n", median(pageMs),
                totalSeconds, static_cast<long long>((heapAfter - heapBefore) / std::max<qsizetype>(1, held)),
                median(backendMs));
    std::fflush(stdout);
    co_return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rc = 1;
    QTimer::singleShot(0, [&] {
        [](int &rc) -> QCoro::Task<> {
            try {
                rc = co_await run(QCoreApplication::arguments());
            } catch (const std::exception &e) {
                std::fprintf(stderr, "failed: %s\n", e.what());
                rc = 1;
            }
            QCoreApplication::exit(0);
        }(rc);
    });
    app.exec();
    return rc;
}
