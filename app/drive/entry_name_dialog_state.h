#pragma once
// The entry name dialog: creates a folder in the folder on display, or renames an
// entry, and keeps the backend's validation messages for the one field "name".
#include "core/lifetime.h"
#include "entries/file_entry.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

class DriveState;

class EntryNameDialogState : public QObject
{
    Q_OBJECT
    /// The entry to rename; 0 creates a folder.
    Q_PROPERTY(qint64 entryId READ entryId WRITE setEntryId NOTIFY subjectChanged)
    /// The type the title speaks of when creating ("folder" or "file").
    Q_PROPERTY(QString fileType READ fileType WRITE setFileType NOTIFY subjectChanged)
    Q_PROPERTY(QString title READ title NOTIFY subjectChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY subjectChanged)
    Q_PROPERTY(QString initialName READ initialName NOTIFY subjectChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submitStateChanged)
    /// Field errors by field name; the dialog shows "name".
    Q_PROPERTY(QVariantMap errors READ errors NOTIFY submitStateChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY submitStateChanged)
public:
    /// Without a drive state there is nothing to create or rename: submitting does nothing.
    explicit EntryNameDialogState(DriveState *drive, QObject *parent = nullptr);

    Q_INVOKABLE void submit(const QString &name);
    /// Where the selection of a name being renamed ends: before its last extension
    /// for a file ("report.final" of "report.final.pdf"), as file managers do; the
    /// whole name for a folder, a name without an extension and a dot file.
    Q_INVOKABLE [[nodiscard]] static int nameSelectionEnd(const QString &name, bool isFolder);
    Q_INVOKABLE [[nodiscard]] bool isFolder() const;
    QCoro::Task<FileEntryPtr> submitTask(QString name);

    [[nodiscard]] qint64 entryId() const { return _entryId; }
    void setEntryId(qint64 id);
    [[nodiscard]] QString fileType() const { return _fileType; }
    void setFileType(const QString &type);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString submitLabel() const;
    [[nodiscard]] QString initialName() const;
    [[nodiscard]] bool submitting() const { return _submitting; }
    [[nodiscard]] QVariantMap errors() const { return _errors; }
    [[nodiscard]] QString nameError() const { return _errors.value(QStringLiteral("name")).toString(); }

Q_SIGNALS:
    /// The entry or type the dialog is about, and so its texts.
    void subjectChanged();
    /// A submission started or ended (its field errors with it).
    void submitStateChanged();
    /// The dialog may close with this entry (the new folder or the renamed entry).
    void done(qint64 entryId);

private:
    [[nodiscard]] FileEntryPtr entry() const;
    QPointer<DriveState> _drive;
    qint64 _entryId = 0;
    QString _fileType = QStringLiteral("file");
    bool _submitting = false;
    QVariantMap _errors;
    Lifetime _lifetime;
};
