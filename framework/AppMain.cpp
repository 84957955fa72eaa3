// The Unicode GUI entry point of every program: hands over to the
// application object. Only programs reference wWinMain, so the test
// executables that link the framework keep their own main.

#include "framework/WinApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand) {
    return AfxWinMain(instance, commandLine, showCommand);
}
