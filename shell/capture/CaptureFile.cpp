/*
 * Asks where to save a captured bitmap, encodes it in memory and replaces the target file in one
 * move. The dialog's answer gives a path and a type; EncodeCapture uses GDI+ for JPEG and PNG and
 * EncodeBmp otherwise; ReplaceFileWith writes the resulting bytes. An empty byte string is the
 * failure signal between encoding and writing. GDI+ must be running before a JPEG or PNG is
 * encoded.
 */
#include "shell/capture/CaptureFile.h"

#include <commdlg.h>
#include <objidl.h>

#include <vector>

#include "framework/Handles.h"
#include "framework/skin/GdiPlus.h"
#include "framework/skin/GdiPlusImage.h"

// Each pair is a label and then a pattern, and the literal's own ending null supplies the second
// null that closes the list. The pair order matters: the chosen index is turned straight into a
// CaptureFileType.
const wchar_t kCaptureSaveFilter[] = L"JPG(*.JPG)\0*.jpg\0BMP(*.BMP)\0*.bmp\0PNG(*PNG)\0*.png\0";

namespace {

constexpr ULONG kJpegQuality = 90;

// The save box's library is loaded when the box opens, not with the client:
// through the print spooler it brings in the whole printing system, which
// would otherwise load (and stay in memory) at every start.
BOOL ShowSaveBox(OPENFILENAMEW* dialog) {
    using SaveBox = BOOL(WINAPI*)(OPENFILENAMEW*);
    HMODULE library = ::LoadLibraryW(L"comdlg32.dll");
    auto* save = library ? reinterpret_cast<SaveBox>(
                               reinterpret_cast<void*>(::GetProcAddress(library, "GetSaveFileNameW")))
                         : nullptr;
    // A library or function that cannot be found looks to the caller like a cancelled dialog.
    return save ? save(dialog) : FALSE;
}

CString FolderOf(const CString& path) {
    const wchar_t* text = path.GetString();
    const wchar_t* slash = wcsrchr(text, L'\\');
    if (!slash) return L".";
    return CString(text, static_cast<int>(slash - text) + 1);
}

}  // namespace

CaptureSaveChoice ShowCaptureSaveDialog(HWND owner, const CString& proposedName) {
    wchar_t file[MAX_PATH] = {};
    lstrcpynW(file, proposedName, MAX_PATH);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = kCaptureSaveFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = L"bmp";
    dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    CaptureSaveChoice choice;
    if (!ShowSaveBox(&dialog)) return choice;
    choice.chosen = true;
    choice.path = file;
    // The dialog counts filters from 1, so PNG's 3 becomes type value 2. An index outside 1 to 3
    // falls back to the BMP entry.
    const DWORD index = dialog.nFilterIndex >= 1 && dialog.nFilterIndex <= 3 ? dialog.nFilterIndex : 2;
    choice.type = static_cast<CaptureFileType>(index - 1);
    return choice;
}

std::string EncodeBmp(HBITMAP bitmap, int bitsPerPixel) {
    BITMAP info = {};
    if (!bitmap || !::GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight <= 0) {
        return std::string();
    }
    // 8 bits give 256 table entries; 24 and 32 bits give none, since their pixels hold the colours
    // themselves.
    const int colourCount = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
    // BITMAPINFO with room for the largest colour table.
    std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* bitmapInfo = reinterpret_cast<BITMAPINFO*>(header.data());
    bitmapInfo->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bitmapInfo->bmiHeader.biWidth = info.bmWidth;
    // A positive height asks GetDIBits for rows from the bottom up, the order that the positive
    // height in BuildBmpFile's header also declares.
    bitmapInfo->bmiHeader.biHeight = info.bmHeight;
    bitmapInfo->bmiHeader.biPlanes = 1;
    bitmapInfo->bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    bitmapInfo->bmiHeader.biCompression = BI_RGB;
    std::vector<BYTE> pixels(static_cast<size_t>(BmpRowSize(info.bmWidth, bitsPerPixel)) * info.bmHeight);

    HDC screen = ::GetDC(nullptr);
    HPALETTE previous =
        ::SelectPalette(screen, static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE)), FALSE);
    ::RealizePalette(screen);
    const int rows = ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(),
                                 bitmapInfo, DIB_RGB_COLORS);
    if (previous) {
        ::SelectPalette(screen, previous, TRUE);
        ::RealizePalette(screen);
    }
    ::ReleaseDC(nullptr, screen);
    // A partial read counts as failure, so a truncated picture is not saved.
    if (rows != info.bmHeight) return std::string();
    return BuildBmpFile(info.bmWidth, info.bmHeight, bitsPerPixel, bitmapInfo->bmiColors, colourCount,
                        pixels.data());
}

