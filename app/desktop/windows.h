#pragma once
// The main window's desktop life: its portrait size at start, hiding to the tray
// on close and on minimise, the tray icon and its menu, and ending the program
// from there with the transfers written down.
#include <QObject>
#include <QPointer>
#include <QSize>
#include <memory>

class QIcon;
class QMenu;
class QSystemTrayIcon;
class QWindow;
class Registry;

class Windows : public QObject
{
    Q_OBJECT
public:
    /// `registry` gives the transfer queue to persist on exit; it outlives this.
    explicit Windows(Registry *registry, QObject *parent = nullptr);
    ~Windows() override;

    /// Start-up: sizes the window to come from the primary screen and sets up the
    /// tray (where the desktop has one).
    void initlize();
    /// The app's window is ready: applies the window options and shows it.
    /// `keepSize`: a size asked for on the command line wins over the computed one.
    void attachWindow(QWindow *window, bool keepSize = false);

    /// Restores a minimised window, shows it and gives it the focus.
    void showWindow();
    /// Ends the program: tray gone, transfers written, event loop ended.
    void exitProgram();

    [[nodiscard]] QSize windowSize() const { return _size; }
    [[nodiscard]] bool hasTray() const { return bool(_tray); }
    /// The project's icon for the tray.
    static QIcon trayIcon();
    /// The tray menu's items by key ("show", "downloads", "exit"); the separator has none.
    [[nodiscard]] QMenu *trayMenu() const { return _menu.get(); }
    /// A tray menu item chosen by its key; unknown keys do nothing.
    void onTrayMenuItemClick(const QString &key);
    /// A left click on the tray icon: hides a window in front, else shows it.
    void onTrayIconMouseDown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _prepareWindow();
    void _prepareTray();
    /// A close request while closing is prevented: to the tray, or the end without one.
    void onWindowClose();
    void onWindowMinimize();

    Registry *_registry;
    QPointer<QWindow> _window;
    QSize _size{1280, 800};
    bool _preventClose = false;
    std::unique_ptr<QMenu> _menu;
    std::unique_ptr<QSystemTrayIcon> _tray;
};
