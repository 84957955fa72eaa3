/*
 * Loads skin pictures and draws whole pictures, parts or sprite states of them. LoadImageFile
 * tries the project's own decoder for plain PNG files and leaves other files to GDI+, while
 * LoadPngResource feeds GDI+ from a memory stream. The sprite and scaling functions only work out
 * a source rectangle and pass it to DrawImagePart, which does the checks and the stretching. Null
 * or broken pictures are filtered by one shared test, so callers may draw without checking a load
 * first.
 */
#include "framework/skin/GdiPlusImage.h"

#include <objidl.h>

#include <cstring>
#include <utility>
#include <vector>

#include "framework/ComPtr.h"
#include "framework/Handles.h"
#include "framework/skin/PngDecode.h"

namespace {

// A non-null pointer alone proves nothing, since GDI+ returns objects for failed loads too; the
// status must be Ok and both sizes above 0.
bool IsUsable(Gdiplus::Image* image) {
    return image != nullptr && image->GetLastStatus() == Gdiplus::Ok && image->GetWidth() > 0 &&
           image->GetHeight() > 0;
}

// Files larger than this are no skin picture: GDI+ reads them.
constexpr DWORD kMaxPlainPngBytes = 16 * 1024 * 1024;

// The picture of a plain PNG file (PngDecode.h) as a bitmap of its own; null
// for any other file, which GDI+ then reads.
ImagePtr LoadPlainPng(const wchar_t* path) {
    // The inner scope closes the file before decoding starts, so the finished bitmap does not
    // depend on the file.
    std::vector<uint8_t> bytes;
    {
        UniqueHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid()) return nullptr;
        LARGE_INTEGER size = {};
        // Checked before memory is reserved. A file of exactly 16,777,216 bytes still passes, one
        // byte more does not, and the limit also keeps the size within the DWORD that ReadFile
        // takes.
        if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > kMaxPlainPngBytes) {
            return nullptr;
        }
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // The file may shrink after its size was taken, so a short read counts as a failure and
        // the half-filled buffer is not decoded.
        if (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
            read != bytes.size()) {
            return nullptr;
        }
    }
    PngPixels pixels;
    if (!DecodePlainPng(bytes.data(), bytes.size(), pixels)) return nullptr;
    // This format stores each pixel in memory as blue, green, red, alpha, so the decoded rows can
    // be copied without conversion.
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(pixels.width, pixels.height, PixelFormat32bppARGB);
    if (bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
    Gdiplus::Rect whole(0, 0, pixels.width, pixels.height);
    Gdiplus::BitmapData data = {};
    if (bitmap->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
        return nullptr;
    }
    const size_t rowBytes = static_cast<size_t>(pixels.width) * 4;
    for (int y = 0; y < pixels.height; ++y) {
        // Rows are copied singly because Stride may differ from the row's own bytes, and the
        // signed cast keeps a negative Stride working. For a picture 3 pixels wide, rowBytes is 12
        // and row 2 is read from byte 24 of the decoded pixels.
        memcpy(static_cast<uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
               pixels.bgra.data() + y * rowBytes, rowBytes);
    }
    // Ends the write access; the bitmap cannot be drawn while its pixels are locked.
    bitmap->UnlockBits(&data);
    return ImagePtr(bitmap.release());
}

}  // namespace

ImagePtr LoadImageFile(const wchar_t* path) {
    if (!path || !*path) return nullptr;
    // Tried first because a picture decoded this way does not hold its file open, unlike one from
    // GDI+ below.
    if (ImagePtr plain = LoadPlainPng(path)) return plain;
    // GDI+ keeps the file open while the picture lives; a missing file still
    // gives an object, in an error state.
    ImagePtr image(Gdiplus::Image::FromFile(path));
    if (!IsUsable(image.get())) return nullptr;
    return image;
}

bool LoadPngResource(UINT resourceId, ImagePtr& image, HMODULE module) {
    // Cleared before the first check, so each failure leaves the caller with an empty picture and
    // not the previous one.
    image.reset();
    if (!module) module = ::GetModuleHandleW(nullptr);
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), L"PNG");
    if (!resource) return false;
    DWORD size = ::SizeofResource(module, resource);
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes || size == 0) return false;

    // The stream must outlive the picture's decoding: copy the bytes into a
    // moveable block that the stream owns and frees with itself.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return false;
    void* target = ::GlobalLock(block);
    if (!target) {
        ::GlobalFree(block);
        return false;
    }
    memcpy(target, bytes, size);
    ::GlobalUnlock(block);
    ComPtr<IStream> stream;
    // TRUE makes the stream the owner of the block. Only when the stream could not be made does
    // the block still belong to this function and need freeing here.
    if (FAILED(::CreateStreamOnHGlobal(block, TRUE, stream.Put()))) {
        ::GlobalFree(block);
        return false;
    }
    ImagePtr loadedImage(Gdiplus::Image::FromStream(stream.Get()));
    if (!IsUsable(loadedImage.get())) return false;
    image = std::move(loadedImage);
    return true;
}

