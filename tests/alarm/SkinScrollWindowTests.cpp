// The skinned scroll bar and its wrapper as windows on the tests' display,
// driven by the real mouse: requests and their repeats, a lost capture, and
// a plain list box of 50 items wrapped, scrolled and taken apart.

#include <gtest/gtest.h>

#include <vector>

#include "alarm/SkinScrollBar.h"
#include "alarm/SkinScrollWnd.h"
#include "alarm/resource.h"
#include "tests/support/Harness.h"
#include "tests/support/ScreenWait.h"
#include "tests/support/WindowTestEnvironment.h"
#include "tests/support/XInput.h"

using namespace harness;

namespace {

// Drives the skinned scroll bar and the list wrapper with real mouse input and checks what their
// windows do. The host window records the scroll requests it is sent, so a test presses, waits
// until a request or a state shows up, and then counts. Where nothing more may come, the tests
// wait for timer ticks or look at the timers themselves instead of sleeping. The second half wraps
// a list box, which has to be filled first because wrapping waits for its bar, and then scrolls it
// and takes it apart in different orders. Both fixtures load the skin themselves and delete it
// after the windows are gone.
HBITMAP LoadSkin() {
    return static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr),
                                             MAKEINTRESOURCEW(IDB_SCROLLBAR_SKIN), IMAGE_BITMAP, 0, 0, 0));
}

// The skin's colour at (x, y), as 0xRRGGBB like the screen shots.
COLORREF SkinPixel(HBITMAP skin, int x, int y) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, skin);
    // The pixel has to be read while the bitmap is selected; the old object goes back in before
    // the DC is deleted, so that the bitmap is free again.
    COLORREF colour = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    // A COLORREF keeps red in its low byte. Passing blue first swaps the two ends: pure red,
    // 0x0000FF, becomes 0xFF0000.
    return RGB(GetBValue(colour), GetGValue(colour), GetRValue(colour));
}

COLORREF ScreenPixel(HWND window, int x, int y) {
    POINT point = {x, y};
    ::ClientToScreen(window, &point);
    // The rectangle's right and bottom are exclusive, so this is a shot of exactly one pixel.
    ScreenShot shot(RECT{point.x, point.y, point.x + 1, point.y + 1});
    return shot.Pixel(0, 0);
}

// Whether the bar's press timers are armed (killing tells; the check is
// the last use of them): with neither armed no request can come any more.
bool PressTimersArmed(HWND bar) {
    // Both results are stored before they are combined. Calling KillTimer inside the || would skip
    // the second call whenever the first finds a timer, and leave the delay timer running.
    const bool repeat = ::KillTimer(bar, IDT_SCROLL_REPEAT) != FALSE;
    const bool delay = ::KillTimer(bar, IDT_SCROLL_DELAY) != FALSE;
    return repeat || delay;
}

// A top-level window that hosts a bar or a list box and notes the scroll
// requests it gets; when `apply`, it moves the bar as a scrolled window would.
class ScrollHost : public CWnd {
public:
    struct Request {
        int code;
        int position;
    };
    std::vector<Request> requests;
    // Off by default: the requests are then recorded while the bar's position stays put, which the
    // arrow tests need for plain counting.
    bool apply = false;
    // Not owned. The wrapped list's fixture leaves it null, so Apply is skipped there.
    CSkinScrollBar* bar = nullptr;

