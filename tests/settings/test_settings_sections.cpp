// The settings page's sections against the local backend: the shared-with-you
// subscription, the download folder, the cache, the theme row, signing out and
// deleting the account (and what cancelling those does).
#include "auth/auth_state.h"
#include "core/app_config.h"
#include "core/download_location.h"
#include "core/local_storage.h"
#include "core/navigator.h"
#include "core/preference_state.h"
#include "core/screen_services.h"
#include "notifications/notifications.h"
#include "settings/settings_sections.h"
#include "support/await.h"
#include "support/http_fixture.h"
#include "support/test_server.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

/// Answers confirmations with what the test queued (none: cancelled).
class ScriptedConfirmer : public Confirmer
{
public:
    // Runs to its end without suspending, so the caller has its answer at once. Each question is
    // kept as {confirmText, message, title}, the order in which cancellingDoesNothing compares
    // them.
    QCoro::Task<std::optional<bool>> askConfirmation(QString confirmText, QString message, QString title) override
    {
        asked.append({confirmText, message, title});
        co_return answer;
    }
    // Empty means cancelled and true means confirmed. init() empties it again, so a slot that
    // wants a confirmation sets it first.
    std::optional<bool> answer;
    QList<QStringList> asked;
};

class RecordingSnackBars : public SnackBarPresenter
{
public:
    void presentSnackBar(const QString &message) override { messages.append(message); }
    QStringList messages;
};

/// A signed-in session of the app against the server.
struct Session
{
    // Builds the services in the order they depend on each other and signs in before returning, so
    // a new Session already holds a user. Each one needs a folder of its own, or two sessions
    // would share one stored sign-in.
    Session(const TestServer &server, const QString &folder, const char *email, Navigator *navigator)
        : client(server.url(), QStringLiteral("v1"))
    {
        storage.permanent = LocalStorageAdapter(folder);
        // Both storages use the same folder, so emptying the temporary one also removes what the
        // permanent one keeps there.
        storage.temporary = LocalStorageAdapter(folder);
        notifications = std::make_unique<Notifications>(std::make_unique<UnsupportedLocalNotifications>(), nullptr,
                                                        navigator);
        // AuthState receives plain pointers to the members here. A Session must therefore stay
        // where it was built, which is why the long-lived one is held through a unique_ptr.
        auth = std::make_unique<AuthState>(&client, &storage, notifications.get(), std::make_unique<MemorySecretStore>(),
                                           navigator);
        Json form = {{"email", email}, {"password", TestServer::demoPassword}};
        awaitTask(auth->login(form));
    }
    AppHttpClient client;
    LocalStorage storage;
    std::unique_ptr<Notifications> notifications;
    // Declared last and so destroyed first, while the client, storage and notifications it points
    // to are still alive.
    std::unique_ptr<AuthState> auth;
};

} // namespace

