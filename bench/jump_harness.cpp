// Jumping around a 20,000-entry folder in the whole app's window, offscreen,
// against the local backend: End (and Home back), dragging the scroll bar's thumb
// to the middle, Page Down, in the list and in the grid. Each figure is the time
// until the rows the view shows are real entries (not rows waiting for their
// page), with the listing requests made for it beside the pages those rows come
// from. Beside them the reference of the old way: reaching the end by scrolling
// to the end of what is loaded, again and again, until the last entry shows.
// Arguments: config file, folder name. Prints the figures on its last line.
#include "core/app_config.h"
#include "core/app_http_client.h"
#include "core/json.h"
#include "core/navigator.h"
#include "core/preference_state.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"
#include "main/startup.h"
#include "window_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <functional>

// Drives the running app with synthetic keys and mouse input and reads the results from the QML
// scene. main looks the folder up through the API, then for each view mode runs several rounds: it
// opens the folder, resets the request counter and the timer, sends one input, and polls the
// visible delegates until a predicate accepts them. shown() turns the scene into a Shown, await()
// turns the wait into a Figure, and the rounds are merged into one worst ModeFigures per mode. The
// counter is shared by the measurements, so it has to be reset before each one.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

// Must equal the page size of the folder's listing requests: it turns row numbers into page
// numbers and the total into the number of the last page.
constexpr int perPage = 25;
// The limit for one await(), counted from its call. Scrolling to the end has its own, longer limit
// in main.
constexpr int waitLimitMs = 4000;

// Null until the engine has loaded its first root object; main waits for that before it sends any
// input.
QQuickWindow *window()
{
    auto *engine = abrinak::engine();
    return engine && !engine->rootObjects().isEmpty() ? qobject_cast<QQuickWindow *>(engine->rootObjects().first())
                                                        : nullptr;
}

// Searches breadth-first. A hidden item is dropped together with its children, so a view of that
// name inside a page that is not visible is never returned.
QQuickItem *findVisible(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem *i = todo.takeFirst();
        if (!i->isVisible())
            continue;
        if (i->objectName() == name)
            return i;
        todo.append(i->childItems());
    }
    return nullptr;
}

/// Listing requests the app's client finished since the last reset.
struct RequestCounter
{
    int listings = 0;
    // The lambda keeps a pointer to this counter, so the counter must stay where it is for as long
    // as the client can finish requests. Requests are counted when they finish, failed ones too;
    // one still in flight is not in the figure yet.
    explicit RequestCounter(AppHttpClient *client)
    {
        QObject::connect(client->network(), &QNetworkAccessManager::finished, client->network(), [this](QNetworkReply *r) {
            if (r->url().path().endsWith(QLatin1String("/drive/file-entries")))
                ++listings;
        });
    }
};

/// The delegates the view shows inside its viewport: their rows and whether each
/// is a real entry.
struct Shown
{
    QList<int> rows;
    QSet<qint64> ids;
    bool allReal = true;
    // -1 when no row is shown, as for last().
    [[nodiscard]] int first() const { return rows.isEmpty() ? -1 : *std::min_element(rows.begin(), rows.end()); }
    [[nodiscard]] int last() const { return rows.isEmpty() ? -1 : *std::max_element(rows.begin(), rows.end()); }
    // Counts the distinct listing pages behind the rows: rows 20 to 30 give 20 / 25 = 0 and 30 /
    // 25 = 1, so two pages. This is the yardstick for the number of requests.
    [[nodiscard]] int pages() const
    {
        QSet<int> p;
        for (int r : rows)
            p.insert(r / perPage);
        return int(p.size());
    }
};

// Takes a snapshot from the children of the view's content item, since delegates live there.
// Everything is compared in scene coordinates, so the scroll position needs no handling of its
// own.
Shown shown(QQuickItem *view)
{
    Shown s;
    auto *content = view->property("contentItem").value<QQuickItem *>();
    const QRectF viewport = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    for (QQuickItem *d : content->childItems()) {
        const QVariant index = d->property("index");
        // Children without a valid row index, such as highlights or other decoration, are not
        // delegates and are passed over.
        if (!d->isVisible() || !index.isValid() || index.toInt() < 0 || d->height() <= 0)
            continue;
        const QRectF at = d->mapRectToScene(QRectF(0, 0, d->width(), d->height()));
        // A row counts only when at least half its height is in view: of a row 48 high, 24 visible
        // are enough and 20 are not. A sliver at the edge thus neither adds a page nor holds up
        // the wait.
        if (!at.intersects(viewport) || at.intersected(viewport).height() < at.height() / 2)
            continue;
        s.rows.append(index.toInt());
        const qint64 id = qint64(d->property("entryId").toDouble());
        if (id <= 0 || d->property("isPlaceholder").toBool())
            s.allReal = false;
        else
            s.ids.insert(id);
    }
    // An empty view must not pass for a loaded one, or a wait would end before the first delegate
    // exists.
    if (s.rows.isEmpty())
        s.allReal = false;
    return s;
}

