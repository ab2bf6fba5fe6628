/*
 * Reacts to the state's change signal by scheduling the update dialog, and remembers the last
 * version handled so that repeated signals for it do nothing.
 */
#include "updates/update_listener.h"

#include "updates/update_state.h"

#include <QTimer>

UpdateListener::UpdateListener(UpdateState *state, QObject *parent)
    : QObject(parent)
    , _state(state)
{
    if (_state)
        connect(_state, &UpdateState::changed, this, &UpdateListener::_maybePrompt);
}

void UpdateListener::start()
{
    if (_state)
        _state->startAutoCheck();
}

void UpdateListener::_maybePrompt()
{
    if (!_state || _state->checking() || !_state->shouldPrompt())
        return;
    // A required update still prompts when the manifest turns off checks on start.
    if (_state->status() != UpdateState::UpdateStatus::required && !_state->settings().checkOnStart)
        return;
    const QString latest = _state->latestVersion();
    if (latest == _lastPrompted)
        return;
    // Recorded before the timer runs, so further changes meanwhile schedule no second dialog.
    _lastPrompted = latest;
    // After the change has been drawn, like a dialog opened on the next frame.
    QTimer::singleShot(0, this, [this] {
        if (_state)
            _state->showUpdateDialog();
    });
}
