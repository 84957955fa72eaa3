// desktop_holder.exe: brings up Wine's desktop for a test run and keeps it
// up until the run's wineserver stops.
//
// The first program that needs the desktop window makes Wine start its
// desktop process (explorer.exe /desktop), and that process inherits the
// program's standard error: Wine hands every process it starts the Unix
// descriptor 2 of its parent. The desktop then lives for as long as any
// program uses it, which in a parallel test run is minutes. When the first
// program was a test, its standard error is ctest's pipe, and ctest waits for
// the pipe to close: a test that passed in half a second ran until its
// time-out. Started by the test services with its output discarded, this
// program is the one that starts the desktop, and it stays a user of it, so
// the desktop never closes and restarts under a test between two programs.
//
// Usage: desktop_holder.exe <ready file>
//   the file is written once the desktop window exists; then the program
//   waits to be ended (wineserver -k ends it with the services).

#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 2;
    if (!::GetDesktopWindow()) return 1;
    HANDLE ready = ::CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    ::CloseHandle(ready);
    ::LocalFree(argv);
    for (;;) ::Sleep(INFINITE);
}