    BOOL Create(int x, int y, int width, int height) {
        CString className = RegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                             reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        // Topmost keeps the host above ordinary windows, so that real clicks at its screen
        // position reach it.
        return CreateEx(WS_EX_TOPMOST, className, L"scroll host", WS_POPUP | WS_VISIBLE, x, y, width, height,
                        nullptr);
    }
    int Count(int code) const {
        int n = 0;
        for (const Request& r : requests) n += r.code == code;
        return n;
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        // A scroll bar control passes its own handle in lParam; a window's built-in scroll bar
        // passes null and is left to the default handling.
        if (msg == WM_VSCROLL && reinterpret_cast<HWND>(lParam) != nullptr) {
            // The message has 16 bits for the position; the cast to short keeps its sign, so
            // 0xFFFF is read as -1 and not as 65535.
            requests.push_back({LOWORD(wParam), static_cast<short>(HIWORD(wParam))});
            if (apply && bar) Apply(LOWORD(wParam));
            return 0;
        }
        return Default();
    }

private:
    // Does what a scrolled window does with a request: computes the new position and writes it
    // back to the bar. Codes other than line and page steps leave the position as it is.
    void Apply(int code) {
        SCROLLINFO info = bar->Info();
        int pos = info.nPos;
        if (code == SB_LINEUP) pos -= 1;
        if (code == SB_LINEDOWN) pos += 1;
        if (code == SB_PAGEUP) pos -= static_cast<int>(info.nPage);
        if (code == SB_PAGEDOWN) pos += static_cast<int>(info.nPage);
        // The last position at which a full page still fits: 99 - 10 + 1 = 90. A page down from 85
        // would give 95 and is cut to 90.
        int top = info.nMax - static_cast<int>(info.nPage) + 1;
        pos = pos < info.nMin ? info.nMin : (pos > top ? top : pos);
        // SIF_POS alone keeps the range and the page; the zeros in the other fields are ignored.
        SCROLLINFO update = {sizeof update, SIF_POS, 0, 0, 0, pos};
        ::SetScrollInfo(*bar, SB_CTL, &update, TRUE);
    }
};

// A vertical bar, 200 long, in a recording host. Its range, page and position are those of the
// geometry tables, so the down arrow is at 187..200 and the thumb starts at 13..30.
class SkinScrollBarWindow : public ::testing::Test {
protected:
    HBITMAP skin = LoadSkin();
    ScrollHost host;
    CSkinScrollBar bar;

    void SetUp() override {
        ASSERT_NE(skin, nullptr);
        ASSERT_TRUE(host.Create(100, 100, 120, 240));
        // Created 16 wide on purpose: the first test expects 13, the size of a skin cell, after
        // the skin is applied.
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, RECT{20, 20, 36, 220}, host, 7));
        bar.ApplySkinBitmap(skin);
        host.bar = &bar;
        SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0};
        ::SetScrollInfo(bar, SB_CTL, &info, TRUE);
        host.UpdateWindow();
        bar.UpdateWindow();
        // The pointer is parked outside the host, which starts at (100, 100), so that it does not
        // hover over a part while a test begins.
        ASSERT_TRUE(Xdotool("mousemove 5 5"));
    }
    void TearDown() override {
        // A failed assertion can leave a test with the button still down; releasing it here keeps
        // the press out of the next test.
        Xdotool("mouseup 1 mousemove 5 5");
        // The windows go before the bitmap that they draw with.
        host.DestroyWindow();
        ::DeleteObject(skin);
    }
    std::string At(int x, int y) { return ScreenPointText(bar, x, y); }
};

TEST_F(SkinScrollBarWindow, TakesItsSkinAndStateLikeAStandardBar) {
    RECT rect;
    bar.GetClientRect(&rect);
    EXPECT_EQ(rect.right, 13) << "one skin cell thick";
    EXPECT_EQ(rect.bottom, 200);
    SCROLLINFO info = {sizeof info, SIF_ALL};
    ASSERT_TRUE(::GetScrollInfo(bar, SB_CTL, &info));
    EXPECT_EQ(info.nMax, 99);
    EXPECT_EQ(info.nPage, 10u);
    EXPECT_EQ(info.nTrackPos, -1);
    RECT thumb = bar.GetPartRect(kPartThumb);
    EXPECT_EQ(thumb.top, 13);
    EXPECT_EQ(thumb.bottom, 30);
    // The pictures of the cells on screen: down arrow, thumb middle, track.
    struct {
        // Each probe pairs a point on the bar with the skin pixel expected there. The down arrow
        // starts at 187, so y = 193 is row 6 of its cell, and that cell starts at x = 13 in the
        // skin.
        int x, y, skinX, skinY;
    } probes[] = {{6, 193, 13 + 6, 6}, {1, 21, 26 + 1, 6}, {6, 100, 39 + 6, 6}, {6, 6, 6, 6}};
    ExpectOnScreen([&] {
        for (const auto& p : probes) {
            EXPECT_LE(ColourDistance(ScreenPixel(bar, p.x, p.y), SkinPixel(skin, p.skinX, p.skinY)), 8)
                << p.x << "," << p.y;
        }
    });
}

