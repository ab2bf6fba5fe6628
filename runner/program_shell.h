#pragma once
// The program's end of "abrinak/shell": keeps the paths handed over until the app
// asks for them, then pushes later ones at once.
#include <QStringList>

class ShellChannel;

class ProgramShell
{
public:
    /// `pending`: the upload paths of the program's own command line.
    ProgramShell(ShellChannel *channel, QStringList pending);
    ~ProgramShell();
    ProgramShell(const ProgramShell &) = delete;
    ProgramShell &operator=(const ProgramShell &) = delete;

    /// New paths from a later start.
    void deliver(const QStringList &paths);

    [[nodiscard]] bool appReady() const { return _appReady; }
    /// Paths kept for an app that has not asked yet are bounded: beyond this many,
    /// later starts wait (their hand-offs are not read) until it asks.
    static constexpr qsizetype maxPending = 100000;
    [[nodiscard]] bool canTakeMore() const { return _appReady || _pending.size() < maxPending; }
    [[nodiscard]] QStringList pending() const { return _pending; }

private:
    ShellChannel *_channel;
    QStringList _pending;
    bool _appReady = false;
};
