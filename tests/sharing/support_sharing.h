#pragma once
// Fakes of the screen services for the sharing states: snack bars and share
// facility that record, a confirmation that answers as told.
#include "core/screen_services.h"
#include "sharing/share_facility.h"

#include <QStringList>
#include <optional>

struct RecordingSnackBars : SnackBarPresenter
{
    QStringList messages;
    void presentSnackBar(const QString &message) override { messages.append(message); }
    [[nodiscard]] QString last() const { return messages.isEmpty() ? QString() : messages.constLast(); }
};

struct AnsweringConfirmer : Confirmer
{
    std::optional<bool> answer;
    QStringList asked;
    QCoro::Task<std::optional<bool>> askConfirmation(QString confirmText, QString message, QString title) override
    {
        asked = {title, message, confirmText};
        co_return answer;
    }
};

struct RecordingShareFacility : ShareFacility
{
    QStringList copied;
    QList<QPair<QString, QString>> shared;
    void copyText(const QString &text) override { copied.append(text); }
    bool answer = true;
    QCoro::Task<bool> share(QString text, QString subject) override
    {
        shared.append({text, subject});
        co_return answer;
    }
};
