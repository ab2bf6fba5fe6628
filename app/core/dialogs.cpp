/*
 * Keeps the state behind the loading overlay, snack bar, message dialogs and confirmations, and
 * tells the QML host about changes through signals. The overlay has one showing at a time,
 * represented by a LoadingHandle that completes when it is hidden. A snack bar is replaced by the
 * next one, whereas messages and confirmations queue and the first entry is the one on screen.
 * Answers are matched by id, so a late or foreign one changes nothing.
 */
#include "core/dialogs.h"

#include "core/localization.h"

#include <QCoroSignal>

#include <algorithm>

const QString LoadingDialog::defaultMessage = QStringLiteral("لطفا صبر کنید...");

void LoadingHandle::complete()
{
    if (_completed)
        return;
    // Set before the signal, so a listener that asks isCompleted() or calls wait() again does not
    // wait for a signal that comes only once.
    _completed = true;
    Q_EMIT completedChanged();
}

QCoro::Task<> LoadingHandle::wait()
{
    if (_completed)
        co_return;
    co_await qCoro(this, &LoadingHandle::completedChanged);
}

LoadingDialog *LoadingDialog::instance()
{
    static LoadingDialog *self = new LoadingDialog();
    return self;
}

LoadingHandle *LoadingDialog::show(bool dismissible, const QString &message, QObject *child)
{
    // A second caller shares the running showing: its own message, child and dismissible flag are
    // ignored, and one hide() ends it for both.
    if (_showing && _handle)
        return _handle;
    _showing = true;
    _dismissible = dismissible;
    _message = message.isEmpty() ? defaultMessage : message;
    _child = child;
    // Kept apart from _handle: a listener may hide the overlay again before this returns.
    auto *handle = new LoadingHandle();
    handle->setParent(this);
    _handle = handle;
    Q_EMIT showingChanged();
    return handle;
}

void LoadingDialog::showDismissible(QObject *content, std::function<void()> hidden)
{
    LoadingHandle *handle = show(true, defaultMessage, content);
    if (!hidden)
        return;
    // A listener of showingChanged may have hidden the overlay inside show(). completedChanged has
    // then already been emitted, so `hidden` has to be called directly. The handle is still
    // readable because hide() deletes it only later.
    if (handle->isCompleted())
        hidden();
    else
        connect(handle, &LoadingHandle::completedChanged, this, std::move(hidden), Qt::SingleShotConnection);
}

void LoadingDialog::hide()
{
    const bool was = _showing;
    _showing = false;
    _dismissible = false;
    _child = nullptr;
    // The member is cleared before complete(), so a listener that calls show() at once gets a new
    // showing. deleteLater() keeps the handle alive for those still using it in this call.
    if (_handle) {
        LoadingHandle *h = _handle;
        _handle = nullptr;
        h->complete();
        h->deleteLater();
    }
    if (was)
        Q_EMIT showingChanged();
}

bool LoadingDialog::handleBack()
{
    if (!_showing)
        return true;
    if (_dismissible)
        hide();
    // Also false when the overlay has just been hidden: that back press is used up by closing it.
    return false;
}

Dialogs::Dialogs(QObject *parent)
    : QObject(parent)
{
    _snackTimer.setSingleShot(true);
    _snackTimer.setInterval(snackDurationMs);
    connect(&_snackTimer, &QTimer::timeout, this, &Dialogs::hideSnackBar);
}

Dialogs *Dialogs::instance()
{
    static Dialogs *self = new Dialogs();
    return self;
}

void Dialogs::setSnackBottomBar(QObject *owner, qreal height)
{
    if (!owner)
        return;
    const qreal before = snackBottomInset();
    if (height > 0) {
        // An owner that only changes its height keeps its one connection. On destruction the
        // pointer serves merely as the key to remove.
        if (!_bottomBars.contains(owner))
            connect(owner, &QObject::destroyed, this, [this, owner] { setSnackBottomBar(owner, 0); });
        _bottomBars.insert(owner, height);
    } else if (_bottomBars.remove(owner)) {
        disconnect(owner, &QObject::destroyed, this, nullptr);
    }
    // Only the tallest bar counts: with bars of 40 and 60, releasing the 40 one leaves the inset
    // at 60 and emits nothing.
    if (snackBottomInset() != before)
        Q_EMIT snackBottomInsetChanged();
}

