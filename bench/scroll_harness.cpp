// Scrolls a 10,000-entry folder from top to bottom in the list and in the grid,
// offscreen, through the app's real listing (FileListContainer over the drive
// state's model, delegates, thumbnails through the disk-cached loader).
// Arguments: config file, data folder, and optionally "list" or "grid" to scroll only
// that one (for profiling). Prints the frame figures on its last line.
#include "core/json.h"
#include "core/local_storage.h"
#include "core/preference_state.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "main/startup.h"
#include "window_harness.h"
#include "transfers/file_upload.h"
#include "transfers/transfer_queue.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>

// Starts the app, uploads a few pictures, and builds one large listing whose image rows point at
// them. That listing is handed straight to the drive state as if it were a loaded response, so the
// backend never has to hold those entries. For each mode a fresh view on the app's own engine
// shows the listing and is moved down step by step, one frame per move. The uploads must come
// first, since the listing needs their addresses, and the folder must have finished opening before
// the listing goes in.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

constexpr int entryCount = 10000;
constexpr int imageEvery = 7;
// The 1,400 image rows share these pictures: with all 40 uploaded, each one serves 35 rows.
constexpr int distinctImages = 40;

/// Uploads distinct small pictures and returns their preview addresses ("secure/...").
QStringList uploadImages(const QString &folder)
{
    TransferQueue *queue = Registry::instance().get<TransferQueue>();
    QStringList urls;
    // Connected before the first upload is queued, so no completion is missed. Addresses arrive in
    // the order the uploads finish, not in the order of the files.
    auto c = QObject::connect(queue, &TransferQueue::uploadCompleted, [&urls](const FileEntryPtr &e) {
        if (e->url)
            urls.append(*e->url);
    });
    QDir().mkpath(folder);
    for (int i = 0; i < distinctImages; ++i) {
        QImage img(320, 240, QImage::Format_RGB32);
        // 37 has no common factor with 360, so the 40 hues all differ: picture 9 gets 333 and
        // picture 10 wraps round to 10.
        img.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
        const QString path = folder + QStringLiteral("/image-%1.png").arg(i);
        img.save(path, "PNG");
        queue->addUpload(FileUpload(path, std::nullopt));
    }
    // An upload that completes without an address is not counted, so the wait may last the full
    // minute and return fewer than 40. The listing copes with any number, including none.
    spinUntil([&] { return urls.size() >= distinctImages; }, 60000);
    QObject::disconnect(c);
    return urls;
}

Json listing(const QStringList &imageUrls)
{
    Json data = Json::array();
    for (int i = 0; i < entryCount; ++i) {
        const bool folder = i < 200;
        // Folders take the first 200 places. Without uploaded pictures no row is an image, which
        // also keeps the modulo below from dividing by zero.
        const bool image = !folder && i % imageEvery == 0 && !imageUrls.isEmpty();
        Json e = Json::object();
        e["id"] = 1000000 + i;
        e["name"] = (folder ? QStringLiteral("پوشه %1") : image ? QStringLiteral("عکس %1.png") : QStringLiteral("سند %1.pdf"))
                        .arg(i).toStdString();
        e["created_at"] = "2024-03-20T10:00:00.000Z";
        e["updated_at"] = "2024-03-20T10:00:00.000Z";
        e["path"] = QStringLiteral("/%1").arg(i).toStdString();
        e["type"] = folder ? "folder" : image ? "image" : "pdf";
        e["hash"] = QStringLiteral("h%1").arg(i).toStdString();
        e["file_size"] = 1536 * i;
        e["extension"] = folder ? Json(nullptr) : Json(image ? "png" : "pdf");
        if (image) {
            e["mime"] = "image/png";
            e["thumbnail"] = true;
            // Consecutive image rows get consecutive pictures: row 203 takes 203 / 7 = 29, and row
            // 280 takes 40 % 40 = 0, back at the first.
            e["url"] = imageUrls.at((i / imageEvery) % imageUrls.size()).toStdString();
        }
        if (i % 11 == 0)
            e["tags"] = Json::array({Json{{"id", 1}, {"name", "starred"}}});
        data.push_back(std::move(e));
    }
    // The page numbers and totals describe a single page that holds the whole folder.
    Json page = Json::object();
    page["current_page"] = 1;
    page["last_page"] = 1;
    page["per_page"] = entryCount;
    page["from"] = 1;
    page["to"] = entryCount;
    page["total"] = entryCount;
    page["data"] = std::move(data);
    return page;
}

// Times are in milliseconds from move to shown frame. A mode that was skipped, or that never
// showed a frame, keeps its zeros.
struct Figures
{
    double median = 0;
    double worst = 0;
    int frames = 0;
    int alive = 0;
    int created = 0;
};

