#pragma once
// Keeps every console line (qDebug ... qFatal) while it lives, still passing each on
// to the handler before it: for tests that check what never reaches a log.
#include <QString>
#include <QtGlobal>

class ConsoleRecorder
{
public:
    ConsoleRecorder();
    ~ConsoleRecorder();
    ConsoleRecorder(const ConsoleRecorder &) = delete;
    ConsoleRecorder &operator=(const ConsoleRecorder &) = delete;

    /// The first line holding `text`; empty when none does.
    [[nodiscard]] QString lineWith(const QString &text) const;

private:
    QtMessageHandler _previous;
};
