// The update checker against the local backend's account website: statuses, the
// cache and its duration, announcements once per version, skipping, the dialog
// rules, checks by hand and an unreachable site.
#include "core/navigator.h"
#include "support/await.h"
#include "support/http_fixture.h"
#include "update_fakes.h"
#include "core/app_config.h"
#include "notifications/notifications.h"
#include "updates/update_listener.h"
#include "updates/updates_objects.h"

#include <QSignalSpy>
#include <QTest>

// Lets a Json value travel inside a QVariant, which is how the cacheDuration table hands its
// column to QFETCH. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Json)

namespace {
// The running version that the manifests are chosen around. Against 1.0.8, a release 1.0.10 is
// newer only when the parts are compared as numbers; compared as text it would sort lower.
const QString appVersion = QStringLiteral("1.0.8");

// Filled by capture() below. It is a global because a Qt message handler is a plain function
// pointer and cannot carry a pointer to the test object.
QStringList captured;
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured.append(message);
}
} // namespace

// Runs real UpdateState objects against a manifest served over HTTP, with recording fakes for what
// the user would see. The fakes, the site and the clock are shared by the tests. init() empties
// the preferences and the fakes before each test function and each data row, but the published
// manifest and the clock carry over, so a test publishes its own manifest before it checks.
class TestUpdateState : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    UpdateSite site;
    // Outlives the states built on it, so notices from a state and from its "restarted" successor
    // add up in one list.
    RecordingNotifier notifier;
    RecordingSnackBars snackBars;
    std::shared_ptr<FakeOpener> opener;
    Navigator navigator;
    // Milliseconds, read by states from makeState() in place of the real time. It stands still
    // unless a test moves it, so two checks in a row fall within the cache duration.
    qint64 clock = 1'700'000'000'000;

    // Builds a state and finishes its init() but starts no check, so the status is still unknown
    // on return. A second call in the same test stands for an app restart: what lies in QSettings
    // carries over, what lived in the first object does not.
    std::unique_ptr<UpdateState> makeState(const QString &version = appVersion)
    {
        UpdateState::Options o;
        o.manifestUrl = site.manifestUrl();
        o.currentVersion = version;
        // Reads the member at the time of the call, so moving clock also affects a state that
        // already exists. It captures this, so the state must not outlive the test object.
        o.now = [this] { return clock; };
        o.opener = opener;
        auto state = std::make_unique<UpdateState>(UpdateState::Services{&notifier, &navigator, &snackBars}, o);
        awaitTask(state->init());
        return state;
    }
    // Members in extra are merged over latest_version, and on an equal key extra wins.
    static Json release(const QString &latest, const Json &extra = Json::object())
    {
        Json r = {{"latest_version", latest.toStdString()}};
        r.update(extra);
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to run before a QSettings is created: it sets the folders and the application name
        // that decide where preferences are stored. Otherwise the tests would read and clear
        // preferences outside the temporary folder.
        isolateUserFolders(home);
        QVERIFY(site.server.start());
        // Gives the navigator a page to show. Without one showUpdateDialog() opens nothing, as
        // oneDialogAtATime checks with an empty Navigator.
        navigator.addRoute({QStringLiteral("/"), QStringLiteral("x.qml")});
        navigator.setInitialRoute(QStringLiteral("/"));
    }
    void init()
    {
        // QTest calls init() before each data row too. Without this, a version announced in one
        // row would count as already announced in the next, and the notice count there would be 0
        // instead of 1.
        clearUpdatePreferences();
        // Assigned in place, so the addresses handed to the states stay the same while the
        // recorded lists become empty.
        notifier = {};
        snackBars = {};
        opener = std::make_shared<FakeOpener>();
    }

    void statuses_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<UpdateState::UpdateStatus>("status");
        using S = UpdateState::UpdateStatus;
        const auto text = [](const Json &j) { return dumpJson(j); };
        QTest::newRow("newer patch: optional") << appVersion << text(manifestWith(release("1.0.10"))) << S::optional;
        // 1.0.8 is lower than min_version 1.0.9, which turns an otherwise optional update into a
        // required one.
        QTest::newRow("below the minimum: required")
            << appVersion << text(manifestWith(release("1.1.0", {{"min_version", "1.0.9"}}))) << S::required;
        // The minimum is inclusive: running exactly 1.0.8 with min_version 1.0.8 is still allowed,
        // so 1.1.0 stays optional.
        QTest::newRow("at the minimum: optional")
            << appVersion << text(manifestWith(release("1.1.0", {{"min_version", "1.0.8"}}))) << S::optional;
        QTest::newRow("forced") << appVersion << text(manifestWith(release("1.0.9", {{"force_update", true}})))
                                << S::required;
        // The part after the plus sign does not count in the comparison: 1.0.8+3 equals 1.0.8.
        QTest::newRow("same version with build metadata")
            << appVersion << text(manifestWith(release("1.0.8+3"))) << S::upToDate;
        QTest::newRow("older published") << appVersion << text(manifestWith(release("1.0.7"))) << S::upToDate;
        // enabled set to false wins over both the much higher version and force_update.
        QTest::newRow("platform disabled")
            << appVersion << text(manifestWith(release("9.0.0", {{"enabled", false}, {"force_update", true}})))
            << S::upToDate;
        // update_check belongs to the manifest's app section, hence the empty settings object
        // before it. Like a disabled platform, it outranks force_update.
        QTest::newRow("checks turned off")
            << appVersion
            << text(manifestWith(release("9.0.0", {{"force_update", true}}), Json::object(), {{"update_check", false}}))
            << S::upToDate;
        // An empty running version cannot be compared, and the result is then up to date rather
        // than an offer of 9.0.0.
        QTest::newRow("unknown running version") << QString() << text(manifestWith(release("9.0.0"))) << S::upToDate;
        // Another platform's release is never offered to this build.
        QTest::newRow("only another platform")
            << appVersion << text(Json{{"windows", release("9.0.0", {{"force_update", true}})}}) << S::upToDate;
    }
    void statuses()
    {
        QFETCH(QString, current);
        QFETCH(QByteArray, manifest);
        QFETCH(UpdateState::UpdateStatus, status);
        // The column already holds the serialized manifest, so it is written as bytes instead of
        // going through publish().
        site.write(QStringLiteral("update.json"), manifest);
        auto state = makeState(current);
        QCOMPARE(state->status(), UpdateState::UpdateStatus::unknown);
        // The first argument marks an automatic check and the second demands a fetch even when the
        // cache is still fresh. The returned status and the one kept in the state must agree.
        QCOMPARE(awaitTask(state->check(false, true)), status);
        QCOMPARE(state->status(), status);
        QVERIFY(!state->checking());
        const bool available = status == UpdateState::UpdateStatus::optional
            || status == UpdateState::UpdateStatus::required;
        QCOMPARE(state->updateAvailable(), available);
        // Optional and required updates both send one notice under the same id; the up-to-date
        // rows send none.
        QCOMPARE(notifier.withId(UpdateState::noticeId).size(), available ? 1 : 0);
    }

    void announcedOnceAcrossRestarts()
    {
        site.publish(manifestWith(release("1.0.10")));
        {
            // Two checks in one run, then one in a new state below. Only the stored preferences
            // link the two states, so a total of one notice shows that the announced version is
            // remembered there.
            auto state = makeState();
            awaitTask(state->check(false, true));
            awaitTask(state->check(false, true));
        }
        auto restarted = makeState();
        awaitTask(restarted->check(false, true));
        const QList<Notice> notices = notifier.withId(UpdateState::noticeId);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).title, QStringLiteral("نسخه جدید ابرینک منتشر شد"));
        QCOMPARE(notices.at(0).body, QStringLiteral("نسخه 1.0.10 آماده نصب است. برای مشاهده تغییرات و بهروزرسانی ضربه بزنید."));
        // The id that the notification click handler receives in its payload, see
        // notificationClickOpensTheDialog.
        QCOMPARE(notices.at(0).notifId, QStringLiteral("U01"));

        site.publish(manifestWith(release("1.1.0", {{"force_update", true}})));
        awaitTask(restarted->check(false, true));
        // 1.1.0 has not been announced yet, so the count goes from 1 to 2. The title differs
        // because this update is required.
        QCOMPARE(notifier.withId(UpdateState::noticeId).size(), 2);
        QCOMPARE(notifier.notices.last().title, QStringLiteral("بهروزرسانی ضروری ابرینک"));
    }

    void skippedVersion()
    {
        site.publish(manifestWith(release("1.0.10")));
        auto state = makeState();
        awaitTask(state->check(false, true));
        QVERIFY(state->shouldPrompt());
        QVERIFY(state->canSkip());
        // Created after the check so that it counts only the signal caused by the skip, not those
        // of the check itself.
        QSignalSpy changed(state.get(), &UpdateState::changed);
        state->skipCurrentVersion();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!state->shouldPrompt());
        // Skipping also withdraws the notice already sent for that version.
        QVERIFY(notifier.cancelled.contains(UpdateState::noticeId));

        // Kept across restarts: the skipped version is not prompted again.
        auto restarted = makeState();
        // Read before the restarted state has made a check, so the value can only come from the
        // stored preferences.
        QCOMPARE(restarted->skippedVersion().value(), QStringLiteral("1.0.10"));
        awaitTask(restarted->check(false, true));
        // A skip silences the prompt but leaves the status alone: the update is still reported as
        // available.
        QCOMPARE(restarted->status(), UpdateState::UpdateStatus::optional);
        QVERIFY(!restarted->shouldPrompt());

        // A newer one is.
        site.publish(manifestWith(release("1.0.11")));
        awaitTask(restarted->check(false, true));
        QVERIFY(restarted->shouldPrompt());

        // A required version ignores the skip and cannot be skipped.
        site.publish(manifestWith(release("1.0.11", {{"force_update", true}})));
        // The state has not seen the new manifest yet and still knows 1.0.11 as optional, so this
        // skip is accepted. The check that follows finds the same 1.0.11 required, and the prompt
        // returns despite the stored skip.
        restarted->skipCurrentVersion();
        awaitTask(restarted->check(false, true));
        QCOMPARE(restarted->status(), UpdateState::UpdateStatus::required);
        QVERIFY(restarted->shouldPrompt());
        QVERIFY(!restarted->canSkip());
        const auto before = restarted->skippedVersion();
        restarted->skipCurrentVersion();
        QCOMPARE(restarted->skippedVersion(), before);
    }

    void skippingNotAllowed()
    {
        // allow_skip goes in the manifest's settings. With it false, skipCurrentVersion() stores
        // nothing, so the optional update keeps prompting.
        site.publish(manifestWith(release("1.0.10"), {{"allow_skip", false}}));
        auto state = makeState();
        awaitTask(state->check(false, true));
        QVERIFY(!state->canSkip());
        state->skipCurrentVersion();
        QVERIFY(!state->skippedVersion());
        QVERIFY(state->shouldPrompt());
    }

    void cacheDuration_data()
    {
        QTest::addColumn<Json>("duration");
        QTest::addColumn<int>("minutes");
        // A null Json means the setting is left out of the manifest, which gives the default of 60
        // minutes.
        QTest::newRow("default") << Json() << 60;
        // The duration may also arrive as a string: "15" counts as 15 minutes.
        QTest::newRow("text 15") << Json("15") << 15;
    }
    void cacheDuration()
    {
        QFETCH(Json, duration);
        QFETCH(int, minutes);
        Json settings = Json::object();
        if (!duration.is_null())
            settings["cache_duration_minutes"] = duration;
        site.publish(manifestWith(release("1.0.10"), settings));
        auto state = makeState();
        // Makes a first check as well as setting the interval, so both the version and the
        // interval are known once it is awaited.
        awaitTask(state->startAutoCheck());
        QCOMPARE(state->latestVersion(), QStringLiteral("1.0.10"));
        // The interval follows the manifest's cache duration: 15 minutes give 900000 ms, the
        // default 60 give 3600000 ms.
        QCOMPARE(state->autoCheckIntervalMs(), minutes * 60000);

        // Within the duration an automatic check reads the cache: the new manifest is not seen.
        site.publish(manifestWith(release("1.0.12"), settings));
        // Stops one second short of expiry. For 15 minutes the clock moves 899000 ms, and the
        // cached 1.0.10 is still used.
        clock += qint64(minutes) * 60000 - 1000;
        awaitTask(state->check(true));
        QCOMPARE(state->latestVersion(), QStringLiteral("1.0.10"));
        // A check by hand always fetches.
        awaitTask(state->check(false, true));
        QCOMPARE(state->latestVersion(), QStringLiteral("1.0.12"));
        // After the duration an automatic check fetches too.
        site.publish(manifestWith(release("1.0.13"), settings));
        // The fetch by hand above restarted the duration, so the time counts from there. The clock
        // now stands exactly one full duration later, which already counts as expired.
        clock += qint64(minutes) * 60000;
        awaitTask(state->check(true));
        QCOMPARE(state->latestVersion(), QStringLiteral("1.0.13"));
        // The stored fetch time comes from the injected clock, so it can be compared exactly.
        QCOMPARE(QSettings().value(UpdateState::fetchedAtKey).toLongLong(), clock);
    }

    void checkOnStartOff()
    {
        site.publish(manifestWith(release("1.0.10"), {{"check_on_start", false}}));
        auto state = makeState();
        // Attached but not started: it reacts to the checks that the test makes itself.
        UpdateListener listener(state.get());
        awaitTask(state->check(true));
        QCOMPARE(state->status(), UpdateState::UpdateStatus::optional);
        // Gives a prompt queued on the event loop the chance to appear, so that the absence
        // checked below means something.
        QCoreApplication::processEvents();
        QVERIFY(notifier.notices.isEmpty());
        QVERIFY(!state->dialogOpen());
        // A required update is announced and prompted anyway.
        site.publish(manifestWith(release("1.0.10", {{"force_update", true}}), {{"check_on_start", false}}));
        // Automatic, so check_on_start applies, yet with a forced fetch. The clock has not moved
        // since the first check, and check(true) alone would reuse the cached optional manifest.
        awaitTask(state->check(true, true));
        QTRY_VERIFY(state->dialogOpen());
        QCOMPARE(notifier.withId(UpdateState::noticeId).size(), 1);
    }

    void listenerPromptsOncePerVersion()
    {
        site.publish(manifestWith(release("1.0.10")));
        auto state = makeState();
        UpdateListener listener(state.get());
        QSignalSpy opened(state.get(), &UpdateState::dialogOpenChanged);
        listener.start();
        QTRY_VERIFY(state->dialogOpen());
        QVERIFY(state->autoCheckIntervalMs() > 0);
        state->dialogClosed();
        awaitTask(state->check(false, true));
        // The listener prompts through the event loop, so a wrong second dialog would show only
        // after a short wait.
        QTest::qWait(20);
        QVERIFY(!state->dialogOpen()); // same version: not again
        site.publish(manifestWith(release("1.0.11")));
        awaitTask(state->check(false, true));
        QTRY_VERIFY(state->dialogOpen());
        // Three changes: opened for 1.0.10, closed, opened for 1.0.11. The repeated check of
        // 1.0.10 in between added none.
        QCOMPARE(opened.size(), 3);
    }

    void oneDialogAtATime()
    {
        site.publish(manifestWith(release("1.0.10")));
        auto state = makeState();
        state->showUpdateDialog();
        QVERIFY(!state->dialogOpen()); // nothing to show before a check
        awaitTask(state->check(false, true));
        QSignalSpy opened(state.get(), &UpdateState::dialogOpenChanged);
        state->showUpdateDialog();
        state->showUpdateDialog();
        QVERIFY(state->dialogOpen());
        // The second call finds the dialog open and changes nothing, so there is a single signal.
        QCOMPARE(opened.size(), 1);
        state->dialogClosed();
        QVERIFY(!state->dialogOpen());

        // Without a page shown there is nowhere to open it.
        Navigator empty;
        UpdateState::Options o;
        o.manifestUrl = site.manifestUrl();
        o.currentVersion = appVersion;
        UpdateState bare({&notifier, &empty, &snackBars}, o);
        awaitTask(bare.init());
        awaitTask(bare.check(false, true));
        bare.showUpdateDialog();
        QVERIFY(!bare.dialogOpen());
    }

    void checkByHand()
    {
        site.publish(manifestWith(release("1.0.8")));
        auto state = makeState();
        awaitTask(state->checkForUpdatesManually());
        QCOMPARE(snackBars.messages, QStringList{QStringLiteral("شما از آخرین نسخه برنامه استفاده میکنید.")});
        QVERIFY(!state->dialogOpen());

        site.publish(manifestWith(release("1.0.10")));
        awaitTask(state->checkForUpdatesManually());
        QVERIFY(state->dialogOpen());
        // Still the one message from the first half: when an update is found the dialog is the
        // answer and no snack bar is added.
        QCOMPARE(snackBars.messages.size(), 1);
    }

    void unreachableSite()
    {
        // This first successful check leaves 1.0.10 in the stored cache, which the later parts
        // rely on.
        site.publish(manifestWith(release("1.0.10")));
        {
            auto state = makeState();
            awaitTask(state->check(false, true));
        }
        // Without a cache the check fails: the console line, the status kept, the snack bar.
        UpdateState::Options o;
        o.manifestUrl = QStringLiteral("http://127.0.0.1:9/update.json");
        o.currentVersion = appVersion;
        o.opener = opener;
        {
            // Set aside because clearing the preferences removes it. It is put back at the end of
            // the block, without its fetch time, for the fallback case that follows.
            const QString cached = QSettings().value(UpdateState::manifestKey).toString();
            clearUpdatePreferences();
            UpdateState state({&notifier, &navigator, &snackBars}, o);
            awaitTask(state.init());
            captured.clear();
            // Installed only around the one check, because capture() keeps messages away from the
            // normal output. The previous handler must be back before the assertions, which return
            // early on failure.
            const QtMessageHandler previous = qInstallMessageHandler(capture);
            awaitTask(state.checkForUpdatesManually());
            qInstallMessageHandler(previous);
            QCOMPARE(state.status(), UpdateState::UpdateStatus::unknown);
            // Exactly one line is expected, so an unrelated message logged during the check would
            // fail this too. The joined lines then show what was logged.
            QVERIFY2(captured.size() == 1 && captured.at(0).startsWith(QStringLiteral("Update check failed: ")),
                     qPrintable(captured.join(QLatin1Char('|'))));
            QCOMPARE(snackBars.messages,
                     QStringList{QStringLiteral("بررسی بهروزرسانی ممکن نیست. اتصال اینترنت را بررسی کنید.")});
            QSettings().setValue(UpdateState::manifestKey, cached);
        }
        // With one, however old, the cached manifest is used.
        UpdateState state({&notifier, &navigator, &snackBars}, o);
        awaitTask(state.init());
        QCOMPARE(awaitTask(state.check(false, true)), UpdateState::UpdateStatus::optional);
        QCOMPARE(state.latestVersion(), QStringLiteral("1.0.10"));

        // A manifest the site answers with but that is not one also falls back.
        site.write(QStringLiteral("update.json"), "<html>maintenance</html>");
        // A new state with the clock and address of the fixture: the request succeeds, but the
        // body is not JSON, so the result comes from the cached 1.0.10.
        auto fresh = makeState();
        QCOMPARE(awaitTask(fresh->check(false, true)), UpdateState::UpdateStatus::optional);
    }

    void notificationClickOpensTheDialog()
    {
        site.publish(manifestWith(release("1.0.10")));
        AppConfig config;
        // The manifest is read from the account website, not from the backend.
        config.localConfig.backendUrl = QStringLiteral("http://127.0.0.1:1");
        config.localConfig.accountSite = site.server.url();
        Notifications notifications(std::make_unique<UnsupportedLocalNotifications>(), nullptr, &navigator);
        auto state = createUpdateState(config, &notifications, &navigator, &snackBars);
        awaitTask(state->init());
        awaitTask(state->check(false, true));
        QVERIFY(!state->dialogOpen());
        // Plays the user's tap by passing the payload directly. The notifId U01 leads to the
        // update dialog, which is open as soon as the call returns.
        notifications._onSelectNotification(QStringLiteral("{\"notifId\": \"U01\"}"));
        QVERIFY(state->dialogOpen());
        // A trailing slash in the site address must not be doubled when the file name is added.
        QCOMPARE(updateManifestAddress(QStringLiteral("https://account.example/")),
                 QStringLiteral("https://account.example/update.json"));
    }

    void manifestThatNeverComes()
    {
        // A site that takes the request and never answers: the check ends by its time limit.
        HttpFixture silent(HttpFixture::neverAnswers());
        UpdateState::Options o;
        o.manifestUrl = silent.url() + QStringLiteral("/update.json");
        o.currentVersion = appVersion;
        o.requestTimeoutMs = 300;
        UpdateState state({&notifier, &navigator, &snackBars}, o);
        awaitTask(state.init());
        // With no cache to fall back on, running out of time leaves the status unknown, the same
        // outcome as a refused connection.
        QCOMPARE(awaitTask(state.check(false, true)), UpdateState::UpdateStatus::unknown);
        QVERIFY(!state.checking());
        // One request only: the check does not try again after its time limit.
        QCOMPARE(silent.requests().size(), 1);
        // Asks HTTP caches on the way to revalidate, so that an old stored manifest is not taken
        // for the current one.
        QCOMPARE(silent.requests().at(0).headers.value("cache-control"), QByteArray("no-cache"));
    }

    void goneWhileWorking()
    {
        // The app shuts down while a check, or an installer's download, waits for an
        // answer: nothing of the checker may run afterwards.
        HttpFixture silent(HttpFixture::neverAnswers());
        UpdateState::Options o;
        o.manifestUrl = silent.url() + QStringLiteral("/update.json");
        o.currentVersion = appVersion;
        o.opener = opener;
        o.requestTimeoutMs = 200;
        // The first pass starts the check through the listener, the second by hand. At the end of
        // each pass the listener is destroyed first and then the state, with its request still
        // unanswered.
        for (const bool byHand : {false, true}) {
            auto state = std::make_unique<UpdateState>(UpdateState::Services{&notifier, &navigator, &snackBars}, o);
            UpdateListener listener(state.get());
            awaitTask(state->init());
            if (byHand)
                state->checkForUpdatesManuallyLater();
            else
                listener.start();
            // The fixture counts requests across both passes, hence 1 and then 2. Waiting for the
            // count makes sure the request has really arrived before the state is destroyed.
            QTRY_COMPARE(silent.requests().size(), byHand ? 2 : 1);
            QVERIFY(state->checking());
        }
        // A release whose installer never comes.
        site.publish(manifestWith({{"latest_version", "1.1.0"},
                                   {"download", {{"type", "direct"}, {"url", (silent.url() + QStringLiteral("/setup.bin")).toStdString()}}},
                                   {"file", {{"sha256", std::string(64, 'a')}}}}));
        {
            auto state = makeState();
            awaitTask(state->check(false, true));
            // For a download of type direct the main action starts fetching the installer. That is
            // the fixture's third request, and it too stays unanswered.
            state->runMainAction();
            QVERIFY(state->isDownloading());
            QTRY_COMPARE(silent.requests().size(), 3);
        }
        // Taken as a baseline because the check above has already announced 1.1.0, so the list is
        // not empty.
        const auto notices = notifier.notices.size();
        QTest::qWait(500); // past the time limits
        QCOMPARE(notifier.notices.size(), notices);
        QVERIFY2(snackBars.messages.isEmpty(), qPrintable(snackBars.messages.join(QLatin1Char('|'))));
        // Neither a file nor an address may be opened on behalf of a state that is gone.
        QVERIFY(opener->files.isEmpty() && opener->urls.isEmpty());
    }

    void checkByHandWhileAnAutomaticOneRuns()
    {
        // The automatic check is still waiting when the user asks: the answer is the
        // running check's outcome, never the connection message.
        for (const bool newer : {true, false}) {
            // init() runs once per test function, not per pass. Without this the second automatic
            // check would find 1.0.10 in the cache, still fresh because the clock stands still,
            // instead of fetching 1.0.8.
            clearUpdatePreferences();
            snackBars = {};
            site.publish(manifestWith(release(newer ? "1.0.10" : "1.0.8")));
            auto state = makeState();
            // Kept without awaiting: the task starts working at once, so checking() is already
            // true on the next line.
            auto automatic = state->check(true);
            QVERIFY(state->checking());
            awaitTask(state->checkForUpdatesManually());
            // Finished here so that no task is still running when the state is destroyed at the
            // end of the pass.
            awaitTask(std::move(automatic));
            if (newer) {
                QVERIFY(state->dialogOpen());
                QVERIFY2(snackBars.messages.isEmpty(), qPrintable(snackBars.messages.join(QLatin1Char('|'))));
            } else {
                QVERIFY(!state->dialogOpen());
                QCOMPARE(snackBars.messages, QStringList{QStringLiteral("شما از آخرین نسخه برنامه استفاده میکنید.")});
            }
        }
    }

    void overlappingChecks()
    {
        site.publish(manifestWith(release("1.0.10")));
        auto state = makeState();
        auto first = state->check(false, true);
        QVERIFY(state->checking());
        // A second plain check does not wait for the running one. It returns the present status,
        // still unknown, while checkForUpdatesManually() waits for the outcome. The first check
        // then completes undisturbed.
        QCOMPARE(awaitTask(state->check(false, true)), UpdateState::UpdateStatus::unknown);
        QCOMPARE(awaitTask(std::move(first)), UpdateState::UpdateStatus::optional);
    }
};

// Runs with a QCoreApplication and needs no display; the dialog is observed only through the
// state's dialogOpen flag.
QTEST_GUILESS_MAIN(TestUpdateState)
#include "test_update_state.moc"
