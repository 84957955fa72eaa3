// The GDI+ helpers of the skinned windows: loading pictures, sprite rows
// and frames, the eight-piece dialog frame, fonts with a fallback face.

#include <gtest/gtest.h>

#include <vector>

#include "framework/skin/GdiPlusFont.h"
#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/GdiPlusSession.h"
#include "framework/skin/SkinFrame.h"
#include "tests/support/TestFolder.h"

namespace {

using Gdiplus::Color;

// Keeps one GDI+ session open for the whole suite, because GDI+ objects may exist only between its
// startup and shutdown. The images, fonts and bitmaps are locals of the tests, so they are gone
// before the session is deleted. The folder is a plain member and thus made anew for each test, as
// gtest builds a fresh fixture object every time.
class GdiPlusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_session = new GdiplusSession; }
    static void TearDownTestSuite() {
        delete s_session;
        s_session = nullptr;
    }

    // Saves a picture whose pixel (x, y) has the colour colourAt(x, y).
    template <typename ColourAt>
    CString SavePicture(const wchar_t* name, int width, int height, ColourAt colourAt) {
        Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, Color(colourAt(x, y)));
        }
        CString path = m_folder / name;
        CLSID png = {};
        // EXPECT and not ASSERT, which gtest allows only in functions returning void. If saving
        // fails, the path is still returned and the test stops at its own check of the loaded
        // image.
        EXPECT_TRUE(FindImageEncoder(L"image/png", png));
        EXPECT_EQ(bitmap.Save(path, &png, nullptr), Gdiplus::Ok);
        return path;
    }

    // Gives the colour as 0xAARRGGBB, the same layout as the constants below, so the two compare
    // directly.
    static Gdiplus::ARGB PixelOf(Gdiplus::Bitmap& bitmap, int x, int y) {
        Color colour;
        bitmap.GetPixel(x, y, &colour);
        return colour.GetValue();
    }

    TestFolder m_folder{L"gdip"};
    // A pointer, so that GDI+ starts in SetUpTestSuite and not during static initialisation.
    static GdiplusSession* s_session;
};

GdiplusSession* GdiPlusTest::s_session = nullptr;

constexpr Gdiplus::ARGB kRed = 0xFFFF0000;
constexpr Gdiplus::ARGB kGreen = 0xFF00FF00;
constexpr Gdiplus::ARGB kBlue = 0xFF0000FF;
constexpr Gdiplus::ARGB kYellow = 0xFFFFFF00;
constexpr Gdiplus::ARGB kBlack = 0xFF000000;

}  // namespace

TEST_F(GdiPlusTest, MissingPictureLoadsAsNothingAndDrawsNothing) {
    ASSERT_TRUE(s_session->IsStarted());
    ImagePtr missing = LoadImageFile(m_folder / L"none.png");
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(LoadImageFile(L""), nullptr);
    ImagePtr resource;
    // No resource has this number: the call must report failure and leave the pointer null.
    EXPECT_FALSE(LoadPngResource(4321, resource));
    EXPECT_EQ(resource, nullptr);
    EXPECT_EQ(ImageWidth(nullptr), 0);
    EXPECT_EQ(ImageHeight(nullptr), 0);

    // A file that is no picture at all.
    CString garbage = m_folder / L"garbage.png";
    // Here the file opens, but its content cannot be decoded. The result must be null as for a
    // missing file, not an image object in an error state.
    ASSERT_TRUE(WriteBytes(garbage, "not a picture"));
    EXPECT_EQ(LoadImageFile(garbage), nullptr);

    Gdiplus::Bitmap target(8, 8, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&target);
    graphics.Clear(Color(kBlack));
    // Both calls get a null image with a target area that covers pixel (3, 3), so anything drawn
    // would replace the black there.
    DrawSpriteRow(graphics, nullptr, 1, 4, RECT{0, 0, 8, 4});
    DrawImagePart(graphics, nullptr, 0, 0, 8, 8, 0, 0, 8, 8);
    // GDI+ may put drawing off; the synchronous flush completes it before the pixels are read.
    graphics.Flush(Gdiplus::FlushIntentionSync);
    EXPECT_EQ(PixelOf(target, 3, 3), kBlack);
}

