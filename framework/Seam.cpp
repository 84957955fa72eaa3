#include "framework/Seam.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

void EndForSeamNotGiven(const char* name) noexcept {
    char text[256];
    std::snprintf(text, sizeof(text), "seam not given: %s\n", name ? name : "(unnamed)");
    std::fputs(text, stderr);
    std::fflush(stderr);
    ::OutputDebugStringA(text);
    // Not abort(): the runtime may answer it with a box, which nobody would
    // close in a test run.
    std::_Exit(3);
}
