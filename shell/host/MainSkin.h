#pragma once
// The main window's skin: its 28 pictures from the skin folder, one per
// file, indexed by role, and the painter's text objects. A picture is
// decoded once, when something first draws or measures it: most of them
// stand in states (full screen, offline page, dialogs, downloads) that a
// start never reaches, and each decode costs the start before its first
// paint. A missing file leaves its slot empty, which draws nothing.

#include <array>
#include <memory>

#include "framework/CString.h"
#include "framework/skin/GdiPlusFont.h"
#include "framework/skin/GdiPlusImage.h"

// In loading order.
enum class SkinImage {
    kTop,
    kBottom,
    kMin,
    kClose,
    kOption,
    kMax,
    kFeedback,
    kBoss,
    kRightBottom,
    kNet,
    kTitleBg,
    kLogo,
    kShade,
    kTab,
    kTabClose,
    kFirstTip,
    kWerwre,
    kToolBtn,
    kToolBtn2,
    kSubBar,
    kToolbar,
    kFirst,
    kPc,
    kSmall,
    kFree,
    kProgressThin,
    kMaxNormal,
    kTitleBar,
    kCount
};
constexpr int kSkinImageCount = static_cast<int>(SkinImage::kCount);

// The file a picture is loaded from ("top.png" ...).
const wchar_t* SkinFileName(SkinImage image);

class CMainSkin {
public:
    // Takes the pictures from skinDir (with its trailing backslash) from now on.
    void LoadImages(const CString& skinDir);
    // Frees every picture; none is decoded again until LoadImages.
    void FreeImages();
    // The picture, decoded on the first call; null for a file that could not be read.
    Gdiplus::Image* Image(SkinImage image) const;

    // "微软雅黑" at 12 pixels, else "宋体" (the fallback face); and a string format.
    void CreateTextObjects();
    void FreeTextObjects();
    Gdiplus::Font* Font() const { return m_pFont.get(); }
    Gdiplus::StringFormat* StringFormat() const { return m_pStringFormat.get(); }
    bool FallbackFont() const { return m_bFallbackFont != 0; }

private:
    CString m_skinDir;
    // Decoded on demand by the const reader; a slot tried once is not tried
    // again. Until LoadImages names the folder there is nothing to try (a
    // bare file name would be looked for in the working folder).
    mutable std::array<ImagePtr, kSkinImageCount> m_images;
    mutable std::array<bool, kSkinImageCount> m_tried = AllTried();

    static std::array<bool, kSkinImageCount> AllTried() {
        std::array<bool, kSkinImageCount> tried;
        tried.fill(true);
        return tried;
    }
    std::unique_ptr<Gdiplus::Font> m_pFont;
    std::unique_ptr<Gdiplus::FontFamily> m_pFontFamily;
    std::unique_ptr<Gdiplus::StringFormat> m_pStringFormat;
    int m_bFallbackFont = 0;
};
