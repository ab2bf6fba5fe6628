#include "main/startup.h"

#include "auth/auth_state.h"
#include "core/app_config.h"
#include "core/app_http_client.h"
#include "core/crash_reporter.h"
#include "core/dialogs.h"
#include "core/localization.h"
#include "core/local_storage.h"
#include "core/toolkit_translations.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "desktop/shell_upload_listener.h"
#include "desktop/windows.h"
#include "transfers/transfer_queue.h"
#include "main/app_facade.h"
#include "main/network_image_cache.h"
#include "setup/app_setup.h"

#include <QApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <memory>

Q_LOGGING_CATEGORY(lcStartup, "abrinak.startup")

namespace abrinak {

StartOptions parseStartOptions(const QStringList &args)
{
    StartOptions o;
    o.configPath = AppConfig::configPath(args);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasNext = i + 1 < args.size();
        if (a == QLatin1String("--screenshot") && hasNext)
            o.screenshotPath = args.at(++i);
        else if (a == QLatin1String("--screenshot-after") && hasNext)
            o.screenshotAfterMs = args.at(++i).toInt();
        else if (a == QLatin1String("--quit-after-first-frame"))
            o.quitAfterFirstFrame = true;
        else if (a == QLatin1String("--size") && hasNext) {
            const QStringList wh = args.at(++i).split(QLatin1Char('x'));
            if (wh.size() == 2) {
                o.width = wh.at(0).toInt();
                o.height = wh.at(1).toInt();
                o.sizeGiven = true;
            }
        }
    }
    return o;
}

static void loadFonts()
{
    for (const char *w : {"Regular", "Medium", "SemiBold", "Bold"})
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Vazirmatn-%1.ttf").arg(QLatin1String(w)));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    // The texts name "IranYekan"; the bundled Vazirmatn stands in for it.
    QFont::insertSubstitution(QStringLiteral("IranYekan"), QStringLiteral("Vazirmatn"));
    QFont f(QStringLiteral("Vazirmatn"));
    f.setPixelSize(14);
    QGuiApplication::setFont(f);
}

static std::unique_ptr<QQmlApplicationEngine> g_engine;
static std::unique_ptr<Windows> g_windows;
static std::unique_ptr<ShellUploadListener> g_shellUploads;

/// What the home listing shows in the window: "rows" once a row or tile is there,
/// "empty" or "error" for its end states, none while it is still loading.
static const char *homeListingState(QQuickWindow *window)
{
    QList<QQuickItem *> todo{window->contentItem()};
    const char *state = nullptr;
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeLast();
        if (!item->isVisible())
            continue;
        const QString name = item->objectName();
        if (name.startsWith(QLatin1String("fileRow:")) || name.startsWith(QLatin1String("fileTile:")))
            return "rows";
        if (name == QLatin1String("noResults"))
            state = "empty";
        else if (name == QLatin1String("firstPageError"))
            state = "error";
        todo.append(item->childItems());
    }
    return state;
}

/// --quit-after-first-frame: a page counts from its first frame, except home, which
/// counts from the first frame that shows its listing (from the cache or the first page).
static void quitAfterFirstFrame(QApplication &app, QQuickWindow *window)
{
    static constexpr int giveUpMs = 30000;
    auto *giveUp = new QTimer(window);
    giveUp->setSingleShot(true);
    QObject::connect(giveUp, &QTimer::timeout, &app, [&app] {
        std::fprintf(stderr, "no first frame of the first page within %d ms\n", giveUpMs);
        app.exit(1);
    });
    giveUp->start(giveUpMs);
    auto done = std::make_shared<bool>(false);
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&app, window, done, giveUp] {
        if (*done)
            return;
        // Offscreen (the benchmark) renders on this thread: what is in the tree now
        // is what the frame just swapped shows.
        QString page = Navigator::instance()->currentRoute();
        if (page == QLatin1String("/")) {
            const char *state = homeListingState(window);
            if (!state)
                return; // still loading: the next frame may show it
            page = QStringLiteral("home-") + QLatin1String(state);
        }
        *done = true;
        giveUp->stop();
        std::printf("first_frame_epoch_ms=%lld first_page=%s\n",
                    static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), qPrintable(page));
        std::fflush(stdout);
        QTimer::singleShot(0, &app, [&app] { app.exit(0); });
    });
}

