#pragma once
// Full-screen mode of the main window: whether it is on, and the slide of
// the full-screen bar at the top of the screen. The main window enters and
// leaves (it owns the window's rectangle); the bar comes with its own code.

#include <windows.h>

class CFullDlg;

class CFullScreenMode {
public:
    bool IsOn() const { return m_bFullScreen != 0; }
    // Only the mode: moving the window in and out is the owner's part.
    void SetOn(bool on) { m_bFullScreen = on ? 1 : 0; }
    // In full screen the mouse at the very top edge brings the bar back
    // only while it is fully slid out.
    bool ShouldSlideBarIn(bool mouseAtTopEdge) const { return IsOn() && mouseAtTopEdge && m_nFullBarPos < 0; }
    int BarPos() const { return m_nFullBarPos; }

    // The bar starts fully in (55 pixels) and not hovered.
    void Enter() {
        m_bFullScreen = 1;
        m_nFullBarLimit = kBarHeight;
        m_nFullBarPos = kBarHeight;
        m_bFullBarHover = 0;
    }
    void Leave() { m_bFullScreen = 0; }

    // The bar's slide, one step per tick of its timers. A slide-in step moves
    // the bar 10 pixels toward its limit and says whether it moved (false:
    // the limit was already reached). A slide-out step moves it 10 pixels
    // away and says whether it is still in sight.
    bool SlideInStep() {
        if (m_nFullBarPos >= m_nFullBarLimit) return false;
        m_nFullBarPos =
            m_nFullBarPos + kSlideStep > m_nFullBarLimit ? m_nFullBarLimit : m_nFullBarPos + kSlideStep;
        return true;
    }
    bool SlideOutStep() {
        m_nFullBarPos -= kSlideStep;
        return m_nFullBarPos >= 0;
    }
    // Where the bar stands on screen at its position, over a main window of
    // the given width whose top is mainTop.
    RECT BarRect(int mainWidth, int mainTop) const {
        const int left = (mainWidth - kBarWidth) / 2;
        const int top = mainTop + m_nFullBarPos - kBarHeight;
        return RECT{left, top, left + kBarWidth, top + kBarHeight};
    }
    // The mouse is over the bar: it stays in until the mouse leaves.
    bool BarHovered() const { return m_bFullBarHover != 0; }
    void SetBarHover(bool hover) { m_bFullBarHover = hover ? 1 : 0; }

    static constexpr int kBarWidth = 193;
    static constexpr int kSlideStep = 10;

    static constexpr int kBarHeight = 55;

    // The bar at the top of the screen while in full screen (the main
    // window owns it), or null.
    CFullDlg* Bar() const { return m_pFullBar; }
    void SetBar(CFullDlg* bar) { m_pFullBar = bar; }

private:
    int m_bFullScreen = 0;
    int m_nFullBarPos = 0;
    // Slide limit of the bar (55 once the bar exists).
    int m_nFullBarLimit = 0;
    int m_bFullBarHover = 0;
    CFullDlg* m_pFullBar = nullptr;
};
