// A library without registration exports, for the repair tests.
#include <windows.h>

extern "C" __declspec(dllexport) int VelPlainLibraryMarker() {
    return 7;
}
