// The repair box's worker steps on real files, the real URL cache and the
// registry, with a stand-in control playing the Flash control.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <shlobj.h>
#include <wininet.h>

#include "shell/repair/GameRepair.h"
#include "shell/common/FileUtils.h"
#include "tests/shell/repair/RepairTestSupport.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UrlCacheLock.h"

using namespace repair_test;

namespace {

// True for folders as well as files; the checks below ask about both.
bool Exists(const CString& path) {
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// DeleteFileW refuses a read-only file, so these go only if the code under test clears the
// attribute first. The content is written before the attribute is set, as it would block the
// write.
void MakeReadOnlyFile(const CString& path) {
    WriteBytes(path, "x");
    ::SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY);
}

// A URL-cache entry with a file of its own; false when the cache refused it.
bool AddCacheEntry(const CString& url, DWORD type) {
    // CreateUrlCacheEntryW only hands out a file name. The entry exists once CommitUrlCacheEntryW
    // has run, so the file is filled in between.
    wchar_t file[MAX_PATH] = {};
    if (!::CreateUrlCacheEntryW(url, 0, L"txt", file, 0)) return false;
    WriteBytes(file, "cached");
    FILETIME never = {};
    return ::CommitUrlCacheEntryW(url, file, never, never, type, nullptr, 0, nullptr, nullptr) != FALSE;
}

// Asks with no buffer, so the call cannot succeed even for an entry that exists: "buffer too
// small" means found, and another error means not found. The error has to be read before any other
// call can replace it.
bool InCache(const CString& url) {
    DWORD size = 0;
    ::GetUrlCacheEntryInfoW(url, nullptr, &size);
    return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

}  // namespace

TEST(RepairWork, DeleteFolderContentsKeepsDesktopIniAndRemovesTheRest) {
    TestFolder root(L"cache");
    WriteBytes(root / L"desktop.ini", "[.ShellClassInfo]");
    // Read-only files are placed at three depths, so clearing the attribute is tested inside
    // subfolders too.
    MakeReadOnlyFile(root / L"page.htm");
    ::CreateDirectoryW(root / L"Content.IE5", nullptr);
    WriteBytes(root / L"Content.IE5\\desktop.ini", "ini");
    MakeReadOnlyFile(root / L"Content.IE5\\a.js");
    ::CreateDirectoryW(root / L"Content.IE5\\X1", nullptr);
    MakeReadOnlyFile(root / L"Content.IE5\\X1\\b.swf");
    ::CreateDirectoryW(root / L"empty", nullptr);
    ::SetFileAttributesW(root / L"empty", FILE_ATTRIBUTE_READONLY);

    // Content.IE5 survives this pass only because the desktop.ini kept inside it leaves it
    // non-empty. X1 holds no such file and goes, and so does "empty" despite its read-only
    // attribute. The root itself stays in both passes.
    CGameRepair::DeleteFolderContents(root.Path(), false);
    EXPECT_TRUE(Exists(root.Path()));
    EXPECT_TRUE(Exists(root / L"desktop.ini"));
    EXPECT_TRUE(Exists(root / L"Content.IE5\\desktop.ini"));
    EXPECT_FALSE(Exists(root / L"page.htm"));
    EXPECT_FALSE(Exists(root / L"Content.IE5\\a.js"));
    EXPECT_FALSE(Exists(root / L"Content.IE5\\X1"));
    EXPECT_FALSE(Exists(root / L"empty"));

    // Asked to, desktop.ini goes too, and with it every folder.
    CGameRepair::DeleteFolderContents(root.Dir(), true);
    EXPECT_TRUE(Exists(root.Path()));
    EXPECT_FALSE(Exists(root / L"desktop.ini"));
    EXPECT_FALSE(Exists(root / L"Content.IE5"));

    // A folder that cannot be listed is left alone.
    CGameRepair::DeleteFolderContents(root / L"missing", true);
    // Nothing is checked after these two calls; they pass by returning.
    CGameRepair::DeleteFolderContents(CString(), true);
}

TEST(RepairWork, DeleteFolderContentsRemovesALinkWithoutEnteringIt) {
    TestFolder root(L"cachelink"), outside(L"outside");
    // keep.txt shows whether the link was followed: it lies outside the root and can be reached
    // from there only through the link. a.txt shows that the clearing did run, without which a
    // surviving keep.txt would prove nothing.
    WriteBytes(outside / L"keep.txt", "mine");
    WriteBytes(root / L"a.txt", "x");
    if (!::CreateSymbolicLinkW(root / L"link", outside.Path(), SYMBOLIC_LINK_FLAG_DIRECTORY)) {
        // The entry's find data decides (RepairSteps.FolderEntryActions).
        GTEST_SKIP() << "this Wine makes no folder links (error " << ::GetLastError() << ")";
    }
    CGameRepair::DeleteFolderContents(root.Path(), false);
    EXPECT_FALSE(Exists(root / L"a.txt"));
    EXPECT_FALSE(Exists(root / L"link"));
    EXPECT_EQ(ReadBytes(outside / L"keep.txt"), "mine");
}

TEST(RepairWork, ClearUrlCacheKeepsCookies) {
    // ClearUrlCache works on the real cache and not on a private copy, so the lock is held for the
    // whole test.
    UrlCacheLock lock;
    ASSERT_TRUE(lock.Held());
    CString normal, cookie;
    // The process id keeps the names apart from entries that another run left behind.
    normal.Format(L"http://127.0.0.1:1/vel-repair-page-%lu.txt", ::GetCurrentProcessId());
    cookie.Format(L"http://127.0.0.1:1/vel-repair-cookie-%lu.txt", ::GetCurrentProcessId());
    ASSERT_TRUE(AddCacheEntry(normal, NORMAL_CACHE_ENTRY));
    ASSERT_TRUE(AddCacheEntry(cookie, COOKIE_CACHE_ENTRY));
    // Without this check the one after the clearing would also pass for an entry that was never
    // found.
    ASSERT_TRUE(InCache(normal));

    CGameRepair::ClearUrlCache();
    EXPECT_FALSE(InCache(normal));
    // The cookie entry is meant to survive, so the test has to delete it itself.
    EXPECT_TRUE(InCache(cookie));
    ::DeleteUrlCacheEntryW(cookie);
}

// Members are destroyed in reverse order: the registry entry goes first, then the folder it points
// into, and the lock last. The next holder of the lock therefore finds no entry from this test. A
// failed assertion in SetUp keeps the test body from running.
class RepairFlashTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_lock.Held()); }
    UrlCacheLock m_lock;
    TestFolder m_folder{L"flash"};
    FlashEntry m_entry;
};

