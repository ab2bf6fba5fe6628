#pragma once

/// `abrinak --check-installation`: what the program loads by name at run time,
/// loaded now instead of when a user first opens the screen that needs it. Every
/// screen's QML (and so every QML module and plugin it imports), the SQLite driver
/// and the media back end's decoders of the previews. Prints each thing that
/// fails to load and returns the exit status: 0 when all load, 1 otherwise.
/// Needs the application object and a platform (offscreen will do), no window.
int checkInstallation();
