/*
 * Creates real .lnk files and checks their contents, the names allowed for them and the desktop
 * they land on. ReadLink loads a file back through the shell's own COM objects, so the checks do
 * not rest on the code that wrote it. Most desktop tests pass in two test folders as the common
 * and the user's desktop; the last one uses the machine's real desktops and deletes what it made.
 */
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <thread>

#include "framework/ComPtr.h"
#include "shell/common/Shortcut.h"
#include "tests/support/TestFolder.h"

namespace {

// When loaded is false the other fields keep these defaults. The index starts at -1 so that a 0
// must have come from the link.
struct LinkFields {
    bool loaded = false;
    CString path, folder, arguments, icon;
    int iconIndex = -1;
};

LinkFields ReadLink(const wchar_t* link) {
    LinkFields fields;
    // Succeeds also when the thread is already in such an apartment, and each success needs its
    // own CoUninitialize. On a thread of the other apartment kind it fails, and then there is
    // nothing to undo.
    HRESULT entered = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // The inner scope releases both pointers before COM is closed below.
        ComPtr<IShellLinkW> shellLink;
        ComPtr<IPersistFile> file;
        if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         shellLink.PutVoid())) &&
            SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, file.PutVoid())) &&
            SUCCEEDED(file->Load(link, STGM_READ))) {
            wchar_t text[MAX_PATH * 2] = {};
            shellLink->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
            fields.path = text;
            // Cleared before each call, so that one which writes nothing yields an empty field and
            // not the previous text.
            text[0] = 0;
            shellLink->GetWorkingDirectory(text, MAX_PATH);
            fields.folder = text;
            text[0] = 0;
            shellLink->GetArguments(text, MAX_PATH);
            fields.arguments = text;
            text[0] = 0;
            shellLink->GetIconLocation(text, MAX_PATH, &fields.iconIndex);
            fields.icon = text;
            fields.loaded = true;
        }
    }
    if (SUCCEEDED(entered)) ::CoUninitialize();
    return fields;
}