qreal Dialogs::snackBottomInset() const
{
    qreal tallest = 0;
    for (const qreal h : _bottomBars)
        tallest = std::max(tallest, h);
    return tallest;
}

int Dialogs::showSnackBar(const QString &message, const QString &actionLabel)
{
    return showSnackBar(message, actionLabel, {});
}

int Dialogs::showSnackBar(const QString &message, const QString &actionLabel, std::function<void()> onAction)
{
    // A new snack bar replaces the one showing now instead of queuing behind it,
    // and gets the full display time.
    _snackMessage = trans(message);
    _snackAction = actionLabel.isEmpty() ? QString() : trans(actionLabel);
    _snackOnAction = std::move(onAction);
    // Changes even when the same text is shown again, which lets snackActionTriggered() tell a
    // press on a replaced bar from one on the current bar.
    ++_snackSerial;
    _snackTimer.start();
    Q_EMIT snackChanged();
    return _snackSerial;
}

void Dialogs::hideSnackBar()
{
    _snackTimer.stop();
    if (_snackMessage.isEmpty())
        return;
    _snackMessage.clear();
    _snackAction.clear();
    _snackOnAction = {};
    Q_EMIT snackChanged();
}

void Dialogs::snackActionTriggered(int serial)
{
    if (serial != _snackSerial || _snackMessage.isEmpty())
        return;
    // Taken out first because hideSnackBar() clears it. The action runs last, so a snack bar that
    // it shows is not hidden again here.
    const auto action = std::move(_snackOnAction);
    hideSnackBar();
    Q_EMIT snackAction(serial);
    if (action)
        action();
}

void Dialogs::showMessageDialog(const QString &message)
{
    const QString text = trans(message);
    _messages.append(text);
    Q_EMIT messageRequested(text);
    // With others waiting ahead of it, the message on screen has not changed; dismissMessage()
    // announces this one when its turn comes.
    if (_messages.size() == 1)
        Q_EMIT messageChanged();
}

void Dialogs::dismissMessage()
{
    if (_messages.isEmpty())
        return;
    _messages.removeFirst();
    Q_EMIT messageChanged();
}

QString Dialogs::confirmationTitle() const
{
    return _confirmations.isEmpty() ? QString() : _confirmations.constFirst().title;
}

QString Dialogs::confirmationMessage() const
{
    return _confirmations.isEmpty() ? QString() : _confirmations.constFirst().message;
}

QString Dialogs::confirmationConfirmText() const
{
    return _confirmations.isEmpty() ? QString() : _confirmations.constFirst().confirmText;
}

int Dialogs::requestConfirmation(const QString &confirmText, const QString &message, const QString &title)
{
    // Ids start at 1, since confirmationId() uses 0 for none.
    const int id = _nextConfirmation++;
    _confirmations.append({id, trans(confirmText), trans(message), trans(title)});
    Q_EMIT confirmationRequested(id, _confirmations.constLast().confirmText, _confirmations.constLast().message,
                                 _confirmations.constLast().title);
    if (_confirmations.size() == 1)
        Q_EMIT confirmationChanged();
    return id;
}

void Dialogs::answerConfirmation(int id, bool confirmed)
{
    const auto it = std::find_if(_confirmations.begin(), _confirmations.end(),
                                 [id](const Confirmation &c) { return c.id == id; });
    if (it == _confirmations.end())
        return;
    // An entry still waiting in the queue can be answered too; the one on screen then stays and
    // confirmationChanged is not emitted.
    const bool wasShowing = it == _confirmations.begin();
    _confirmations.erase(it);
    if (wasShowing)
        Q_EMIT confirmationChanged();
    Q_EMIT confirmationAnswered(id, confirmed);
}

QCoro::Task<std::optional<bool>> Dialogs::showConfirmationDialog(QString confirmText, QString message, QString title)
{
    const int id = requestConfirmation(confirmText, message, title);
    for (;;) {
        // The signal reports every confirmation's answer, so the coroutine keeps waiting until its
        // own id comes by. With ids 1 and 2 pending, the answer to 1 sends the waiter for 2 round
        // the loop again.
        const auto [answeredId, confirmed] = co_await qCoro(this, &Dialogs::confirmationAnswered);
        if (answeredId != id)
            continue;
        if (confirmed)
            co_return true;
        co_return std::nullopt;
    }
}