TEST_F(SkinScrollBarWindow, HeldArrowSendsAtOnceRepeatsPausesOutsideAndStopsAtRelease) {
    ASSERT_TRUE(Xdotool("mousemove " + At(6, 193) + " mousedown 1"));
    ASSERT_TRUE(WaitUntil([&] { return host.Count(SB_LINEDOWN) >= 1; }));
    // Exactly one request may have arrived by now: the first comes with the press itself, the
    // second has to wait for the delay timer.
    EXPECT_EQ(host.requests.size(), 1u) << "one at once, the next after the delay";
    ASSERT_TRUE(WaitUntil([&] { return host.Count(SB_LINEDOWN) >= 4; }));
    // Outside the arrow the press pauses.
    ASSERT_TRUE(Xdotool("mousemove " + At(6, 100)));
    // The move is taken from the queue before the next tick; the ticks after
    // it find the pointer outside.
    ASSERT_TRUE(WaitForTicks(bar, IDT_SCROLL_REPEAT, 1));
    // Counted only after a full tick with the pointer outside, because a request could still
    // arrive between the mouse command and the handling of the move.
    size_t paused = host.requests.size();
    ASSERT_TRUE(WaitForTicks(bar, IDT_SCROLL_REPEAT, 3)) << "the repeat goes on ticking while paused";
    EXPECT_EQ(host.requests.size(), paused) << "no requests while the pointer is outside";
    ASSERT_TRUE(Xdotool("mousemove " + At(6, 193)));
    // Two further requests show that the repeat itself has resumed, without a new press.
    ASSERT_TRUE(WaitUntil([&] { return host.requests.size() >= paused + 2; })) << "back inside it goes on";
    ASSERT_TRUE(Xdotool("mouseup 1"));
    // The bar holds the capture for the length of a press, so its loss marks the point from which
    // the count must stand still.
    ASSERT_TRUE(WaitUntil([&] { return ::GetCapture() != bar.GetSafeHwnd(); })) << "the release was handled";
    size_t released = host.requests.size();
    EXPECT_FALSE(PressTimersArmed(bar)) << "nothing can come after the release";
    ASSERT_TRUE(RoundTrip(bar));
    EXPECT_EQ(host.requests.size(), released) << "nothing after the release";
    // The host records scroll requests of every code, so equal counts mean that the whole press
    // produced line-down requests and no closing message of another kind.
    EXPECT_EQ(host.Count(SB_LINEDOWN), static_cast<int>(released));
}

TEST_F(SkinScrollBarWindow, DoubleClickOnAnArrowSendsOne) {
    // Set up before the clicks so that neither release is missed. That no second request came can
    // be judged only once the second click has been handled too.
    MessageCounter releases(bar, WM_LBUTTONUP);
    ASSERT_TRUE(Xdotool("mousemove " + At(6, 6) + " click --repeat 2 --delay 60 1"));
    ASSERT_TRUE(WaitUntil([&] { return releases.Count() == 2; })) << "both clicks were handled";
    EXPECT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.Count(SB_LINEUP), 1);
}

