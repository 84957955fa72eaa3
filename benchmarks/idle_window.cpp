// The reference of the idle benchmark: the barest window program there is,
// one shown window and a message loop, no timers. What the client costs at
// rest is read beside what this costs.

#include "benchmarks/bare_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    return bench::RunBareWindow(instance, show, L"VelIdleWindow", L"idle", WS_OVERLAPPEDWINDOW,
                                RECT{100, 100, 740, 580});
}
