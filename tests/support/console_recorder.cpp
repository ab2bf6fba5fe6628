/*
 * Records messages through a Qt message handler, a plain function for the whole process, which is
 * why its state sits at file level.
 */
#include "support/console_recorder.h"

#include <QMutex>

namespace {
QMutex mutex;
QStringList recorded;
QtMessageHandler forward = nullptr;

void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // Messages may come from several threads. The lock covers just the append, so the
        // forwarded handler runs without it.
        QMutexLocker lock(&mutex);
        recorded.append(message);
    }
    if (forward)
        forward(type, context, message);
}
} // namespace

ConsoleRecorder::ConsoleRecorder()
    : _previous(qInstallMessageHandler(record))
{
    forward = _previous;
}

ConsoleRecorder::~ConsoleRecorder()
{
    qInstallMessageHandler(_previous);
    forward = nullptr;
}

QString ConsoleRecorder::lineWith(const QString &text) const
{
    QMutexLocker lock(&mutex);
    for (const QString &line : std::as_const(recorded))
        if (line.contains(text))
            return line;
    return {};
}
