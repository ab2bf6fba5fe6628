#include "platform_console.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <cstdio>
#endif

void attachConsole()
{
#ifdef Q_OS_WIN
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
        if (::AllocConsole()) {
            FILE *unused = nullptr;
            freopen_s(&unused, "CONOUT$", "w", stdout);
            freopen_s(&unused, "CONOUT$", "w", stderr);
        }
    }
#endif
}
