#pragma once
// The bar at the top centre of the screen in full screen: a click on it, or
// Esc or F11 while it has the keyboard, leaves full screen. A layered window
// with per-pixel alpha, drawn once from "fullbk.png"; it keeps that picture
// and has no painting of its own. It only reports to the main window: the
// mouse on it (which holds it in), the mouse leaving it (a new wait before
// it slides out) and a click (leave full screen, shortly); the sliding is
// the main window's.
//
// The main window owns it (CFullScreenMode::Bar): made on entering full
// screen, sent WM_CLOSE and deleted on leaving.

#include <windows.h>

#include "framework/Dialog.h"
#include "framework/skin/GdiPlusImage.h"
#include "shell/host/ClientHost.h"
#include "shell/fullscreen/FullScreenMode.h"

// The bar's picture in the skin folder.
extern const wchar_t kFullBarPicture[];

class CFullDlg : public CDialog {
public:
    CFullDlg(IClientHost& host, CFullScreenMode& mode);
    ~CFullDlg() override;

    // Creates the bar, hidden, owned by the host's window, topmost and
    // drawn. False when the dialog could not be made.
    bool Create();

    // Esc and F11 leave full screen at once.
    BOOL PreTranslateMessage(MSG* msg) override;

    // For the main window's tests.
    bool HasBackground() const { return static_cast<bool>(m_background); }
    bool IsHovered() const { return m_mode.BarHovered(); }
    bool IsPressed() const { return m_bPressed; }

protected:
    BOOL OnInitDialog() override;
    // Enter (IDOK): nothing. The bar has no default button, and shown it
    // holds the keyboard; the dialog's own OK would hide it while full
    // screen goes on.
    void OnOK() override;
    // WM_CLOSE and IDCANCEL: lets go of the picture; the window stays until
    // the object is deleted.
    void OnCancel() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void DrawLayered();
    void OnMouseMove();
    void OnMouseLeave();
    void OnLButtonDown();
    void OnLButtonUp();
    void TrackLeave();

    IClientHost& m_host;
    // Holds the one flag of the mouse being over the bar
    // (CFullScreenMode::BarHovered), which the main window's slide reads.
    CFullScreenMode& m_mode;
    int m_nWidth = CFullScreenMode::kBarWidth;
    int m_nHeight = CFullScreenMode::kBarHeight;
    ImagePtr m_background;
    // The left button went down on the bar and has not come up since.
    bool m_bPressed = false;
};
