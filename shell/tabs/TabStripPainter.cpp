/*
 * Paints the tabs in order from the positions that the strip's Layout stored, so Layout must have
 * run first. The skin's tab image holds two rows of 28 pixels, the upper for a selected tab and
 * the lower for the others. While drawing, the loop also gathers what the selected tab means for
 * the toolbar and the promotion buttons.
 */
#include "shell/tabs/TabStripPainter.h"

#include "framework/skin/GdiPlusImage.h"
#include "shell/host/MainSkin.h"

namespace {

using Gdiplus::ARGB;
using Gdiplus::Color;

constexpr int kTabRowHeight = 28;
// The leading F0 is the alpha value, so both text colours are slightly translucent.
constexpr ARGB kSelectedTabTextColor = 0xF05F5F5F;
constexpr ARGB kTabTextColor = 0xF0FFFFFF;

const wchar_t kLoadingText[] = L"\u6b63\u5728\u52a0\u8f7d";  // "正在加载"

}  // namespace

CString TabText(const stTabItem& tab, const PageTitleFn& pageTitle) {
    CString text = tab.title;
    // An empty pageTitle function is skipped, since calling one throws.
    if (tab.kind == kTabWebPage && pageTitle) {
        CString title = pageTitle(tab.child);
        if (!title.IsEmpty()) text = title;
    }
    if (text.IsEmpty()) text = kLoadingText;
    return text;
}

// The selectedPlayer it returns points into the strip's own tab list and holds only until that
// list changes.
TabStripPaint PaintTabStrip(Gdiplus::Graphics& g, const CTabStrip& strip, const CMainSkin& skin,
                            const PageTitleFn& pageTitle) {
    TabStripPaint result;
    // The fallback face sits higher in its box.
    const int textTop = skin.FallbackFont() ? 30 : 27;
    Gdiplus::SolidBrush selectedText{Color(kSelectedTabTextColor)};
    Gdiplus::SolidBrush otherText{Color(kTabTextColor)};
    Gdiplus::Image* face = skin.Image(SkinImage::kTab);
    const std::vector<stTabItem>& tabs = strip.Tabs();
    for (size_t index = 0; index < tabs.size(); ++index) {
        const stTabItem& tab = tabs[index];
        const int srcY = (tab.selected ? 0 : 1) * kTabRowHeight;
        Gdiplus::SolidBrush* brush = tab.selected ? &selectedText : &otherText;
        if (index == 0) {
            DrawImagePart(g, face, tab.x, 22, tab.width, kTabRowHeight, 0, srcY, 109, kTabRowHeight);
            g.DrawString(tab.title, -1, skin.Font(),
                         Gdiplus::RectF(static_cast<float>(tab.x + 40), static_cast<float>(textTop), 70, 20),
                         skin.StringFormat(), brush);
            DrawImagePart(g, skin.Image(SkinImage::kFirstTip), tab.x + 12, 29, 16, 16, 0, 0, 16, 16);
            if (tab.selected) result.promo = TabStripPaint::Promo::kShow;
        } else {
            // The 10 pixel ends keep their shape and the middle takes the rest: a 52 pixel tab at
            // x 219 gets its middle at 229, 32 pixels wide, and its right end at 261, cut from 99
            // to 109 in the image. At the minimum width of 20 the middle is empty.
            DrawImagePart(g, face, tab.x, 22, 10, kTabRowHeight, 0, srcY, 10, kTabRowHeight);
            DrawImagePart(g, face, tab.x + 10, 22, tab.width - 20, kTabRowHeight, 10, srcY, tab.width - 20,
                          kTabRowHeight);
            DrawImagePart(g, face, tab.x + tab.width - 10, 22, 10, kTabRowHeight, 99, srcY, 10,
                          kTabRowHeight);
            g.DrawString(TabText(tab, pageTitle), -1, skin.Font(),
                         Gdiplus::RectF(static_cast<float>(tab.x + 3), static_cast<float>(textTop),
                                        static_cast<float>(tab.width - 20), 15),
                         skin.StringFormat(), brush);
            // Drawn after the text, whose box reaches 3 pixels into the close box.
            DrawImagePart(g, skin.Image(SkinImage::kTabClose), tab.x + tab.width - 20, 31, 13, 13, 0,
                          tab.closeHover ? 13 : 0, 13, 13);
            if (tab.selected) result.promo = TabStripPaint::Promo::kHide;
        }
        if (tab.selected && tab.kind == kTabPlayer) result.selectedPlayer = &tab;
    }
    return result;
}