// Follows the whole chain: the entry's DisplayIcon gives a file, its folder is searched for an
// *.ocx, and that control is unregistered and then registered. The file named by the entry has to
// exist, which is why FlashUtil_ActiveX.exe is written although the control is what gets called.
TEST_F(RepairFlashTest, UnregistersThenRegistersTheControlTheEntryNames) {
    WriteBytes(m_folder / L"FlashUtil_ActiveX.exe", "MZ");
    FakeControl control;
    ASSERT_TRUE(control.Install(m_folder, L"Flash32_11_2.ocx"));
    ASSERT_TRUE(m_entry.SetDisplayIcon(m_folder / L"FlashUtil_ActiveX.exe"));

    EXPECT_EQ(CGameRepair::GetFlashInstallPath(), m_folder / L"FlashUtil_ActiveX.exe");
    // The result is the bare file name, without the folder.
    EXPECT_EQ(CGameRepair::FindOcxFile(m_folder.Dir()), L"Flash32_11_2.ocx");
    EXPECT_EQ(CGameRepair::RepairFlash(), FlashRepairResult::kRepaired);
    EXPECT_EQ(control.Calls(), "unregister\nregister\n");

    // Registration refused (no administrator rights): reported, after both calls.
    control.SetFailing(true);
    EXPECT_EQ(CGameRepair::RepairFlash(), FlashRepairResult::kRegisterFailed);
    // The record was not cleared in between, so the second run's pair follows the first one's.
    EXPECT_EQ(control.Calls(), "unregister\nregister\nunregister\nregister\n");
    control.SetFailing(false);
}

// A working control lies in m_folder throughout. Two rows point into that folder with a file name
// that does not exist, so a repair that went by the folder alone would show up in its record.
TEST_F(RepairFlashTest, WithoutAUsableControlNothingIsCalled) {
    FakeControl control;
    ASSERT_TRUE(control.Install(m_folder, L"Flash.ocx"));
    WriteBytes(m_folder / L"FlashUtil.exe", "MZ");
    TestFolder noOcx(L"flashempty"), textOcx(L"flashtext"), plainOcx(L"flashplain");
    WriteBytes(noOcx / L"FlashUtil.exe", "MZ");
    WriteBytes(textOcx / L"FlashUtil.exe", "MZ");
    WriteBytes(textOcx / L"Flash.ocx", "not a library");
    WriteBytes(plainOcx / L"FlashUtil.exe", "MZ");
    ASSERT_TRUE(InstallPlainLibrary(plainOcx, L"Flash.ocx"));

    // The value is taken whole as a file name: "FlashUtil.exe,0" is not found although
    // FlashUtil.exe is there. The last three rows get past that check and stop at the search, the
    // loading and the missing exports.
    struct Case {
        const wchar_t* what;
        CString displayIcon;  // empty: no entry at all
    } cases[] = {
        {L"no entry", CString()},
        {L"a missing file", m_folder / L"missing.exe"},
        {L"an icon index after the path", m_folder / L"FlashUtil.exe,0"},
        {L"no folder part", L"FlashUtil.exe"},
        {L"no *.ocx", noOcx / L"FlashUtil.exe"},
        {L"an *.ocx that does not load", textOcx / L"FlashUtil.exe"},
        {L"an *.ocx without registration exports", plainOcx / L"FlashUtil.exe"},
    };
    // The entry is deleted before each row, so that the row with an empty displayIcon really runs
    // without one.
    for (const auto& c : cases) {
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kFlashUninstallKey);
        if (!c.displayIcon.IsEmpty()) {
            ASSERT_TRUE(m_entry.SetDisplayIcon(c.displayIcon));
        }
        EXPECT_EQ(CGameRepair::RepairFlash(), FlashRepairResult::kNothingToDo) << c.what;
    }
    EXPECT_EQ(control.Calls(), "");
    // kNotCalled covers a file that does not load, a library without the export and a path that is
    // a folder. It is a different result from a call that was made and failed.
    EXPECT_EQ(CGameRepair::RegisterDll(textOcx / L"Flash.ocx"), DllCallResult::kNotCalled);
    EXPECT_EQ(CGameRepair::UnregisterDll(plainOcx / L"Flash.ocx"), DllCallResult::kNotCalled);
    EXPECT_EQ(CGameRepair::UnregisterDll(m_folder.Path()), DllCallResult::kNotCalled);
}

