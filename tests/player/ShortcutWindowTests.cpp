// The game's desktop shortcut from the real player window: the automatic run
// after a page read with flag "1", the client's 1006 with its tip, the close
// question after half an hour, against an icon host of the loopback portal
// and two desktop folders of the test's own.

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <set>
#include <string>
#include <vector>

#include "framework/ComPtr.h"
#include "player/MainWnd.h"
#include "player/ShortcutNames.h"
#include "shell/common/CopyData.h"
#include "shell/common/FileUtils.h"
#include "shell/common/InputRules.h"
#include "tests/player/ExtrasFixture.h"
#include "tests/support/Harness.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestFolder.h"
#include "tests/support/XInput.h"

using namespace harness;

namespace {

// The length 8 is given because the text holds zero bytes, at which the plain constructor would
// stop. The body is 308 bytes in all, which is what makes an answer cut after 40 bytes plainly
// incomplete.
const std::string kIconBytes = std::string("\0\0\1\0\1\0\x10\x10", 8) + std::string(300, '\x5a');

// While loaded is false the other fields mean nothing. iconIndex starts at -1 so that a 0 in a
// check must have come from the link itself.
struct LinkInfo {
    bool loaded = false;
    CString path, arguments, folder, icon;
    int iconIndex = -1;
};

// Loads the file through the shell's own link object and copies the fields out. A failure at any
// step before the fields are read returns with loaded still false; COM must be initialised on the
// calling thread.
LinkInfo ReadLink(const CString& file) {
    LinkInfo info;
    ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  link.PutVoid())))
        return info;
    ComPtr<IPersistFile> persist;
    if (FAILED(link->QueryInterface(IID_IPersistFile, persist.PutVoid())) ||
        FAILED(persist->Load(file, STGM_READ)))
        return info;
    wchar_t text[MAX_PATH * 2] = {};
    // SLGP_RAWPATH gives the path as it is stored in the link, without expanding environment
    // variables.
    link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
    info.path = text;
    link->GetArguments(text, MAX_PATH * 2);
    info.arguments = text;
    link->GetWorkingDirectory(text, MAX_PATH * 2);
    info.folder = text;
    link->GetIconLocation(text, MAX_PATH * 2, &info.iconIndex);
    info.icon = text;
    info.loaded = true;
    return info;
}

// Every file and folder below root, as paths relative to it.
void ListTree(const CString& root, const CString& prefix, std::set<std::wstring>& out) {
    WIN32_FIND_DATAW found = {};
    HANDLE find = ::FindFirstFileW(root + L"\\*", &found);
    // A folder that is missing adds nothing, so for the callers it looks the same as an empty one.
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const CString name(found.cFileName);
        if (name == L"." || name == L"..") continue;
        // Folders are listed under their own name as well as entered, so an unexpected empty
        // folder shows up too. The prefix grows with the depth, as in skins, then skins\web, then
        // skins\web\a.ico.
        out.insert((prefix + name).str());
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListTree(root + L"\\" + name, prefix + name + L"\\", out);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
}
// A set is sorted, so two listings can be compared whatever order the file system returned the
// names in.
std::set<std::wstring> Tree(const CString& root) {
    std::set<std::wstring> names;
    ListTree(root, CString(), names);
    return names;
}

// Gives the names found only in the later listing. Names that have disappeared are not reported.
std::vector<std::wstring> Added(const std::set<std::wstring>& before, const std::set<std::wstring>& after) {
    std::vector<std::wstring> added;
    for (const std::wstring& name : after) {
        if (!before.count(name)) added.push_back(name);
    }
    return added;
}

const wchar_t kGame[] = L"\u9f99\u57ce";  // "龙城"
const wchar_t kServer[] = L"S3";
// The game's name, a dash and the server's name, as the player builds it from the page; it has to
// change together with kGame and kServer.
const wchar_t kLinkName[] = L"\u9f99\u57ce-S3.lnk";

