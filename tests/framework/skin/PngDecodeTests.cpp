// The skins' own PNG reader: the pixels it gives are the ones GDI+'s codec
// gives for the same file, row filter by row filter and for every picture
// the skins ship; what it does not read (other kinds, damaged files) is
// left to GDI+.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/GdiPlusSession.h"
#include "framework/skin/PngDecode.h"
#include "tests/support/Harness.h"
#include "tests/support/TestFolder.h"

namespace {

constexpr int kWidth = 7;
constexpr int kHeight = 5;

// RGBA of pixel (x, y): every channel differs, alpha from clear to opaque.
std::vector<uint8_t> SamplePixel(int x, int y) {
    return {static_cast<uint8_t>(30 * x + 7 * y), static_cast<uint8_t>(250 - 31 * y - x),
            static_cast<uint8_t>(17 * x * y + 3), static_cast<uint8_t>(y == 0 ? 255 : 60 * x + 9 * y)};
}

void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data, bool goodCrc = true) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    PutBigEndian(out, static_cast<uint32_t>(goodCrc ? crc : crc ^ 1));
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The sample picture's scanlines, row y with filter type y % 5.
std::string FilteredRows() {
    std::string raw;
    std::vector<uint8_t> prior(kWidth * 4, 0);
    for (int y = 0; y < kHeight; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < kWidth; ++x) {
            std::vector<uint8_t> p = SamplePixel(x, y);
            row.insert(row.end(), p.begin(), p.end());
        }
        const int filter = y % 5;
        raw += static_cast<char>(filter);
        for (size_t i = 0; i < row.size(); ++i) {
            const int left = i >= 4 ? row[i - 4] : 0;
            const int up = prior[i];
            const int upLeft = i >= 4 ? prior[i - 4] : 0;
            const int predictor = filter == 1 ? left : filter == 2 ? up : filter == 3 ? (left + up) / 2
                                  : filter == 4 ? Paeth(left, up, upLeft) : 0;
            raw += static_cast<char>(static_cast<uint8_t>(row[i] - predictor));
        }
        prior = row;
    }
    return raw;
}

std::string Deflate(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
}

struct PngParts {
    int depth = 8;
    int colourType = 6;
    int interlace = 0;
    std::string extraChunk;  // a chunk type put before the data, with 4 bytes of content
    bool badCrc = false;
    size_t cutData = 0;      // bytes cut off the compressed data
    bool withEnd = true;
};

std::string MakePng(const PngParts& parts) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBigEndian(header, kWidth);
    PutBigEndian(header, kHeight);
    header += static_cast<char>(parts.depth);
    header += static_cast<char>(parts.colourType);
    header += '\0';
    header += '\0';
    header += static_cast<char>(parts.interlace);
    PutChunk(png, "IHDR", header);
    if (!parts.extraChunk.empty()) PutChunk(png, parts.extraChunk.c_str(), std::string("\0\0\xb1\x8f", 4));
    std::string data = Deflate(FilteredRows());
    data.resize(data.size() - parts.cutData);
    PutChunk(png, "IDAT", data, !parts.badCrc);
    if (parts.withEnd) PutChunk(png, "IEND", "");
    return png;
}

bool Decode(const std::string& png, PngPixels& pixels) {
    return DecodePlainPng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), pixels);
}

// Every pixel of a GDI+ picture as 32bppARGB bytes (blue, green, red, alpha).
std::vector<uint8_t> BgraOf(Gdiplus::Image* image) {
    auto* bitmap = static_cast<Gdiplus::Bitmap*>(image);
    const int width = static_cast<int>(bitmap->GetWidth());
    const int height = static_cast<int>(bitmap->GetHeight());
    Gdiplus::Rect whole(0, 0, width, height);
    Gdiplus::BitmapData data = {};
    std::vector<uint8_t> out;
    if (bitmap->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return out;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
        out.insert(out.end(), row, row + width * 4);
    }
    bitmap->UnlockBits(&data);
    return out;
}

class PngDecodeTest : public ::testing::Test {
protected:
    GdiplusSession m_gdiplus;
    TestFolder m_folder{L"png"};
};

}  // namespace

