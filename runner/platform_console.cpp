/*
 * Joins the starting shell's console on Windows or opens one under a debugger; elsewhere it
 * compiles to an empty function.
 */
#include "platform_console.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#endif

void attachConsole()
{
#ifdef Q_OS_WIN
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
        if (::AllocConsole()) {
            FILE *unused = nullptr;
            // The C streams do not move to a newly allocated console by themselves.
            freopen_s(&unused, "CONOUT$", "w", stdout);
            freopen_s(&unused, "CONOUT$", "w", stderr);
        }
    }
#endif
}
