#include "shell/common/PngResource.h"

#include <objbase.h>

#include <cstring>

#include "framework/ComPtr.h"

bool LoadPngResource(UINT resourceId, std::unique_ptr<Gdiplus::Image>& image, HMODULE module) {
    image.reset();
    if (!module) module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), L"PNG");
    if (!found) return false;
    DWORD size = ::SizeofResource(module, found);
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes || size == 0) return false;

    // GDI+ reads an image from its stream for as long as the image lives, so
    // the stream owns a copy of the bytes and frees it when GDI+ lets go.
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return false;
    void* target = ::GlobalLock(copy);
    if (!target) {
        ::GlobalFree(copy);
        return false;
    }
    std::memcpy(target, bytes, size);
    ::GlobalUnlock(copy);
    ComPtr<IStream> stream;
    if (FAILED(::CreateStreamOnHGlobal(copy, TRUE, stream.Put()))) {
        ::GlobalFree(copy);
        return false;
    }
    std::unique_ptr<Gdiplus::Image> loadedImage(Gdiplus::Image::FromStream(stream.Get()));
    if (!loadedImage || loadedImage->GetLastStatus() != Gdiplus::Ok) return false;
    image = std::move(loadedImage);
    return true;
}
