#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class UpdateState;

/// Sits around the whole app: starts the automatic checks and opens the update
/// dialog by itself when an update is due, once per version.
class UpdateListener : public QObject
{
    Q_OBJECT
public:
    /// Listens to the update state from now until it is destroyed.
    explicit UpdateListener(UpdateState *state, QObject *parent = nullptr);
    /// Runs the automatic checks; the app calls it after its first frame.
    void start();
    /// On every change of the update state: opens the dialog for a version not
    /// prompted for yet, when it is due.
    void _maybePrompt();

private:
    QPointer<UpdateState> _state;
    QString _lastPrompted;
};