// The control and its entry stay usable in all rows, so an empty record comes from the plan and
// not from a control that was not found.
TEST_F(RepairFlashTest, TheWorkerFollowsItsPlanAndAlwaysEndsDone) {
    WriteBytes(m_folder / L"FlashUtil.exe", "MZ");
    FakeControl control;
    ASSERT_TRUE(control.Install(m_folder, L"Flash.ocx"));
    ASSERT_TRUE(m_entry.SetDisplayIcon(m_folder / L"FlashUtil.exe"));
    wchar_t cacheFolder[MAX_PATH] = {};
    ASSERT_TRUE(::SHGetSpecialFolderPathW(nullptr, cacheFolder, CSIDL_INTERNET_CACHE, FALSE));
    // A loose file that belongs to no cache entry, so its removal shows the folder step apart from
    // the URL cache step.
    const CString probe = CString(cacheFolder) + L"\\vel_repair_probe.txt";
    CString page;
    page.Format(L"http://127.0.0.1:1/vel-repair-plan-%lu.txt", ::GetCurrentProcessId());

    // Under Wine, emptying the cache folder takes the cache's own files with
    // it (Windows keeps them, being in use), and this process's cache then
    // takes no new entries: the one case that looks at the URL cache comes
    // before the other one that empties the folder.
    struct Case {
        int cache, flash;
        bool urlEntry;  // put a URL-cache entry in first and look for it after
        bool cacheCleared;
        const char* calls;
    } cases[] = {
        {kRepairUnchecked, kRepairUnchecked, true, false, ""},
        {kRepairUnchecked, kRepairChecked, true, false, "unregister\nregister\n"},
        {kRepairCheckedHover, kRepairCheckedHover, true, true, "unregister\nregister\n"},
        {kRepairChecked, kRepairUnchecked, false, true, ""},
    };
    // Each row leaves nothing for the next: the call record is deleted at the start, the page and
    // the probe at the end. With only Flash checked, both page and probe survive and the record
    // holds two calls; with both checked, page and probe are gone as well.
    for (const auto& c : cases) {
        ::DeleteFileW(control.path + L".calls");
        if (c.urlEntry) {
            ASSERT_TRUE(AddCacheEntry(page, NORMAL_CACHE_ENTRY));
        }
        ASSERT_TRUE(WriteBytes(probe, "probe"));
        int messages = 0;
        RepairJob job;
        job.plan = PlanRepair(c.cache, c.flash);
        job.shared = std::make_shared<RepairShared>();
        // Takes the place of a real message box, which would stop the run until someone answered
        // it. The count shows that no message was asked for.
        job.messageBox = [&](HWND, const CString&, const CString&, UINT) {
            ++messages;
            return IDOK;
        };
        // Runs on this thread, without the box, so the shared state can be read as soon as it
        // returns.
        CGameRepair::RunRepair(job);
        const std::string what = std::to_string(c.cache) + "/" + std::to_string(c.flash);
        // Set even in the first row, where the plan has no work at all; the box waits for this
        // flag to show its done face.
        EXPECT_TRUE(job.shared->done) << what;
        EXPECT_FALSE(job.shared->flashFailed) << what;
        if (c.urlEntry) {
            EXPECT_EQ(!InCache(page), c.cacheCleared) << what;
        }
        EXPECT_EQ(!Exists(probe), c.cacheCleared) << what;
        EXPECT_EQ(control.Calls(), c.calls) << what;
        EXPECT_EQ(messages, 0);  // the process list is there: no "清除失败"
        ::DeleteUrlCacheEntryW(page);
        ::DeleteFileW(probe);
    }

    // A refused registration reaches the shared state.
    control.SetFailing(true);
    RepairJob job;
    // Only Flash is planned, so this run does not depend on the cache, which the rows above have
    // emptied. Both flags end up set: a refused registration is reported but does not keep the run
    // from finishing.
    job.plan = PlanRepair(kRepairUnchecked, kRepairChecked);
    job.shared = std::make_shared<RepairShared>();
    CGameRepair::RunRepair(job);
    EXPECT_TRUE(job.shared->done);
    EXPECT_TRUE(job.shared->flashFailed);
}