// Adds an icon host and two private desktop folders to the base fixture. The usual order in a test
// is: set up the route, clear the icon's place with IconFile, make the player with Seams, read a
// page, then let the run start by flag or by command.
class ShortcutTest : public ExtrasTest {
protected:
    void SetUp() override {
        ExtrasTest::SetUp();
        m_iconHost = m_portal.OpenPrivateHost(L"ads");
        ASSERT_NE(m_iconHost.port, 0);
        ::CreateDirectoryW(m_desktops / L"common", nullptr);
        ::CreateDirectoryW(m_desktops / L"user", nullptr);
        m_folders.common = m_desktops / L"common";
        m_folders.user = m_desktops / L"user";
    }
    void TearDown() override {
        ExtrasTest::TearDown();
        // These files lie in the program's own folder and not in a test folder, so they have to be
        // removed one by one.
        for (const CString& icon : m_icons) ::DeleteFileW(icon);
    }

    PlayerSeams Seams() {
        PlayerSeams seams;
        // Returns m_folders as it is at the time of the call, so a test can point the player at
        // other folders. The lambda refers to the fixture, which must outlive any run still asking
        // for the folders.
        seams.desktopFolders = [this] { return m_folders; };
        return seams;
    }
    CString IconUrl(const wchar_t* name) const {
        return CString(m_iconHost.base.c_str()) + L"/icons/" + name;
    }
    // Where the player keeps the icon of url; removed after the test.
    CString IconFile(const CString& url) {
        // Any earlier copy is deleted too, because an icon already in place is used without a
        // fetch and would upset the request counts. Tests that ignore the result call this for
        // that clearing alone.
        const CString path = ProgramDir() + L"skins\\web\\" + IconFileName(url);
        m_icons.push_back(path);
        ::DeleteFileW(path);
        return path;
    }
    // A truncate of -1 sends the whole body, and any other value ends it after that many bytes.
    // The delay holds the answer back by that many seconds, which keeps a download under way while
    // a test acts.
    void ServeIcon(const std::string& name, int status = 200, double delay = 0, int truncate = -1) {
        LoopbackRoute route;
        route.path = "/icons/" + name;
        route.port = m_iconHost.port;
        route.status = status;
        route.body = kIconBytes;
        route.delaySeconds = delay;
        route.truncateAfter = truncate;
        m_portal.AddRoute(route);
    }
    // Every path of the icon host answers with the icon.
    void ServeIconForAnyPath() {
        LoopbackRoute any;
        any.path = "/*";
        any.port = m_iconHost.port;
        any.body = kIconBytes;
        m_portal.AddRoute(any);
    }
    size_t IconRequests(const std::string& name) const {
        return m_portal.RequestsFor("/icons/" + name, m_iconHost.port).size();
    }
    // Requests of any path that reached the icon host.
    size_t IconHostRequests() const {
        // The comma belongs to the pattern: without it port 5000 would also match a line with port
        // 50001.
        const std::string portField = "\"port\": " + std::to_string(m_iconHost.port) + ",";
        size_t count = 0;
        for (const std::string& line : m_portal.Requests()) count += line.find(portField) != std::string::npos;
        return count;
    }
    CString PageText(const CString& gameId, const CString& game, const CString& serverId,
                     const CString& server, const CString& iconUrl) const {
        // Eight fields joined by commas, in the order the player reads them. A comma inside a
        // value would shift all fields after it.
        return gameId + L"," + game + L"," + serverId + L"," + server + L"," + iconUrl + L",f,77,12";
    }
    CString CommonLink(const wchar_t* name = kLinkName) const { return m_folders.common + L"\\" + name; }
    CString UserLink(const wchar_t* name = kLinkName) const { return m_folders.user + L"\\" + name; }
    // Sends 1006 and waits for its outcome to come back.
    bool RunCommand(CMainWnd& player) {
        // Taken before the command is sent, so that a quick outcome is not missed. A true result
        // says that the run has ended, not that a shortcut was made: failed downloads and failed
        // saves report as well. The exact match with before + 1 suits one command at a time.
        const int before = player.ShortcutOutcomes();
        if (!SendCopyData(player.GetSafeHwnd(), CD_PLAYER_SHORTCUT, L"1")) return false;
        return WaitUntil([&] { return player.ShortcutOutcomes() == before + 1; });
    }

