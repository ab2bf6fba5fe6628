#pragma once
#include <QString>
#include <QStringList>

class QApplication;
class QQmlApplicationEngine;
class ShellChannel;

namespace abrinak {

/// Arguments the app module reads (the runner passes the rest through).
struct StartOptions
{
    QString configPath;        ///< --config PATH or ABRINAK_CONFIG, else the asset
    QString screenshotPath;    ///< --screenshot PATH: grab the window once and quit
    int screenshotAfterMs = 1500;
    bool quitAfterFirstFrame = false; ///< --quit-after-first-frame (start-up benchmark)
    int width = 1280;
    int height = 800;
    bool sizeGiven = false;    ///< --size WxH: wins over the desktop window's own size
    /// The program's end of "abrinak/shell" (files handed over); none: no shell uploads.
    ShellChannel *shellChannel = nullptr;
};

StartOptions parseStartOptions(const QStringList &arguments);

/// The app module's entry: schedules start-up on the running event loop. Start-up
/// failures print the reason and end the event loop with exit code 1.
void startApp(QApplication &app, const StartOptions &options);

/// The QML engine of the running root (null before start-up finishes).
QQmlApplicationEngine *engine();
/// Restores, shows and raises the main window (a later start of the program asks).
void showMainWindow();
/// Tears the root and the registry down so a test can start the app again.
void shutdownApp();

} // namespace abrinak
