// The partner boxes on the real main window: the promotion buttons start an
// installed box, or download it from the update host (the loopback portal
// on a port of this test's own), check it, unpack it into the program
// folder, link it on the desktop and start it. The shell is recorded, so a
// start is a recorded "open" of the program.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/Handles.h"
#include "portal/partners/PartnerBoxes.h"
#include "shell/common/FileUtils.h"
#include "shell/common/Md5.h"
#include "shell/common/Shortcut.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/Utf8.h"
#include "tests/updater/UpdaterTestSupport.h"

using namespace harness;
using updater_test::MakeZip;
using updater_test::ZipItem;

namespace {

const wchar_t kMarloUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MarloBox";
const wchar_t* const kOwnPrograms[] = {L"Velbox.exe", L"Velstage.exe", L"Velpatch.exe", L"Velalarm.exe"};

std::string Md5Of(const std::string& bytes) {
    TestFolder scratch(L"md5");
    WriteBytes(scratch / L"bytes", bytes);
    return Narrow(CFileMd5().GetFileMD5(scratch / L"bytes"));
}

void RemoveShortcuts() {
    DesktopFolders desktops = GetDesktopFolders();
    for (const CString* desktop : {&desktops.common, &desktops.user}) {
        for (const wchar_t* name : {L"MarloGorvo.lnk", L"KimboGorvo.lnk"})
            ::DeleteFileW(*desktop + L"\\" + name);
    }
}

bool ShortcutThere(PartnerBox box) {
    return ShortcutOnDesktops(PartnerSpecOf(box).shortcutName);
}

class PartnerBoxTest : public MainWndTest {
protected:
    void SetUp() override {
        MainWndTest::SetUp();
        m_host = SharedLoopbackPortal().OpenPrivateHost(L"update");
        ASSERT_GT(m_host.port, 0) << SharedLoopbackPortal().Problem();
        ::WritePrivateProfileStringW(L"hosts", L"update", m_host.base.c_str(), ConfigIni());
        WriteSetting(L"num", L"1");
        RemoveShortcuts();
        ::RegDeleteKeyW(HKEY_CURRENT_USER, kMarloUninstallKey);
        // The client's own files, to be found unchanged after every download.
        for (const wchar_t* program : kOwnPrograms) WriteBytes(ProgramDir() + program, "our program");
        m_topBefore = ReadBytes(ProgramDir() + L"skins\\web\\top.png");
    }
    void TearDown() override {
        DestroyMain();
        RemoveShortcuts();
        ::RegDeleteKeyW(HKEY_CURRENT_USER, kMarloUninstallKey);
        CleanProgramFolder();
        for (const wchar_t* program : kOwnPrograms) ::DeleteFileW(ProgramDir() + program);
        ::WritePrivateProfileStringW(L"hosts", L"update", nullptr, ConfigIni());
        MainWndTest::TearDown();
    }

    // A download's partial file (PendingFile::CreateIn's name) is in the
    // program folder.
    bool PartialFileThere() const {
        WIN32_FIND_DATAW found = {};
        HANDLE find = ::FindFirstFileW(ProgramDir() + L"vel*.tmp", &found);
        if (find == INVALID_HANDLE_VALUE) return false;
        ::FindClose(find);
        return true;
    }

    // What a download may leave in the program folder.
    void CleanProgramFolder() {
        for (const wchar_t* name : {L"Marlo.exe", L"KimboGame.exe", L"x", L"readme.txt"}) {
            ::DeleteFileW(ProgramDir() + name);
        }
        RemoveFolderTree(ProgramDir() + L"data");
        WIN32_FIND_DATAW found = {};
        HANDLE find = ::FindFirstFileW(ProgramDir() + L"*.zip*", &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                ::DeleteFileW(ProgramDir() + found.cFileName);
            } while (::FindNextFileW(find, &found));
            ::FindClose(find);
        }
        g_shellOpens.clear();
    }

public:
    // The rows of the table set up their case through these.
    std::string Base() const { return Narrow(m_host.base.c_str()); }

