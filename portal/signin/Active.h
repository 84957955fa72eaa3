#pragma once
// The activity pop-up: a small per-pixel-alpha window over the main window
// that invites a user whose account is not bound to activate it. It is
// drawn whole from "activite.png" (the invitation with its action button)
// and the close box of "closet.png", and never acts by itself: its action
// button and close box arm main-window timers, whose handler closes it
// (and opens the activation dialog), outside the pop-up's own messages.
//
// The main window makes it (Create), places and shows it, and ends it with
// Close and delete.

#include <windows.h>

#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/LayeredDraw.h"
#include "framework/skin/SkinPopup.h"
#include "shell/host/ClientHost.h"

class CActive : public CSkinPopup {
public:
    static constexpr int kWidth = 272;
    static constexpr int kHeight = 130;

    explicit CActive(IClientHost& host);
    ~CActive() override;

    // Makes the hidden pop-up, owned by the host's window; false when it could not.
    bool Create();
    // Lets go of the pictures and hides the window; deleting the object destroys it.
    void Close() { OnCancel(); }

    const RECT& CloseRect() const { return m_buttons.Rect(kCloseButton); }
    const RECT& ActionRect() const { return m_rcAction; }
    bool CloseHover() const { return m_buttons.Row(kCloseButton) == kRowHover; }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;

    void PaintPopup(Gdiplus::Graphics& graphics) override;
    void OnButtonAction(int id) override;
    // The spot: the action button inside the picture.
    bool OnSpotMouseMove(POINT point) override;
    void OnSpotButtonUp(POINT point) override;

private:
    enum { kCloseButton = 1 };
    // The close box counts only after the mouse came over it.
    static constexpr SkinButton kButtons[] = {
        {kCloseButton, {SkinActs::kWhileLit, SkinPress::kNotShown, kLitAlone}},
    };

    IClientHost& m_host;
    ImagePtr m_imgPicture;
    ImagePtr m_imgClose;
    RECT m_rcAction = {};
};
