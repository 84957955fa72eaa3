#pragma once
// The client's small modal box, drawn entirely with GDI+ over an empty
// dialog template: a message with an optional link line (mode 1), or the
// settings box (mode 2) with the close button's action and auto start.
// It reads and writes the client's settings through the ClientState it is
// given, and keeps what OK changed in the settings file at once.

#include "framework/skin/GdiPlusFont.h"
#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/SkinPopup.h"
#include "shell/host/resource.h"
#include "shell/settings/AutoStart.h"

class ClientState;
class IClientHost;

enum MessageMode {
    kMessageModeMessage = 1,
    kMessageModeSettings = 2,
};
// Mode 1 layout: the text with a link line below it; any other style: text only.
constexpr int kMessageStyleWithLink = 1;
constexpr int kMessageStyleTextOnly = 0;

// Check states of the settings box's choices.
enum CheckState {
    kUnchecked = 0,
    kUncheckedHover = 1,
    kChecked = 2,
    kCheckedHover = 3,
};

// The real seam of the client's message box: mode 1 with the text, and the
// link line when link is not empty; returns DoModal's result.
INT_PTR RunClientMessage(IClientHost& host, const CString& text, const CString& link);

class CMessage : public CSkinPopup {
public:
    // parent owns the box; without one the application's main window does.
    CMessage(IClientHost& host, ClientState& state, CWnd* parent = nullptr);
    ~CMessage() override;

    // Stores what the box shows; called before DoModal.
    void SetMessage(int mode, const CString& text, int style, const CString& link);

    // Read by tests and by the painter.
    int GetMode() const { return m_nMode; }
    int GetExitChoiceState() const { return m_nStateExit; }
    int GetTrayChoiceState() const { return m_nStateTray; }
    int GetAutoStartState() const { return m_nStateAutoStart; }
    const RECT& GetLinkRect() const { return m_rcLink; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void PaintPopup(Gdiplus::Graphics& graphics) override;
    void OnButtonAction(int id) override;
    // The spots: the three choices and the link.
    bool OnSpotMouseMove(POINT point) override;
    bool HoldsSpot(POINT point) const override;
    void OnSpotButtonUp(POINT point) override;
    void OnDestroy();

    void PaintSettings(Gdiplus::Graphics& graphics);
    void PaintMessage(Gdiplus::Graphics& graphics);
    void PaintButtons(Gdiplus::Graphics& graphics);
    void PaintTitleLabel(Gdiplus::Graphics& graphics);
    // Says in a message box over this one why auto start stays on.
    void ShowAutoStartStaysOn(const RunValueRemoval& removal);
    // Clicks on one member of the exit / tray pair.
    void ClickPairMember(int& clicked, int& other);

    // The painted buttons: close, OK and Cancel, each lit on its own. OK
    // takes any release inside it; close and Cancel only one after the mouse
    // came over them.
    enum ButtonId { kBoxClose = 1, kBoxOK, kBoxCancel };
    static constexpr SkinButton kButtons[] = {
        {kBoxClose, {SkinActs::kWhileLit, SkinPress::kNotShown, kLitAlone}},
        {kBoxOK, {SkinActs::kOnAnyRelease, SkinPress::kNotShown, kLitAlone}},
        {kBoxCancel, {SkinActs::kWhileLit, SkinPress::kNotShown, kLitAlone}},
    };
    RECT m_rcExitChoice = {};
    RECT m_rcTrayChoice = {};
    RECT m_rcAutoStart = {};
    int m_nStateExit = 0;
    int m_nStateTray = 0;
    int m_nStateAutoStart = 0;
    ImagePtr m_imgClose;
    ImagePtr m_imgCheck;
    ImagePtr m_imgButton;
    ImagePtr m_imgFrame;
    CString m_strText;
    int m_nMode = 0;
    int m_nStyle = 0;
    SkinFont m_font;
    CString m_strLink;
    RECT m_rcLink = {-1, -1, -1, -1};
    IClientHost& m_host;
    ClientState& m_state;
};