TEST_F(SkinScrollBarWindow, PagingStopsUnderThePointer) {
    // The thumb has to follow the requests here; if it stayed at 13..30 it would never reach the
    // pointer and the paging would not end.
    host.apply = true;
    // Pages of 10 down to the pointer at 120, then no further.
    ASSERT_TRUE(Xdotool("mousemove " + At(6, 120) + " mousedown 1"));
    ASSERT_TRUE(WaitUntil([&] {
        RECT thumb = bar.GetPartRect(kPartThumb);
        // Each page of 10 moves the thumb by about 17 pixels. At position 50 it covers 100..117,
        // at 60 it covers 117..134 and holds 120, so six pages are enough.
        return thumb.top <= 120 && 120 < thumb.bottom;
    }));
    size_t reached = host.requests.size();
    // The next tick finds the thumb under the pointer and ends the repeat.
    ASSERT_TRUE(WaitForTicks(bar, IDT_SCROLL_REPEAT, 1));
    EXPECT_EQ(host.requests.size(), reached) << "the thumb under the pointer stops the paging";
    // KillTimer fails for a timer that does not exist, so a false result proves that the repeat
    // was ended while the button is still down.
    EXPECT_FALSE(::KillTimer(bar, IDT_SCROLL_REPEAT)) << "the paging timer still runs";
    ASSERT_TRUE(Xdotool("mouseup 1"));
    EXPECT_EQ(host.Count(SB_PAGEDOWN), static_cast<int>(host.requests.size()));
    EXPECT_GE(host.requests.size(), 2u);
}

TEST_F(SkinScrollBarWindow, LosingTheCaptureEndsThePress) {
    ASSERT_TRUE(Xdotool("mousemove " + At(6, 193) + " mousedown 1"));
    // Waiting for the second request makes sure that the repeat is under way when the capture is
    // taken.
    ASSERT_TRUE(WaitUntil([&] { return host.Count(SB_LINEDOWN) >= 2; }));
    // Another window takes the mouse while the button is still down.
    ::SetCapture(host);
    // SetCapture notifies the window that loses the mouse before it returns, so the bar has
    // already dealt with the loss when the count is taken.
    size_t taken = host.requests.size();
    EXPECT_FALSE(PressTimersArmed(bar)) << "the bar would scroll on by itself";
    ASSERT_TRUE(RoundTrip(bar));
    EXPECT_EQ(host.requests.size(), taken) << "the bar does not scroll on by itself";
    ::ReleaseCapture();
    ASSERT_TRUE(Xdotool("mouseup 1"));
}

TEST_F(SkinScrollBarWindow, LosingTheCaptureEndsADragWhereItStands) {
    // The press at 20 lies inside the thumb at 13..30, so moving to 60 is a drag and not paging.
    ASSERT_TRUE(Xdotool("mousemove " + At(6, 20) + " mousedown 1 mousemove " + At(6, 60)));
    ASSERT_TRUE(WaitUntil([&] { return host.Count(SB_THUMBTRACK) >= 1; }));
    // Remembered before the capture goes, since the closing request becomes the last entry and
    // must carry this same position, not the one from before the drag.
    int tracked = host.requests.back().position;
    ::SetCapture(host);
    ASSERT_EQ(host.requests.back().code, SB_THUMBPOSITION);
    EXPECT_EQ(host.requests.back().position, tracked);
    EXPECT_EQ(bar.Info().nTrackPos, -1);
    ::ReleaseCapture();
    ASSERT_TRUE(Xdotool("mouseup 1"));
}

// Beneath the wrapper's procedure: what the list's own procedure sees.
WNDPROC g_listProc = nullptr;
// The frame's handle is set by the test before the destruction; the parent and the alive flag are
// filled in by the procedure below.
HWND g_parentAtDestroy = nullptr;
HWND g_frameAtDestroy = nullptr;
// Starts as true so that the test fails if the list's procedure does not get its WM_DESTROY at
// all.
bool g_frameAliveAtDestroy = true;
LRESULT CALLBACK RecordingListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        // Has to be read during the message: once the list is destroyed, its handle can no longer
        // be asked for a parent.
        g_parentAtDestroy = ::GetParent(hwnd);
        g_frameAliveAtDestroy = ::IsWindow(g_frameAtDestroy) != FALSE;
    }
    return ::CallWindowProcW(g_listProc, hwnd, msg, wParam, lParam);
}

// A plain list box of 50 items in a host window.
class WrappedList : public ::testing::Test {
protected:
    HBITMAP skin = LoadSkin();
    ScrollHost host;
    HWND list = nullptr;
    // Not deleted by the tests. Those that take the frame down copy the window handles they need
    // beforehand and do not use this pointer afterwards.
    CSkinScrollWnd* frame = nullptr;

