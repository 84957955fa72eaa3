// The client program's web tabs on the loopback portal: at start the games
// panel and the game-centre tab ask for their pages; the feedback button,
// clicked with the real mouse, opens the forum's tab, and a click on that
// tab's close box takes it away again. Wine completes no page, so the test
// looks at the requests the portal saw, the main window's child windows and
// the painted tab strip, never at page content.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/Handles.h"
#include "framework/skin/GdiPlusSession.h"
#include "shell/host/MainSkin.h"
#include "shell/host/MainWndLayout.h"
#include "shell/tabs/TabStrip.h"
#include "shell/tabs/TabStripPainter.h"
#include "shell/host/resource.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/XInput.h"

using namespace harness;

namespace {

// The width of a PNG file's picture (its IHDR field), 0 when unreadable.
int PngWidth(const CString& path) {
    const std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 24) return 0;
    int width = 0;
    for (int at = 16; at < 20; ++at) width = (width << 8) | static_cast<unsigned char>(bytes[at]);
    return width;
}

// The windows whose parent is the main window itself (the tab windows and
// the games panel), not the browser controls inside them.
std::vector<HWND> DirectChildren(HWND main) {
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(main, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    std::sort(children.begin(), children.end());
    return children;
}

std::vector<HWND> VisibleOf(const std::vector<HWND>& windows) {
    std::vector<HWND> visible;
    for (HWND window : windows) {
        if (::IsWindowVisible(window)) visible.push_back(window);
    }
    return visible;
}

// The client-area rectangle of the main window on the screen.
RECT ScreenRectOf(HWND main, const RECT& client) {
    POINT origin = {0, 0};
    ::ClientToScreen(main, &origin);
    return RECT{origin.x + client.left, origin.y + client.top, origin.x + client.right,
                origin.y + client.bottom};
}

// How many pixels of the two shots of the same area differ.
int DifferingPixels(const ScreenShot& a, const ScreenShot& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    int differing = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (a.Pixel(x, y) != b.Pixel(x, y)) ++differing;
        }
    }
    return differing;
}

const wchar_t kFeedbackTitle[] = L"\u53cd\u9988\u8bba\u575b";    // "反馈论坛"
const wchar_t kGameCentreTitle[] = L"\u6e38\u620f\u4e2d\u5fc3";  // "游戏中心"
const wchar_t kLoadingText[] = L"\u6b63\u5728\u52a0\u8f7d";      // "正在加载"

// The main window's top band (tab strip included) as the screen shows it.
class TopBand {
public:
    static constexpr int kHeight = 50;
    TopBand(HWND main, int width)
        : m_screen(::GetDC(nullptr)), m_band(m_screen, width, kHeight), m_width(width) {
        POINT origin = {0, 0};
        ::ClientToScreen(main, &origin);
        ::BitBlt(m_band.Get(), 0, 0, width, kHeight, m_screen, origin.x, origin.y, SRCCOPY);
    }
    ~TopBand() { ::ReleaseDC(nullptr, m_screen); }
    TopBand(const TopBand&) = delete;
    TopBand& operator=(const TopBand&) = delete;

    // The pixels of area (client coordinates) once the client's own painter
    // has drawn the game-centre tab and a second, selected web tab titled
    // title over this band, as the main window paints its strip.
    std::vector<COLORREF> PaintedTab(const CMainSkin& skin, const CString& title, const RECT& area) const {
        MemoryDC painted(m_screen, m_width, kHeight);
        ::BitBlt(painted.Get(), 0, 0, m_width, kHeight, m_band.Get(), 0, 0, SRCCOPY);
        CTabStrip strip;
        stTabItem tab;
        tab.kind = kTabWebPage;
        tab.title = kGameCentreTitle;
        strip.Add(tab);
        tab.title = title;
        tab.selected = 1;
        strip.Add(tab);
        strip.Layout(m_width);
        {
            Gdiplus::Graphics graphics(painted.Get());
            skin.StringFormat()->SetAlignment(Gdiplus::StringAlignmentNear);
            graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
            PaintTabStrip(graphics, strip, skin, PageTitleFn());
            graphics.Flush(Gdiplus::FlushIntentionSync);
        }
        std::vector<COLORREF> pixels;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                const COLORREF bgr = ::GetPixel(painted.Get(), x, y);
                pixels.push_back(RGB(GetBValue(bgr), GetGValue(bgr), GetRValue(bgr)));
            }
        }
        return pixels;
    }

private:
    HDC m_screen;
    MemoryDC m_band;
    int m_width;
};

std::vector<COLORREF> PixelsOf(const ScreenShot& shot) {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < shot.Height(); ++y) {
        for (int x = 0; x < shot.Width(); ++x) pixels.push_back(shot.Pixel(x, y));
    }
    return pixels;
}

int RequestCount(const LoopbackPortal& portal, const char* path, const LoopbackHost& host) {
    return static_cast<int>(portal.RequestsFor(path, host.port).size());
}

}  // namespace

