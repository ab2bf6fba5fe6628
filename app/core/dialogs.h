#pragma once
// The app-wide dialogs, driven from C++ and shown by the QML root. State and the
// rules live here so that state objects and tests can use them without a window.
#include "core/screen_services.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

/// Completed when the loading overlay of its showing is hidden.
class LoadingHandle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool completed READ isCompleted NOTIFY completedChanged)
public:
    [[nodiscard]] bool isCompleted() const { return _completed; }
    void complete();
    /// Waits until the showing ends.
    QCoro::Task<> wait();
Q_SIGNALS:
    void completedChanged();

private:
    bool _completed = false;
};

/// The app-wide loading overlay: one showing at a time.
class LoadingDialog : public QObject, public LoadingOverlay
{
    Q_OBJECT
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    Q_PROPERTY(bool dismissible READ dismissible NOTIFY showingChanged)
    Q_PROPERTY(QString message READ message NOTIFY showingChanged)
    /// A QML component to show instead of the spinner and message (optional).
    Q_PROPERTY(QObject *child READ child NOTIFY showingChanged)
public:
    static LoadingDialog *instance();
    static const QString defaultMessage;

    /// Shows the overlay; while one shows, returns that showing's handle unchanged.
    Q_INVOKABLE LoadingHandle *show(bool dismissible = false, const QString &message = defaultMessage,
                                    QObject *child = nullptr);
    Q_INVOKABLE void hide();
    /// Back navigation: true when it may proceed. A showing overlay refuses it and
    /// hides itself when dismissible.
    Q_INVOKABLE bool handleBack() override;

    void showLoading(const QString &message) override { show(false, message); }
    void hideLoading() override { hide(); }
    void showDismissible(QObject *content, std::function<void()> hidden) override;

    [[nodiscard]] bool showing() const { return _showing; }
    [[nodiscard]] bool dismissible() const { return _dismissible; }
    [[nodiscard]] QString message() const { return _message; }
    [[nodiscard]] QObject *child() const { return _child; }

Q_SIGNALS:
    void showingChanged();

private:
    using QObject::QObject;
    bool _showing = false;
    bool _dismissible = false;
    QString _message;
    QPointer<QObject> _child;
    QPointer<LoadingHandle> _handle;
};

/// Snack bars, message and confirmation dialogs. The QML root hosts them; the
/// rules (replacement, display time, queueing, answers) live here.
class Dialogs : public QObject, public Confirmer, public SnackBarPresenter
{
    Q_OBJECT
    Q_PROPERTY(QString snackMessage READ snackMessage NOTIFY snackChanged)
    Q_PROPERTY(QString snackActionLabel READ snackActionLabel NOTIFY snackChanged)
    Q_PROPERTY(int snackSerial READ snackSerial NOTIFY snackChanged)
    /// Whether a snack bar shows (its message is not empty).
    Q_PROPERTY(bool snackVisible READ snackVisible NOTIFY snackChanged)
    /// Room the snack bar leaves at the bottom of the window: the tallest bar that a
    /// page showing now keeps there (a picker's buttons), so that it never covers them.
    Q_PROPERTY(qreal snackBottomInset READ snackBottomInset NOTIFY snackBottomInsetChanged)
    /// The message dialog that shows; empty when none.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    /// The confirmation that shows: its id (0 when none) and its translated texts.
    Q_PROPERTY(int confirmationId READ confirmationId NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmationTitle READ confirmationTitle NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmationMessage READ confirmationMessage NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmationConfirmText READ confirmationConfirmText NOTIFY confirmationChanged)
public:
    static Dialogs *instance();
    /// How long a snack bar shows.
    static constexpr int snackDurationMs = 4000;

    /// Replaces the snack bar that shows now, at once. Returns the snack bar's id.
    Q_INVOKABLE int showSnackBar(const QString &message, const QString &actionLabel = {});
    /// As above; `onAction` runs when the action button of this snack bar is pressed.
    int showSnackBar(const QString &message, const QString &actionLabel, std::function<void()> onAction);
    Q_INVOKABLE void hideSnackBar();
    /// `owner` keeps a bar of this height at the bottom while it shows; 0 releases
    /// it (as does the owner's destruction).
    Q_INVOKABLE void setSnackBottomBar(QObject *owner, qreal height);
    [[nodiscard]] qreal snackBottomInset() const;
    /// A modal message with the one button "ادامه". Messages asked for while one
    /// shows wait for it to close.
    Q_INVOKABLE void showMessageDialog(const QString &message);
    /// Closes the message dialog that shows (its button, or any other way).
    Q_INVOKABLE void dismissMessage();
    /// True only when the user pressed the confirm button; none otherwise.
    QCoro::Task<std::optional<bool>> showConfirmationDialog(QString confirmText, QString message, QString title);
    /// For QML callers: asks and returns the id; the answer comes as
    /// confirmationAnswered(id, confirmed) where false means no value.
    Q_INVOKABLE int requestConfirmation(const QString &confirmText, const QString &message, const QString &title);

    QCoro::Task<std::optional<bool>> askConfirmation(QString confirmText, QString message, QString title) override
    {
        return showConfirmationDialog(std::move(confirmText), std::move(message), std::move(title));
    }
    void presentSnackBar(const QString &message) override { showSnackBar(message); }

    [[nodiscard]] QString snackMessage() const { return _snackMessage; }
    [[nodiscard]] QString snackActionLabel() const { return _snackAction; }
    [[nodiscard]] int snackSerial() const { return _snackSerial; }
    [[nodiscard]] bool snackVisible() const { return !_snackMessage.isEmpty(); }
    [[nodiscard]] QString message() const { return _messages.isEmpty() ? QString() : _messages.constFirst(); }
    [[nodiscard]] int confirmationId() const { return _confirmations.isEmpty() ? 0 : _confirmations.constFirst().id; }
    [[nodiscard]] QString confirmationTitle() const;
    [[nodiscard]] QString confirmationMessage() const;
    [[nodiscard]] QString confirmationConfirmText() const;

    /// Called by the QML host when a confirmation closes (true only for confirm).
    /// Answers for an id that is not pending are ignored.
    Q_INVOKABLE void answerConfirmation(int id, bool confirmed);
    /// The action button of snack bar `serial` was pressed: runs its action, hides it.
    Q_INVOKABLE void snackActionTriggered(int serial);

Q_SIGNALS:
    void snackChanged();
    void snackBottomInsetChanged();
    void snackAction(int serial);
    void messageChanged();
    void messageRequested(const QString &message);
    void confirmationChanged();
    void confirmationRequested(int id, const QString &confirmText, const QString &message, const QString &title);
    void confirmationAnswered(int id, bool confirmed);

private:
    explicit Dialogs(QObject *parent = nullptr);
    struct Confirmation
    {
        int id = 0;
        QString confirmText;
        QString message;
        QString title;
    };
    QString _snackMessage;
    QString _snackAction;
    std::function<void()> _snackOnAction;
    int _snackSerial = 0;
    QTimer _snackTimer;
    QStringList _messages;
    QList<Confirmation> _confirmations;
    int _nextConfirmation = 1;
    QHash<QObject *, qreal> _bottomBars;
};
