#pragma once
// A reminder pop-up: modeless, topmost, 300 x 170, sliding up into its slot
// at the bottom right of the screen with the task and a button that starts
// the client. It owns its sound and deletes itself when its window goes.

#include <memory>

#include "alarm/ClockSound.h"
#include "framework/CString.h"
#include "framework/skin/GdiPlusFont.h"
#include "framework/skin/SkinPopup.h"

class CVelalarmDlg;

class CTipMsg : public CSkinPopup {
public:
    CTipMsg(const CString& task, CVelalarmDlg* mainDlg, int slot, std::unique_ptr<CClockSound> sound);

    int Slot() const { return m_nSlot; }
    // Screen y at which the slide stops moving it.
    int RestTop() const { return m_nRestTop; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }
    // Enter and Escape do not close a pop-up behind its close path.
    void OnOK() override {}
    void OnCancel() override {}

    void PaintPopup(Gdiplus::Graphics& graphics) override;
    void OnButtonAction(int id) override;

private:
    void OnClose();
    void OnLobby();

    CVelalarmDlg* m_pMainDlg;
    int m_nSlot;
    std::unique_ptr<CClockSound> m_sound;
    CString m_strTask;
    int m_nTimerId = 0;
    int m_nCurTop = 0;
    int m_nTargetTop = 0;
    int m_nRestTop = 0;
    int m_nX = 0;
    bool m_bClosing = false;
    SkinFont m_font;
    SkinFont m_smallFont;
    SkinFont m_boldFont;
};