/// Scrolls the flickable to its end by `step` pixels a frame, timing each frame
/// from the move to the frame being shown.
Figures scroll(QQuickView &view, QQuickItem *flick, double step)
{
    std::vector<double> ms;
    QElapsedTimer frame;
    bool waiting = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        // Only the first frame after a move is timed; frames that come with no move pending, such
        // as for a late thumbnail, are ignored.
        if (waiting) {
            ms.push_back(frame.nsecsElapsed() / 1e6);
            waiting = false;
        }
    });
    // Worked out anew at every step, because a view estimates its content height and may shift its
    // origin as delegates are created. With content 5000 high, origin 0, a view of 800 and no
    // margin, the end is 4200.
    const auto end = [flick] {
        return flick->property("contentHeight").toDouble() + flick->property("originY").toDouble()
            - flick->height() + flick->property("bottomMargin").toDouble();
    };
    double y = flick->property("contentY").toDouble();
    // The last step is shortened to land on the end: with the end at 1000 and a step of 120, eight
    // moves reach 960 and the ninth stops at 1000. The one-pixel slack keeps rounding from
    // prolonging the loop.
    while (y < end() - 1) {
        y = std::min(y + step, end());
        // Started before the deferred deletions, so their cost counts towards the frame, as it
        // would delay one in the app.
        frame.start();
        // Delegates a view dropped are deleted later; the scrolling here runs
        // outside any event loop, where those deletions never happen on their
        // own. An app's loop runs them before its next frame: so does this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waiting = true;
        flick->setProperty("contentY", y);
        // Asks for a frame even if the move itself changed nothing visible; the wait below depends
        // on one coming.
        view.update();
        spinUntil([&] { return !waiting; }, 2000);
    }
    Figures f;
    if (!ms.empty()) {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        // For an even number of frames this is the upper of the two middle values: with four
        // samples, the third smallest.
        f.median = sorted[sorted.size() / 2];
        f.worst = sorted.back();
        f.frames = int(ms.size());
    }
    // Counts the direct children of the content item once scrolling is over: hidden ones add to
    // the created figure only. Anything else the view places there is counted too.
    QQuickItem *content = flick->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *child : content->childItems()) {
        ++f.created;
        if (child->isVisible())
            ++f.alive;
    }
    return f;
}

QQuickItem *findView(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem *i = todo.takeFirst();
        // A hidden item with the right name is passed over, yet its children are still searched,
        // so only the view on screen is returned.
        if (i->objectName() == name && i->isVisible())
            return i;
        todo.append(i->childItems());
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    nameHarnessLikeTheApp();
    QApplication app(argc, argv);
    if (!startHarnessApp(app, "WORKDIR"))
        return 2;
    const QStringList args = app.arguments();
    // The registry's objects and the engine are used below, so nothing goes on until the app's
    // first window object has loaded.
    if (!spinUntil([] { return abrinak::engine() && !abrinak::engine()->rootObjects().isEmpty(); }, 30000)) {
        std::fprintf(stderr, "the app did not start\n");
        return 1;
    }
    DriveState *drive = Registry::instance().get<DriveState>();
    const QStringList images = uploadImages(args.at(2) + QStringLiteral("/images"));
    std::fprintf(stderr, "uploaded %lld images\n", static_cast<long long>(images.size()));

    // The folder's listing, as one loaded page of the folder.
    auto folder = std::make_shared<FileEntry>();
    // One below the listing's ids, which run from 1000000 to 1009999, so the folder cannot clash
    // with an entry of its own.
    folder->id = 999999;
    folder->name = QStringLiteral("ده هزار");
    folder->type = QStringLiteral("folder");
    folder->hash = QStringLiteral("bench-scroll");
    folder->path = QStringLiteral("/bench");
    folder->createdAt = folder->updatedAt = QDateTime::currentDateTimeUtc();
    // Cached first, because opening the page passes only the id.
    drive->cache()->set(folder->id, folder);
    drive->openFolderPage(folder->id);
    // Lets the load that opening started come to an end, so that it does not run alongside the
    // listing fed in below.
    spinUntil([drive] { return !drive->isLoading(); }, 20000);
    const Json page = listing(images);

    const char *modes[] = {"list", "grid"};
    Figures results[2];
    // Empty when the argument is absent, and then both modes run.
    const QString only = args.value(3);
    for (int m = 0; m < 2; ++m) {
        if (!only.isEmpty() && only != QLatin1String(modes[m]))
            continue;
        // The mode is stored and the preferences are initialised again before the view exists, so
        // the container is created with it already set.
        QSettings().setValue(QStringLiteral("fileListMode"), QString::fromLatin1(modes[m]));
        QSettings().sync();
        Registry::instance().get<PreferenceState>()->init();
        // Both modes get the same page after a clearing, so their figures compare the same
        // entries.
        drive->clearEntries();
        drive->_handleLoadEntriesResponse(page);

        QQuickView view(abrinak::engine(), nullptr);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 800);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Abrinak/drive/qml/FileListContainer.qml")));
        view.show();
        QQuickItem *flick = nullptr;
        // The condition also assigns the view it finds, so a null pointer afterwards means that
        // the wait ran out.
        spinUntil([&] { return view.rootObject() && (flick = findView(view.rootObject(), m ? QStringLiteral("fileGrid") : QStringLiteral("fileList"))); }, 10000);
        if (!flick) {
            std::fprintf(stderr, "no %s view\n", modes[m]);
            return 1;
        }
        spin(500); // first screen's thumbnails
        results[m] = scroll(view, flick, m ? 110 : 120);
        std::fprintf(stderr, "%s: %d frames, median %.2f ms, worst %.2f ms, delegates alive %d (created %d), count %d\n",
                     modes[m], results[m].frames, results[m].median, results[m].worst, results[m].alive,
                     results[m].created, flick->property("count").toInt());
    }
    std::printf("list_median_ms=%.2f list_worst_ms=%.2f grid_median_ms=%.2f grid_worst_ms=%.2f list_delegates=%d grid_delegates=%d\n",
                results[0].median, results[0].worst, results[1].median, results[1].worst, results[0].alive,
                results[1].alive);
    // Flushed before the shutdown, so the figures are out whatever happens during it.
    std::fflush(stdout);
    abrinak::shutdownApp();
    return 0;
}
