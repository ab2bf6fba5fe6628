/*
 * Draws a progress line that rewrites itself on a terminal, and lets a coroutine sleep until it is
 * poked or a time limit passes. update stores the count and draws at most about every 200 ms,
 * while finish draws the last state and ends the line. In the waiter, the timer and poke both lead
 * to wake, which resumes the stored coroutine once.
 */
#include "cli/cli_progress.h"

#include "cli/cli_entries.h"


CliProgress::CliProgress(QIODevice *terminal, qint64 totalBytes, QString label, qint64 alreadyDone)
    : _terminal(terminal)
    , _total(totalBytes)
    , _baseline(alreadyDone)
    , _label(std::move(label))
{
    _started.start();
}

// With 250 of 1000 done and a width of 20, the bar has 5 marks and 15 dashes. A total of 0 counts
// as complete, which avoids dividing by zero.
QString CliProgress::line(qint64 done, qint64 total, double bytesPerSecond, int barWidth)
{
    const double fraction = total > 0 ? std::clamp(double(done) / double(total), 0.0, 1.0) : 1.0;
    const int filled = int(fraction * barWidth);
    QString text = QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(barWidth - filled, QLatin1Char('-'))
        + QStringLiteral("] %1%").arg(int(fraction * 100), 3);
    text += QStringLiteral("  %1/s").arg(cliSizeText(qint64(bytesPerSecond)));
    // The time left needs a speed above 0. At 10 bytes per second, 750 remaining bytes take 75
    // seconds, shown as "1:15 left".
    if (bytesPerSecond > 0 && done < total) {
        const qint64 left = qint64(double(total - done) / bytesPerSecond);
        text += QStringLiteral("  %1:%2 left").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
    }
    return text;
}

void CliProgress::draw(qint64 done, const QString &current)
{
    const double seconds = std::max(0.001, double(_started.elapsed()) / 1000.0);
    // Bytes present before the start do not count towards the speed: from 800 to 900 in 2 seconds
    // is 50 per second, not 450.
    const double speed = double(std::max<qint64>(0, done - _baseline)) / seconds;
    QString text = QLatin1Char('\r') + line(done, _total, speed);
    const QString name = current.isEmpty() ? _label : current;
    if (!name.isEmpty())
        text += QStringLiteral("  ") + printableName(name).left(40);
    // Clears what a longer earlier line left.
    text += QStringLiteral("\x1b[K");
    _terminal->write(text.toUtf8());
    _drawn = true;
}

void CliProgress::update(qint64 doneBytes, const QString &current)
{
    // Stored even when nothing is drawn, because finish() draws from it.
    _done = doneBytes;
    if (!_terminal || _started.elapsed() - _lastDraw < 200)
        return;
    _lastDraw = _started.elapsed();
    draw(doneBytes, current);
}

void CliProgress::finish()
{
    // A transfer that ended within 200 ms without drawing leaves no line behind.
    if (!_terminal || (!_drawn && _started.elapsed() < 200))
        return;
    draw(_done, QString());
    _terminal->write("\n");
}

CliWaiter::CliWaiter()
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &CliWaiter::wake);
}

void CliWaiter::poke()
{
    _poked = true;
    wake();
}

// Does nothing unless a coroutine is waiting, so a timeout and a poke cannot both resume it.
void CliWaiter::wake()
{
    if (!_waiting)
        return;
    // The handle is cleared before the resume is queued, as the resumed coroutine may wait again
    // and store a new one.
    const std::coroutine_handle<> handle = std::exchange(_waiting, {});
    _timer.stop();
    // Queued, so the coroutine continues from the event loop and not inside the call to poke().
    QMetaObject::invokeMethod(this, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

// There is room for one handle, so only one coroutine may wait on a waiter at a time.
void CliWaiter::Awaiter::await_suspend(std::coroutine_handle<> handle)
{
    waiter->_waiting = handle;
    waiter->_timer.start(limit);
}
