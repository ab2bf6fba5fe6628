#include "core/dialogs.h"

#include "core/localization.h"

#include <QCoroSignal>

const QString LoadingDialog::defaultMessage = QStringLiteral("لطفا صبر کنید...");

void LoadingHandle::complete()
{
    if (_completed)
        return;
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
    if (_showing && _handle)
        return _handle;
    _showing = true;
    _dismissible = dismissible;
    _message = message.isEmpty() ? defaultMessage : message;
    _child = child;
    _handle = new LoadingHandle();
    _handle->setParent(this);
    Q_EMIT showingChanged();
    return _handle;
}

void LoadingDialog::hide()
{
    const bool was = _showing;
    _showing = false;
    _dismissible = false;
    _child = nullptr;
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
    return false;
}

Dialogs *Dialogs::instance()
{
    static Dialogs *self = new Dialogs();
    return self;
}

int Dialogs::showSnackBar(const QString &message, const QString &actionLabel)
{
    // A new snack bar replaces the one showing now instead of queuing behind it.
    _snackMessage = trans(message);
    _snackAction = actionLabel;
    ++_snackSerial;
    Q_EMIT snackChanged();
    return _snackSerial;
}

void Dialogs::hideSnackBar()
{
    if (_snackMessage.isEmpty())
        return;
    _snackMessage.clear();
    _snackAction.clear();
    Q_EMIT snackChanged();
}

void Dialogs::snackActionTriggered(int serial)
{
    Q_EMIT snackAction(serial);
}

void Dialogs::showMessageDialog(const QString &message)
{
    Q_EMIT messageRequested(trans(message));
}

void Dialogs::answerConfirmation(int id, bool confirmed)
{
    Q_EMIT confirmationAnswered(id, confirmed);
}

QCoro::Task<std::optional<bool>> Dialogs::showConfirmationDialog(QString confirmText, QString message, QString title)
{
    const int id = _nextConfirmation++;
    Q_EMIT confirmationRequested(id, trans(confirmText), trans(message), trans(title));
    for (;;) {
        const auto [answeredId, confirmed] = co_await qCoro(this, &Dialogs::confirmationAnswered);
        if (answeredId != id)
            continue;
        if (confirmed)
            co_return true;
        co_return std::nullopt;
    }
}