TEST_F(PngDecodeTest, EveryRowFilterGivesThePixelsGdiplusReads) {
    PngPixels pixels;
    const std::string png = MakePng({});
    ASSERT_TRUE(Decode(png, pixels));
    ASSERT_EQ(pixels.width, kWidth);
    ASSERT_EQ(pixels.height, kHeight);
    std::vector<uint8_t> expected;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::vector<uint8_t> p = SamplePixel(x, y);
            expected.insert(expected.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    EXPECT_EQ(pixels.bgra, expected);

    const CString path = m_folder / L"filters.png";
    ASSERT_TRUE(WriteBytes(path, png));
    std::unique_ptr<Gdiplus::Bitmap> byCodec(Gdiplus::Bitmap::FromFile(path));
    ASSERT_EQ(byCodec->GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(BgraOf(byCodec.get()), expected);
    ImagePtr loaded = LoadImageFile(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(BgraOf(loaded.get()), expected);
}

TEST_F(PngDecodeTest, OtherKindsAndDamagedFilesAreNotReadHere) {
    const struct {
        const char* what;
        PngParts parts;
    } cases[] = {
        {"16 bits a channel", {16, 6, 0, "", false, 0, true}},
        {"palette", {8, 3, 0, "", false, 0, true}},
        {"RGB without alpha", {8, 2, 0, "", false, 0, true}},
        {"interlaced", {8, 6, 1, "", false, 0, true}},
        {"a gamma to apply", {8, 6, 0, "gAMA", false, 0, true}},
        {"a colour profile", {8, 6, 0, "iCCP", false, 0, true}},
        {"an unknown critical chunk", {8, 6, 0, "ZZZZ", false, 0, true}},
        {"a damaged data chunk", {8, 6, 0, "", true, 0, true}},
        {"cut-off data", {8, 6, 0, "", false, 6, true}},
        {"no end chunk", {8, 6, 0, "", false, 0, false}},
    };
    for (const auto& c : cases) {
        PngPixels pixels;
        EXPECT_FALSE(Decode(MakePng(c.parts), pixels)) << c.what;
    }
    // An ancillary chunk of no meaning for the pixels is read past.
    PngPixels pixels;
    EXPECT_TRUE(Decode(MakePng({8, 6, 0, "tEXt", false, 0, true}), pixels));
    // The file cut anywhere is no picture.
    const std::string whole = MakePng({});
    for (size_t length = 0; length < whole.size(); length += 5) {
        EXPECT_FALSE(Decode(whole.substr(0, length), pixels)) << length;
    }
    EXPECT_FALSE(DecodePlainPng(nullptr, 0, pixels));

    // What is not read here still loads, through GDI+.
    const CString gamma = m_folder / L"gamma.png";
    ASSERT_TRUE(WriteBytes(gamma, MakePng({8, 6, 0, "gAMA", false, 0, true})));
    ImagePtr loaded = LoadImageFile(gamma);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ImageWidth(loaded.get()), kWidth);
}

// The pictures as they ship, every pixel: the start decodes them here.
// A header that promises a picture far larger than its data could inflate
// to (a gigabyte from a few bytes) is a damaged file: refused at once,
// without asking for the picture's memory.
TEST_F(PngDecodeTest, AHeaderPromisingMoreThanItsDataHoldsIsRefused) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBigEndian(header, 16384);
    PutBigEndian(header, 16384);
    header += std::string("\x08\x06\x00\x00\x00", 5);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", Deflate(std::string(64, '\0')));
    PutChunk(png, "IEND", "");
    PngPixels pixels;
    EXPECT_FALSE(Decode(png, pixels));
    EXPECT_TRUE(pixels.bgra.empty());
}

TEST_F(PngDecodeTest, EverySkinPictureReadsAsGdiplusReadsIt) {
    const CString folder = harness::DistFolder() + L"\\skins\\web\\";
    WIN32_FIND_DATAW found = {};
    HANDLE search = ::FindFirstFileW(folder + L"*.png", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int count = 0;
    do {
        const CString path = folder + found.cFileName;
        std::unique_ptr<Gdiplus::Bitmap> byCodec(Gdiplus::Bitmap::FromFile(path));
        ASSERT_EQ(byCodec->GetLastStatus(), Gdiplus::Ok) << path.str().c_str();
        ImagePtr loaded = LoadImageFile(path);
        ASSERT_NE(loaded, nullptr);
        // Read here, not by GDI+: the picture holds no file open.
        byCodec.reset();
        HANDLE exclusive = ::CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << "held open: " << count;
        if (exclusive != INVALID_HANDLE_VALUE) ::CloseHandle(exclusive);
        byCodec.reset(Gdiplus::Bitmap::FromFile(path));
        EXPECT_EQ(BgraOf(loaded.get()), BgraOf(byCodec.get())) << count;
        ++count;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    EXPECT_GE(count, 28);
}