    void Serve(const std::string& path, const std::string& body, int status = 200) {
        LoopbackRoute route;
        route.path = path;
        route.port = m_host.port;
        route.status = status;
        route.body = body;
        route.headers = {{"Content-Type", "application/octet-stream"}};
        // The list's path is fixed: its route is replaced, never stacked.
        if (path == "/allbox/box.ini") {
            SharedLoopbackPortal().SetRoute(L"partner_list_" + std::to_wstring(::GetCurrentProcessId()),
                                            route);
        } else {
            SharedLoopbackPortal().AddRoute(route);
        }
    }
    void ServeRoute(LoopbackRoute route) {
        route.port = m_host.port;
        SharedLoopbackPortal().AddRoute(route);
    }
    // The list naming one archive for the box.
    void ServeList(PartnerBox box, const std::string& address, const std::string& md5) {
        Serve("/allbox/box.ini", "[" + Narrow(PartnerSpecOf(box).listSection) + "]\r\npath=" + address +
                                     "\r\nmd5=" + md5 + "\r\n");
    }
    // Serves an archive at path and a list that names it with its digest.
    void ServeArchive(PartnerBox box, const std::string& path, const std::string& archive) {
        Serve(path, archive);
        ServeList(box, Base() + path, Md5Of(archive));
    }
    // Serves archive at path, held after its first holdAfter bytes while the
    // returned file exists, and a Marlo list that names it.
    std::wstring ServeHeldArchive(const std::string& path, const std::string& archive, int holdAfter) {
        const std::wstring holdName = L"hold" + Widen(path.substr(path.rfind('/') + 1)) + L"_" +
                                      std::to_wstring(::GetCurrentProcessId());
        const std::wstring holdPath = SharedLoopbackPortal().Folder() + L"\\" + holdName;
        EXPECT_TRUE(WriteBytes(holdPath, "hold"));
        LoopbackRoute route;
        route.path = path;
        route.body = archive;
        route.holdAfter = holdAfter;
        route.holdFile = Narrow(holdName.c_str());
        ServeRoute(route);
        ServeList(PartnerBox::kMarlo, Base() + path, Md5Of(archive));
        return holdPath;
    }
    int ListRequests() const {
        return static_cast<int>(SharedLoopbackPortal().RequestsFor("/allbox/box.ini", m_host.port).size());
    }
    int Requests(const std::string& path) const {
        return static_cast<int>(SharedLoopbackPortal().RequestsFor(path, m_host.port).size());
    }

    // A click on the box's promotion button, then the download's end.
    void ClickAndWait(PartnerBox box) {
        Click(box);
        ASSERT_TRUE(WaitUntil([&] { return !m_main->Partners().IsDownloading(box); }, 30000));
    }
    // A click on the box's promotion button. The pointer first rests on a
    // free spot (both buttons normal), then on the button until it shows its
    // hover, then clicks and goes on to the other button: once that one shows
    // its hover, the click has been handled.
    void Click(PartnerBox box) {
        const MainButton button = box == PartnerBox::kMarlo ? MainButton::kMarlo : MainButton::kKimbo;
        const MainButton other = box == PartnerBox::kMarlo ? MainButton::kKimbo : MainButton::kMarlo;
        ASSERT_TRUE(Xdotool("mousemove " + At(600, 400)));
        ASSERT_TRUE(WaitUntil([&] {
            return m_main->Buttons().State(button) == kRowNormal &&
                   m_main->Buttons().State(other) == kRowNormal;
        }));
        // Two clicks on one spot in quick succession make a double click,
        // which no button takes: the spot moves from click to click.
        const RECT rect = m_main->Buttons().Rect(button);
        m_leftSpot = !m_leftSpot;
        const int x = m_leftSpot ? rect.left + 20 : rect.right - 20;
        ASSERT_TRUE(Xdotool("mousemove " + At(x, (rect.top + rect.bottom) / 2)));
        ASSERT_TRUE(WaitUntil([&] { return m_main->Buttons().State(button) == kRowHover; }));
        ASSERT_TRUE(Xdotool("click 1 mousemove " + Centre(m_main->Buttons().Rect(other))));
        ASSERT_TRUE(WaitUntil([&] { return m_main->Buttons().State(other) == kRowHover; }));
        ASSERT_TRUE(Xdotool("mousemove " + At(600, 400)));
    }