std::string EncodeWithGdiPlus(HBITMAP bitmap, const wchar_t* mimeType) {
    CLSID encoder = {};
    if (!bitmap || !FindImageEncoder(mimeType, encoder)) return std::string();
    Gdiplus::Bitmap image(bitmap, nullptr);
    if (image.GetLastStatus() != Gdiplus::Ok) return std::string();
    IStream* stream = nullptr;
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return std::string();
    std::string bytes;
    ULONG quality = kJpegQuality;
    Gdiplus::EncoderParameters parameters = {};
    parameters.Count = 1;
    parameters.Parameter[0].Guid = Gdiplus::EncoderQuality;
    parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    parameters.Parameter[0].NumberOfValues = 1;
    parameters.Parameter[0].Value = &quality;
    const bool jpeg = ::lstrcmpiW(mimeType, L"image/jpeg") == 0;
    if (image.Save(stream, &encoder, jpeg ? &parameters : nullptr) == Gdiplus::Ok) {
        HGLOBAL memory = nullptr;
        STATSTG stat = {};
        // The stream's own size is used because the memory block may be larger than what was
        // written. The copy must come before Release, which frees the block.
        if (SUCCEEDED(::GetHGlobalFromStream(stream, &memory)) &&
            SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
            if (const void* data = ::GlobalLock(memory)) {
                bytes.assign(static_cast<const char*>(data), static_cast<size_t>(stat.cbSize.QuadPart));
                ::GlobalUnlock(memory);
            }
        }
    }
    stream->Release();
    return bytes;
}

std::string EncodeCapture(HBITMAP bitmap, CaptureFileType type) {
    switch (type) {
        case CaptureFileType::kJpeg:
            return EncodeWithGdiPlus(bitmap, L"image/jpeg");
        case CaptureFileType::kPng:
            return EncodeWithGdiPlus(bitmap, L"image/png");
        case CaptureFileType::kBmp:
            break;
    }
    HDC display = ::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    int depth = 24;
    if (display) {
        depth = ::GetDeviceCaps(display, BITSPIXEL) * ::GetDeviceCaps(display, PLANES);
        ::DeleteDC(display);
    }
    return EncodeBmp(bitmap, BmpBitsForDepth(depth));
}

bool ReplaceFileWith(const CString& path, const std::string& bytes) {
    // Failed encoders return no bytes; stopping here keeps the old file.
    if (bytes.empty()) return false;
    wchar_t temp[MAX_PATH] = {};
    // In the target's folder, so the final move is a rename on one volume.
    if (!::GetTempFileNameW(FolderOf(path), L"cap", 0, temp)) return false;
    bool written = false;
    {
        // GetTempFileNameW has already created the file, hence CREATE_ALWAYS. The inner block
        // closes the handle before the move, which would fail on a file still open without
        // sharing.
        UniqueHandle file(::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        DWORD done = 0;
        // A short write counts as failure, and the flush puts the data on disk before the old file
        // is replaced.
        written = file.IsValid() &&
                  ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                  done == bytes.size() && ::FlushFileBuffers(file.Get());
    }
    if (written && ::MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    ::DeleteFileW(temp);
    return false;
}
