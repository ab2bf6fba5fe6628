#pragma once
// Processes a test starts (the local backend, a bus, a keyring) must not outlive
// the test: a crashed test would otherwise leave them running, holding the output
// pipe ctest waits on.
#include <QProcess>

/// Makes the process started next by `process` get SIGKILL when this process ends,
/// however it ends (Linux; elsewhere nothing changes). The kernel ties the signal
/// to the starting thread: start it from one that lives as long as the test.
void dieWithThisProcess(QProcess &process);
