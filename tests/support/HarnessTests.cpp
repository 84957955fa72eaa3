// The tests' own tools for "nothing happened": message counts, round trips
// through a window's queue, and a timer's ticks against a reference timer;
// and screen reads that wait for the drawing they expect.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/Harness.h"
#include "tests/support/ScreenWait.h"

using namespace harness;

namespace {

HWND MakeWindow() {
    return ::CreateWindowExW(0, L"STATIC", L"harness", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
}

}  // namespace

TEST(HarnessTools, TicksDuringTellsATimerAtTheReferencePeriodFromALongOne) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    ::SetTimer(window, 1, 100, nullptr);
    ::SetTimer(window, 2, 600000, nullptr);
    EXPECT_GE(TicksDuring(window, 1, 100, 5), 3) << "a timer at the reference's period";
    EXPECT_EQ(TicksDuring(window, 2, 100, 5), 0) << "a ten-minute timer";
    EXPECT_TRUE(WaitForTicks(window, 1, 2));
    ::DestroyWindow(window);
}

TEST(HarnessTools, ARoundTripHandlesWhatWasPostedBeforeIt) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    MessageCounter posted(window, WM_APP);
    MessageCounter other(window, WM_APP, 7);
    for (int i = 0; i < 3; ++i) ::PostMessageW(window, WM_APP, i, 0);
    ASSERT_TRUE(RoundTrip(window));
    EXPECT_EQ(posted.Count(), 3);
    EXPECT_EQ(other.Count(), 0) << "only its wParam";
    ::DestroyWindow(window);
}

namespace {

// A top-most window of one colour that takes a new colour only when its
// message is handled: its repaint waits for this thread's pump.
constexpr UINT kNewColour = WM_APP + 1;
LRESULT CALLBACK ColourProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    static COLORREF colour = RGB(200, 40, 40);
    switch (msg) {
        case kNewColour:
            colour = static_cast<COLORREF>(wParam);
            ::InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(hwnd, &paint);
            HBRUSH brush = ::CreateSolidBrush(colour);
            ::FillRect(dc, &paint.rcPaint, brush);
            ::DeleteObject(brush);
            ::EndPaint(hwnd, &paint);
            return 0;
        }
        default:
            return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

COLORREF ScreenAt(int x, int y) {
    return ScreenShot(RECT{x, y, x + 1, y + 1}).Pixel(0, 0);
}

}  // namespace

// The read waits for a repaint that only the pump lets happen: read at once,
// the screen still shows the old colour.
TEST(ScreenWait, ChecksReadTheScreenAgainUntilTheRepaintShows) {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = ColourProc;
    cls.hInstance = ::GetModuleHandleW(nullptr);
    cls.lpszClassName = L"ScreenWaitColour";
    ::RegisterClassW(&cls);
    HWND window = ::CreateWindowExW(WS_EX_TOPMOST, L"ScreenWaitColour", L"", WS_POPUP | WS_VISIBLE, 300, 300,
                                    60, 60, nullptr, nullptr, cls.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ExpectOnScreen([] { EXPECT_EQ(ScreenAt(330, 330), 0xC82828u); }));
    ::PostMessageW(window, kNewColour, RGB(40, 60, 200), 0);
    EXPECT_EQ(ScreenAt(330, 330), 0xC82828u) << "the repaint came without the pump";
    EXPECT_TRUE(ExpectOnScreen([] { EXPECT_EQ(ScreenAt(330, 330), 0x283CC8u); }));
    const ScreenShot shown = WaitForScreen(
        RECT{300, 300, 360, 360}, [](const ScreenShot& shot) { return shot.Pixel(59, 59) == 0x283CC8u; });
    EXPECT_EQ(shown.Pixel(0, 0), 0x283CC8u);
    ::DestroyWindow(window);
}

// Failures of the tries before the checks held are not reported; checks
// that never hold report once, with their own message, at the deadline.
TEST(ScreenWait, OnlyTheLastTryReports) {
    static int tries = 0;
    EXPECT_TRUE(ExpectOnScreen([] { EXPECT_GE(++tries, 3) << "an early try"; }));
    EXPECT_EQ(tries, 3);
    EXPECT_NONFATAL_FAILURE(ExpectOnScreen([] { EXPECT_EQ(1, 2) << "never shown"; }, 100), "never shown");
}
