// The updater's file digest, and the PNG resources it draws from.

#include <gtest/gtest.h>

#include <string>

#include "shell/common/FileUtils.h"
#include "framework/skin/GdiPlusImage.h"
#include "tests/support/TestFolder.h"
#include "shell/common/FileDigest.h"
#include "updater/resource.h"

namespace {

// The period of 251 shares no factor with 64, so neighbouring MD5 blocks differ: offset 64 holds
// 64, while offset 256 holds 5. A block hashed twice, skipped or swapped therefore changes the
// digest.
std::string Pattern(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// A name the ANSI code page (936 in the tests) cannot spell.
const wchar_t kOutsideAnsi[] = L"更新ŝ한";

}  // namespace

// MD5 padding appends one marker byte and an eight-byte length. 55 bytes are the most that fit in
// a single 64-byte block (55 + 1 + 8 = 64), and 56 already spill into a second; 63, 64 and 65 step
// across the block edge itself.
TEST(FileDigest, StandardMd5AtTheBlockBoundaries) {
    TestFolder folder(L"md5");
    struct Case {
        size_t length;
        const wchar_t* md5;
    } cases[] = {
        {0, L"d41d8cd98f00b204e9800998ecf8427e"},     {55, L"6912ee65fff2d9f9ce2508cddf8bcda0"},
        {56, L"51fdd1acda72405dfdfa03fcb85896d7"},    {63, L"48a6295221902e8e0938f773a7185e72"},
        {64, L"b2d3f56bc197fd985d5965079b5e7148"},    {65, L"8bd7053801c768420faf816fadba971c"},
        {4096, L"a0c16616c91907bd14e999986cf822d5"},  {65536, L"9cc60713923528a1dd94e1c1ab0ebc9e"},
        {65537, L"4c2641c7fe5c93d3aed7c406629ff0ab"}, {200000, L"415d6e662118c229c6ad3f950c24702a"},
    };
    for (const auto& c : cases) {
        CString path = folder / L"data.bin";
        ASSERT_TRUE(WriteBytes(path, Pattern(c.length)));
        EXPECT_EQ(GetFileMd5(path), c.md5) << c.length;
    }
    // A missing file gives no digest at all, not the digest of nothing.
    EXPECT_EQ(GetFileMd5(folder / L"missing.bin"), L"");
}

TEST(FileDigest, PathsOutsideTheAnsiCodePage) {
    bool lossy = false;
    WideToNarrow(kOutsideAnsi, &lossy, '?');
    ASSERT_TRUE(lossy) << "the name must not be representable in the ANSI code page";
    TestFolder folder(L"md5");
    // Folder and file both carry the name, so a path narrowed on its way to the file would no
    // longer lead to it and the digest would not match.
    CString dir = folder / kOutsideAnsi;
    ASSERT_TRUE(::CreateDirectoryW(dir, nullptr));
    CString path = dir + L"\\" + kOutsideAnsi + L".zip";
    ASSERT_TRUE(WriteBytes(path, "abc"));
    EXPECT_EQ(GetFileMd5(path), L"900150983cd24fb0d6963f7d28e17f72");
}

// GDI+ runs for the length of one test. Images must be gone before GdiplusShutdown, which holds as
// long as they are locals of the test body, destroyed before TearDown; an image kept as a fixture
// member would outlive the session.
class PngResourceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &m_input, nullptr), Gdiplus::Ok); }
    void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }

private:
    ULONG_PTR m_token = 0;
    Gdiplus::GdiplusStartupInput m_input;
};

TEST_F(PngResourceTest, TheUpdaterFaceLoadsAtItsSizes) {
    struct Case {
        UINT id;
        UINT width, height;
    } cases[] = {
        {IDB_UPDATE_BACKGROUND, 387, 53}, {IDB_PROGRESS_FILL, 40, 10}, {IDB_PROGRESS_TRACK, 327, 10}};
    for (const auto& c : cases) {
        std::unique_ptr<Gdiplus::Image> image;
        ASSERT_TRUE(LoadPngResource(c.id, image)) << c.id;
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), c.width) << c.id;
        EXPECT_EQ(image->GetHeight(), c.height) << c.id;
    }
    // The fill's caps are round: the corners are see-through, the middle is not.
    std::unique_ptr<Gdiplus::Image> fill;
    ASSERT_TRUE(LoadPngResource(IDB_PROGRESS_FILL, fill));
    Gdiplus::Color corner, middle;
    static_cast<Gdiplus::Bitmap*>(fill.get())->GetPixel(0, 0, &corner);
    // GetPixel belongs to Bitmap, hence the unchecked cast, which relies on the loader having made
    // a Bitmap. (20, 5) is the centre of the 40 by 10 picture.
    static_cast<Gdiplus::Bitmap*>(fill.get())->GetPixel(20, 5, &middle);
    // Below half rather than exactly zero, so a smoothed edge may leave a little colour in the
    // corner.
    EXPECT_LT(corner.GetA(), 128);
    EXPECT_EQ(middle.GetA(), 255);
}

TEST_F(PngResourceTest, MissingResourceGivesNoImage) {
    // Starts with a real image so that the null check below shows a failed load clears the
    // caller's pointer instead of leaving the old picture in it.
    std::unique_ptr<Gdiplus::Image> image(new Gdiplus::Bitmap(1, 1));
    EXPECT_FALSE(LoadPngResource(4242, image));
    EXPECT_FALSE(image);
    // The icon is a resource, but not a PNG one.
    EXPECT_FALSE(LoadPngResource(IDI_VELPATCH, image));
}