    bool Started(const CString& program) const {
        for (const auto& call : g_shellOpens) {
            if (call.file.CompareNoCase(program) == 0) return true;
        }
        return false;
    }

    // Our files byte for byte as before; nothing half-downloaded left.
    void ExpectOwnFilesUntouched(const std::string& what) const {
        for (const wchar_t* program : kOwnPrograms) {
            EXPECT_EQ(ReadBytes(ProgramDir() + program), "our program") << what << ": " << Narrow(program);
        }
        EXPECT_EQ(ReadBytes(ConfigIni()), m_configBefore) << what;
        EXPECT_EQ(ReadBytes(ProgramDir() + L"skins\\web\\top.png"), m_topBefore) << what;
        WIN32_FIND_DATAW found = {};
        HANDLE find = ::FindFirstFileW(ProgramDir() + L"*.part", &found);
        EXPECT_EQ(find, INVALID_HANDLE_VALUE) << what << ": a partial download stayed";
        if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
    }

    CMainWnd& OpenMain(bool online = true, const std::function<void(ClientSeams&)>& adjust = {}) {
        MainWndSeams seams = RecordingSeams();
        seams.client.isNetworkAlive = seams.updateCheck.isNetworkAlive = [online] { return online; };
        if (adjust) adjust(seams.client);
        CMainWnd& main = CreateMain(seams);
        ShowMain();
        // The promotion buttons as they stand beside the first tab (no tab
        // here keeps them as laid out).
        main.LayoutPromoButtons(1);
        ::InvalidateRect(Main(), nullptr, FALSE);
        WaitUntil([&] { return !IsHiddenRect(main.Buttons().Rect(MainButton::kMarlo)); }, 5000);
        // The settings as the window left them at its start.
        m_configBefore = ReadBytes(ConfigIni());
        return main;
    }

    LoopbackHost m_host;
    std::string m_configBefore, m_topBefore;
    bool m_leftSpot = false;
};

// The stand-in bytes of a partner program.
std::string ProgramBytes(const char* name) {
    return std::string("partner program ") + name;
}

// Pixels of the download bar's middle row (32 px below the button's top,
// 5 high, from x 18 to 98) in the fill's green.
int BarFillPixels(const harness::ScreenShot& button) {
    int green = 0;
    for (int x = 18; x < 98 && x < button.Width(); ++x) {
        const COLORREF c = button.Pixel(x, 34);
        const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
        if (g > r + 40 && g > b + 20) ++green;
    }
    return green;
}

struct Row {
    const char* what;
    bool marloOnly;
    // Sets up the list, the archive, the registry or the folder.
    std::function<void(PartnerBoxTest&, PartnerBox, const std::string& program)> prepare;
    bool listRequested;
    bool started;
};

}  // namespace

TEST_F(PartnerBoxTest, DownloadsUnpacksLinksAndStartsThenStartsWithoutDownloading) {
    CMainWnd& main = OpenMain();
    const std::string archive = MakeZip({{"Marlo.exe", ProgramBytes("marlo")}, {"data/level.dat", "level"}});
    ServeArchive(PartnerBox::kMarlo, "/files/marlo_setup.zip", archive);
    ClickAndWait(PartnerBox::kMarlo);

    const CString program = ProgramDir() + L"Marlo.exe";
    EXPECT_EQ(ReadBytes(program), ProgramBytes("marlo"));
    EXPECT_EQ(ReadBytes(ProgramDir() + L"data\\level.dat"), "level");
    EXPECT_EQ(ReadBytes(ProgramDir() + L"marlo_setup.zip"), archive);  // the archive stays
    EXPECT_TRUE(Started(program));
    CString common;
    ASSERT_TRUE(GetCommonDesktopPath(common));
    EXPECT_TRUE(FileExists(common + L"\\MarloGorvo.lnk"));
    ExpectOwnFilesUntouched("download");
    EXPECT_EQ(main.Partners().Marlo().total, 0);

    // Installed now: started at once, no list, no second shortcut.
    WriteBytes(common + L"\\MarloGorvo.lnk", "the first one");
    g_shellOpens.clear();
    const int lists = ListRequests();
    ClickAndWait(PartnerBox::kMarlo);
    EXPECT_TRUE(Started(program));
    EXPECT_EQ(ListRequests(), lists);
    EXPECT_EQ(ReadBytes(common + L"\\MarloGorvo.lnk"), "the first one");
}