TEST(WebTabProgram, StartRequestsPanelAndGameCentreAndFeedbackTabOpensAndCloses) {
    LoopbackPortal portal;
    ASSERT_TRUE(portal.IsReady()) << portal.Problem();
    // Hosts of this test's own: every request on them is this client's.
    const LoopbackHost client = portal.OpenPrivateHost(L"client");
    const LoopbackHost forum = portal.OpenPrivateHost(L"forum");
    ASSERT_NE(client.port, 0);
    ASSERT_NE(forum.port, 0);

    ProgramFolder folder;
    // A later run: tabs come selected and no guide covers them.
    ::WritePrivateProfileStringW(L"main", L"num", L"2", folder.ConfigIni());
    ::WritePrivateProfileStringW(L"hosts", L"client", client.base.c_str(), folder.ConfigIni());
    ::WritePrivateProfileStringW(L"hosts", L"forum", forum.base.c_str(), folder.ConfigIni());

    Process program = Process::Start(folder / L"Velbox.exe");
    HWND main = WaitForWindow(WithProperty(L"Plaxa", program.Id()));
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return GetWindowState(main).visible; }));

    // The games panel's user bar and the game-centre tab's page.
    EXPECT_TRUE(WaitUntil([&] { return RequestCount(portal, "/client/userbar/", client) > 0; }))
        << "the games panel asked for no page";
    EXPECT_TRUE(WaitUntil([&] { return RequestCount(portal, "/client/index/", client) > 0; }))
        << "the game-centre tab asked for no page";
    // The panel and the game-centre tab, both on screen.
    ASSERT_TRUE(WaitUntil([&] { return VisibleOf(DirectChildren(main)).size() == 2; }));
    const std::vector<HWND> startChildren = DirectChildren(main);
    const std::vector<HWND> startVisible = VisibleOf(startChildren);
    ASSERT_TRUE(program.WaitForIdle());

    RECT clientRect = {};
    ::GetClientRect(main, &clientRect);
    const int width = clientRect.right;

    // Where a second tab will stand, and its close box.
    CTabStrip strip;
    stTabItem tab;
    strip.Add(tab);
    strip.Add(tab);
    strip.Layout(width);
    const stTabItem& second = strip.Tabs()[1];
    const RECT secondTab = TabRect(second.x, second.width);
    const RECT closeBox = TabCloseBoxRect(second.x, second.width);
    // Nothing under the mouse lights up in the shots.
    Xdotool("mousemove " + ScreenPointText(main, width / 2, clientRect.bottom / 2));
    const ScreenShot stripBefore(ScreenRectOf(main, secondTab));
    const TopBand bandBefore(main, width);

    // The feedback button, as wide as its picture.
    const int feedbackWidth = PngWidth(folder / L"skins\\web\\feedback.png");
    ASSERT_GT(feedbackWidth, 0);
    const RECT feedback =
        LayoutTitleButtonRects(width, clientRect.bottom, feedbackWidth, 0, 0, 0, 0).feedback;
    ASSERT_TRUE(Xdotool(
        "mousemove " +
        ScreenPointText(main, (feedback.left + feedback.right) / 2, (feedback.top + feedback.bottom) / 2) +
        " click 1"));

    // One new window, in front; the game-centre tab and the panel step back.
    EXPECT_TRUE(WaitUntil([&] { return RequestCount(portal, "/forum-287-1.html", forum) > 0; }))
        << "the feedback tab asked the forum for no page";
    ASSERT_TRUE(WaitUntil([&] { return DirectChildren(main).size() == startChildren.size() + 1; }));
    HWND feedbackTab = nullptr;
    for (HWND child : DirectChildren(main)) {
        if (!std::binary_search(startChildren.begin(), startChildren.end(), child)) feedbackTab = child;
    }
    ASSERT_NE(feedbackTab, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return VisibleOf(DirectChildren(main)) == std::vector<HWND>{feedbackTab}; }));
    // The strip shows a second tab where there was none.
    EXPECT_TRUE(WaitUntil([&] {
        return DifferingPixels(stripBefore, ScreenShot(ScreenRectOf(main, secondTab))) > 0;
    })) << "no second tab painted";
    // Its title: the tab on screen is the one the client's painter draws for
    // "反馈论坛" (and not, say, the "正在加载" of a tab without one).
    {
        GdiplusSession gdiplus;
        CMainSkin skin;
        skin.LoadImages(folder / L"skins\\web\\");
        skin.CreateTextObjects();
        const std::vector<COLORREF> expected = bandBefore.PaintedTab(skin, kFeedbackTitle, secondTab);
        EXPECT_NE(expected, bandBefore.PaintedTab(skin, kLoadingText, secondTab));
        EXPECT_TRUE(WaitUntil([&] {
            return PixelsOf(ScreenShot(ScreenRectOf(main, secondTab))) == expected;
        })) << "the second tab does not show its title";
        skin.FreeTextObjects();
        skin.FreeImages();
    }

    // A real click on its close box.
    ASSERT_TRUE(program.WaitForIdle());
    ASSERT_TRUE(Xdotool(
        "mousemove " +
        ScreenPointText(main, (closeBox.left + closeBox.right) / 2, (closeBox.top + closeBox.bottom) / 2) +
        " click 1"));
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(feedbackTab); })) << "the feedback tab's window stayed";
    EXPECT_EQ(DirectChildren(main), startChildren);
    // The game-centre tab, its left neighbour, comes back with the panel beside it.
    EXPECT_TRUE(WaitUntil([&] { return VisibleOf(DirectChildren(main)) == startVisible; }));
    // The mouse leaves the strip, so no hover lights anything; the strip is
    // painted as it was before the tab came.
    Xdotool("mousemove " + ScreenPointText(main, width / 2, clientRect.bottom / 2));
    EXPECT_TRUE(WaitUntil([&] {
        return DifferingPixels(stripBefore, ScreenShot(ScreenRectOf(main, secondTab))) == 0;
    })) << "the closed tab is still painted";
    EXPECT_TRUE(program.IsRunning());

    ::PostMessageW(main, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_TRUE(program.WaitForExit());
}
