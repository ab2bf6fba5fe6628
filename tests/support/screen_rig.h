#pragma once
// The one rig of the whole-app screen tests: the app started in process,
// offscreen, against a real local backend (signed in as its demo user, or not);
// helpers to find items of the shown screens, to press them and to put files on
// the backend through the app's own queue.
#include "entries/file_entry.h"
#include "support/test_server.h"
#include "support/wait_until.h"

#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class FileEntriesApi;

/// How the app starts.
struct ScreenRigStart
{
    /// With a stored sign-in of the demo user (the app opens home), else on "login".
    bool signedIn = true;
    /// The file lists' mode, "list" or "grid".
    QString listMode = QStringLiteral("list");
    /// The window's size; empty: the app's own.
    QSize size = {};
    /// The window made active (for focus and keyboard tests).
    bool activate = false;
};

class ScreenRig
{
public:
    /// `serverArguments` go to the local backend (for example its account website folder).
    explicit ScreenRig(QStringList serverArguments = {}) : server(std::move(serverArguments)) {}
    /// Starts the backend and the app with storage folders of the rig's own
    /// (XDG folders and the temporary folder under `home`); true when the window is up.
    bool start(const ScreenRigStart &how = {});
    /// A new run of the app on the same backend and folders (what the last run saved
    /// is there), as a user who quits and starts it again.
    bool restartApp(const ScreenRigStart &how = {});
    /// `start`, then waits for the home route and sets the window to 1280x800
    /// (the wide layout most screen tests are written for).
    bool startOnHome(const ScreenRigStart &how = {});
    void stop();

    QQuickWindow *window() const;
    /// The first visible item with this object name, searched through the visual
    /// tree (delegates a view holds for reuse are not shown, so not found).
    QQuickItem *find(const QString &objectName) const;
    /// Waits until `find` gives a visible item.
    QQuickItem *waitFor(const QString &objectName, int timeoutMs = 10000) const;
    /// Waits until the route is on top, its page loaded and its push over (the
    /// stack takes no clicks while a page slides in).
    bool settledOn(const QString &route, int timeoutMs = 20000) const;
    void click(QQuickItem *item, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton);
    void longPress(QQuickItem *item);
    /// Saves the window as NAME.png in $ABRINAK_SCREENSHOT_DIR when it is set.
    void screenshot(const QString &name) const;
    void setListMode(const QString &mode);

    FileEntriesApi *api() const;
    FileEntry createFolder(const QString &name, std::optional<qint64> parent = std::nullopt);
    /// Uploads a file through the app's queue and returns the created entry (none on failure).
    FileEntryPtr uploadEntry(const QString &name, const QByteArray &content, std::optional<qint64> parent);
    /// The same, for the created entry's id (0 on failure).
    qint64 upload(const QString &name, const QByteArray &content, std::optional<qint64> parent);
    /// The names of a folder's entries on the backend (one page of 100).
    QStringList namesIn(std::optional<qint64> folder, bool trash = false);

    TestServer server;
    QTemporaryDir home;

private:
    bool startApp(const ScreenRigStart &how);
};