    void SetUp() override {
        ASSERT_NE(skin, nullptr);
        ASSERT_TRUE(host.Create(200, 120, 260, 260));
        list = ::CreateWindowExW(
            0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOTIFY, 20, 20, 160, 200,
            host, reinterpret_cast<HMENU>(55), ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(Xdotool("mousemove 5 5"));
    }
    void TearDown() override {
        Xdotool("mouseup 1 mousemove 5 5");
        // One test destroys the host itself, so the window may already be gone here.
        if (host.IsWindow()) host.DestroyWindow();
        ::DeleteObject(skin);
    }
    void Fill(int count) {
        for (int i = 0; i < count; ++i) {
            CString text;
            text.Format(L"item %d", i);
            ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
        }
    }
    // Needs a list with more items than fit, since it waits for a visible vertical bar; the test
    // that starts with three items attaches the frame on its own.
    void Wrap() {
        frame = AttachSkinScrollBars(list, skin);
        ASSERT_NE(frame, nullptr);
        // The layout is posted; the bar takes the list's state at its next erase.
        ASSERT_TRUE(WaitUntil([&] {
            RECT limit;
            ::GetClientRect(frame->Limit(), &limit);
            // Three signs that wrapping is complete: the bar is shown, the clipping window has a
            // width, and the page size has been copied from the list.
            return frame->VerticalBar().IsWindowVisible() && limit.right > 0 &&
                   frame->VerticalBar().Info().nPage > 0;
        }));
        ::RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    int TopIndex() { return static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0)); }
    std::string OnBar(int x, int y) { return ScreenPointText(frame->VerticalBar(), x, y); }
    std::vector<HWND> Frames() {
        // Walks the host's direct children by window title, each search continuing after the last
        // hit, so a leftover frame would be found wherever it stands.
        std::vector<HWND> frames;
        HWND found = nullptr;
        while ((found = ::FindWindowExW(host, found, nullptr, kSkinScrollFrameName))) frames.push_back(found);
        return frames;
    }
};

TEST_F(WrappedList, FrameLimitAndListWithA13PixelBarWhereTheListsBarWas) {
    Fill(50);
    // Taken before wrapping, because afterwards the list sits inside the frame and no longer has
    // this rectangle.
    RECT before;
    ::GetWindowRect(list, &before);
    Wrap();
    // The nesting is host, frame, LIMIT, list; the checks climb it from the list upwards.
    HWND limit = ::GetParent(list);
    ASSERT_EQ(::GetParent(limit), frame->GetSafeHwnd());
    EXPECT_EQ(::GetParent(*frame), host.GetSafeHwnd());
    wchar_t text[64];
    ::GetWindowTextW(*frame, text, 64);
    EXPECT_STREQ(text, L"SkinScrollBarFrame");
    ::GetWindowTextW(limit, text, 64);
    EXPECT_STREQ(text, L"LIMIT");
    EXPECT_EQ(::GetDlgCtrlID(*frame), 55) << "the frame takes the list's id";
    RECT frameRect;
    frame->GetWindowRect(&frameRect);
    EXPECT_TRUE(::EqualRect(&frameRect, &before)) << "the frame stands where the list stood";
    EXPECT_TRUE(::GetWindowLongW(*frame, GWL_STYLE) & WS_BORDER) << "the border moved to the frame";
    EXPECT_FALSE(::GetWindowLongW(list, GWL_STYLE) & WS_BORDER);

    RECT bar, limitRect, frameClient;
    frame->VerticalBar().GetWindowRect(&bar);
    ::GetWindowRect(limit, &limitRect);
    frame->GetClientRect(&frameClient);
    EXPECT_EQ(bar.right - bar.left, 13);
    EXPECT_EQ(bar.bottom - bar.top, frameClient.bottom);
    EXPECT_EQ(bar.left, limitRect.right) << "LIMIT ends where the bar begins";
    EXPECT_EQ(limitRect.right - limitRect.left, frameClient.right - 13);
    EXPECT_FALSE(frame->HorizontalBar().IsWindowVisible());
    SCROLLINFO info = frame->VerticalBar().Info();
    // Items count from 0, so 50 of them give 49 as the highest position.
    EXPECT_EQ(info.nMax, 49);
    EXPECT_GT(info.nPage, 0u);

    // The skin's cells on screen: the up arrow and the track.
    frame->VerticalBar().UpdateWindow();
    ExpectOnScreen([&] {
        EXPECT_LE(ColourDistance(ScreenPixel(frame->VerticalBar(), 6, 6), SkinPixel(skin, 6, 6)), 8);
        EXPECT_LE(ColourDistance(ScreenPixel(frame->VerticalBar(), 6, 120), SkinPixel(skin, 39 + 6, 6)), 8);
    });
}

