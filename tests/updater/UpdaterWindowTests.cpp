// The progress window on the display: its place, its face and the bar and
// percentage painted from the entries done.

#include <gtest/gtest.h>

#include "framework/skin/GdiPlusImage.h"
#include "tests/support/Harness.h"
#include "tests/support/ScreenWait.h"
#include "tests/support/TestFolder.h"
#include "updater/MainWnd.h"
#include "updater/ProgressFill.h"
#include "updater/resource.h"

using namespace harness;

namespace {

// Where the bar stands in the window.
constexpr int kTrackX = 10, kTrackY = 28, kBarRow = kTrackY + 5;
// In window coordinates, right and bottom excluded: 42 by 26 pixels at the right edge of the 387
// pixel wide window.
const RECT kPercentArea = {345, 25, 387, 51};
constexpr COLORREF kPercentGrey = 0x707070;

// The cast is unchecked, so the image must be a bitmap, as one loaded from a PNG is.
COLORREF PixelOf(Gdiplus::Image* image, int x, int y) {
    Gdiplus::Color colour;
    static_cast<Gdiplus::Bitmap*>(image)->GetPixel(x, y, &colour);
    return RGB(colour.GetR(), colour.GetG(), colour.GetB());
}

// Screen pixels come back as 0xRRGGBB.
COLORREF Rgb(COLORREF screen) {
    // Swaps red and blue to make a COLORREF: the screen value 0x112233 has red 0x11 and comes out
    // as 0x332211.
    return RGB((screen >> 16) & 0xFF, (screen >> 8) & 0xFF, screen & 0xFF);
}

// Shows a real window on the desktop and judges it by screen pixels, so the tests need a visible
// display.
class UpdaterWindowTest : public testing::Test {
protected:
    void SetUp() override {
        UpdaterSeams seams;
        seams.isOnline = [] { return true; };
        seams.showUpdateError = [](HWND) {};
        seams.confirmCloseClient = [] { return false; };
        seams.startClient = [](const CString&) {};
        m_wnd = std::make_unique<CMainWnd>(seams, m_folder.Path() + L"\\");
        ASSERT_TRUE(m_wnd->IsWindow());
        // Above whatever else the display shows.
        ::SetWindowPos(*m_wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        ASSERT_TRUE(LoadPngResource(IDB_PROGRESS_FILL, m_fill));
        ASSERT_TRUE(LoadPngResource(IDB_PROGRESS_TRACK, m_track));
    }
    void TearDown() override {
        m_wnd.reset();
        m_fill.reset();
        m_track.reset();
    }

    // Paints the given progress; the screen shows it a moment later.
    void Show(int done, int total) {
        // The total goes first: when 500 of 1000 follows 3 of 4, the other order would for a
        // moment set 500 against a total of 4.
        m_wnd->SetProgressTotal(total);
        m_wnd->SetUnzipProgress(done);
        m_wnd->UpdateWindow();
    }
    ScreenShot Shot() const {
        // The rectangle is read anew for each shot, and pixels are then addressed from the
        // window's top left corner.
        RECT rect;
        m_wnd->GetWindowRect(&rect);
        return ScreenShot(rect);
    }

    int GreyTextPixels(const ScreenShot& shot) {
        int count = 0;
        for (int y = kPercentArea.top; y < kPercentArea.bottom; ++y) {
            for (int x = kPercentArea.left; x < kPercentArea.right; ++x) {
                // No swap by Rgb is needed, since the grey has 0x70 in all three channels. The
                // wide tolerance also counts softened edges of the digits.
                if (ColourDistance(shot.Pixel(x, y), kPercentGrey) < 48) ++count;
            }
        }
        return count;
    }

    TestFolder m_folder{L"window"};
    std::unique_ptr<CMainWnd> m_wnd;
    std::unique_ptr<Gdiplus::Image> m_fill, m_track;
};

}  // namespace

TEST_F(UpdaterWindowTest, CentredFaceWithTitleAndIcon) {
    WindowState state = GetWindowState(*m_wnd);
    EXPECT_EQ(state.text, L"nusk页游更新");
    EXPECT_EQ(state.rect.right - state.rect.left, 387);
    EXPECT_EQ(state.rect.bottom - state.rect.top, 53);
    // Whole-number division decides the odd pixel: on a screen 1920 wide, 1533 / 2 gives 766.
    EXPECT_EQ(state.rect.left, (::GetSystemMetrics(SM_CXSCREEN) - 387) / 2);
    EXPECT_EQ(state.rect.top, (::GetSystemMetrics(SM_CYSCREEN) - 53) / 2);
    EXPECT_TRUE(state.style & WS_POPUP);
    EXPECT_NE(m_wnd->SendMessage(WM_GETICON, ICON_BIG), 0);
}

TEST_F(UpdaterWindowTest, TheBarIsFilledToTheComputedWidthWithThePercentage) {
    // The reference colours come from the images themselves, taken in row 5, the same row of the
    // bar that kBarRow reads on the screen.
    COLORREF fillColour = PixelOf(m_fill.get(), 20, 5);
    COLORREF trackColour = PixelOf(m_track.get(), 160, 5);
    ASSERT_GT(ColourDistance(fillColour, trackColour), 40) << "fill and track must be told apart";

    Show(0, 4);
    ScreenShot empty = Shot();
    // The shot is repeated inside the block because the display may lag behind the painting; the
    // last one stays in empty as the first picture to compare with.
    ExpectOnScreen([&] {
        empty = Shot();
        EXPECT_EQ(GreyTextPixels(empty), 0) << "no percentage before the first entry";
        EXPECT_LT(ColourDistance(Rgb(empty.Pixel(kTrackX + 100, kBarRow)), trackColour), 12);
    });

    struct Case {
        // Neighbouring cases differ in their share, 25, 75, 50 and 100 percent, so each must
        // change the text. The step from 75 down to 50 also requires the track to be painted again
        // where the fill was.
        int done, total;
    } cases[] = {{1, 4}, {3, 4}, {500, 1000}, {4, 4}};
    ScreenShot previous = empty;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " of " << c.total);
        // The expected width is computed here by the program's own function, so what is tested is
        // the painting, not the formula.
        ProgressFill fill = ComputeProgressFill(c.done, c.total);
        Show(c.done, c.total);
        ScreenShot shot = Shot();
        ExpectOnScreen([&] {
            shot = Shot();
            // Filled up to the computed width (inside the caps), the track after it.
            for (int x = kTrackX + 10; x < kTrackX + fill.width - 10; x += 7) {
                EXPECT_LT(ColourDistance(Rgb(shot.Pixel(x, kBarRow)), fillColour), 12)
                    << "x " << x << " " << std::hex << shot.Pixel(x, kBarRow) << " want " << Rgb(fillColour);
            }
            // The loop's steps of 7 can miss the last column before the cap. With a width of 100
            // it reads x 20 to 97, and this line reads 99.
            EXPECT_LT(ColourDistance(Rgb(shot.Pixel(kTrackX + fill.width - 11, kBarRow)), fillColour), 12);
            // A full bar leaves no track to look at; the columns after it lie outside the bar.
            if (fill.width < kProgressTrackWidth) {
                // The width is exclusive: with 100 the fill ends at x 109 and the track must show
                // at 110.
                EXPECT_LT(ColourDistance(Rgb(shot.Pixel(kTrackX + fill.width, kBarRow)), trackColour), 12)
                    << "x " << kTrackX + fill.width;
                EXPECT_LT(ColourDistance(Rgb(shot.Pixel(kTrackX + fill.width + 20, kBarRow)), trackColour),
                          12);
            }
            // The percentage is there, and it is another text than before.
            EXPECT_GT(GreyTextPixels(shot), 10);
            bool differs = false;
            for (int y = kPercentArea.top; y < kPercentArea.bottom && !differs; ++y) {
                for (int x = kPercentArea.left; x < kPercentArea.right && !differs; ++x) {
                    differs = shot.Pixel(x, y) != previous.Pixel(x, y);
                }
            }
            EXPECT_TRUE(differs);
        });
        // Kept only after the checks, so that the next case is compared with this one's final
        // picture.
        previous = shot;
        // A failure stays set for the rest of the test, so the cases after a failed one save their
        // pictures too.
        if (HasFailure()) {
            // For a look at what the display showed.
            shot.SavePng(FormatString(L"updater_window_%d_of_%d.png", c.done, c.total));
        }
    }
}