TEST_F(GdiPlusTest, SpriteRowsAndFramesPickTheirState) {
    // Three rows of 4 pixels: red, green, blue.
    CString rows = SavePicture(L"rows.png", 6, 12, [](int, int y) {
        return y < 4 ? kRed : y < 8 ? kGreen : kBlue;
    });
    // Four frames of 3 pixels side by side: red, green, blue, yellow.
    CString frames = SavePicture(L"frames.png", 12, 5, [](int x, int) {
        const Gdiplus::ARGB colours[] = {kRed, kGreen, kBlue, kYellow};
        // x runs from 0 to 11, so the index stays within 0 to 3: column 5 is in frame 1, green.
        return colours[x / 3];
    });
    ImagePtr rowImage = LoadImageFile(rows);
    ImagePtr frameImage = LoadImageFile(frames);
    ASSERT_NE(rowImage, nullptr);
    ASSERT_NE(frameImage, nullptr);
    EXPECT_EQ(ImageWidth(rowImage.get()), 6);
    EXPECT_EQ(ImageHeight(rowImage.get()), 12);

    Gdiplus::Bitmap target(40, 10, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&target);
    graphics.Clear(Color(kBlack));
    for (int row = 0; row < 3; ++row) {
        DrawSpriteRow(graphics, rowImage.get(), row, 4, RECT{row * 6, 0, row * 6 + 6, 4});
    }
    for (int frame = 0; frame < 4; ++frame) {
        // Frames go below the rows, at y 5 to 9. Frame 2 takes picture columns 6 to 8 and lands on
        // columns 26 to 28.
        DrawSpriteFrame(graphics, frameImage.get(), frame, 3, RECT{20 + frame * 3, 5, 23 + frame * 3, 10});
    }
    // A hidden button draws nothing.
    DrawSpriteRow(graphics, rowImage.get(), 0, 4, RECT{-1, -1, -1, -1});
    graphics.Flush(Gdiplus::FlushIntentionSync);

    EXPECT_EQ(PixelOf(target, 2, 1), kRed);
    EXPECT_EQ(PixelOf(target, 8, 2), kGreen);
    EXPECT_EQ(PixelOf(target, 15, 3), kBlue);
    // The four frame checks read the middle column of each 3-pixel target: 21, 24, 27 and 30.
    EXPECT_EQ(PixelOf(target, 21, 7), kRed);
    EXPECT_EQ(PixelOf(target, 24, 7), kGreen);
    EXPECT_EQ(PixelOf(target, 27, 7), kBlue);
    EXPECT_EQ(PixelOf(target, 30, 7), kYellow);
    // Outside all the rectangles, so the background must have survived.
    EXPECT_EQ(PixelOf(target, 0, 9), kBlack);
}

TEST_F(GdiPlusTest, StretchedSliceKeepsItsColourToTheEnds) {
    // A one-pixel column stretched across a band must not fade at its ends.
    CString column = SavePicture(L"column.png", 4, 6, [](int x, int) { return x == 0 ? kBlue : kRed; });
    ImagePtr image = LoadImageFile(column);
    ASSERT_NE(image, nullptr);
    Gdiplus::Bitmap target(200, 10, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&target);
    graphics.Clear(Color(kBlack));
    DrawImagePart(graphics, image.get(), 0, 2, 200, 6, 0, 0, 1, 6);
    graphics.Flush(Gdiplus::FlushIntentionSync);
    for (int x : {0, 1, 100, 198, 199}) {
        for (int y : {2, 4, 7}) EXPECT_EQ(PixelOf(target, x, y), kBlue) << x << ", " << y;
    }
}

TEST_F(GdiPlusTest, SkinFramePiecesAsTheDialogsDrawThem) {
    const int w = 340, h = 200;
    auto pieces = GetSkinFramePieces(w, h);
    // Each entry holds the target rectangle, then the source rectangle. The order is top left,
    // top, top right, left, right, bottom, bottom left, bottom right. The pieces overlap: the
    // bottom strip starts at 3 and is 337 wide, so it reaches 340 and shares columns 337 to 339
    // with the bottom right corner, which comes later in the list.
    const int expected[8][8] = {
        {0, 0, 6, 32, 0, 0, 6, 32},           {6, 0, w - 12, 32, 6, 0, 8, 32},
        {w - 6, 0, 6, 32, 14, 0, 6, 32},      {0, 32, 2, h - 32, 0, 4, 2, 10},
        {w - 2, 32, 2, h - 32, 18, 4, 2, 10}, {3, h - 2, w - 3, 2, 6, 33, 8, 2},
        {0, h - 3, 3, 3, 0, 32, 3, 3},        {w - 3, h - 3, 3, 3, 17, 32, 3, 3},
    };
    for (int i = 0; i < 8; ++i) {
        const auto& p = pieces[i];
        const int actual[8] = {p.dest.X,   p.dest.Y,   p.dest.Width,   p.dest.Height,
                               p.source.X, p.source.Y, p.source.Width, p.source.Height};
        for (int k = 0; k < 8; ++k) EXPECT_EQ(actual[k], expected[i][k]) << "piece " << i << " value " << k;
    }
    Gdiplus::Rect body = GetSkinFrameBody(w, h);
    EXPECT_EQ(body.X, 2);
    EXPECT_EQ(body.Y, 32);
    // From 2 with a width of 337 the body reaches column 338, one column into the right edge
    // piece, which starts at 338.
    EXPECT_EQ(body.Width, w - 3);
    // 32 + 166 = 198, exactly where the bottom strip begins.
    EXPECT_EQ(body.Height, h - 34);
}

