// The player program itself, started from a copy of the program folder
// under a window of this test playing the client, taking the toolbar's
// extras: a shortcut command before any page, the newbie card, muting, and
// the close that ends it.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/common/CopyData.h"
#include "shell/common/Shortcut.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"

using namespace harness;

namespace {

HWND MakeClientWindow() {
    static const wchar_t* cls = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelExtrasProcessClient";
        ::RegisterClassW(&wc);
        return L"VelExtrasProcessClient";
    }();
    return ::CreateWindowExW(0, cls, L"client", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, 800, 600,
                             nullptr, nullptr, nullptr, nullptr);
}

CString HexHandle(HWND hwnd) {
    CString text;
    text.Format(L"0x%x", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)));
    return text;
}

HWND PlayerWindowOf(HWND parent, DWORD processId) {
    for (HWND child = ::FindWindowExW(parent, nullptr, nullptr, L"Child"); child;
         child = ::FindWindowExW(parent, child, nullptr, L"Child")) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(child, &owner);
        if (owner == processId) return child;
    }
    return nullptr;
}

// The names in a folder (not below it).
std::set<std::wstring> Names(const CString& folder) {
    std::set<std::wstring> names;
    if (folder.IsEmpty()) return names;
    WIN32_FIND_DATAW found = {};
    HANDLE find = ::FindFirstFileW(folder + L"\\*", &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        names.insert(found.cFileName);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return names;
}

}  // namespace

TEST(PlayerExtrasProcess, ShortcutBeforeAPageCardMuteAndClose) {
    ASSERT_TRUE(SharedLoopbackPortal().IsReady()) << SharedLoopbackPortal().Problem();
    ProgramFolder folder;
    HWND client = MakeClientWindow();
    ASSERT_NE(client, nullptr);
    Process player = Process::Start(folder / L"Velstage.exe",
                                    HexHandle(client) + L" http://127.0.0.1:9/?m=game&gid=7&sid=3,0");
    ASSERT_TRUE(player.IsValid());
    HWND child = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (child = PlayerWindowOf(client, player.Id())) != nullptr; }));

    // 1006 before any page: no ids, so no shortcut on either desktop.
    const DesktopFolders desktops = GetDesktopFolders();
    const std::set<std::wstring> common = Names(desktops.common), user = Names(desktops.user);
    // The player decides in its handler of the command, which has run when
    // the send returns; a shortcut job it started would show by the player's end.
    ASSERT_TRUE(SendCopyData(child, CD_PLAYER_SHORTCUT, L"1"));
    EXPECT_EQ(Names(desktops.common), common);
    EXPECT_EQ(Names(desktops.user), user);

    // 1007: a card, whatever the portal answers.
    ASSERT_TRUE(SendCopyData(child, CD_PLAYER_NEWBIE_CARD, L"1"));
    HWND card = WaitForWindow(WithText(L"nusk\u63d0\u793a", player.Id()), 10000);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(::IsWindowVisible(card));

    // Muting again and again changes nothing the client sees.
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(SendCopyData(child, CD_PLAYER_MUTE, L"1")) << i;
    EXPECT_TRUE(player.IsRunning());
    EXPECT_TRUE(::IsWindow(child));

    // The client's close ends the player, card and all.
    ::PostMessageW(child, WM_CLOSE, 0, 0);
    EXPECT_TRUE(player.WaitForExit(15000));
    EXPECT_FALSE(::IsWindow(card));
    EXPECT_EQ(Names(desktops.common), common) << "no shortcut by the player's end";
    EXPECT_EQ(Names(desktops.user), user);
    ::DestroyWindow(client);
}