    TestFolder m_desktops{L"desk"};
    DesktopFolders m_folders;
    LoopbackHost m_iconHost;
    std::vector<CString> m_icons;
};

}  // namespace

TEST_F(ShortcutTest, FlagOneMakesTheShortcutAfterThePageWithoutATip) {
    ServeIcon("auto.ico");
    const CString url = IconUrl(L"auto.ico");
    const CString icon = IconFile(url);
    CMainWnd& player = MakePlayer(L"1", Seams());
    ReadPage(PageText(L"12", kGame, L"34", kServer, url));
    // The file itself is the signal to wait for, since the automatic run does not raise the
    // outcome count.
    ASSERT_TRUE(WaitUntil([&] { return FileExists(CommonLink()); }));
    EXPECT_EQ(ReadBytes(icon), kIconBytes) << "the whole icon in skins\\web";

    const LinkInfo link = ReadLink(CommonLink());
    ASSERT_TRUE(link.loaded);
    EXPECT_EQ(link.path, ProgramDir() + L"Velbox.exe");
    // The ids come from the page's first and third fields, 12 and 34.
    EXPECT_EQ(link.arguments, L"app ss.12.34");
    // The link stores its working folder without the closing backslash that ProgramDir() has, so
    // one is added for the comparison.
    EXPECT_EQ(link.folder + L"\\", ProgramDir());
    EXPECT_EQ(link.icon, icon);
    EXPECT_EQ(link.iconIndex, 0);
    // The common desktop is the first choice; the user's stays empty when saving there works.
    EXPECT_EQ(Tree(m_folders.common).size(), 1u);
    EXPECT_TRUE(Tree(m_folders.user).empty());

    ASSERT_TRUE(RoundTrip(player.GetSafeHwnd()));
    EXPECT_EQ(player.TipWnd(), nullptr) << "the automatic run shows no tip";
    EXPECT_EQ(player.ShortcutOutcomes(), 0) << "the automatic run reports no outcome";
    // KillTimer succeeds only if the timer exists, so it serves as the probe for a tip that is
    // armed but not yet shown.
    EXPECT_FALSE(::KillTimer(player.GetSafeHwnd(), IDT_PLAYER_TIP)) << "no tip on its way";

    // The client's command afterwards: the tip for about a second, no second fetch.
    MessageCounter tipTicks(player.GetSafeHwnd(), WM_TIMER, IDT_PLAYER_TIP);
    ASSERT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_SHORTCUT, L"1"));
    ASSERT_TRUE(WaitUntil([&] { return player.TipWnd() != nullptr; }));
    LARGE_INTEGER frequency, shown, gone;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&shown);
    EXPECT_TRUE(::IsWindowVisible(player.TipWnd()->GetSafeHwnd()));
    ASSERT_TRUE(WaitUntil([&] { return player.TipWnd() == nullptr; }, 5000));
    ::QueryPerformanceCounter(&gone);
    const double seconds = double(gone.QuadPart - shown.QuadPart) / double(frequency.QuadPart);
    // Only the lower bound is checked here; the upper one is the 5000 ms limit of the wait above.
    EXPECT_GT(seconds, 0.7);
    // Both steps use the same timer id: the first tick brings the tip up and the second takes it
    // down.
    EXPECT_EQ(tipTicks.Count(), 2) << "shown at one tick, gone at the next";
    EXPECT_EQ(player.ShortcutOutcomes(), 1) << "only the client's command reported";
    // One request over both runs: the command found the icon of the automatic run in skins\web and
    // used it again.
    EXPECT_EQ(IconRequests("auto.ico"), 1u);
    EXPECT_EQ(Tree(m_folders.common).size(), 1u);
}