// Takes edges, unlike BoxF, which takes sizes: (10, 20, 110, 50) becomes a box at 10, 20 that is
// 100 wide and 30 high.
Gdiplus::RectF RectToRectF(int left, int top, int right, int bottom) {
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(left), static_cast<Gdiplus::REAL>(top),
                          static_cast<Gdiplus::REAL>(right - left), static_cast<Gdiplus::REAL>(bottom - top));
}

Gdiplus::RectF BoxF(int x, int y, int width, int height) {
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                          static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height));
}

Gdiplus::PointF PointAt(int x, int y) {
    return Gdiplus::PointF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y));
}

int ImageWidth(Gdiplus::Image* image) {
    return IsUsable(image) ? static_cast<int>(image->GetWidth()) : 0;
}

int ImageHeight(Gdiplus::Image* image) {
    return IsUsable(image) ? static_cast<int>(image->GetHeight()) : 0;
}

bool IsHiddenRect(const RECT& rect) {
    // Equal edges count as empty, so HiddenRect's four -1 values pass this test.
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

RECT HiddenRect() {
    return RECT{-1, -1, -1, -1};
}

void DrawImagePart(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int x, int y, int width, int height,
                   int srcX, int srcY, int srcWidth, int srcHeight) {
    if (!IsUsable(image) || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
    // At equal sizes no sampling between pixels is needed, so the surface's current modes stay as
    // they are.
    if (width == srcWidth && height == srcHeight) {
        graphics.DrawImage(image, Gdiplus::Rect(x, y, width, height), srcX, srcY, srcWidth, srcHeight,
                           Gdiplus::UnitPixel);
        return;
    }
    // The skins stretch only slices that are uniform along the stretch (a
    // band's middle, a one-pixel column): nearest-neighbour sampling keeps
    // them exact, where smoothing would blend in the pixels beyond the
    // slice's edges.
    const Gdiplus::InterpolationMode interpolation = graphics.GetInterpolationMode();
    const Gdiplus::PixelOffsetMode pixelOffset = graphics.GetPixelOffsetMode();
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    // Nearest-neighbour sampling needs the half-pixel offset to sample at pixel centres; without
    // it the stretched slice would be shifted by half a source pixel.
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.DrawImage(image, Gdiplus::Rect(x, y, width, height), srcX, srcY, srcWidth, srcHeight,
                       Gdiplus::UnitPixel);
    // The surface belongs to the caller, whose later drawing must find the modes it had set.
    graphics.SetInterpolationMode(interpolation);
    graphics.SetPixelOffsetMode(pixelOffset);
}

void DrawImageScaled(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int x, int y, int width,
                     int height) {
    // An unusable picture reports size 0 by 0, which DrawImagePart rejects.
    DrawImagePart(graphics, image, x, y, width, height, 0, 0, ImageWidth(image), ImageHeight(image));
}

void DrawSpriteRow(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int row, int rowHeight,
                   const RECT& dest) {
    if (IsHiddenRect(dest)) return;
    // Row 2 with a rowHeight of 20 is read from srcY 40, across the full width. The row is not
    // checked against the picture's height, so the caller must pass one that exists.
    DrawImagePart(graphics, image, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0,
                  row * rowHeight, ImageWidth(image), rowHeight);
}

void DrawSpriteFrame(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int frame, int frameWidth,
                     const RECT& dest) {
    if (IsHiddenRect(dest)) return;
    // Frame 3 with a frameWidth of 24 starts at srcX 72; here too the caller keeps the index
    // within the picture.
    DrawImagePart(graphics, image, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top,
                  frame * frameWidth, 0, frameWidth, ImageHeight(image));
}

bool FindImageEncoder(const wchar_t* mimeType, CLSID& clsid) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    // `size` is in bytes and is more than count entries take, because the strings that the entries
    // point to lie in the same block. MimeType is therefore valid only while this buffer lives.
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (::lstrcmpiW(encoders[i].MimeType, mimeType) == 0) {
            // Copied by value, so it outlasts the buffer; when no encoder matches, the caller's
            // clsid stays unchanged.
            clsid = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}
