/*
 * Makes the fonts of the skinned windows and draws text with them. CreateSkinFont tries the
 * primary face, then the fallback, then GDI+'s generic sans serif, and returns a SkinFont that
 * owns what it made. DrawSkinText takes that SkinFont and leaves the surface alone when its font
 * is unusable.
 */
#include "framework/skin/GdiPlusFont.h"

const wchar_t kFaceYaHei[] = L"\u5fae\u8f6f\u96c5\u9ed1";
const wchar_t kFaceSimSun[] = L"\u5b8b\u4f53";

namespace {

std::unique_ptr<Gdiplus::FontFamily> CreateFamily(const wchar_t* face) {
    auto family = std::make_unique<Gdiplus::FontFamily>(face);
    // The constructor yields an object even for an unknown face, so the status decides; null tells
    // CreateSkinFont to try the next face.
    if (family->GetLastStatus() != Gdiplus::Ok || !family->IsAvailable()) return nullptr;
    return family;
}

}  // namespace

SkinFont CreateSkinFont(const wchar_t* primaryFace, float primarySize, const wchar_t* fallbackFace,
                        float fallbackSize) {
    SkinFont result;
    // The size goes with the face: the dialog font is 12 pixels in the primary face and 13
    // otherwise. The generic face also gets the fallback size, with `fallback` true and `family`
    // null.
    float size = primarySize;
    result.family = CreateFamily(primaryFace);
    if (!result.family) {
        result.family = CreateFamily(fallbackFace);
        result.fallback = true;
        size = fallbackSize;
    }
    if (result.family) {
        result.font = std::make_unique<Gdiplus::Font>(result.family.get(), size, Gdiplus::FontStyleRegular,
                                                      Gdiplus::UnitPixel);
    } else {
        // Neither face: GDI+'s generic face still draws the texts.
        result.font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), size,
                                                      Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    }
    return result;
}

SkinFont CreateDialogFont() {
    return CreateSkinFont(kFaceYaHei, 12.0f, kFaceSimSun, 13.0f);
}

void DrawSkinText(Gdiplus::Graphics& graphics, const wchar_t* text, const SkinFont& font, float x, float y,
                  Gdiplus::ARGB colour) {
    if (!font.font || !font.font->IsAvailable()) return;
    Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    // A length of -1 makes GDI+ read up to the terminating null.
    graphics.DrawString(text, -1, font.font.get(), Gdiplus::PointF(x, y), &format, &brush);
}
