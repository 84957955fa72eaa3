#pragma once
// Gives any window with standard scroll bars the skinned bars of
// CSkinScrollBar without changing the window's code: a frame window
// ("SkinScrollBarFrame") takes the window's place, the window moves into a
// clipping child "LIMIT" so that its own bars fall outside the visible area,
// and two skinned bars stand where those bars would be. Their requests reach
// the window as its own WM_VSCROLL / WM_HSCROLL; the window's scroll state is
// copied back into them. SkinTargetWndProc, installed on the window, keeps
// the bars in step and removes the wrapper when the window goes.
//
// The frame object belongs to its window and is freed after it. Destroying
// the window alone gives it back to its old parent and removes the frame;
// destroying the frame's parent takes everything down once.

#include "alarm/SkinScrollBar.h"
#include "framework/Wnd.h"

constexpr UINT IDC_SKIN_HSCROLL = 100;
constexpr UINT IDC_SKIN_VSCROLL = 101;
constexpr UINT IDC_SKIN_LIMIT = 200;
constexpr UINT WM_SKINSCROLL_LAYOUT = WM_USER + 100;
extern const wchar_t kSkinScrollFrameName[];  // "SkinScrollBarFrame"
extern const wchar_t kSkinScrollLimitName[];  // "LIMIT"

class CSkinScrollWnd : public CWnd {
public:
    // Builds the wrapper around `hwnd`; FALSE when a window could not be made.
    BOOL AttachToWindow(HBITMAP bitmap, HWND hwnd);

    CSkinScrollBar& VerticalBar() { return m_sbVert; }
    CSkinScrollBar& HorizontalBar() { return m_sbHorz; }
    HWND Limit() const { return m_wndLimit.GetSafeHwnd(); }
    HWND Target() const { return m_hTarget; }
    int Corner() const { return m_nCorner; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    friend LRESULT CALLBACK SkinTargetWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    friend BOOL DetachSkinScrollBars(HWND hwnd);

    void OnSize(int width, int height);
    void OnScroll(UINT msg, int code, int position, HWND bar);
    void OnPaint();
    LRESULT OnSkinLayout(bool hasVertical, bool left);
    // What the window procedure adds after the window's own processing.
    void SyncBars();
    void LayoutAfterNcCalcSize(NCCALCSIZE_PARAMS* params);
    // Takes the window procedure and the link out of the window.
    void Unhook();

    int m_nThickness = 16;
    CSkinScrollBar m_sbHorz;
    CSkinScrollBar m_sbVert;
    CWnd m_wndLimit;
    HBITMAP m_hBmp = nullptr;
    bool m_bBusy = false;
    int m_nCorner = 0;
    WNDPROC m_pfnOldProc = nullptr;
    HWND m_hTarget = nullptr;
    // Set at the frame's WM_DESTROY: its children go with it, nothing is
    // moved back.
    bool m_bDestroying = false;
};

// Wraps the window; returns the new frame, or null when it could not be
// built (the window is then left as it was).
CSkinScrollWnd* AttachSkinScrollBars(HWND hwnd, HBITMAP bitmap);
// Undoes the wrapper of the window and destroys the frame; FALSE when the
// window has none.
BOOL DetachSkinScrollBars(HWND hwnd);
// The frame wrapped around a window, or null.
CSkinScrollWnd* GetSkinScrollFrame(HWND hwnd);
LRESULT CALLBACK SkinTargetWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
