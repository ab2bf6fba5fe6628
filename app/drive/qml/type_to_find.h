#pragma once
// Type to find in a listing, as file managers do: letters typed in a short run
// move the keyboard to the next entry whose name starts with them. Rows waiting
// for their page are fetched when the rows fetched hold no match after the
// current one; the keyboard moves (`found`) as soon as the match's page comes.
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class DriveEntriesModel;
class DriveState;

class TypeToFind : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The listing whose names are searched.
    Q_PROPERTY(DriveEntriesModel *model READ model WRITE setModel NOTIFY modelChanged)
    /// Fetches the pages of rows still waiting (none: only the rows fetched are searched).
    Q_PROPERTY(DriveState *drive READ drive WRITE setDrive NOTIFY driveChanged)
public:
    /// A pause longer than this starts a new search (and ends one waiting for pages).
    static constexpr int pauseMs = 1000;

    explicit TypeToFind(QObject *parent = nullptr);

    [[nodiscard]] DriveEntriesModel *model() const { return _model; }
    void setModel(DriveEntriesModel *model);
    [[nodiscard]] DriveState *drive() const { return _drive; }
    void setDrive(DriveState *drive);

    /// Whether a key with this text and these modifiers types into the search
    /// (letters and digits without Ctrl, Alt or Meta; a space only inside a run,
    /// as alone it toggles the entry).
    Q_INVOKABLE [[nodiscard]] bool takes(const QString &text, int modifiers) const;
    /// Adds the text to the run and gives the row to move to (-1: none now; the
    /// keyboard stays where it is, or moves by `found` once rows waiting come).
    Q_INVOKABLE int type(const QString &text, int currentRow);
    /// Ends a search waiting for pages (the keyboard moved another way).
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void modelChanged();
    void driveChanged();
    /// The row a search that waited for pages found.
    void found(int row);

private:
    /// The model's names and which rows wait for their page, by row.
    struct Rows
    {
        QStringList names;
        QList<bool> waiting;
    };
    [[nodiscard]] Rows _rows() const;
    /// The match from `start` on: a row, -1 or (unless `skipWaiting`: rows
    /// waiting for their page are passed over) a wait for pages.
    [[nodiscard]] int _look(const Rows &rows, int start, bool skipWaiting) const;
    void _lookAgain();

    QPointer<DriveEntriesModel> _model;
    QPointer<DriveState> _drive;
    QString _typed;
    QElapsedTimer _lastKey;
    /// Where the search waiting for pages starts (-1: none waits).
    int _waitingFrom = -1;
    QTimer _waitEnds;
    QMetaObject::Connection _rowsChanged[3];
};
