#pragma once
// The capture tool's small toolbar under the selection: pen, save, cancel
// and finish, painted from shot.png (icons and the finish face),
// shotbut.png (hover backgrounds) and shotpl.png (separator). Its buttons
// have no pressed state and act on a release while hovered; each posts its
// message to the capture window. Esc on it ends the capture as on the
// capture window.

#include "framework/Dialog.h"
#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/SkinButtonSet.h"

class IClientHost;

class CElastica : public CDialog {
public:
    enum ButtonId { kFinish = 1, kCancel, kSave, kPen };
    // Only the button under the mouse is lit: a quick move can skip the gap
    // between two buttons.
    static constexpr SkinButton kButtons[] = {
        {kFinish, {SkinActs::kWhileLit, SkinPress::kNotShown, kLitInTurn}},
        {kCancel, {SkinActs::kWhileLit, SkinPress::kNotShown, kLitInTurn}},
        {kSave, {SkinActs::kWhileLit, SkinPress::kNotShown, kLitInTurn}},
        {kPen, {SkinActs::kWhileLit, SkinPress::kNotShown, kLitInTurn}},
    };

    CElastica(IClientHost& host, CWnd* parent);
    ~CElastica() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    // Read by tests.
    const CSkinButtonSet& Buttons() const { return m_buttons; }
    // The message a button posts to the capture window.
    static UINT MessageOf(int button);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void OnPaint();
    void OnMouseMove(POINT point);
    void OnLButtonUp(POINT point);
    void OnClose();
    // Repaints what the buttons changed and posts the released button's message.
    void Apply(const SkinButtonOutcome& outcome);
    void PostToCapture(UINT msg) const;

private:
    IClientHost& m_host;
    CSkinButtonSet m_buttons;
    ImagePtr m_imgIcons;
    ImagePtr m_imgHover;
    ImagePtr m_imgSeparator;
    bool m_bTrackingLeave = false;
};