// Tests the state objects behind the page without any QML. Each slot builds sections from
// services() or servicesAt(), which stands for one visit to the page, and reads the outcome from
// the section, the recorded messages and the shared navigator. The signed-in demo session serves
// nearly all slots and must survive them; slots that really end a session make their own.
class TestSettingsSections : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    TestServer server;
    Navigator navigator;
    // Comes after server and navigator so that it is destroyed before them; its objects hold a
    // pointer to the navigator.
    std::unique_ptr<Session> demo;
    ScriptedConfirmer confirmer;
    RecordingSnackBars snackBars;
    std::unique_ptr<PreferenceState> preferences;
    QList<QUrl> opened;
    /// Whether a program takes what is opened.
    bool openAnswer = true;

    // Bundles non-owning pointers to the fixture's objects, so the session must outlive every
    // section built from the result. The config is not set here; aboutMenu adds its own.
    SettingsServices services(Session &session)
    {
        SettingsServices s;
        s.auth = session.auth.get();
        s.client = &session.client;
        s.storage = &session.storage;
        s.preferences = preferences.get();
        s.downloadLocation = DownloadLocation::instance();
        s.confirmer = &confirmer;
        s.snackBars = &snackBars;
        // Records the URL and reports openAnswer as it is at the time of the call, so a test can
        // change the answer after the section was built.
        s.openUrl = [this](QUrl url) -> QCoro::Task<bool> {
            opened.append(url);
            co_return openAnswer;
        };
        return s;
    }
    /// The demo user with the client pointed at a peer of the test's.
    SettingsServices servicesAt(AppHttpClient &other)
    {
        SettingsServices s = services(*demo);
        // The peer's client gets the demo user's token, while auth still belongs to the real
        // session. Only requests made through s.client reach the peer; other has to outlive the
        // section.
        other.setAccessToken(demo->client.accessToken());
        s.client = &other;
        return s;
    }
    // Opens a new section, waits for its first load and returns the box's state, as one visit
    // would.
    static bool subscribedOnOpening(SettingsServices s)
    {
        NotificationSectionState section(std::move(s));
        // A failing QVERIFY executes a plain return, which does not compile in a function
        // returning bool. The lambda gives it a void function to return from, so a failure is
        // recorded but this helper goes on.
        [&] { QVERIFY(section.loading()); }();
        awaitTask(section.loaded());
        [&] { QVERIFY(!section.loading()); }();
        return section.subscribed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        QDir().mkpath(home.filePath(QStringLiteral("config")));
        // Organization and application name decide which file QSettings uses. They are set before
        // PreferenceState is created, so the settings land under the temporary config directory.
        QCoreApplication::setOrganizationName(QStringLiteral("AbrinakTest"));
        QCoreApplication::setApplicationName(QStringLiteral("Settings"));
        qputenv("XDG_DOWNLOAD_DIR", home.filePath(QStringLiteral("Downloads")).toUtf8());
        // In test mode QStandardPaths uses fixed test directories and ignores the XDG variables
        // set above.
        QStandardPaths::setTestModeEnabled(false);
        QVERIFY(server.start());
        // Only the route names matter here: no QML engine runs, so the page file is never loaded.
        navigator.addRoute({QStringLiteral("login"), QStringLiteral("x.qml")});
        navigator.addRoute({QStringLiteral("/"), QStringLiteral("x.qml")});
        navigator.setInitialRoute(QStringLiteral("/"));
        QDir().mkpath(home.filePath(QStringLiteral("demo")));
        demo = std::make_unique<Session>(server, home.filePath(QStringLiteral("demo")), TestServer::demoEmail, &navigator);
        // Everything below depends on this sign-in, so a failure stops the run here rather than in
        // each slot.
        QVERIFY(demo->auth->hasUser());
        preferences = std::make_unique<PreferenceState>();
        preferences->init();
    }
    // Runs before each slot and also before each row of a data-driven one. It does not touch
    // openAnswer, the stored preferences, the download folder or the navigator; a slot that
    // changes those must restore or preset them.
    void init()
    {
        confirmer = {};
        snackBars = {};
        opened.clear();
    }

    void subscriptionAgainstTheBackend()
    {
        // No "A01" selection yet: ticked.
        QVERIFY(subscribedOnOpening(services(*demo)));

        NotificationSectionState section(services(*demo));
        awaitTask(section.loaded());
        QSignalSpy changed(&section, &NotificationSectionState::changed);
        // The task is started but not awaited, so the section can be examined in the middle of the
        // call.
        auto call = section.setSubscribed(false);
        QVERIFY(section.loading()); // the box is disabled while the call runs
        // If this were not ignored, the box could end up ticked and the check below for an
        // unticked one would fail.
        section.changeSubscribed(true); // ignored while it runs
        awaitTask(std::move(call));
        QVERIFY(!section.loading());
        QVERIFY(!section.subscribed());
        QVERIFY(snackBars.messages.isEmpty());
        // Every visit reads it again.
        QVERIFY(!subscribedOnOpening(services(*demo)));
        // Leaves the demo account subscribed on the backend again, and shows that the way back
        // works too.
        awaitTask(section.setSubscribed(true));
        QVERIFY(subscribedOnOpening(services(*demo)));
    }

    // Only an explicit false for "mobile" under "A01" unticks the box. A null value, missing
    // channels, another id, a failed request or a malformed answer all leave it ticked.
    void subscriptionAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("subscribed");
        // Wraps the selections in an otherwise complete answer, so the rows using it differ in
        // just that one field.
        const auto answer = [](const Json &selections) {
            return dumpJson(Json{{"available_channels", Json::array({"mobile"})}, {"subscriptions", Json::array()},
                                 {"user_selections", selections}});
        };
        QTest::newRow("A01 off") << 200 << answer(Json::array({Json{{"notif_id", "A01"}, {"channels", {{"mobile", false}}}}}))
                                 << false;
        QTest::newRow("A01 without a value")
            << 200 << answer(Json::array({Json{{"notif_id", "A01"}, {"channels", {{"mobile", nullptr}}}}})) << true;
        QTest::newRow("A01 without channels") << 200 << answer(Json::array({Json{{"notif_id", "A01"}}})) << true;
        QTest::newRow("only another id")
            << 200 << answer(Json::array({Json{{"notif_id", "B02"}, {"channels", {{"mobile", false}}}}})) << true;
        // Sends a JSON null where the list would be, which is not the same as an empty list.
        QTest::newRow("no list") << 200 << answer(nullptr) << true;
        QTest::newRow("server error") << 500 << QByteArray("{\"message\": \"down\"}") << true;
        // A list is there, but its entry is a number and not an object.
        QTest::newRow("malformed") << 200 << QByteArray("{\"user_selections\": [7]}") << true;
    }
    void subscriptionAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, subscribed);
        // The handler refers to the row's variables, which are declared before the peer and so
        // outlive it.
        HttpFixture peer([&](const FixtureRequest &) { return FixtureResponse{status, body}; });
        AppHttpClient client(peer.url(), QStringLiteral("v1"));
        QCOMPARE(subscribedOnOpening(servicesAt(client)), subscribed);
        const QString expected = QStringLiteral("/api/v1/notifications/%1/subscriptions").arg(*demo->auth->user()->id);
        // One visit makes a single request, even when the answer is an error: nothing is retried.
        QCOMPARE(peer.requests().size(), 1);
        QCOMPARE(peer.requests().at(0).path(), expected);
    }

    void failingUpdateKeepsTheBox()
    {
        Json sent;
        // Reading succeeds with an empty list, so the box starts ticked. Anything other than a GET
        // is kept in sent and refused, which makes just the update fail.
        HttpFixture peer([&](const FixtureRequest &r) {
            if (r.method == "GET")
                return FixtureResponse{200, "{\"user_selections\": []}"};
            sent = parseJson(r.body);
            return FixtureResponse{500, "{\"message\": \"no\"}"};
        });
        AppHttpClient client(peer.url(), QStringLiteral("v1"));
        NotificationSectionState section(servicesAt(client));
        awaitTask(section.loaded());
        awaitTask(section.setSubscribed(false));
        // The refused change must not show: the box still has the value from before the call and
        // can be used again.
        QVERIFY(section.subscribed());
        QVERIFY(!section.loading());
        QCOMPARE(snackBars.messages, QStringList{QStringLiteral("تنظیمات اعلانها بهروزرسانی نشد. بعداً دوباره امتحان کنید.")});
        QCOMPARE(sent.value("selections", Json()), (Json::array({Json{{"notif_id", "A01"}, {"channels", {{"mobile", false}}}}})));
        // The intended verb travels inside the body, as the _method field.
        QCOMPARE(sent.value("_method", std::string()), std::string("PUT"));
    }

    void downloadFolder()
    {
        // DownloadLocation is one object for the whole process, so the slot first puts it back to
        // the default folder.
        DownloadLocation::instance()->set(QString());
        DownloadLocationSectionState section(services(*demo));
        QCOMPARE(section.folder(), DownloadLocation::defaultPath());
        QVERIFY(!section.custom()); // no reset button
        const QString chosen = home.filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(chosen);
        // The chooser hands over a file URL; the section must turn it into the plain local path
        // compared below.
        section.setFolderUrl(QUrl::fromLocalFile(chosen));
        QCOMPARE(section.folder(), chosen);
        QVERIFY(section.custom());
        QCOMPARE(DownloadLocation::instance()->current(), chosen);
        QCOMPARE(snackBars.messages, QStringList{QStringLiteral("محل ذخیره دانلودها تغییر کرد")});
        // A second visit sees the same.
        QVERIFY(DownloadLocationSectionState(services(*demo)).custom());
        section.reset();
        QCOMPARE(section.folder(), DownloadLocation::defaultPath());
        QVERIFY(!section.custom());
        // One message for the change and one for the reset. The invalid URL afterwards must not
        // add a third.
        QCOMPARE(snackBars.messages.size(), 2);
        // A chooser that gives back no local folder changes nothing.
        section.setFolderUrl(QUrl());
        QCOMPARE(snackBars.messages.size(), 2);
        QVERIFY(!section.custom());
    }

    void cacheSizeAndClearing()
    {
        const LocalStorageAdapter cache = demo->storage.temporary.scopedToSubDir(QStringLiteral("cache-test"));
        // The sign-in's own files lie in this folder too. Emptying it first makes the 1536 bytes
        // written next the entire content.
        demo->storage.temporary.deleteContents();
        cache.putBytes(QStringLiteral("a"), QByteArray(1536, 'x'));
        DocumentCacheSectionState section(services(*demo));
        QCOMPARE(section.spaceUsed(), 1536);
        // 1536 / 1024 gives 1.50 kilobytes. The invisible isolate characters around the size keep
        // its digits and unit in order within the right-to-left sentence.
        QCOMPARE(section.sizeLine(), QStringLiteral("حذف تمامی کش ها (\u20681.50 کیلوبایت\u2069)"));
        section.clear();
        QCOMPARE(section.spaceUsed(), 0);
        QCOMPARE(section.sizeLine(), QStringLiteral("حذف تمامی کش ها (\u20680 B\u2069)"));
        QCOMPARE(snackBars.messages, QStringList{QStringLiteral("کش پاک شد")});
        // Clearing removes the contents but keeps the folder itself, so later writes still have a
        // place to go.
        QVERIFY(QDir(demo->storage.temporary.path()).exists());
    }

    void themeRow()
    {
        ThemeSectionState section(services(*demo));
        QSignalSpy changed(&section, &ThemeSectionState::changed);
        section.choose(PreferenceState::ThemeMode::dark);
        QCOMPARE(section.modeLabel(), QStringLiteral("تاریک"));
        section.choose(PreferenceState::ThemeMode::light);
        QCOMPARE(section.modeLabel(), QStringLiteral("روشن"));
        section.choose(PreferenceState::ThemeMode::light); // the same again is stored again
        // Dark, light and light again give three signals: the section does not skip a choice equal
        // to the current one.
        QCOMPARE(changed.size(), 3);
        section.choose(PreferenceState::ThemeMode::system);
        QCOMPARE(section.modeLabel(), QStringLiteral("پیشفرض سیستم"));
        // A default QSettings opens the store named in initTestCase, so this reads what was really
        // saved and not the value held in memory.
        QCOMPARE(QSettings().value(QStringLiteral("themeMode")).toString(), QStringLiteral("system"));
    }

    void aboutMenu()
    {
        AppConfig config;
        config.version = QStringLiteral(ABRINAK_VERSION);
        SettingsServices s = services(*demo);
        // Only a pointer is stored, so the menu added to config further down is seen by sections
        // built from s later.
        s.config = &config;
        QVERIFY(AboutSectionState(s).menuItems().isEmpty()); // no menu: version and deletion only
        DynamicMenu menu;
        // Three kinds of action: a relative one, resolved against the server's URL, a full web
        // address, opened unchanged, and a local file, which is never opened.
        for (const char *action : {"pages/terms", "https://example.org/help", "file:///etc/passwd"}) {
            MenuItem item;
            item.label = QString::fromLatin1(action);
            item.action = QString::fromLatin1(action);
            menu.items.append(item);
        }
        config.menus[MenuPosition::aboutSection] = menu;
        AboutSectionState about(s);
        QCOMPARE(about.version(), QStringLiteral(ABRINAK_VERSION));
        // The file entry is still listed; it is left out only when an item is opened.
        QCOMPARE(about.menuItems().size(), 3);
        snackBars.messages.clear();
        for (int i = 0; i < 3; ++i)
            awaitTask(about.openMenuItemTask(i));
        // Three items were activated but two URLs reached the opener, and the skipped one gives no
        // message.
        QCOMPARE(opened, (QList<QUrl>{QUrl(server.url() + QStringLiteral("/pages/terms")),
                                      QUrl(QStringLiteral("https://example.org/help"))}));
        QVERIFY(snackBars.messages.isEmpty());
        // A desktop with no browser: the user is told, once per link.
        openAnswer = false;
        awaitTask(about.openMenuItemTask(0));
        // Set back by hand, because init() does not do it.
        openAnswer = true;
        QCOMPARE(snackBars.messages, QStringList{AboutSectionState::noBrowserMessage});
    }

    void cancellingDoesNothing()
    {
        confirmer.answer = std::nullopt;
        AccountSectionState account(services(*demo));
        QCOMPARE(account.email(), QString::fromLatin1(TestServer::demoEmail));
        awaitTask(account.signOut());
        AboutSectionState about(services(*demo));
        awaitTask(about.deleteAccount());
        QVERIFY(demo->auth->hasUser());
        QCOMPARE(navigator.currentRoute(), QStringLiteral("/"));
        // Comparing the complete list shows that each action asked exactly once, signing out
        // first, with its own button text, message and title.
        QCOMPARE(confirmer.asked,
                 (QList<QStringList>{
                     {QStringLiteral("خروج"), QStringLiteral("آیا مطمین به خروج از این حساب کاربری هستید؟"), QStringLiteral("خروج")},
                     {QStringLiteral("حذف"), QStringLiteral("اکانت شما بلافاصله حذف خواهد شد و تمامی اطلاعات ذخیره شما پاک خواهد شد ."),
                      QStringLiteral("حذف اکانت")}}));
        QVERIFY(snackBars.messages.isEmpty());
    }

    void failedDeletionKeepsTheUser()
    {
        confirmer.answer = true;
        // Every request is refused here and the real backend never hears of the deletion, so the
        // demo account remains for the following slots.
        HttpFixture peer([](const FixtureRequest &) { return FixtureResponse{500, "{\"message\": \"no\"}"}; });
        AppHttpClient client(peer.url(), QStringLiteral("v1"));
        AboutSectionState about(servicesAt(client));
        awaitTask(about.deleteAccount());
        QVERIFY(demo->auth->hasUser());
        QCOMPARE(snackBars.messages, QStringList{QStringLiteral("حذف اکانت مقدور نیست")});
        QCOMPARE(peer.requests().size(), 1);
        const Json body = parseJson(peer.requests().at(0).body);
        // The body carries both the deleteCurrentUser flag and the DELETE verb in _method.
        QCOMPARE(body.value("deleteCurrentUser", false), true);
        QCOMPARE(body.value("_method", std::string()), std::string("DELETE"));
    }

    void signingOut()
    {
        confirmer.answer = true;
        QDir().mkpath(home.filePath(QStringLiteral("out")));
        // A second sign-in of the same account with its own folder: signing out removes this
        // session's stored user and leaves the shared demo session alone.
        Session session(server, home.filePath(QStringLiteral("out")), TestServer::demoEmail, &navigator);
        AccountSectionState account(services(session));
        // Checked beforehand, since the file's absence afterwards proves something only if it was
        // there.
        QVERIFY(session.storage.permanent.get(QStringLiteral("currentUser.json")));
        awaitTask(account.signOut());
        // Signed out: the stored sign-in is gone and the sign-in page shows.
        QVERIFY(!session.storage.permanent.get(QStringLiteral("currentUser.json")));
        // The stack holds nothing but the sign-in page, so going back cannot return to a page of
        // the signed-out user.
        QCOMPARE(navigator.stack(), QStringList{QStringLiteral("login")});
        // The navigator is shared by all slots, so it is returned to the root page.
        navigator.pushAndClear(QStringLiteral("/"));
    }

    void deletingTheAccountSignsOut()
    {
        confirmer.answer = true;
        QDir().mkpath(home.filePath(QStringLiteral("sara")));
        // Uses a different account because the deletion is real on the backend; the demo user
        // would be lost to every other slot.
        Session sara(server, home.filePath(QStringLiteral("sara")), "sara@abrinak.test", &navigator);
        QVERIFY(sara.storage.permanent.get(QStringLiteral("currentUser.json")));
        AboutSectionState about(services(sara));
        awaitTask(about.deleteAccount());
        QVERIFY(!sara.storage.permanent.get(QStringLiteral("currentUser.json")));
        QCOMPARE(navigator.currentRoute(), QStringLiteral("login"));
        // A deletion that succeeds is shown by the sign-in page alone, with no message.
        QVERIFY(snackBars.messages.isEmpty());
        // The account is gone on the backend: signing in again fails.
        AppHttpClient again(server.url(), QStringLiteral("v1"));
        Json form = {{"email", "sara@abrinak.test"}, {"password", TestServer::demoPassword}, {"token_name", "t"}};
        QVERIFY_THROWS_EXCEPTION(BackendError, awaitTask(again.post(QStringLiteral("/auth/login"), form)));
    }
};

// Creates a QCoreApplication, so these tests have an event loop for their tasks but need no
// display.
QTEST_GUILESS_MAIN(TestSettingsSections)
#include "test_settings_sections.moc"
