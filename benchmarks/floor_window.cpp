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

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    if (FAILED(::OleInitialize(nullptr))) return 1;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    if (Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr) != Gdiplus::Ok) return 1;
    IWebBrowser2* browser = nullptr;
    ::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                       reinterpret_cast<void**>(&browser));

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"VelFloorWindow";
    if (!::RegisterClassW(&windowClass)) return 1;
    HWND window = ::CreateWindowExW(0, L"VelFloorWindow", L"floor", WS_POPUP, 125, 40, 1030, 720,
                                    nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    ::ShowWindow(window, show);
    ::UpdateWindow(window);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (browser) browser->Release();
    Gdiplus::GdiplusShutdown(gdiplusToken);
    ::OleUninitialize();
    return 0;
}
