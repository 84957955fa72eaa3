#pragma once
// Draws the tab strip from the skin: the game-centre tab with its icon, the
// other tabs in three slices with their close boxes. What the selected tab
// means for the rest of the window comes back to the caller.

#include <functional>

#include "framework/CString.h"
#include "framework/skin/GdiPlus.h"
#include "shell/tabs/TabStrip.h"

class CMainSkin;

struct TabStripPaint {
    // A player tab is in front: the toolbar shows the player tools.
    const stTabItem* selectedPlayer = nullptr;
    // What the selected tab does to the promotion buttons: the game centre
    // shows them, any other tab hides them; no selected tab leaves them.
    enum class Promo { kKeep, kShow, kHide } promo = Promo::kKeep;
};

// The page title a web tab's window holds; empty until its page has one.
using PageTitleFn = std::function<CString(HWND child)>;

// The text a tab shows: a web tab's page title when it has one, else its
// stored title, else "正在加载".
CString TabText(const stTabItem& tab, const PageTitleFn& pageTitle);

TabStripPaint PaintTabStrip(Gdiplus::Graphics& graphics, const CTabStrip& strip, const CMainSkin& skin,
                            const PageTitleFn& pageTitle);