// A read page that names no icon (no URL, or one whose name part is empty)
// still gets its shortcut, automatic or by the client's command, with the
// client program's icon: nothing is fetched and nothing is written to
// skins\web.
TEST_F(ShortcutTest, APageWithoutAnIconGetsTheClientsIconWithoutAFetch) {
    // With every path answered, a fetch that should not happen would succeed and be counted, not
    // fail unnoticed.
    ServeIconForAnyPath();
    const CString iconFolder = ProgramDir() + L"skins\\web";
    // The folder may already hold icons, so the check is for no change and not for emptiness.
    const std::set<std::wstring> iconsBefore = Tree(iconFolder);
    struct Case {
        const char* name;
        CString iconUrl;
        const wchar_t* flag;  // "1": the automatic run after the page, "0": the client's 1006
    } cases[] = {
        {"empty, automatic", CString(), L"1"},
        {"empty, by command", CString(), L"0"},
        {"ending in /, automatic", IconUrl(L""), L"1"},
        {"ending in /, by command", IconUrl(L""), L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMainWnd& player = MakePlayer(c.flag, Seams());
        ReadPage(PageText(L"12", kGame, L"34", kServer, c.iconUrl));
        // The two ways need different signals: the automatic run is seen only by its file, while a
        // command can be waited for by its outcome.
        if (c.flag[0] == L'1') {
            ASSERT_TRUE(WaitUntil([&] { return FileExists(CommonLink()); })) << "no shortcut";
        } else {
            ASSERT_TRUE(RunCommand(player));
            EXPECT_TRUE(WaitUntil([&] { return player.TipWnd() != nullptr; })) << "the command's tip";
        }
        ASSERT_TRUE(FileExists(CommonLink()));
        const LinkInfo link = ReadLink(CommonLink());
        ASSERT_TRUE(link.loaded);
        EXPECT_EQ(link.path, ProgramDir() + L"Velbox.exe");
        EXPECT_EQ(link.arguments, L"app ss.12.34");
        EXPECT_EQ(link.icon, ProgramDir() + L"Velbox.exe");
        EXPECT_EQ(link.iconIndex, 0);
        // The count runs over all cases so far, so it must still be zero after the last one.
        EXPECT_EQ(IconHostRequests(), 0u) << "an icon was asked for";
        EXPECT_EQ(Tree(iconFolder), iconsBefore);
        ::DeleteFileW(CommonLink());
        // The link has been deleted and the player goes as well; a link left behind would satisfy
        // the next case's wait at once.
        m_player.reset();
    }
}

TEST_F(ShortcutTest, WhereTheCommonDesktopCannotBeWrittenTheUsersTakesIt) {
    ServeIcon("user.ico");
    const CString url = IconUrl(L"user.ico");
    IconFile(url);
    // A file where the common desktop's folder should be: nothing can be saved in it.
    m_folders.common = m_desktops / L"common-is-a-file";
    // With a plain file at that path, no link can be created below it, whatever rights the test
    // runs with.
    WriteBytes(m_folders.common, "x");
    CMainWnd& player = MakePlayer(L"0", Seams());
    ReadPage(PageText(L"12", kGame, L"34", kServer, url));
    ASSERT_TRUE(RunCommand(player));
    EXPECT_TRUE(FileExists(UserLink()));
    // The tip depends on a shortcut being made, not on which of the two desktops took it.
    EXPECT_TRUE(WaitUntil([&] { return player.TipWnd() != nullptr; })) << "a shortcut is on a desktop";
    EXPECT_EQ(ReadLink(UserLink()).arguments, L"app ss.12.34");
}

TEST_F(ShortcutTest, TwoCommandsAtOnceMakeOneShortcutAndOneWholeIcon) {
    // The half second keeps the first download open while the second command arrives, so the two
    // runs really overlap.
    ServeIcon("twice.ico", 200, 0.5);
    const CString url = IconUrl(L"twice.ico");
    const CString icon = IconFile(url);
    CMainWnd& player = MakePlayer(L"0", Seams());
    ReadPage(PageText(L"12", kGame, L"34", kServer, url));
    ASSERT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_SHORTCUT, L"1"));
    ASSERT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_SHORTCUT, L"1"));
    // Each command reports its own outcome, although they share one download and one link.
    ASSERT_TRUE(WaitUntil([&] { return player.ShortcutOutcomes() == 2; }));
    EXPECT_EQ(IconRequests("twice.ico"), 1u);
    EXPECT_EQ(ReadBytes(icon), kIconBytes);
    EXPECT_EQ(Tree(m_folders.common), (std::set<std::wstring>{kLinkName}));
    std::set<std::wstring> iconFolder = Tree(ProgramDir() + L"skins\\web");
    // A result of 0 means the name begins with .tmp, the form an unfinished download would leave;
    // the same text further on in a name is let through.
    for (const std::wstring& name : iconFolder) EXPECT_NE(name.find(L".tmp"), 0u) << "no half download left";
}

