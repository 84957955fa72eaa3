#pragma once
// The main window in this test process, on the tests' display. The test
// executable lives in a program folder of its own (skins\web beside it,
// bin\Config.ini below it), as the client does.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/CString.h"
#include "framework/skin/GdiPlusImage.h"
#include "shell/mainwnd/MainWnd.h"
#include "tests/support/Harness.h"
#include "tests/support/XInput.h"

// Everything handed to the shell by the main window's seam while the fixture runs.
struct ShellOpenCall {
    CString file, parameters, directory;
    int show;
};
extern std::vector<ShellOpenCall> g_shellOpens;
// The texts of the modal boxes the main window asked for while the fixture runs.
extern std::vector<CString> g_messageBoxes;

// The windows the application object makes for the main window: the real
// web tab and portal dialogs, unless a test puts in its own maker.
class TestClientWindows : public IClientWindows {
public:
    std::function<HWND(IClientHost& host, const WebTabRequest& request)> webTab;
    std::function<void(IClientHost& host, PortalDialog dialog, const CString& url)> portalDialog;

    HWND CreateWebTab(IClientHost& host, const WebTabRequest& request) override;
    void ShowPortalDialog(IClientHost& host, PortalDialog dialog, const CString& url) override;
};

class MainWndTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program folder (with its trailing backslash) and its settings file.
    static CString ProgramDir();
    static CString ConfigIni();
    static void WriteSetting(const wchar_t* key, const wchar_t* value);
    static CString ReadSetting(const wchar_t* key);
    static std::unique_ptr<Gdiplus::Bitmap> LoadSkin(const wchar_t* name);

    // The shell, whose calls land in g_shellOpens; the modal boxes (the
    // system's and the client's own), which land in g_messageBoxes and
    // answer Cancel (a test must never wait for a hand on a real box); a
    // fixed machine identity and application-data folder (ProgramDir() +
    // "appdata"); and the machine's own network check, program starts, tray
    // and Run values and the portal's fetch (the loopback portal). The
    // capture's save prompt is left to the test that reaches it.
    static MainWndSeams RecordingSeams();
    // Makes and creates the main window, with RecordingSeams() unless given
    // others, and m_windows.
    CMainWnd& CreateMain();
    CMainWnd& CreateMain(MainWndSeams seams);
    // Shows the window, gives it the keyboard and waits until its skin is on screen.
    void ShowMain();
    void DestroyMain();
    HWND Main() const { return m_main ? m_main->GetSafeHwnd() : nullptr; }

    // The window's rectangle on screen, and a client rectangle as a screen rectangle.
    RECT WindowRect() const;
    RECT ScreenRect(const RECT& client) const;
    // xdotool text of the centre of a client rectangle, or of a client point.
    std::string Centre(const RECT& client) const;
    std::string At(int clientX, int clientY) const;
    // xdotool commands that give the main window's X window the keyboard:
    // Wine passes keys from there to the thread's focus window (the main
    // window, or the modal box over it).
    std::string KeyboardToMain() const;
    // Puts the pointer outside the window.
    void ParkPointer() const;
    // Moves the pointer onto the centre of a client rectangle so that the
    // window surely gets a mouse move there: Wine turns the pointer's
    // entering the window from where no window of Wine's stands (the parked
    // pointer) into no mouse message at times, so the last step is a move
    // within the window.
    void MoveOntoCentre(const RECT& client) const;
    // Saves the screen under the tests' folder for a person to look at.
    static void SaveScreen(const wchar_t* name);

    // Declared first: the window uses it until it goes.
    TestClientWindows m_windows;
    std::unique_ptr<CMainWnd> m_main;
};

// Pixels of a screen rectangle that differ from a reference shot of it by
// more than a small tolerance.
int CountChangedPixels(const harness::ScreenShot& before, const harness::ScreenShot& after);
// Pixels of a shot within `tolerance` of a colour (0xRRGGBB).
int CountPixelsNear(const harness::ScreenShot& shot, COLORREF colour, int tolerance);
// The colour of a skin picture's pixel as 0xRRGGBB.
COLORREF SkinPixel(Gdiplus::Bitmap* bitmap, int x, int y);
