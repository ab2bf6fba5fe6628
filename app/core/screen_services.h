#pragma once
// What state objects may ask of the screens, as small interfaces handed in at
// construction. The app's dialogs implement them; tests pass the real ones or fakes.
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QObject;

/// Asks the user to confirm an action.
class Confirmer
{
public:
    virtual ~Confirmer() = default;
    /// True only when the user pressed the confirm button; none otherwise.
    virtual QCoro::Task<std::optional<bool>> askConfirmation(QString confirmText, QString message, QString title) = 0;
};

/// Shows a short message in a snack bar.
class SnackBarPresenter
{
public:
    virtual ~SnackBarPresenter() = default;
    virtual void presentSnackBar(const QString &message) = 0;
};

/// The app-wide loading overlay.
class LoadingOverlay
{
public:
    virtual ~LoadingOverlay() = default;
    /// Shows the overlay, not dismissible, with an already translated message.
    virtual void showLoading(const QString &message) = 0;
    virtual void hideLoading() = 0;
    /// Shows the overlay dismissible by back navigation, with `content` (a component
    /// the screens know; none: the spinner and message) as its card. `hidden` runs
    /// once when that showing ends, by any means. While one shows, nothing changes
    /// and `hidden` waits for that showing. An overlay that cannot be dismissed
    /// shows its message and never reports.
    virtual void showDismissible(QObject *content, std::function<void()> hidden)
    {
        Q_UNUSED(content);
        Q_UNUSED(hidden);
        showLoading(QString());
    }
    /// Back navigation: true when it may proceed. A showing overlay refuses it and
    /// hides itself when dismissible.
    virtual bool handleBack() = 0;
};

/// Shows the loading overlay for as long as it lives: the overlay goes away when
/// the work it covers ends, however it ends (a failure, or the task's object gone).
class LoadingOverlayScope
{
public:
    /// `message` is already translated; without an overlay nothing shows.
    LoadingOverlayScope(LoadingOverlay *overlay, const QString &message)
        : _overlay(overlay)
    {
        if (_overlay)
            _overlay->showLoading(message);
    }
    ~LoadingOverlayScope() { hide(); }
    LoadingOverlayScope(const LoadingOverlayScope &) = delete;
    LoadingOverlayScope &operator=(const LoadingOverlayScope &) = delete;

    /// Hides it before the scope ends (once).
    void hide()
    {
        if (_overlay)
            std::exchange(_overlay, nullptr)->hideLoading();
    }

private:
    LoadingOverlay *_overlay;
};