TEST_F(ShortcutTest, HostileNamesWriteNothingOutsideTheDesktopsAndTheIconFolder) {
    ServeIconForAnyPath();
    const CString root = ProgramDir();
    struct Case {
        const char* name;
        CString gameId, game, serverId, server, icon;
        bool made;
        const wchar_t* link = nullptr;  // the link's name, where the case is about it
    } cases[] = {
        // A backslash itself is no character of an address the rule takes:
        // such an icon is never asked for.
        {"separators and dots in the names, a library as the icon", L"12", L"..\\..\\evil", L"34", L"a/b:c",
         CString(m_iconHost.base.c_str()) + L"/hostile/..%5C..%5Cversion.dll", true},
        {"a device name", L"12", L"CON", L"34", L"x", CString(m_iconHost.base.c_str()) + L"/hostile/NUL",
         true},
        {"port zero as the icon", L"12", L"G", L"34", L"S",
         CString(m_iconHost.base.c_str()) + L"/hostile/LPT0.ico", true},
        {"a port with a superscript digit as the icon", L"12", L"G", L"34", L"S",
         CString(m_iconHost.base.c_str()) + L"/hostile/COM\u00B9.ico", true},
        {"a game named like a port", L"12", L"COM\u00B9.x", L"34", L"S",
         CString(m_iconHost.base.c_str()) + L"/hostile/g.ico", true, L"_COM\u00B9.x-S.lnk"},
        {"an id with a quote", L"1\"", L"G", L"34", L"S",
         CString(m_iconHost.base.c_str()) + L"/hostile/q.ico", false},
        {"an id with a blank", L"12", L"G", L"3 4", L"S",
         CString(m_iconHost.base.c_str()) + L"/hostile/b.ico", false},
    };
    for (const Case& c : cases) {
        IconFile(c.icon);
        // Taken after IconFile has removed any old icon and before the player exists, so whatever
        // is added later belongs to this case.
        const std::set<std::wstring> before = Tree(root);
        CMainWnd& player = MakePlayer(L"0", Seams());
        ReadPage(PageText(c.gameId, c.game, c.serverId, c.server, c.icon));
        if (c.made) {
            ASSERT_TRUE(RunCommand(player)) << c.name;
        } else {
            // Decided in the command's handler: nothing is posted, no worker started.
            ASSERT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_SHORTCUT, L"1"));
            ASSERT_TRUE(RoundTrip(player.GetSafeHwnd()));
            EXPECT_EQ(player.ShortcutOutcomes(), 0) << c.name << ": no worker at all";
        }
        for (const std::wstring& added : Added(before, Tree(root))) {
            // rfind with position 0 matches only at the start, so a result of 0 means the new
            // entry lies below skins\web.
            EXPECT_EQ(added.rfind(L"skins\\web\\", 0), 0u) << c.name << ": " << Narrow(added);
            // No file is named after a device: Windows would write to the device.
            EXPECT_FALSE(IsDeviceName(added.substr(added.rfind(L'\\') + 1).c_str())) << c.name << ": " << Narrow(added);
        }
        EXPECT_EQ(Tree(m_folders.common).size(), c.made ? 1u : 0u) << c.name;
        if (c.link) {
            EXPECT_EQ(Tree(m_folders.common), (std::set<std::wstring>{c.link})) << c.name;
        }
        // The loop runs over a finished copy of the names, so deleting the links on the way does
        // not disturb it. The folder must be empty again for the next case's count.
        for (const std::wstring& link : Tree(m_folders.common)) {
            const LinkInfo info = ReadLink(m_folders.common + L"\\" + link.c_str());
            EXPECT_EQ(info.path, ProgramDir() + L"Velbox.exe");
            EXPECT_FALSE(IsDeviceName(info.icon.Mid(info.icon.ReverseFind(L'\\') + 1))) << c.name << ": " << Narrow(info.icon.str());
            ::DeleteFileW(m_folders.common + L"\\" + link.c_str());
        }
        m_player.reset();
    }
    // The icon's name decodes to ..\..\version.dll. Followed from skins\web it would end in the
    // program folder, and followed from the program folder two levels above it; neither place may
    // have the file.
    EXPECT_FALSE(FileExists(ProgramDir() + L"..\\..\\version.dll"));
    EXPECT_FALSE(FileExists(ProgramDir() + L"version.dll"));
}

