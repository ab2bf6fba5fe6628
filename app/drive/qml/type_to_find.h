#pragma once
// Type to find in a listing, as file managers do: letters typed in a short run
// move the keyboard to the next entry whose name starts with them.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class DriveEntriesModel;

class TypeToFind : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The listing whose names are searched.
    Q_PROPERTY(DriveEntriesModel *model READ model WRITE setModel NOTIFY modelChanged)
public:
    /// A pause longer than this starts a new search.
    static constexpr int pauseMs = 1000;

    explicit TypeToFind(QObject *parent = nullptr);

    [[nodiscard]] DriveEntriesModel *model() const { return _model; }
    void setModel(DriveEntriesModel *model);

    /// Whether a key with this text and these modifiers types into the search
    /// (letters and digits without Ctrl, Alt or Meta; a space only inside a run,
    /// as alone it toggles the entry).
    Q_INVOKABLE [[nodiscard]] bool takes(const QString &text, int modifiers) const;
    /// Adds the text to the run and gives the row to move to (-1: none; the
    /// keyboard stays where it is).
    Q_INVOKABLE int type(const QString &text, int currentRow);

Q_SIGNALS:
    void modelChanged();

private:
    QPointer<DriveEntriesModel> _model;
    QString _typed;
    QElapsedTimer _lastKey;
};