// True for a folder as well as a file.
bool Exists(const wchar_t* path) {
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

TEST(Shortcut, WritesTargetFolderArgumentsAndIcon) {
    TestFolder folder(L"lnk");
    WriteBytes(folder / L"Velbox.exe", "MZ");
    WriteBytes(folder / L"game.ico", "icon");
    CString link = folder / L"Game-Server.lnk";
    // CreateShortcut returns 1 for success and 0 for failure.
    ASSERT_EQ(CreateShortcut(folder / L"Velbox.exe", link, L"app ss.12.34", folder / L"game.ico"), 1);
    LinkFields fields = ReadLink(link);
    ASSERT_TRUE(fields.loaded);
    // Both sides are lowered because Windows paths do not differ by case.
    EXPECT_EQ(fields.path.MakeLower(), CString(folder / L"Velbox.exe").MakeLower());
    // No working folder was passed in: it is taken from the target's path.
    EXPECT_EQ(fields.folder.MakeLower(), CString(folder.Path()).MakeLower());
    EXPECT_EQ(fields.arguments, L"app ss.12.34");
    EXPECT_EQ(fields.icon.MakeLower(), CString(folder / L"game.ico").MakeLower());
    EXPECT_EQ(fields.iconIndex, 0);

    // The partner boxes' form: no arguments, no icon.
    CString plain = folder / L"MarloGorvo.lnk";
    ASSERT_EQ(CreateShortcut(folder / L"Velbox.exe", plain, nullptr, L""), 1);
    fields = ReadLink(plain);
    ASSERT_TRUE(fields.loaded);
    EXPECT_EQ(fields.arguments, L"");
    EXPECT_EQ(fields.icon, L"");
}

TEST(Shortcut, FailsWithoutLeavingAFile) {
    TestFolder folder(L"lnkfail");
    EXPECT_EQ(CreateShortcut(folder / L"a.exe", folder / L"missing\\a.lnk", L"", L""), 0);
    EXPECT_FALSE(Exists(folder / L"missing\\a.lnk"));
    EXPECT_EQ(CreateShortcut(L"", folder / L"b.lnk", L"", L""), 0);
    EXPECT_EQ(CreateShortcut(folder / L"a.exe", nullptr, L"", L""), 0);
    // Covers the refused calls together: the link without a target must not leave an empty or
    // half-written file behind.
    EXPECT_TRUE(folder.FileNames().empty());
}

TEST(Shortcut, WorksFromAMultithreadedApartment) {
    TestFolder folder(L"lnkmta");
    int result = -1;
    // An apartment belongs to a thread, so a new one is used to leave the test's own thread as it
    // was. The target a.exe is never made, which shows that it need not exist.
    std::thread worker([&] {
        ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        result = CreateShortcut(folder / L"a.exe", folder / L"a.lnk", L"", L"");
        // The caller's apartment is still there: a second call works too.
        result += CreateShortcut(folder / L"a.exe", folder / L"b.lnk", L"", L"");
        ::CoUninitialize();
    });
    worker.join();
    // One from each call; 1 would mean that one of them failed.
    EXPECT_EQ(result, 2);
}

// A plain name has something before a ".lnk" in any case, and no separator, drive colon, wildcard
// or control character. It must also end exactly there, since Windows drops trailing dots and
// blanks. Device names are refused by the part before the first dot, so "lpt0.x.lnk" counts as
// lpt0 and "nul .lnk" as nul. The last row holds half of a surrogate pair.
TEST(Shortcut, PlainNames) {
    struct Case {
        const wchar_t* name;
        bool plain;
    } cases[] = {
        {L"MarloGorvo.lnk", true},
        {L"KimboGorvo.LNK", true},
        {L"\u4E09\u56FD-\u4E00\u533A.lnk", true},
        {L"-.lnk", true},
        {L"", false},
        {L".lnk", false},
        {L"Marlo.exe", false},
        {L"sub\\a.lnk", false},
        {L"sub/a.lnk", false},
        {L"..\\a.lnk", false},
        {L"C:a.lnk", false},
        {L"a?.lnk", false},
        {L"a.lnk.", false},
        {L"a.lnk ", false},
        {L"a\t.lnk", false},
        {L"CON.lnk", false},
        {L"nul .lnk", false},
        {L"COM\u00B9.lnk", false},
        {L"lpt0.x.lnk", false},
        {L"a\xD83D.lnk", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlainShortcutName(c.name), c.plain) << c.name;
    EXPECT_FALSE(IsPlainShortcutName(nullptr));
}

TEST(Shortcut, GoesToTheCommonDesktopElseTheUsersAndCountsEither) {
    TestFolder common(L"common"), user(L"user");
    // The common desktop comes first, then the user's.
    DesktopFolders desktops{common.Path(), user.Path()};
    CString target = common / L"Marlo.exe";

    EXPECT_FALSE(ShortcutOnDesktops(desktops, L"MarloGorvo.lnk"));
    EXPECT_EQ(EnsureDesktopShortcut(desktops, L"MarloGorvo.lnk", target, L"", L""), ShortcutOutcome::Created);
    EXPECT_TRUE(Exists(common / L"MarloGorvo.lnk"));
    EXPECT_FALSE(Exists(user / L"MarloGorvo.lnk"));
    EXPECT_TRUE(ShortcutOnDesktops(desktops, L"MarloGorvo.lnk"));
    EXPECT_EQ(EnsureDesktopShortcut(desktops, L"MarloGorvo.lnk", target, L"", L""),
              ShortcutOutcome::AlreadyThere);

    // On the user's desktop only: present, nothing new on the common one.
    WriteBytes(user / L"KimboGorvo.lnk", "link");
    // The file holds four plain bytes and is no valid link: its presence under that name is
    // enough, and it must not be overwritten.
    EXPECT_EQ(EnsureDesktopShortcut(desktops, L"KimboGorvo.lnk", target, L"", L""),
              ShortcutOutcome::AlreadyThere);
    EXPECT_FALSE(Exists(common / L"KimboGorvo.lnk"));
    EXPECT_EQ(ReadBytes(user / L"KimboGorvo.lnk"), "link");

    // In a folder on a desktop counts too (the search walks the tree).
    ::CreateDirectoryW(common / L"games", nullptr);
    WriteBytes(common / L"games\\Old.lnk", "link");
    EXPECT_FALSE(ShortcutOnDesktops(desktops, L"Old.lnk"));  // the full path differs

    // The common desktop cannot be written: the user's gets it.
    DesktopFolders locked{common / L"missing", user.Path()};
    EXPECT_EQ(EnsureDesktopShortcut(locked, L"Game-S1.lnk", target, L"app ss.1.2", L""),
              ShortcutOutcome::Created);
    EXPECT_TRUE(Exists(user / L"Game-S1.lnk"));
    EXPECT_EQ(ReadLink(user / L"Game-S1.lnk").arguments, L"app ss.1.2");

    // Neither can: failed, nothing written; an unknown common desktop likewise.
    DesktopFolders none{common / L"missing", user / L"missing"};
    EXPECT_EQ(EnsureDesktopShortcut(none, L"X.lnk", target, L"", L""), ShortcutOutcome::Failed);
    // An empty common path is passed over and the user's desktop is used.
    DesktopFolders userOnly{CString(), user.Path()};
    EXPECT_EQ(EnsureDesktopShortcut(userOnly, L"Y.lnk", target, L"", L""), ShortcutOutcome::Created);
    EXPECT_TRUE(Exists(user / L"Y.lnk"));

    // A name with a folder part is refused before anything is written.
    EXPECT_EQ(EnsureDesktopShortcut(desktops, L"..\\Z.lnk", target, L"", L""), ShortcutOutcome::Failed);
    EXPECT_FALSE(Exists(common / L"..\\Z.lnk"));
}

TEST(Shortcut, ThisMachinesCommonDesktop) {
    CString common;
    ASSERT_TRUE(GetCommonDesktopPath(common));
    CString user;
    ASSERT_TRUE(GetUserDesktopPath(user));
    // Were they the same folder, the check below could not tell which desktop got the link.
    EXPECT_NE(common.CompareNoCase(user), 0);
    wchar_t name[64];
    // The process id keeps runs at the same time apart. At most 18 + 10 + 4 = 32 characters are
    // written, so the terminator fits; _snwprintf adds none when the text fills the buffer.
    _snwprintf(name, 64, L"vel_shortcut_test_%lu.lnk", ::GetCurrentProcessId());
    TestFolder folder(L"lnkreal");
    CString target = folder / L"Marlo.exe";
    // From here on the checks do not stop the test, so the link is deleted from the real desktop
    // even after a mismatch.
    EXPECT_EQ(EnsureDesktopShortcut(name, target, L"", L""), ShortcutOutcome::Created);
    EXPECT_TRUE(Exists(common + L"\\" + name));
    EXPECT_TRUE(ShortcutOnDesktops(name));
    EXPECT_EQ(EnsureDesktopShortcut(name, target, L"", L""), ShortcutOutcome::AlreadyThere);
    ::DeleteFileW(common + L"\\" + name);
    EXPECT_FALSE(ShortcutOnDesktops(name));
}