TEST_F(ShortcutTest, NoWholeIconNoShortcutNoTip) {
    // Three ways to get no usable icon: an error status, an answer that ends after 40 of its 308
    // bytes, and a port where nothing listens.
    struct Case {
        const char* name;
        std::string icon;
        int status;
        int truncate;
        bool refused;
    } cases[] = {
        {"not found", "missing.ico", 404, -1, false},
        {"cut short", "cut.ico", 200, 40, false},
        {"refused", "refused.ico", 200, -1, true},
    };
    for (const Case& c : cases) {
        CString url = IconUrl(CString(Widen(c.icon).c_str()));
        if (c.refused) {
            url.Format(L"http://127.0.0.1:%d/icons/refused.ico", UnusedLoopbackPort());
        } else {
            ServeIcon(c.icon, c.status, 0, c.truncate);
        }
        const CString icon = IconFile(url);
        CMainWnd& player = MakePlayer(L"0", Seams());
        ReadPage(PageText(L"12", kGame, L"34", kServer, url));
        // The failed download still has to report its outcome; the checks for absence below would
        // prove nothing while the run was still going.
        ASSERT_TRUE(RunCommand(player)) << c.name;
        // A tip comes only through its timer, armed with the outcome.
        EXPECT_FALSE(::KillTimer(player.GetSafeHwnd(), IDT_PLAYER_TIP)) << c.name;
        // Part of an icon must not stay under the final name, since the next run would take the
        // file for a finished one.
        EXPECT_FALSE(FileExists(icon)) << c.name;
        EXPECT_TRUE(Tree(m_folders.common).empty()) << c.name;
        EXPECT_TRUE(Tree(m_folders.user).empty()) << c.name;
        EXPECT_EQ(player.TipWnd(), nullptr) << c.name;
        m_player.reset();
    }
}

// The icon's address comes from the game page, from outside: it passes the
// web-address rule before anything is asked. A host the platform reads as
// 127.0.0.1 in another form is refused, and the icon host, which would
// answer every path with an icon, is never asked: no icon, no shortcut.
TEST_F(ShortcutTest, AnIconAddressTheRuleRefusesIsNeverAsked) {
    ServeIconForAnyPath();
    for (const wchar_t* form : {L"0x7f.0.0.1", L"0x7f000001", L"2130706433", L"127.1", L"0177.0.0.1"}) {
        SCOPED_TRACE(Narrow(form));
        CString url;
        url.Format(L"http://%ls:%d/icons/hex.ico", form, m_iconHost.port);
        const CString icon = IconFile(url);
        // The count is never reset between the forms, so each is compared with the count just
        // before it.
        const size_t asked = IconHostRequests();
        CMainWnd& player = MakePlayer(L"0", Seams());
        ReadPage(PageText(L"12", kGame, L"34", kServer, url));
        // A refused address ends the run like a failed download, with an outcome, so this wait
        // does not run out.
        ASSERT_TRUE(RunCommand(player));
        EXPECT_FALSE(FileExists(icon));
        EXPECT_TRUE(Tree(m_folders.common).empty());
        EXPECT_TRUE(Tree(m_folders.user).empty());
        EXPECT_EQ(IconHostRequests(), asked) << "the refused address was asked";
        m_player.reset();
    }
}