static void watchWindow(QApplication &app, QQuickWindow *window, const StartOptions &options)
{
    if (options.quitAfterFirstFrame)
        quitAfterFirstFrame(app, window);
    if (!options.screenshotPath.isEmpty()) {
        const QString path = options.screenshotPath;
        const int after = options.screenshotAfterMs;
        QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&app, window, path, after] {
            QTimer::singleShot(after, &app, [&app, window, path] {
                const QImage image = window->grabWindow();
                const bool ok = image.save(path);
                std::printf("%s %s\n", ok ? "screenshot saved:" : "screenshot failed:", qPrintable(path));
                std::fflush(stdout);
                app.exit(ok ? 0 : 1);
            });
        }, Qt::SingleShotConnection);
    }
}

static QCoro::Task<> runStartUp(QApplication &app, StartOptions options)
{
    Registry &registry = Registry::instance();
    // The QML root shows this navigator and the app's dialogs; the state objects
    // are handed them here.
    Navigator *navigator = Navigator::instance();
    try {
        AppSetupOptions setup;
        setup.configPath = options.configPath;
        auto secrets = std::make_unique<KeychainSecretStore>(QStringLiteral("Abrinak"));
        // With a stored sign-in the keychain is asked for its token first thing:
        // its answer takes tens of milliseconds, which the set-up and the window
        // hide instead of waiting for it.
        if (QFileInfo::exists(LocalStorage::permanentFolder() + QLatin1Char('/') + QLatin1String(AuthState::recordKey)))
            secrets->prefetch(QString::fromLatin1(AuthState::tokenKey));
        setup.secrets = std::move(secrets);
        setup.screens = {navigator, Dialogs::instance(), Dialogs::instance(), LoadingDialog::instance()};
        g_windows = std::make_unique<Windows>(&registry);
        setup.windows = g_windows.get();
        // Interrupted transfers resume at once, not when a screen first uses the queue.
        setup.restoreTransfers = true;
        // The keychain answers in its own time: the window is built meanwhile.
        setup.waitForSignIn = false;
        co_await setUpApp(registry, std::move(setup));
        AppConfig *config = registry.get<AppConfig>();
        LocalStorage *storage = registry.get<LocalStorage>();
        AuthState *auth = registry.get<AuthState>();

        // Language: the system's languages matched against the backend's locales.
        const QString language = resolveLanguage(*config, QLocale::system().uiLanguages());
        AppFacade::instance()->setLanguage(language);
        installToolkitTranslations(language);
        BackendLocalizationsDelegate delegate(*config, storage->permanent.path());
        BackendLocalizations::setCurrent(co_await delegate.load(language));

        loadFonts();
        g_engine = std::make_unique<QQmlApplicationEngine>();
        installNetworkImageCache(*g_engine);
        g_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &shutdownApp);
        // Hidden until the desktop window logic has applied its options and shows it.
        const QSize size = options.sizeGiven ? QSize(options.width, options.height) : g_windows->windowSize();
        g_engine->setInitialProperties({{QStringLiteral("initialWidth"), size.width()},
                                        {QStringLiteral("initialHeight"), size.height()},
                                        {QStringLiteral("visible"), false}});
        g_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Abrinak/main/Main.qml")));
        if (g_engine->rootObjects().isEmpty())
            throw std::runtime_error("the main window could not be created");
        auto *window = qobject_cast<QQuickWindow *>(g_engine->rootObjects().constFirst());
        // The first page depends on the stored sign-in.
        if (!auth->isRestored())
            co_await qCoro(auth, &AuthState::restored);
        if (window) {
            watchWindow(app, window, options);
            g_windows->attachWindow(window, options.sizeGiven);
        }
        navigator->setInitialRoute(auth->hasUser() ? QStringLiteral("/") : QStringLiteral("login"));
        if (options.shellChannel) {
            g_shellUploads = std::make_unique<ShellUploadListener>(
                options.shellChannel, auth, navigator, Dialogs::instance(),
                [&registry] { return registry.get<TransferQueue>(); });
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Start-up failed: %s\n", e.what());
        CrashReporter::instance()->captureException(QStringLiteral("StartupError"), QString::fromUtf8(e.what()));
        app.exit(1);
    }
}

QQmlApplicationEngine *engine()
{
    return g_engine.get();
}

void showMainWindow()
{
    if (g_windows)
        g_windows->showWindow();
}

void shutdownApp()
{
    // Tasks waiting on the backend resume first, while everything they may touch exists.
    if (AppHttpClient *client = Registry::instance().get<AppHttpClient>())
        client->endRequests();
    g_shellUploads.reset();
    g_windows.reset();
    g_engine.reset();
    Registry::instance().clear();
}

void startApp(QApplication &app, const StartOptions &options)
{
    static bool configured = false;
    if (!configured) {
        configured = true;
        // Both must be set before the first QML engine exists.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")
            && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    QTimer::singleShot(0, &app, [&app, options] { runStartUp(app, options); });
}

} // namespace abrinak
