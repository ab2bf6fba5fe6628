#pragma once
// Hands files and addresses to the desktop's programs (the default application
// of a file, the browser, the mail program) and says whether one took them: a
// desktop without a handler is a failure the user is told of, not a console line.
#include <QCoroTask>
#include <QString>
#include <QUrl>

class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;
    /// True when a program took the file or address.
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};

/// The desktop's own opener. On Linux the desktop portal when the session has one,
/// else (or when the portal refuses) it runs xdg-open and reads its exit status
/// (xdg-open only prints "no method available" when nothing handles the address;
/// a process started in the background would look like success). A handler that
/// is still running after `settleMs` has taken the address. Elsewhere, and
/// without xdg-open, QDesktopServices.
class SystemDesktopOpener : public DesktopOpener
{
public:
    static constexpr int settleMs = 5000;
    QCoro::Task<bool> open(QUrl url) override;
};