// One measurement. Only End and the thumb drag fill `settled`; elsewhere it stays 0.
struct Figure
{
    double ms = -1; // -1: not reached in time
    int requests = 0;
    int pagesShown = 0;
    /// Requests half a second after the rows showed (the next screen's too).
    int settled = 0;
};

/// Waits until `done` holds of what the view shows; the time from `start`.
Figure await(QQuickItem *view, RequestCounter &counter, const QElapsedTimer &start,
             const std::function<bool(const Shown &)> &done)
{
    Figure f;
    Shown last;
    // The predicate stores each snapshot in `last`, so the page count below belongs to the very
    // rows that ended the wait, or to the last look on a timeout. The time runs from the caller's
    // `start`, which lies before the input or at the thumb's release.
    if (spinUntil([&] { return done(last = shown(view)); }, waitLimitMs))
        f.ms = double(start.nsecsElapsed()) / 1e6;
    f.requests = counter.listings;
    f.pagesShown = last.pages();
    return f;
}

// The key goes to the window and from there to the item with focus, so the view must have been
// given focus first.
void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(window(), Qt::Key(k), mods);
}

// QML types get generated class names, such as ScrollBar_QMLTYPE_12, hence the search for a part
// of the name. Only direct children are looked at, and the first match is taken.
QQuickItem *scrollBarOf(QQuickItem *view)
{
    for (QQuickItem *child : view->childItems()) {
        if (QString::fromLatin1(child->metaObject()->className()).contains(QLatin1String("ScrollBar")))
            return child;
    }
    return nullptr;
}

/// Presses the scroll bar's thumb and drags it to the middle of the bar in steps.
bool dragThumbToMiddle(QQuickItem *view)
{
    QQuickItem *bar = scrollBarOf(view);
    if (!bar)
        return false;
    auto *thumb = bar->property("contentItem").value<QQuickItem *>();
    if (!thumb)
        return false;
    QQuickWindow *w = window();
    // Both points are fixed before the press, because the thumb moves during the drag.
    const QPoint from = thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2)).toPoint();
    const QPoint to = bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2)).toPoint();
    QTest::mouseMove(w, from);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    constexpr int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        // Multiplies before dividing: from y 20 to y 380, step 6 gives 20 + 360 * 6 / 12 = 200,
        // and step 12 lands exactly on `to`. The 8 ms delay and the event processing let the view
        // follow each step, as in a drag by hand.
        QTest::mouseMove(w, from + (to - from) * i / steps, 8);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
    return true;
}

// The figures of one round, and also the worst of all rounds of a mode.
struct ModeFigures
{
    Figure open, end, home, drag, pageDown, ctrlEnd, scrollToEnd;
};

// Whole milliseconds, or "timeout" for a figure that was not reached.
QString text(const Figure &f)
{
    if (f.ms < 0)
        return QStringLiteral("timeout");
    return QString::number(f.ms, 'f', 0);
}

// Filled by lookUp() while main polls `done`. An id of 0 means the folder was not found.
struct BigFolder
{
    qint64 id = 0;
    qint64 total = 0;
    QString firstName, lastName;
    bool done = false;
};

// Asks the backend directly, so the names to wait for do not depend on what the views load. The
// folder has to be among the 100 entries of the first request; otherwise only `done` is set.
QCoro::Task<> lookUp(FileEntriesApi *api, DriveState *drive, QString name, BigFolder *out)
{
    Json q = Json::object();
    q["perPage"] = "100";
    const Json root = parseJson((co_await api->loadEntries(q)).toUtf8());
    for (const Json &e : root["data"]) {
        if (e.value("name", std::string()) == name.toStdString()) {
            auto entry = std::make_shared<FileEntry>(FileEntry::fromJson(e));
            out->id = entry->id;
            // Cached because the FolderPage below is built from the cache's entry.
            drive->cache()->set(entry->id, entry);
        }
    }
    if (out->id) {
        Json page = FolderPage(drive->cache()->get(out->id)).getQueryParams(1);
        const Json first = parseJson((co_await api->loadEntries(page)).toUtf8());
        out->total = first["total"].get<qint64>();
        out->firstName = QString::fromStdString(first["data"][0]["name"].get<std::string>());
        // Rounds up to the last page: 20000 entries give 20024 / 25 = 800, and 20001 give 801, a
        // page with a single entry.
        page["page"] = std::to_string((out->total + perPage - 1) / perPage);
        const Json last = parseJson((co_await api->loadEntries(page)).toUtf8());
        out->lastName = QString::fromStdString(last["data"].back()["name"].get<std::string>());
    }
    // Set last, after every other field, since main reads them as soon as it sees this.
    out->done = true;
}

} // namespace

