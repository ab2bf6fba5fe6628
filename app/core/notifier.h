#pragma once
#include "core/json.h"

#include <QString>
#include <optional>

/// What a notice is about, which tells the desktop its category and urgency.
enum class NoticeKind {
    general,          ///< no category, normal urgency
    transfer,         ///< work under way ("transfer"), low urgency: it does not interrupt
    transferComplete, ///< finished work ("transfer.complete"), normal urgency
    transferError,    ///< failed work ("transfer.error"), critical: it stays until seen
};

/// Desktop notifications as the rest of the app sees them. The notifications
/// service implements it; tests pass a recording fake.
class Notifier
{
public:
    virtual ~Notifier() = default;
    /// Shows a notification; the same id replaces the one showing. Without
    /// `localId` a random id in 0..9999 is used. Returns the id.
    virtual int notify(const QString &title, const Json &payload, const std::optional<QString> &body = std::nullopt,
                       std::optional<int> localId = std::nullopt, NoticeKind kind = NoticeKind::general) = 0;
    virtual void cancel(int id) = 0;
};
