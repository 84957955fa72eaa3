/*
 * Decodes skin pictures on demand and keeps them until they are freed. LoadImages only records the
 * folder and clears the tried flags; Image then does the decoding, at most once per slot.
 * FreeImages sets the flags again, which blocks decoding until the next LoadImages.
 */
#include "shell/host/MainSkin.h"

namespace {

// Indexed by SkinImage.
const wchar_t* const kFileNames[kSkinImageCount] = {
    L"top.png",      L"bottom.png",       L"min.png",         L"close.png",    L"option.png", L"max.png",
    L"feedback.png", L"boss.png",         L"rightbottom.png", L"net.png",      L"tit-bg.png", L"logo.png",
    L"shade.png",    L"tab.png",          L"closet.png",      L"firstfip.png", L"werwre.png", L"toolbtn.png",
    L"toolbtn2.png", L"subbar.png",       L"toolbar.png",     L"first.png",    L"pc.png",     L"small.png",
    L"free.png",     L"progressthin.png", L"maxnomal.png",    L"titlebar.png",
};

}  // namespace

const wchar_t* SkinFileName(SkinImage image) {
    const int index = static_cast<int>(image);
    return index >= 0 && index < kSkinImageCount ? kFileNames[index] : L"";
}

void CMainSkin::LoadImages(const CString& skinDir) {
    FreeImages();
    // Must follow FreeImages, which marks each slot as tried; clearing the flags before it would
    // leave the skin blank.
    m_skinDir = skinDir;
    m_tried.fill(false);
}

void CMainSkin::FreeImages() {
    for (ImagePtr& image : m_images) image.reset();
    m_tried.fill(true);
}

Gdiplus::Image* CMainSkin::Image(SkinImage image) const {
    const int index = static_cast<int>(image);
    if (index < 0 || index >= kSkinImageCount) return nullptr;
    if (!m_tried[index]) {
        // Marked before the load, so a missing file costs one attempt and not one per paint. The
        // skin keeps ownership: the returned pointer dies with the next FreeImages or LoadImages.
        m_tried[index] = true;
        m_images[index] = LoadImageFile(m_skinDir + kFileNames[index]);
    }
    return m_images[index].get();
}

void CMainSkin::CreateTextObjects() {
    m_pStringFormat = std::make_unique<Gdiplus::StringFormat>(0, LANG_NEUTRAL);
    SkinFont font = CreateSkinFont(kFaceYaHei, 12.0f, kFaceSimSun, 12.0f);
    m_pFontFamily = std::move(font.family);
    m_pFont = std::move(font.font);
    m_bFallbackFont = font.fallback ? 1 : 0;
}

// GDI+ objects have to be gone before GDI+ shuts down, so they can be released ahead of the
// destructor.
void CMainSkin::FreeTextObjects() {
    m_pFontFamily.reset();
    m_pFont.reset();
    m_pStringFormat.reset();
}