TEST_F(WrappedList, AListThatGainsItemsGetsTheBar) {
    Fill(3);
    frame = AttachSkinScrollBars(list, skin);
    ASSERT_NE(frame, nullptr);
    RECT limitBefore;
    ASSERT_TRUE(WaitUntil([&] {
        ::GetClientRect(frame->Limit(), &limitBefore);
        return limitBefore.right > 0;
    }));
    EXPECT_FALSE(frame->VerticalBar().IsWindowVisible());
    // With the first three this makes 50 items, more than the list can show, and the bar has to
    // appear without a new attach.
    Fill(47);
    ::UpdateWindow(list);
    ASSERT_TRUE(WaitUntil([&] { return frame->VerticalBar().IsWindowVisible() != FALSE; }));
    RECT limitAfter;
    ASSERT_TRUE(WaitUntil([&] {
        ::GetClientRect(frame->Limit(), &limitAfter);
        // The clipping window gives up exactly the bar's thickness; otherwise the bar would cover
        // part of the items or leave a gap.
        return limitAfter.right == limitBefore.right - 13;
    }));
}

TEST_F(WrappedList, ClickOnTheSkinnedDownArrowScrollsOneLineAndTheBarFollows) {
    Fill(50);
    Wrap();
    RECT bar;
    frame->VerticalBar().GetClientRect(&bar);
    ASSERT_EQ(TopIndex(), 0);
    // Six pixels above the lower end is inside the down arrow, which takes up the last 13.
    ASSERT_TRUE(Xdotool("mousemove " + OnBar(6, bar.bottom - 6) + " click 1"));
    ASSERT_TRUE(WaitUntil([&] { return TopIndex() == 1; }));
    host.SendMessage(WM_NULL);
    EXPECT_EQ(TopIndex(), 1);
    EXPECT_EQ(frame->VerticalBar().Info().nPos, 1);
    RECT thumb = frame->VerticalBar().GetPartRect(kPartThumb);
    // The track begins at 13, so a thumb further down shows that the bar was laid out again for
    // the new position.
    EXPECT_GT(thumb.top, 13);
}

TEST_F(WrappedList, ThumbDragScrollsAlong) {
    Fill(50);
    Wrap();
    RECT thumb = frame->VerticalBar().GetPartRect(kPartThumb);
    int grab = (thumb.top + thumb.bottom) / 2;
    // The button goes down in the middle of the thumb and is not released, so the second move
    // below continues the same drag.
    ASSERT_TRUE(Xdotool("mousemove " + OnBar(6, grab) + " mousedown 1 mousemove " + OnBar(6, grab + 40)));
    ASSERT_TRUE(WaitUntil([&] { return TopIndex() > 0; })) << "the list scrolls during the drag";
    int during = TopIndex();
    // A track position of 0 or more marks a running drag; it is back at -1 after the release.
    EXPECT_GE(frame->VerticalBar().Info().nTrackPos, 0);
    ASSERT_TRUE(Xdotool("mousemove " + OnBar(6, grab + 80)));
    ASSERT_TRUE(WaitUntil([&] { return TopIndex() > during; }));
    ASSERT_TRUE(Xdotool("mouseup 1"));
    host.SendMessage(WM_NULL);
    EXPECT_EQ(frame->VerticalBar().Info().nPos, TopIndex()) << "copied back after the release";
    EXPECT_EQ(frame->VerticalBar().Info().nTrackPos, -1);
}