TEST_F(ShortcutTest, SaveFailingShowsNoTipAlreadyThereShowsIt) {
    ServeIcon("save.ico");
    const CString url = IconUrl(L"save.ico");
    IconFile(url);
    {
        // Both desktops are files: the link cannot be saved anywhere.
        const DesktopFolders real = m_folders;
        // Changed before the player is made and put back after it is gone, so the second half of
        // the test works with real folders again.
        m_folders.common = m_desktops / L"file1";
        m_folders.user = m_desktops / L"file2";
        WriteBytes(m_folders.common, "x");
        WriteBytes(m_folders.user, "x");
        CMainWnd& player = MakePlayer(L"0", Seams());
        ReadPage(PageText(L"12", kGame, L"34", kServer, url));
        ASSERT_TRUE(RunCommand(player));
        EXPECT_FALSE(::KillTimer(player.GetSafeHwnd(), IDT_PLAYER_TIP)) << "no tip on its way";
        EXPECT_EQ(player.TipWnd(), nullptr);
        m_player.reset();
        m_folders = real;
    }
    // A link of that name already on the common desktop: none made, the tip shown.
    WriteBytes(CommonLink(), "already");
    CMainWnd& player = MakePlayer(L"0", Seams());
    ReadPage(PageText(L"12", kGame, L"34", kServer, url));
    ASSERT_TRUE(RunCommand(player));
    EXPECT_TRUE(WaitUntil([&] { return player.TipWnd() != nullptr; }));
    EXPECT_EQ(ReadBytes(CommonLink()), "already");
    EXPECT_TRUE(Tree(m_folders.user).empty());
}

TEST_F(ShortcutTest, ClosingWhileTheIconHostHoldsOnEndsCleanly) {
    // The answer comes only after two seconds, long enough for the window to close while the
    // worker is still waiting for it.
    ServeIcon("slow.ico", 200, 2.0);
    const CString url = IconUrl(L"slow.ico");
    const CString icon = IconFile(url);
    CMainWnd& player = MakePlayer(L"0", Seams());
    ReadPage(PageText(L"12", kGame, L"34", kServer, url));
    ASSERT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_SHORTCUT, L"1"));
    // Once the request has arrived the worker is inside its download, so the close below falls in
    // the middle of it.
    ASSERT_TRUE(WaitUntil([&] { return IconRequests("slow.ico") == 1; }));
    ::SendMessageW(player.GetSafeHwnd(), WM_CLOSE, 0, 0);
    // The window and its object are now gone while the worker goes on, so it may depend on
    // neither. The wait that follows also keeps the fixture alive until the worker has made the
    // link in the fixture's folder.
    m_player.reset();
    // The worker ends on its own, with a window that is gone.
    EXPECT_TRUE(WaitUntil([&] { return FileExists(CommonLink()); }, 10000));
    // The link is saved only after the icon, so once the link exists the icon must be there in
    // full.
    EXPECT_EQ(ReadBytes(icon), kIconBytes);
}

namespace {

// kNone is for closes where no question is expected.
enum class Answer { kNone, kOk, kCancel, kCloseBox };

}  // namespace

