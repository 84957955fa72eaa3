// The floor of the start benchmark: what any client of this design must do
// before its first paint, and no more. A bare window program that also
// starts OLE and GDI+ and creates the WebBrowser object, the three things
// the client's window needs before it can show a page. Its window has the
// client's size, whose surface is a good part of any program's memory at
// rest. The client's start is read beside this one's; so is its memory.

#include <windows.h>
// After windows.h.
#include <exdisp.h>
#include <gdiplus.h>
#include <ole2.h>

#include "benchmarks/bare_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    if (FAILED(::OleInitialize(nullptr))) return 1;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    if (Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr) != Gdiplus::Ok) return 1;
    IWebBrowser2* browser = nullptr;
    ::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                       reinterpret_cast<void**>(&browser));
    const int result =
        bench::RunBareWindow(instance, show, L"VelFloorWindow", L"floor", WS_POPUP, RECT{125, 40, 1155, 760});
    if (browser) browser->Release();
    Gdiplus::GdiplusShutdown(gdiplusToken);
    ::OleUninitialize();
    return result;
}
