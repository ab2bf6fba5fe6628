#pragma once
// What tapping, long-pressing and opening a row or tile of the file lists does,
// the folder-in-trash restore flow, and the small look-ups the delegates need
// (the local copy of an image, the paths of dropped files).
#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class DriveState;
class QQmlEngine;
class QJSEngine;

class FileListActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static FileListActions *create(QQmlEngine *, QJSEngine *);
    static FileListActions *instance();

    /// Runs the tap rules for an entry; returns what was done (for tests):
    /// "openInPicker", "toggle", "preview", "restoreFolderInTrash", "openFolder" or "none".
    Q_INVOKABLE QString onTap(qint64 entryId, bool pickerMode);
    /// Outside picker mode, toggles the entry (how selection mode starts).
    Q_INVOKABLE void onLongPress(qint64 entryId, bool pickerMode);
    /// Enter on a focused entry: the tap rules without the selection toggle.
    Q_INVOKABLE QString open(qint64 entryId, bool pickerMode);

    /// What a click with these modifiers does: "tap", "toggle" or "range".
    Q_INVOKABLE [[nodiscard]] QString clickAction(int modifiers, bool pickerMode, bool hasAnchor) const;
    /// What a key does on the focused entry: "open", "toggle", "delete", "rename",
    /// "contextSheet", "selectAll", the moves "first", "last", "pageUp",
    /// "pageDown", or "" when the key is not the listing's.
    Q_INVOKABLE [[nodiscard]] QString keyAction(int key, int modifiers, bool pickerMode) const;
    /// The row Home, End, Page Up or Page Down takes the keyboard to from row
    /// `current` (-1: none) when `perScreen` rows fit the view; -1 for another key.
    Q_INVOKABLE [[nodiscard]] int moveTarget(int key, int modifiers, int current, int count, int perScreen) const;

    /// The arguments of the "folder" and "filePreview" routes for an entry.
    Q_INVOKABLE [[nodiscard]] QVariantMap folderRouteArguments(qint64 folderId) const;
    Q_INVOKABLE [[nodiscard]] QVariantMap previewRouteArguments(qint64 entryId) const;

    /// The file-type picture of a type and extension: {name, color} (color transparent
    /// when the drawing keeps its own colours).
    Q_INVOKABLE [[nodiscard]] QVariantMap fileTypeImage(const QString &type, const QString &extension) const;

    /// A stored copy of the entry (offline copy, else the preview cache), as a
    /// file address; empty when there is none.
    Q_INVOKABLE [[nodiscard]] QUrl localCopyUrl(qint64 entryId) const;
    /// The local paths among dropped addresses (remote addresses are left out).
    Q_INVOKABLE [[nodiscard]] QStringList localFilePaths(const QList<QUrl> &urls) const;
    /// Uploads the dropped files into the folder shown; the number queued.
    Q_INVOKABLE int uploadDropped(const QList<QUrl> &urls);

    /// The confirmation, then the restore and its message; the folder is not opened.
    QCoro::Task<> _handleFolderClickInTrash(qint64 entryId);

Q_SIGNALS:
    /// Picker mode: a folder was tapped; the picker has been asked to open it.
    void pickerFolderRequested(qint64 folderId);

private:
    explicit FileListActions(QObject *parent = nullptr);
    QString run(qint64 entryId, bool pickerMode, bool selectionMode);
    [[nodiscard]] DriveState *drive() const;
};
