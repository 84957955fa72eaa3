#pragma once
// The main window's skin: its 28 pictures from the skin folder, one per
// file, indexed by role, and the painter's text objects. Pictures are
// decoded once; a missing file leaves its slot empty, which draws nothing.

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
    // Loads every picture from skinDir (with its trailing backslash).
    void LoadImages(const CString& skinDir);
    void FreeImages();
    Gdiplus::Image* Image(SkinImage image) const { return m_images[static_cast<int>(image)].get(); }

    // "微软雅黑" at 12 pixels, else "宋体" (the fallback face); and a string format.
    void CreateTextObjects();
    void FreeTextObjects();
    Gdiplus::Font* Font() const { return m_pFont.get(); }
    Gdiplus::StringFormat* StringFormat() const { return m_pStringFormat.get(); }
    bool FallbackFont() const { return m_bFallbackFont != 0; }

private:
    std::array<ImagePtr, kSkinImageCount> m_images;
    std::unique_ptr<Gdiplus::Font> m_pFont;
    std::unique_ptr<Gdiplus::FontFamily> m_pFontFamily;
    std::unique_ptr<Gdiplus::StringFormat> m_pStringFormat;
    int m_bFallbackFont = 0;
};
