// The layered-window drawing helper: the bitmap handed to
// UpdateLayeredWindow must be premultiplied (no colour above its alpha,
// transparent pixels 0 in every channel) and hold the picture the right
// way up; pushed to a window, it makes the window layered.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "framework/skin/GdiPlusSession.h"
#include "framework/skin/LayeredDraw.h"

namespace {

using Gdiplus::Color;

class LayeredDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_session = new GdiplusSession; }
    static void TearDownTestSuite() {
        delete s_session;
        s_session = nullptr;
    }
    static GdiplusSession* s_session;
};

GdiplusSession* LayeredDrawTest::s_session = nullptr;

int Alpha(std::uint32_t p) {
    return static_cast<int>(p >> 24);
}
int Red(std::uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
int Green(std::uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
int Blue(std::uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

// A 20 x 10 picture: a transparent left quarter, a half-transparent white
// band, an opaque red band and an opaque blue bottom row on the right.
std::unique_ptr<Gdiplus::Bitmap> MakeEdgePicture() {
    auto picture = std::make_unique<Gdiplus::Bitmap>(20, 10, PixelFormat32bppARGB);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            Gdiplus::ARGB colour = 0x00FFFFFF;  // transparent, but with colour bits set
            if (x >= 5 && x < 10) colour = 0x80FFFFFF;
            if (x >= 10) colour = y == 9 ? 0xFF0000FF : 0xFFFF0000;
            picture->SetPixel(x, y, Color(colour));
        }
    }
    return picture;
}

}  // namespace

TEST_F(LayeredDrawTest, BitmapIsPremultipliedAndTheRightWayUp) {
    ASSERT_TRUE(s_session->IsStarted());
    auto picture = MakeEdgePicture();
    LayeredBitmap bitmap(20, 10);
    ASSERT_TRUE(bitmap.IsValid());
    ASSERT_TRUE(
        bitmap.Paint([&](Gdiplus::Graphics& graphics) { graphics.DrawImage(picture.get(), 0, 0, 20, 10); }));

    // Every pixel: no colour channel above the alpha.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            const std::uint32_t p = bitmap.Pixel(x, y);
            ASSERT_LE(Red(p), Alpha(p)) << x << "," << y;
            ASSERT_LE(Green(p), Alpha(p)) << x << "," << y;
            ASSERT_LE(Blue(p), Alpha(p)) << x << "," << y;
        }
    }
    // The transparent part is 0 in all four channels, its colour bits gone.
    EXPECT_EQ(bitmap.Pixel(2, 4), 0u);
    // Half-transparent white: colour equal to the alpha.
    const std::uint32_t half = bitmap.Pixel(7, 4);
    EXPECT_NEAR(Alpha(half), 0x80, 1);
    EXPECT_NEAR(Red(half), Alpha(half), 1);
    // Opaque pixels keep their colour; the blue row stays at the bottom.
    EXPECT_EQ(bitmap.Pixel(15, 4), 0xFFFF0000u);
    EXPECT_EQ(bitmap.Pixel(15, 9), 0xFF0000FFu);
    EXPECT_EQ(bitmap.Pixel(15, 0), 0xFFFF0000u);
    // Outside the bitmap: nothing.
    EXPECT_EQ(bitmap.Pixel(20, 0), 0u);
    EXPECT_EQ(bitmap.Pixel(0, -1), 0u);
}

TEST_F(LayeredDrawTest, NewBitmapIsTransparentAndEmptySizesAreRefused) {
    LayeredBitmap bitmap(7, 3);
    ASSERT_TRUE(bitmap.IsValid());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) EXPECT_EQ(bitmap.Pixel(x, y), 0u);
    }
    // Drawing nothing (a missing picture) leaves it transparent.
    EXPECT_TRUE(bitmap.Paint([](Gdiplus::Graphics&) {}));
    EXPECT_EQ(bitmap.Pixel(3, 1), 0u);

    for (const auto& size : {std::pair<int, int>{0, 5}, {5, 0}, {-1, 5}}) {
        LayeredBitmap empty(size.first, size.second);
        EXPECT_FALSE(empty.IsValid());
        EXPECT_FALSE(empty.Paint([](Gdiplus::Graphics&) {}));
        EXPECT_FALSE(PushLayeredBitmap(nullptr, empty));
    }
}

TEST_F(LayeredDrawTest, PushMakesTheWindowLayeredWhereItStands) {
    // Hidden: the screen is the window tests' (the bar's test probes it).
    HWND window = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 40, 30, 20,
                                    10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
    auto picture = MakeEdgePicture();
    ASSERT_TRUE(DrawLayeredImage(window, picture.get(), 20, 10));
    EXPECT_TRUE(::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
    // It stays where it stood; a second push finds it layered already.
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 30);
    EXPECT_TRUE(DrawLayeredImage(window, nullptr, 20, 10));
    // A missing picture is no failure: the window is simply transparent.
    EXPECT_TRUE(DrawLayeredImage(window, picture.get(), 20, 10));
    ::DestroyWindow(window);
    EXPECT_FALSE(DrawLayeredImage(window, picture.get(), 20, 10));
}
