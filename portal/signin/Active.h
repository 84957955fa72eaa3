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

#include <memory>

#include "framework/Dialog.h"
#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/LayeredDraw.h"
#include "shell/host/ClientHost.h"

class CActive : public CDialog {
public:
    static constexpr int kWidth = 272;
    static constexpr int kHeight = 130;

    explicit CActive(IClientHost& host);
    ~CActive() override;

    // Makes the hidden pop-up, owned by the host's window; false when it could not.
    bool Create();
    // Lets go of the pictures and hides the window; deleting the object destroys it.
    void Close() { OnCancel(); }
    // Draws the pop-up afresh and hands the picture to the window.
    void DrawLayered();

    const RECT& CloseRect() const { return m_rcClose; }
    const RECT& ActionRect() const { return m_rcAction; }
    bool CloseHover() const { return m_bCloseHover; }
    // The picture last handed to the window (null before the first).
    const LayeredBitmap* LastDrawn() const { return m_lastDrawn.get(); }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnMouseMove(POINT point);
    void OnLButtonUp(POINT point);

    IClientHost& m_host;
    ImagePtr m_imgPicture;
    ImagePtr m_imgClose;
    RECT m_rcClose = {};
    RECT m_rcAction = {};
    bool m_bCloseHover = false;
    std::unique_ptr<LayeredBitmap> m_lastDrawn;
};