TEST_F(PartnerBoxTest, EveryCaseOfBothBoxes) {
    CMainWnd& main = OpenMain();
    TestFolder elsewhere(L"marlohome");
    WriteBytes(elsewhere / L"Marlo.exe", "installed elsewhere");
    auto zipWith = [](const std::string& program, std::vector<ZipItem> extra) {
        extra.insert(extra.begin(), {program, ProgramBytes("unpacked")});
        return MakeZip(extra);
    };
    auto setDisplayIcon = [](const CString& value) {
        HKEY key = nullptr;
        ::RegCreateKeyExW(HKEY_CURRENT_USER, kMarloUninstallKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                          nullptr);
        ::RegSetValueExW(key, L"DisplayIcon", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                         static_cast<DWORD>((value.GetLength() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    };
    using T = PartnerBoxTest;
    const Row rows[] = {
        {"installed", false,
         [](T&, PartnerBox, const std::string& program) {
             WriteBytes(ProgramDir() + Widen(program).c_str(), "installed");
         },
         false, true},
        {"DisplayIcon naming a program", true,
         [&](T&, PartnerBox, const std::string&) { setDisplayIcon(elsewhere / L"Marlo.exe"); }, false, true},
        {"DisplayIcon with an icon index", true,
         [&](T& t, PartnerBox box, const std::string& program) {
             setDisplayIcon(elsewhere / L"Marlo.exe,0");
             t.ServeArchive(box, "/files/icon.zip", zipWith(program, {}));
         },
         true, true},
        {"MD5 mismatch", false,
         [&](T& t, PartnerBox box, const std::string& program) {
             t.Serve("/files/mismatch.zip", zipWith(program, {}));
             t.ServeList(box, t.Base() + "/files/mismatch.zip", Md5Of("something else"));
         },
         true, false},
        {"404", false,
         [](T& t, PartnerBox box, const std::string&) {
             t.Serve("/files/gone.zip", "not here", 404);
             t.ServeList(box, t.Base() + "/files/gone.zip", Md5Of("not here"));
         },
         true, false},
        {"body cut short", false,
         [&](T& t, PartnerBox box, const std::string& program) {
             const std::string archive = zipWith(program, {});
             LoopbackRoute route;
             route.path = "/files/short.zip";
             route.body = archive;
             route.truncateAfter = static_cast<int>(archive.size() / 2);
             t.ServeRoute(route);
             t.ServeList(box, t.Base() + "/files/short.zip", Md5Of(archive));
         },
         true, false},
        {"list unreachable", false,
         [](T& t, PartnerBox, const std::string&) { t.Serve("/allbox/box.ini", "", 404); }, true, false},
        {"list garbage", false,
         [](T& t, PartnerBox, const std::string&) {
             t.Serve("/allbox/box.ini", std::string("\x01\xff\x00garbage", 10));
         },
         true, false},
        {"list without keys", false,
         [](T& t, PartnerBox box, const std::string&) {
             t.Serve("/allbox/box.ini", "[" + Narrow(PartnerSpecOf(box).listSection) + "]\r\nother=1\r\n");
         },
         true, false},
        {"path not http(s)", false,
         [&](T& t, PartnerBox box, const std::string& program) {
             const std::string archive = zipWith(program, {});
             t.Serve("/files/ftp.zip", archive);
             t.ServeList(box, "ftp://127.0.0.1/files/ftp.zip", Md5Of(archive));
         },
         true, false},
        {"archive named Velpatch.exe", false,
         [&](T& t, PartnerBox box, const std::string& program) {
             t.ServeArchive(box, "/files/Velpatch.exe", zipWith(program, {}));
         },
         true, false},
        {"archive named ..\\x.zip", false,
         [&](T& t, PartnerBox box, const std::string& program) {
             const std::string archive = zipWith(program, {});
             t.Serve("/files/..%5Cx.zip", archive);
             t.ServeList(box, t.Base() + "/files/..\\x.zip", Md5Of(archive));
         },
         true, false},
        {"archive name with ?", false,
         [&](T& t, PartnerBox box, const std::string& program) {
             const std::string archive = zipWith(program, {});
             t.Serve("/files/q.zip", archive);
             t.ServeList(box, t.Base() + "/files/q.zip?v=2", Md5Of(archive));
         },
         true, false},
        {"entry Velbox.exe", false,
         [&](T& t, PartnerBox box, const std::string& program) {
             t.ServeArchive(box, "/files/e1.zip", zipWith(program, {{"Velbox.exe", "evil"}}));
         },
         true, false},
        {"entry bin/Config.ini", false,
         [&](T& t, PartnerBox box, const std::string& program) {
             t.ServeArchive(box, "/files/e2.zip", zipWith(program, {{"bin/Config.ini", "evil"}}));
         },
         true, false},
        {"entry skins/web/top.png", false,
         [&](T& t, PartnerBox box, const std::string& program) {
             t.ServeArchive(box, "/files/e3.zip", zipWith(program, {{"skins/web/top.png", "evil"}}));
         },
         true, false},
        {"entry ../x (kept inside)", false,
         [&](T& t, PartnerBox box, const std::string& program) {
             t.ServeArchive(box, "/files/e4.zip", zipWith(program, {{"../x", "inside"}}));
         },
         true, true},
        {"no program in the archive", false,
         [](T& t, PartnerBox box, const std::string&) {
             t.ServeArchive(box, "/files/noprog.zip", MakeZip({{"readme.txt", "no program"}}));
         },
         true, false},
    };
    for (PartnerBox box : {PartnerBox::kMarlo, PartnerBox::kKimbo}) {
        const std::string program = Narrow(PartnerSpecOf(box).program);
        const CString programPath = ProgramDir() + PartnerSpecOf(box).program;
        for (const Row& row : rows) {
            if (row.marloOnly && box != PartnerBox::kMarlo) continue;
            const std::string what = program + ", " + row.what;
            SCOPED_TRACE(what);
            CleanProgramFolder();
            RemoveShortcuts();
            ::RegDeleteKeyW(HKEY_CURRENT_USER, kMarloUninstallKey);
            row.prepare(*this, box, program);
            const int listsBefore = ListRequests();
            ClickAndWait(box);
            EXPECT_EQ(ListRequests() > listsBefore, row.listRequested) << what;
            const bool started = !g_shellOpens.empty();
            EXPECT_EQ(started, row.started) << what;
            EXPECT_EQ(ShortcutThere(box), row.started) << what;
            ExpectOwnFilesUntouched(what);
            EXPECT_EQ(main.Partners().Progress(box).total, 0) << what;
            if (!row.started) {
                EXPECT_FALSE(FileExists(programPath)) << what;
                // A later click tries again.
                ClickAndWait(box);
                EXPECT_GT(ListRequests(), listsBefore + 1) << what;
            }
        }
    }
    // "../x" stayed in the program folder: nothing above it was written.
    EXPECT_FALSE(FileExists(ProgramDir() + L"..\\x"));
}

TEST_F(PartnerBoxTest, OfflineStartsNothing) {
    OpenMain(false);
    for (PartnerBox box : {PartnerBox::kMarlo, PartnerBox::kKimbo}) {
        const int lists = ListRequests();
        ClickAndWait(box);
        EXPECT_EQ(ListRequests(), lists);
        EXPECT_TRUE(g_shellOpens.empty());
        EXPECT_FALSE(ShortcutThere(box));
    }
}

TEST_F(PartnerBoxTest, ASlowDownloadShowsItsBarAndTakesNoSecondClick) {
    CMainWnd& main = OpenMain();
    // An archive of 50 000 bytes or so, held after its first 20 480.
    std::string filler;
    for (int i = 0; filler.size() < 50000; ++i) filler += std::to_string(i * 7919) + ",";
    const std::string archive = MakeZip({{"Marlo.exe", ProgramBytes("marlo")}, {"data/big.dat", filler}});
    const int holdAfter = 4 * 5120;
    const std::wstring holdPath = ServeHeldArchive("/files/slow.zip", archive, holdAfter);

    const RECT button = main.Buttons().Rect(MainButton::kMarlo);
    const harness::ScreenShot before(ScreenRect(button));
    ASSERT_TRUE(Xdotool("mousemove " + Centre(button) + " click 1"));
    ParkPointer();
    ASSERT_TRUE(WaitUntil([&] { return main.Partners().Marlo().done >= holdAfter; }, 30000));
    const PartnerProgress progress = main.Partners().Marlo();
    EXPECT_EQ(progress.total, static_cast<int>(archive.size()));
    // A second click while it runs asks for nothing. The pointer then goes on
    // to the Kimbo button: once that shows its hover, the click before it has
    // been handled.
    ASSERT_TRUE(Xdotool("mousemove " + Centre(button) + " click 1 mousemove " +
                        Centre(main.Buttons().Rect(MainButton::kKimbo))));
    ASSERT_TRUE(WaitUntil([&] { return main.Buttons().State(MainButton::kKimbo) == kRowHover; }));
    ParkPointer();
    EXPECT_EQ(Requests("/files/slow.zip"), 1);
    EXPECT_EQ(ListRequests(), 1);

    // The bar: filled in proportion, with the painter's own arithmetic.
    const int fill = PromoBarFillWidth(progress.done, progress.total);
    EXPECT_GT(fill, 0);
    EXPECT_LT(fill, kPromoBarLength);
    // The progress timer repaints the button: its fill, caps included, in
    // proportion to the bytes received of the announced length.
    int filled = 0;
    EXPECT_TRUE(WaitUntil([&] {
        filled = BarFillPixels(harness::ScreenShot(ScreenRect(button)));
        return std::abs(filled - (fill + 10)) <= 4;
    })) << filled
        << " pixels filled, " << fill + 10 << " expected";
    SaveScreen(L"partner_download_midway.png");

    ::DeleteFileW(holdPath.c_str());
    ASSERT_TRUE(WaitUntil([&] { return !main.Partners().IsDownloading(PartnerBox::kMarlo); }, 30000));
    EXPECT_TRUE(Started(ProgramDir() + L"Marlo.exe"));
    // At the end the bar is gone: the button looks as before.
    EXPECT_EQ(BarFillPixels(before), 0);
    EXPECT_TRUE(
        WaitUntil([&] { return CountChangedPixels(before, harness::ScreenShot(ScreenRect(button))) == 0; }));
    SaveScreen(L"partner_download_after.png");
    EXPECT_EQ(Requests("/files/slow.zip"), 1);
}

TEST_F(PartnerBoxTest, AWindowClosedMidDownloadIsNotWrittenTo) {
    OpenMain();
    const std::string archive =
        MakeZip({{"Marlo.exe", ProgramBytes("marlo")}, {"data/big.dat", std::string(60000, 'b')}});
    const int holdAfter = 2 * 5120;
    const std::wstring holdPath = ServeHeldArchive("/files/closed.zip", archive, holdAfter);

    ASSERT_TRUE(Xdotool("mousemove " + Centre(m_main->Buttons().Rect(MainButton::kMarlo)) + " click 1"));
    ParkPointer();
    ASSERT_TRUE(WaitUntil([&] { return m_main->Partners().Marlo().done >= holdAfter; }, 30000));
    // The window and its parts go while the thread waits for the rest.
    DestroyMain();
    ::DeleteFileW(holdPath.c_str());
    // The download gives up at once and its partial file goes with it.
    EXPECT_TRUE(WaitUntil([&] { return !PartialFileThere(); }, 30000));
    EXPECT_FALSE(FileExists(ProgramDir() + L"closed.zip"));
    EXPECT_FALSE(FileExists(ProgramDir() + L"Marlo.exe"));
    EXPECT_TRUE(g_shellOpens.empty());
    EXPECT_FALSE(ShortcutThere(PartnerBox::kMarlo));
}

// A download is busy from the first click until its thread has ended: a
// click while its program is already in the folder (unpacked, not yet
// started by the download) starts nothing, and end messages posted by
// another window, for either box, change nothing. The download's start is
// held in the shell until the test lets it go; the program is started once,
// and whole.
TEST_F(PartnerBoxTest, BusyUntilItsThreadEndsWhateverClicksAndForeignEndMessagesCome) {
    struct Starts {
        std::mutex lock;
        std::vector<std::string> programs;  // the program's bytes at each start
        UniqueHandle release{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        DWORD uiThread = ::GetCurrentThreadId();
        size_t Count() {
            std::lock_guard<std::mutex> hold(lock);
            return programs.size();
        }
    };
    auto starts = std::make_shared<Starts>();
    // A failed assertion never leaves the download's thread waiting.
    struct ReleaseAtEnd {
        HANDLE event;
        ~ReleaseAtEnd() { ::SetEvent(event); }
    } releaseAtEnd{starts->release.Get()};
    CMainWnd& main = OpenMain(true, [starts](ClientSeams& seams) {
        seams.shellOpen = [starts](const CString& file, const CString&, const CString&, int) {
            {
                std::lock_guard<std::mutex> hold(starts->lock);
                starts->programs.push_back(ReadBytes(file));
            }
            // The download's own start waits for the test.
            if (::GetCurrentThreadId() != starts->uiThread)
                ::WaitForSingleObject(starts->release.Get(), 60000);
            return true;
        };
    });
    const std::string archive =
        MakeZip({{"Marlo.exe", ProgramBytes("marlo")}, {"data/big.dat", std::string(30000, 'm')}});
    const int holdAfter = 2 * 5120;
    const std::wstring holdPath = ServeHeldArchive("/files/forged.zip", archive, holdAfter);

    // End messages for either box posted from another thread, as any other
    // window's code could post them; back once the main window took them.
    const auto forgeEnds = [&] {
        std::thread other([&] {
            for (WPARAM value : {WPARAM{0}, WPARAM{1}})
                ::PostMessageW(Main(), WM_PARTNER_DOWNLOAD_END, value, 0);
        });
        other.join();
        MSG msg;
        ASSERT_TRUE(WaitUntil([&] {
            return !::PeekMessageW(&msg, Main(), WM_PARTNER_DOWNLOAD_END, WM_PARTNER_DOWNLOAD_END,
                                   PM_NOREMOVE);
        }));
    };

    Click(PartnerBox::kMarlo);
    ASSERT_TRUE(WaitUntil([&] { return main.Partners().Marlo().done >= holdAfter; }, 30000));
    const PartnerProgress midway = main.Partners().Marlo();
    forgeEnds();
    EXPECT_TRUE(main.Partners().IsDownloading(PartnerBox::kMarlo)) << "a foreign end ended the transfer";
    EXPECT_EQ(main.Partners().Marlo().total, midway.total);
    EXPECT_EQ(main.Partners().Marlo().done, midway.done);
    EXPECT_EQ(Requests("/files/forged.zip"), 1);

    // The rest of the archive: unpacked, and its start held.
    ::DeleteFileW(holdPath.c_str());
    ASSERT_TRUE(WaitUntil([&] { return starts->Count() == 1; }, 30000));
    ASSERT_TRUE(FileExists(ProgramDir() + L"Marlo.exe"));
    ASSERT_TRUE(main.Partners().IsDownloading(PartnerBox::kMarlo));
    Click(PartnerBox::kMarlo);
    forgeEnds();
    EXPECT_EQ(starts->Count(), 1u) << "a click while the download runs started the program";
    EXPECT_TRUE(main.Partners().IsDownloading(PartnerBox::kMarlo)) << "a foreign end ended the download";

    ::SetEvent(starts->release.Get());
    ASSERT_TRUE(WaitUntil([&] { return !main.Partners().IsDownloading(PartnerBox::kMarlo); }, 30000));
    EXPECT_EQ(main.Partners().Marlo().total, 0);
    std::lock_guard<std::mutex> hold(starts->lock);
    ASSERT_EQ(starts->programs.size(), 1u);
    EXPECT_EQ(starts->programs[0], ProgramBytes("marlo")) << "started before it was whole";
    EXPECT_EQ(Requests("/files/forged.zip"), 1);
}