TEST_F(WrappedList, DestroyingTheListAloneGivesItBackAndRemovesTheFrame) {
    Fill(50);
    // Installed before wrapping, so that the wrapper's own procedure lies on top and this one sees
    // WM_DESTROY after the wrapper has dealt with it. The call returns the former procedure, to
    // which the messages are passed on.
    g_listProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingListProc)));
    Wrap();
    // Must be set before the list is destroyed, since the recording procedure tests this handle
    // during that call.
    g_frameAtDestroy = *frame;
    HWND frameWindow = *frame;
    HWND limit = frame->Limit();
    RECT frameRect;
    ::GetWindowRect(frameWindow, &frameRect);
    // What the list's own procedure sees at its WM_DESTROY: the old
    // parent again, the frame already gone.
    ASSERT_TRUE(::DestroyWindow(list));
    EXPECT_EQ(g_parentAtDestroy, host.GetSafeHwnd());
    EXPECT_FALSE(g_frameAliveAtDestroy);
    EXPECT_FALSE(::IsWindow(frameWindow));
    EXPECT_FALSE(::IsWindow(limit));
    EXPECT_TRUE(Frames().empty());
}

TEST_F(WrappedList, DetachingPutsTheListBackWhereTheFrameStood) {
    Fill(50);
    Wrap();
    RECT frameRect;
    frame->GetWindowRect(&frameRect);
    HWND frameWindow = *frame;
    ASSERT_TRUE(DetachSkinScrollBars(list));
    EXPECT_FALSE(::IsWindow(frameWindow));
    EXPECT_EQ(::GetParent(list), host.GetSafeHwnd());
    RECT listRect;
    ::GetWindowRect(list, &listRect);
    EXPECT_EQ(listRect.left, frameRect.left);
    EXPECT_EQ(listRect.top, frameRect.top);
    EXPECT_EQ(listRect.right, frameRect.right);
    // A list box keeps a whole number of items.
    int itemHeight = static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    // The list may round its height down to whole items, so its lower edge may lie up to one item
    // above the frame's, but not below it.
    EXPECT_LE(frameRect.bottom - listRect.bottom, itemHeight);
    EXPECT_GE(frameRect.bottom, listRect.bottom);
    EXPECT_EQ(GetSkinScrollFrame(list), nullptr);
    EXPECT_FALSE(DetachSkinScrollBars(list)) << "a second detach finds nothing";
    // The list works on its own again.
    ::SendMessageW(list, LB_SETTOPINDEX, 5, 0);
    EXPECT_EQ(TopIndex(), 5);
}

TEST_F(WrappedList, DestroyingTheWindowAroundItTakesEverythingDownOnce) {
    Fill(50);
    Wrap();
    // The handles are copied out first, because the frame object cannot be asked for them after
    // the host is destroyed.
    HWND frameWindow = *frame, limit = frame->Limit(), bar = frame->VerticalBar();
    ASSERT_TRUE(host.DestroyWindow());
    for (HWND gone : {frameWindow, limit, bar, list}) EXPECT_FALSE(::IsWindow(gone));
}

TEST_F(WrappedList, DestroyingTheFrameFirstLeavesNoHookOnTheList) {
    Fill(50);
    Wrap();
    // The list moved out (by a caller) and then the frame destroyed alone.
    ::SetParent(list, host);
    ::DestroyWindow(*frame);
    // The list left the frame before the destruction, since a child window would have been
    // destroyed along with it. What must be gone is the link from the list to its former frame.
    EXPECT_EQ(GetSkinScrollFrame(list), nullptr);
    ::SendMessageW(list, LB_SETTOPINDEX, 3, 0);
    ::UpdateWindow(list);
    // Scrolling and painting pass through the list's window procedure, so a leftover hook would
    // show up here by reaching for a frame that no longer exists.
    EXPECT_EQ(TopIndex(), 3);
}

}  // namespace
