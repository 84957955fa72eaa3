#pragma once
// Full-screen mode of the main window: whether it is on, and the slide of
// the full-screen bar at the top of the screen. Entering and leaving, and
// the bar itself, come with the tab actions.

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

private:
    int m_bFullScreen = 0;
    int m_nFullBarPos = 0;
    // Slide limit of the bar (55 once the bar exists).
    int m_nFullBarLimit = 0;
    int m_bFullBarHover = 0;
    CFullDlg* m_pFullBar = nullptr;
};
