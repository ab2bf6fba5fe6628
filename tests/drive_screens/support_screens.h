#pragma once
// The whole app started in process, offscreen, signed in as the demo user of a
// real local backend; helpers to find items of the shown screens and to press them.
#include "support/test_server.h"

#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class FileEntriesApi;
struct FileEntry;

class ScreenRig
{
public:
    /// `serverArguments` go to the local backend (for example its account website folder).
    explicit ScreenRig(QStringList serverArguments = {}) : server(std::move(serverArguments)) {}
    /// Starts the backend, signs in, stores the sign-in record and starts the app
    /// with the given list mode ("list" or "grid").
    bool start(const QString &listMode = QStringLiteral("list"));
    void stop();

    QQuickWindow *window() const;
    /// The first visible item with this object name, searched through the visual
    /// tree (delegates a view holds for reuse are not shown, so not found).
    QQuickItem *find(const QString &objectName) const;
    /// Waits until `find` gives a visible item.
    QQuickItem *waitFor(const QString &objectName, int timeoutMs = 10000) const;
    void click(QQuickItem *item, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton);
    void longPress(QQuickItem *item);
    /// Saves the window as NAME.png in $ABRINAK_SCREENSHOT_DIR when it is set.
    void screenshot(const QString &name) const;
    void setListMode(const QString &mode);

    FileEntriesApi *api() const;
    FileEntry createFolder(const QString &name, std::optional<qint64> parent = std::nullopt);
    /// Uploads a file through the app's queue and returns the created entry's id.
    qint64 upload(const QString &name, const QByteArray &content, std::optional<qint64> parent);
    /// The names of a folder's entries on the backend (one page of 100).
    QStringList namesIn(std::optional<qint64> folder, bool trash = false);

    TestServer server;
    QTemporaryDir home;
};

bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000);
