/*
 * Sizes, shows and hides one main window and ties its life to a system tray icon. initlize works
 * out the size and builds the tray menu and icon; it has to run before attachWindow, which applies
 * that size, installs this object as the window's event filter and shows the window. From then on
 * the filter turns a close into hiding, or into the end of the program where there is no tray
 * icon, and a minimise into hiding. Tray clicks and menu items lead back to showWindow or on to
 * exitProgram, which undoes the filter and the tray before it leaves the event loop.
 */
#include "desktop/windows.h"

#include "core/download_location.h"
#include "core/registry.h"
#include "desktop/desktop_log.h"
#include "desktop/window_size.h"
#include "transfers/transfer_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#ifdef Q_OS_WIN
#include <QSettings>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <dwmapi.h>

/// The title bar follows the system's light or dark setting for apps; an
/// unreadable setting changes nothing.
static void applyTitleBarTheme(QWindow *window)
{
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (!light.isValid())
        return;
    // A stored 0 means dark apps and gives TRUE; a stored 1 gives FALSE. The attribute is read as
    // a four-byte BOOL, so a C++ bool would have the wrong size here.
    const BOOL dark = light.toInt() == 0 ? TRUE : FALSE;
    constexpr DWORD useImmersiveDarkMode = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE
    ::DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), useImmersiveDarkMode, &dark, sizeof dark);
}
#endif

Windows::Windows(Registry *registry, QObject *parent)
    : QObject(parent)
    , _registry(registry)
{
}

Windows::~Windows()
{
    if (_window)
        _window->removeEventFilter(this);
}

void Windows::initlize()
{
    _prepareWindow();
    _prepareTray();
}

void Windows::_prepareWindow()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        // The available geometry leaves out taskbars and docks; the full geometry stands in when
        // it is invalid. With no screen at all, _size keeps its default of 1280 x 800.
        const QSize area = screen->availableGeometry().isValid() ? screen->availableGeometry().size()
                                                                 : screen->geometry().size();
        _size = desktopWindowSize(area);
    }
    _preventClose = true;
}

QIcon Windows::trayIcon()
{
    QIcon icon(QStringLiteral(":/assets/logos/tray_icon.ico"));
    // QIcon does not report a file it could not load, so an empty size list is the sign to fall
    // back to the SVG mark.
    if (icon.availableSizes().isEmpty())
        icon = QIcon(QStringLiteral(":/assets/logos/logo-mark.svg"));
    return icon;
}

void Windows::_prepareTray()
{
    // Built before the tray check, so trayMenu has its items even on a desktop without a tray.
    _menu = std::make_unique<QMenu>();
    // The key is both the object name and the argument of the click handler. The lambda keeps only
    // the pointer, which is valid because the keys passed in are string literals.
    const auto item = [this](const char *key, const QString &label) {
        QAction *action = _menu->addAction(label);
        action->setObjectName(QString::fromLatin1(key));
        connect(action, &QAction::triggered, this, [this, key] { onTrayMenuItemClick(QString::fromLatin1(key)); });
    };
    item("show", QStringLiteral("نمایش ابرینک"));
    item("downloads", QStringLiteral("پوشه دانلودها"));
    _menu->addSeparator()->setEnabled(false);
    item("exit", QStringLiteral("خروج"));

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Nothing could bring a hidden window back: closing it ends the program.
        qCInfo(lcDesktop) << "no system tray: closing the window ends the program";
        return;
    }
    _tray = std::make_unique<QSystemTrayIcon>();
    _tray->setIcon(trayIcon());
    _tray->setToolTip(QStringLiteral("Abrinak"));
    // The right button opens this menu; the platform does that itself.
    _tray->setContextMenu(_menu.get());
    connect(_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            onTrayIconMouseDown();
    });
    _tray->show();
}

void Windows::attachWindow(QWindow *window, bool keepSize)
{
    // One window is watched at a time: the old one loses the filter first, and a null argument
    // then only detaches.
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    window->setMinimumSize(desktopWindowMinimum);
    window->setTitle(QStringLiteral("Abrinak"));
#ifdef Q_OS_WIN
    applyTitleBarTheme(window);
#endif
    if (!keepSize)
        window->resize(_size);
    // Centres on the usable area: for 1920 x 1040 at the origin, a 400 x 800 window lands at (759,
    // 119), as QRect's centre is (959, 519).
    if (const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->setPosition(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    showWindow();
}

void Windows::showWindow()
{
    if (!_window)
        return;
    // Clears only the minimised bit, so a window that was also maximised comes back maximised.
    if (_window->windowStates() & Qt::WindowMinimized)
        _window->setWindowStates(_window->windowStates() & ~Qt::WindowMinimized);
    _window->show();
    _window->raise();
    _window->requestActivate();
}

void Windows::onTrayIconMouseDown()
{
    if (_window && _window->isVisible() && _window->isActive())
        _window->hide();
    else
        showWindow();
}

void Windows::onTrayMenuItemClick(const QString &key)
{
    if (key == QLatin1String("show"))
        showWindow();
    else if (key == QLatin1String("downloads"))
        DownloadLocation::instance()->open();
    else if (key == QLatin1String("exit"))
        exitProgram();
}

void Windows::exitProgram()
{
    if (_window)
        _window->removeEventFilter(this);
    _tray.reset();
    // "exit" is chosen from this menu: it goes once its signal has returned.
    if (_menu)
        _menu.release()->deleteLater();
    _preventClose = false;
    // Transfers in progress stop here; the queue file brings them back next time.
    if (_registry && _registry->isCreated<TransferQueue>())
        _registry->get<TransferQueue>()->flush();
    qCDebug(lcDesktop) << "exit";
    QCoreApplication::exit(0);
}

void Windows::onWindowClose()
{
    // Called only from eventFilter, so _window is set. Ending waits for the next event loop turn,
    // because exitProgram removes the filter that is still handling this close.
    if (_tray)
        _window->hide();
    else
        QTimer::singleShot(0, this, &Windows::exitProgram);
}

void Windows::onWindowMinimize()
{
    // To the tray, not the taskbar; hidden outside the state change itself.
    if (!_tray)
        return;
    QTimer::singleShot(0, this, [this] {
        // Tested again because the window may have been restored or destroyed before the timer
        // ran.
        if (_window && (_window->windowStates() & Qt::WindowMinimized))
            _window->hide();
    });
}

bool Windows::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _window)
        return false;
#ifdef Q_OS_WIN
    if (event->type() == QEvent::ThemeChange)
        applyTitleBarTheme(_window);
#endif
    if (event->type() == QEvent::Close) {
        if (!_preventClose)
            return false;
        // Ignoring the event tells Qt that the close was refused; returning true keeps it from
        // reaching the window.
        event->ignore();
        onWindowClose();
        return true;
    }
    if (event->type() == QEvent::WindowStateChange && (_window->windowStates() & Qt::WindowMinimized))
        onWindowMinimize();
    return false;
}