// Lets a test close the player after a given playing time and answer the dialog that may come up.
// The player must already be in m_player, with its page read.
class CloseQuestionTest : public ShortcutTest {
protected:
    // Plays `minutes` minute ticks, closes the window and answers a question
    // if one comes; returns whether one came.
    bool CloseAfter(int minutes, Answer answer) {
        CMainWnd& player = *m_player;
        // The ticks are sent directly, so 30 of them count as half an hour without any waiting.
        for (int i = 0; i < minutes; ++i)
            ::SendMessageW(player.GetSafeHwnd(), WM_TIMER, IDT_PLAYER_MINUTE, 0);
        // The question, if one comes, runs its modal loop inside the close.
        const auto box = [] { return FindVisibleWindowOfClass(L"#32770", ::GetCurrentProcessId()); };
        ModalScript script;
        script
            .Until(
                [&] {
                    RECT r = {};
                    // The width of 260 tells the question from other dialogs. The box is looked up
                    // anew each time, as it may not be there yet or may be gone again.
                    return box() && ::GetWindowRect(box(), &r) && r.right - r.left == 260;
                },
                "the question")
            .Do([&] {
                // Points measured from the dialog's corner: OK by default, then Cancel, then the
                // close box, which sits 16 pixels in from the right edge (260 - 244).
                POINT spot = {94, 113};
                if (answer == Answer::kCancel) spot = {203, 113};
                if (answer == Answer::kCloseBox) spot = {244, 16};
                // A question that comes up unexpectedly is cancelled by message, so that the close
                // can return and the caller's check fails instead of the test hanging.
                if (answer == Answer::kNone) {
                    ::PostMessageW(box(), WM_COMMAND, IDCANCEL, 0);
                    return;
                }
                Xdotool("mousemove " + ScreenPointText(box(), spot.x, spot.y) + " click 1");
            });
        // The script must be running before WM_CLOSE is sent: SendMessageW does not return until
        // the question is answered, so nothing after it could give the answer.
        script.Start();
        ::SendMessageW(player.GetSafeHwnd(), WM_CLOSE, 0, 0);
        // Without a question the script never gets past its first step, and that is what makes the
        // result false.
        const bool asked = script.Finished();
        EXPECT_FALSE(script.Forced());
        return asked;
    }
};

TEST_F(CloseQuestionTest, OkMakesTheShortcutBeforeTheWindowGoes) {
    ServeIcon("close.ico");
    const CString url = IconUrl(L"close.ico");
    IconFile(url);
    MakePlayer(L"0", Seams());
    ReadPage(PageText(L"12", kGame, L"34", kServer, url));
    // Kept aside because the player's own handle cannot be relied on once its window is destroyed.
    const HWND hwnd = m_player->GetSafeHwnd();
    // Exactly 30 ticks are enough; the test at the end shows that 29 are not.
    EXPECT_TRUE(CloseAfter(30, Answer::kOk));
    // Checked without a wait, unlike in the other tests: the close itself has to hold until the
    // icon is fetched and the link saved.
    EXPECT_TRUE(FileExists(CommonLink())) << "made before WM_CLOSE returned";
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(ReadLink(CommonLink()).arguments, L"app ss.12.34");
}

TEST_F(CloseQuestionTest, CancelOrTheCloseBoxMakeNone) {
    ServeIcon("no.ico");
    const CString url = IconUrl(L"no.ico");
    IconFile(url);
    for (Answer answer : {Answer::kCancel, Answer::kCloseBox}) {
        MakePlayer(L"0", Seams());
        ReadPage(PageText(L"12", kGame, L"34", kServer, url));
        EXPECT_TRUE(CloseAfter(31, answer));
        EXPECT_TRUE(Tree(m_folders.common).empty());
        // The count covers both rounds; declining must not even start the download.
        EXPECT_EQ(IconRequests("no.ico"), 0u);
        m_player.reset();
    }
}

TEST_F(CloseQuestionTest, NotAskedBeforeHalfAnHourAfterACommandOrWithTheShortcutThere) {
    ServeIcon("ask.ico");
    const CString url = IconUrl(L"ask.ico");
    IconFile(url);
    const CString page = PageText(L"12", kGame, L"34", kServer, url);

    MakePlayer(L"0", Seams());
    ReadPage(page);
    EXPECT_FALSE(CloseAfter(29, Answer::kNone)) << "29 minutes";
    m_player.reset();

    MakePlayer(L"0", Seams());
    ReadPage(page);
    // The link is deleted right after the command, so that only the earlier command can be what
    // keeps the question away, and not a shortcut found on the desktop.
    ASSERT_TRUE(RunCommand(*m_player));
    ::DeleteFileW(CommonLink());
    EXPECT_FALSE(CloseAfter(40, Answer::kNone)) << "after a 1006";
    m_player.reset();

    // Any file of the link's name counts, and the user's desktop is looked at as well as the
    // common one.
    WriteBytes(UserLink(), "there");
    MakePlayer(L"0", Seams());
    ReadPage(page);
    // 40 minutes are well past the limit, so only the existing file can explain that no question
    // comes.
    EXPECT_FALSE(CloseAfter(40, Answer::kNone)) << "already on the user's desktop";
    m_player.reset();
}
