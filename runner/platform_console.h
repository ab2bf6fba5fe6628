#pragma once

/// Windows: output goes to the console of the starting shell, or to a new one
/// under a debugger. Elsewhere the standard streams already work.
void attachConsole();