TEST_F(GdiPlusTest, SkinFrameDrawsCornersEdgesAndBody) {
    // Every pixel of the 20 x 35 frame picture tells where it came from:
    // red = 10 * x, green = 7 * y.
    CString path = SavePicture(L"message.png", 20, 35, [](int x, int y) {
        // The largest values are 10 * 19 = 190 and 7 * 34 = 238. Both fit a byte, so no two pixels
        // share a colour.
        return Color::MakeARGB(255, static_cast<BYTE>(10 * x), static_cast<BYTE>(7 * y), 50);
    });
    ImagePtr frame = LoadImageFile(path);
    ASSERT_NE(frame, nullptr);
    const int w = 120, h = 90;
    Gdiplus::Bitmap target(w, h, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&target);
    graphics.Clear(Color(kBlack));
    DrawSkinFrame(graphics, frame.get(), w, h);
    graphics.Flush(Gdiplus::FlushIntentionSync);

    // The same formula as in the picture, so each check names the source pixel it expects.
    auto source = [](int x, int y) {
        return Color::MakeARGB(255, static_cast<BYTE>(10 * x), static_cast<BYTE>(7 * y), 50);
    };
    // Corners are copied one to one.
    EXPECT_EQ(PixelOf(target, 0, 0), source(0, 0));
    EXPECT_EQ(PixelOf(target, 5, 31), source(5, 31));
    EXPECT_EQ(PixelOf(target, w - 1, 0), source(19, 0));
    // The top right piece starts at target column 114 and source column 14, and its first column
    // is checked here.
    EXPECT_EQ(PixelOf(target, w - 6, 20), source(14, 20));
    EXPECT_EQ(PixelOf(target, 0, h - 1), source(0, 34));
    EXPECT_EQ(PixelOf(target, w - 1, h - 1), source(19, 34));
    // The top is the middle columns stretched: rows keep their green.
    Color top;
    target.GetPixel(w / 2, 10, &top);
    EXPECT_NEAR(top.GetG(), 70, 1);
    // The strip comes from source columns 6 to 13, red 60 to 130. How the scaling mixes them is
    // left open, hence a range.
    EXPECT_GE(top.GetR(), 60);
    EXPECT_LE(top.GetR(), 140);
    // The left and right edges come from columns 0-1 and 18-19, rows 4-13.
    Color left, right;
    target.GetPixel(0, 60, &left);
    target.GetPixel(w - 1, 60, &right);
    EXPECT_EQ(left.GetR(), 0);
    EXPECT_NEAR(right.GetR(), 190, 1);
    // Source rows 4 to 13 have green 28 to 91, and the stretched edge may show any value between.
    EXPECT_GE(left.GetG(), 28);
    EXPECT_LE(left.GetG(), 91);
    // The bottom edge from rows 33-34.
    Color bottom;
    target.GetPixel(w / 2, h - 2, &bottom);
    // Line h - 2 is the first of the bottom strip and comes from source row 33: 7 * 33 = 231.
    EXPECT_NEAR(bottom.GetG(), 231, 1);
    // The body is the dialogs' background.
    EXPECT_EQ(PixelOf(target, w / 2, h / 2), kSkinFrameBodyColor);
    // The first pixel of the body, right beside the 2-pixel left edge and below the 32-line top.
    EXPECT_EQ(PixelOf(target, 2, 32), kSkinFrameBodyColor);
}

TEST_F(GdiPlusTest, FontFallsBackToTheSecondFace) {
    SkinFont dialog = CreateDialogFont();
    ASSERT_NE(dialog.font, nullptr);
    EXPECT_EQ(dialog.font->GetUnit(), Gdiplus::UnitPixel);
    // Which face is found depends on the fonts installed, so the expected size follows the flag.
    EXPECT_FLOAT_EQ(dialog.font->GetSize(), dialog.fallback ? 13.0f : 12.0f);

    SkinFont fallback = CreateSkinFont(L"No Such Face Anywhere", 12.0f, kFaceSimSun, 13.0f);
    EXPECT_TRUE(fallback.fallback);
    ASSERT_NE(fallback.font, nullptr);
    // The second face brings its own size: 13, not the 12 asked for the first.
    EXPECT_FLOAT_EQ(fallback.font->GetSize(), 13.0f);
    EXPECT_EQ(fallback.font->GetLastStatus(), Gdiplus::Ok);

    // Neither face: still a font to draw with.
    SkinFont none = CreateSkinFont(L"No Such Face", 12.0f, L"Nor This One", 13.0f);
    ASSERT_NE(none.font, nullptr);
    EXPECT_EQ(none.font->GetLastStatus(), Gdiplus::Ok);
}

// No fixture needed: RectF is a plain value and works without a GDI+ session. Whole numbers this
// small are exact in float, so EXPECT_EQ is enough.
TEST(GdiPlusGeometry, RectToRectFTakesWidthAndHeightFromTheCorners) {
    const Gdiplus::RectF f = RectToRectF(10, 20, 110, 50);
    EXPECT_EQ(f.X, 10.0f);
    EXPECT_EQ(f.Y, 20.0f);
    EXPECT_EQ(f.Width, 100.0f);
    EXPECT_EQ(f.Height, 30.0f);
}
