#pragma once
// The whole app with its window, for a benchmark that drives the screens.
#include "main/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

// Names the preference store after the product, as the app does; before the
// application object is made.
inline void nameHarnessLikeTheApp()
{
    QApplication::setOrganizationName(QStringLiteral(ABRINAK_COMPANY));
    QApplication::setApplicationName(QStringLiteral(ABRINAK_PRODUCT));
}

// Starts the app at 1280x800 with the configuration named by the first argument.
// False, with the usage printed, when the arguments after CONFIG are missing.
inline bool startHarnessApp(QApplication &app, const char *argumentsAfterConfig)
{
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s CONFIG %s\n", qPrintable(args.value(0)), argumentsAfterConfig);
        return false;
    }
    abrinak::StartOptions o;
    o.configPath = args.at(1);
    o.width = 1280;
    o.height = 800;
    o.sizeGiven = true;
    abrinak::startApp(app, o);
    return true;
}

// Runs the event loop until done() holds or ms have passed; false on the time limit.
// Short slices, so that what a harness times is not blurred by the poll.
inline bool spinUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

inline void spin(int ms)
{
    spinUntil([] { return false; }, ms);
}
