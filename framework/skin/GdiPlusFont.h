#pragma once
// Fonts of the skinned windows: a face that may be missing on a system
// ("微软雅黑" on older Chinese Windows) with a face that is always there as
// the fallback; the painters move some texts when the fallback is in use.

#include <memory>

#include "framework/skin/GdiPlus.h"

struct SkinFont {
    std::unique_ptr<Gdiplus::FontFamily> family;
    std::unique_ptr<Gdiplus::Font> font;
    bool fallback = false;  // the fallback face is in use
};

// The primary face at primarySize pixels when that family exists, else the
// fallback face at fallbackSize pixels. Regular style.
SkinFont CreateSkinFont(const wchar_t* primaryFace, float primarySize, const wchar_t* fallbackFace,
                        float fallbackSize);

// The client's dialog font: "微软雅黑" at 12 pixels, else "宋体" at 13.
SkinFont CreateDialogFont();

extern const wchar_t kFaceYaHei[];   // "微软雅黑"
extern const wchar_t kFaceSimSun[];  // "宋体"

// Draws one line of text with its top-left corner at (x, y) in a solid
// colour; nothing when the font could not be made.
void DrawSkinText(Gdiplus::Graphics& graphics, const wchar_t* text, const SkinFont& font, float x, float y,
                  Gdiplus::ARGB colour);