int main(int argc, char **argv)
{
    nameHarnessLikeTheApp();
    QApplication app(argc, argv);
    if (!startHarnessApp(app, "FOLDER [list|grid]"))
        return 2;
    const QStringList args = app.arguments();
    if (!spinUntil([] { return window() != nullptr; }, 30000)) {
        std::fprintf(stderr, "the app did not start\n");
        return 1;
    }
    DriveState *drive = Registry::instance().get<DriveState>();
    FileEntriesApi *api = Registry::instance().get<FileEntriesApi>();
    RequestCounter counter(Registry::instance().get<AppConfig>()->httpClient());

    // The seeded folder, and its first and last entries as the backend lists them.
    BigFolder big;
    lookUp(api, drive, args.at(2), &big);
    spinUntil([&] { return big.done; }, 30000);
    const qint64 folderId = big.id;
    const qint64 total = big.total;
    const QString firstName = big.firstName;
    const QString lastName = big.lastName;
    // A failed lookup leaves zeros here and ends the run as well.
    if (!folderId || total < 1000) {
        std::fprintf(stderr, "no big folder named %s\n", qPrintable(args.at(2)));
        return 1;
    }
    std::fprintf(stderr, "folder %lld: %lld entries, first \"%s\", last \"%s\"\n", static_cast<long long>(folderId),
                 static_cast<long long>(total), qPrintable(firstName), qPrintable(lastName));

    const char *modes[] = {"list", "grid"};
    const QString only = args.value(3);
    // The variable reads as 0 when it is unset or not a number, which selects 3 rounds; "5" gives
    // 5 and "-2" is raised to 1.
    const int rounds = std::max(1, qEnvironmentVariableIntValue("JUMP_ROUNDS") ? qEnvironmentVariableIntValue("JUMP_ROUNDS") : 3);
    ModeFigures worst[2];
    bool failed = false;
    // The worst round: a round that never got there makes the figure a timeout.
    auto worse = [](Figure &into, const Figure &f) {
        // A timeout sticks: 120 and 340 give 340, but once either side is -1 the result stays -1
        // through the later rounds.
        into.ms = into.ms < 0 || f.ms < 0 ? -1 : std::max(into.ms, f.ms);
        into.requests = std::max(into.requests, f.requests);
        into.pagesShown = std::max(into.pagesShown, f.pagesShown);
        into.settled = std::max(into.settled, f.settled);
    };
    for (int m = 0; m < 2; ++m) {
        if (!only.isEmpty() && only != QLatin1String(modes[m]))
            continue;
        // The mode has to be stored before PreferenceState is initialised again, and both come
        // before the folder is opened, because the view is then looked up by its mode's name.
        QSettings().setValue(QStringLiteral("fileListMode"), QString::fromLatin1(modes[m]));
        QSettings().sync();
        Registry::instance().get<PreferenceState>()->init();
        const QString viewName = m ? QStringLiteral("fileGrid") : QStringLiteral("fileList");
        for (int round = 0; round < rounds; ++round) {
            ModeFigures f;
            // A fresh listing each round: home first, then the folder.
            Navigator::instance()->pushAndClear(QStringLiteral("/"));
            // Waits until the home listing has finished, so that its requests do not fall into the
            // folder's count.
            spinUntil([&] { return drive->activePage() && !drive->activePage()->hasFolder() && !drive->isLoading(); },
                      10000);
            spin(300);
            QElapsedTimer t;
            counter.listings = 0;
            t.start();
            Navigator::instance()->push(QStringLiteral("folder"), QVariantMap{{QStringLiteral("folderId"), folderId}});
            QQuickItem *view = nullptr;
            // The predicate also assigns `view`. A view without rows does not end the wait.
            spinUntil([&] { return (view = findVisible(window()->contentItem(), viewName)) && view->property("count").toInt() > 0; },
                      10000);
            if (!view) {
                std::fprintf(stderr, "no %s view\n", modes[m]);
                return 1;
            }
            // The timer started before the navigation, so this figure includes creating the page
            // and its view.
            f.open = await(view, counter, t, [](const Shown &s) { return s.allReal; });
            spin(400); // the push transition ends, the keyboard lands on the listing
            // Keys need the focus on the view, and End and Home are measured from a known row, the
            // first.
            view->forceActiveFocus();
            view->setProperty("currentIndex", 0);
            spin(100);

            // Makes a predicate that holds once the named entry is among the rows shown and none
            // of them is a placeholder. The name is copied into it because the predicate outlives
            // this call. An id the cache does not hold is skipped.
            const auto showsName = [&](const QString &name) {
                return [&, name](const Shown &s) {
                    if (!s.allReal)
                        return false;
                    for (qint64 id : s.ids) {
                        const FileEntryPtr e = drive->cache()->get(id);
                        if (e && e->name == name)
                            return true;
                    }
                    return false;
                };
            };
            // Counter and timer are reset before the key press, so work done inside the key
            // handler counts too.
            counter.listings = 0;
            t.start();
            key(Qt::Key_End);
            f.end = await(view, counter, t, showsName(lastName));
            spin(500); // what follows the rows shown (the next screen) is fetched
            f.end.settled = counter.listings;

            counter.listings = 0;
            t.start();
            key(Qt::Key_Home);
            f.home = await(view, counter, t, showsName(firstName));

            counter.listings = 0;
            spin(200);
            t.start();
            dragThumbToMiddle(view);
            const double released = double(t.nsecsElapsed()) / 1e6;
            // Restarted at the release: the drag's own steps take time by design and are reported
            // apart. The request counter is not reset here, so requests made during the drag still
            // count.
            t.start();
            f.drag = await(view, counter, t, [&](const Shown &s) {
                // With 20000 entries, the rows shown must lie between 8000 and 12000. Real rows
                // elsewhere, such as those at the top, do not count.
                return s.allReal && s.first() > total * 0.4 && s.last() < total * 0.6;
            });
            spin(500);
            f.drag.settled = counter.listings;
            std::fprintf(stderr, "  (the drag itself took %.0f ms)\n", released);

            view->forceActiveFocus();
            {
                // From the last row shown, Page Down brings the next screen.
                const Shown before = shown(view);
                // max() turns the -1 of an empty snapshot into row 0.
                view->setProperty("currentIndex", std::max(0, before.last()));
                spin(100);
                // Read again, because changing the current row may have scrolled the view.
                const int from = shown(view).last();
                counter.listings = 0;
                t.start();
                key(Qt::Key_PageDown);
                // If row 19 was the last one shown, the wait ends when row 23 or a later one
                // shows; a smaller shift is not taken for a page.
                f.pageDown = await(view, counter, t, [&](const Shown &s) { return s.allReal && s.last() >= from + 4; });
            }
            // Back to the top, so that Ctrl+End makes the whole way.
            key(Qt::Key_Home);
            spin(200);
            counter.listings = 0;
            t.start();
            key(Qt::Key_End, Qt::ControlModifier);
            f.ctrlEnd = await(view, counter, t, showsName(lastName));

            // The old way to the end: scroll to the end of the loaded rows until the last entry shows.
            key(Qt::Key_Home);
            Navigator::instance()->pushAndClear(QStringLiteral("/"));
            spin(300);
            Navigator::instance()->push(QStringLiteral("folder"), QVariantMap{{QStringLiteral("folderId"), folderId}});
            // Looked up anew: the folder was opened again, and the earlier pointer belongs to the
            // page that was left.
            view = nullptr;
            spinUntil([&] { return (view = findVisible(window()->contentItem(), viewName)) && view->property("count").toInt() > 0; },
                      10000);
            spinUntil([&] { return shown(view).allReal; }, 10000);
            spin(300);
            counter.listings = 0;
            t.start();
            const auto atLast = showsName(lastName);
            QElapsedTimer limit;
            limit.start();
            while (!atLast(shown(view)) && limit.elapsed() < 120000) {
                // The largest contentY of a Flickable: with a content height of 10000, origin 0, a
                // view 600 high and a bottom margin of 16 it is 9416. It is computed in each pass
                // because the content grows as pages arrive.
                const double end = view->property("contentHeight").toDouble() + view->property("originY").toDouble()
                    - view->height() + view->property("bottomMargin").toDouble();
                view->setProperty("contentY", end);
                // Without this the replies would not be handled and no new rows would appear, so
                // the loop would run until its limit.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            // Checked once more, since the loop also ends after 120 seconds, which is recorded as
            // a timeout.
            f.scrollToEnd.ms = atLast(shown(view)) ? double(t.nsecsElapsed()) / 1e6 : -1;
            f.scrollToEnd.requests = counter.listings;

            std::fprintf(stderr,
                         "%s round %d: open %s ms; End %s ms (%d requests, %d pages shown, %d settled); Home %s ms (%d); "
                         "thumb to the middle %s ms (%d requests, %d pages shown, %d settled); Page Down %s ms (%d, %d); "
                         "Ctrl+End %s ms (%d, %d); scrolling to the end %s ms (%d requests)\n",
                         modes[m], round + 1, qPrintable(text(f.open)), qPrintable(text(f.end)), f.end.requests,
                         f.end.pagesShown, f.end.settled, qPrintable(text(f.home)), f.home.requests,
                         qPrintable(text(f.drag)), f.drag.requests, f.drag.pagesShown, f.drag.settled, qPrintable(text(f.pageDown)), f.pageDown.requests,
                         f.pageDown.pagesShown, qPrintable(text(f.ctrlEnd)), f.ctrlEnd.requests, f.ctrlEnd.pagesShown,
                         qPrintable(text(f.scrollToEnd)), f.scrollToEnd.requests);
            // The first round is copied, not merged: a fresh Figure holds -1, which worse() would
            // keep as a timeout for good.
            if (round == 0) {
                worst[m] = f;
            } else {
                worse(worst[m].open, f.open);
                worse(worst[m].end, f.end);
                worse(worst[m].home, f.home);
                worse(worst[m].drag, f.drag);
                worse(worst[m].pageDown, f.pageDown);
                worse(worst[m].ctrlEnd, f.ctrlEnd);
                worse(worst[m].scrollToEnd, f.scrollToEnd);
            }
        }
        const ModeFigures &w = worst[m];
        // Only End and the thumb drag decide. Each must take less than 500 ms and need no more
        // requests than the pages its rows come from: 3 requests for rows of 2 pages fail. The
        // test uses the unrounded time, so 499.6 passes although it is printed as 500.
        failed = failed || w.end.ms < 0 || w.end.ms >= 500 || w.drag.ms < 0 || w.drag.ms >= 500
            || w.end.requests > w.end.pagesShown || w.drag.requests > w.drag.pagesShown;
    }
    // Worst of the rounds, each beside its reference: the goal (500 ms), the pages
    // the rows shown come from (the requests may not exceed them) and the old way.
    QStringList out;
    for (int m = 0; m < 2; ++m) {
        if (!only.isEmpty() && only != QLatin1String(modes[m]))
            continue;
        const ModeFigures &w = worst[m];
        const QString p = QString::fromLatin1(modes[m]) + QLatin1Char('_');
        // Keys carry the mode as a prefix, as in list_end_ms; a time may read "timeout" instead of
        // a number.
        out << p + QStringLiteral("end_ms=") + text(w.end) << p + QStringLiteral("end_goal_ms=500")
            << p + QStringLiteral("end_requests=%1").arg(w.end.requests)
            << p + QStringLiteral("end_pages_shown=%1").arg(w.end.pagesShown)
            << p + QStringLiteral("end_requests_settled=%1").arg(w.end.settled)
            << p + QStringLiteral("thumb_middle_ms=") + text(w.drag) << p + QStringLiteral("thumb_middle_goal_ms=500")
            << p + QStringLiteral("thumb_middle_requests=%1").arg(w.drag.requests)
            << p + QStringLiteral("thumb_middle_pages_shown=%1").arg(w.drag.pagesShown)
            << p + QStringLiteral("thumb_middle_requests_settled=%1").arg(w.drag.settled)
            << p + QStringLiteral("home_ms=") + text(w.home) << p + QStringLiteral("page_down_ms=") + text(w.pageDown)
            << p + QStringLiteral("ctrl_end_ms=") + text(w.ctrlEnd)
            << p + QStringLiteral("scroll_to_end_ms=") + text(w.scrollToEnd)
            << p + QStringLiteral("scroll_to_end_requests=%1").arg(w.scrollToEnd.requests);
    }
    // Missed goals show only here: the exit code stays 0 whenever the measurements ran to the end.
    out << QStringLiteral("entries=%1").arg(total) << QStringLiteral("goals_met=%1").arg(failed ? 0 : 1);
    std::printf("%s\n", qPrintable(out.join(QLatin1Char(' '))));
    std::fflush(stdout);
    // Called while the counter still exists, since the client's network manager holds a connection
    // that points to it.
    abrinak::shutdownApp();
    return 0;
}
