// The Run value against Wine's registry: written per user with the program
// path quoted, found and removed per user and per machine.

#include <gtest/gtest.h>

#include <vector>

#include "framework/Handles.h"
#include "shell/settings/AutoStart.h"
#include "shell/common/FileUtils.h"
#include "tests/shell/mainwnd/MainWndFixture.h"

// After windows.h, which it needs.
#include <sddl.h>

namespace {

// Value names of this test run, removed from both hives at the end, with
// every value that starts the paths the tests used.
class RunValues {
public:
    explicit RunValues(std::vector<CString> exePaths) : m_exePaths(std::move(exePaths)) {}
    ~RunValues() {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            for (const CString& name : m_names) Delete(root, name);
        }
        for (const CString& path : m_exePaths) RemoveRunValues(path);
    }
    CString Name(const wchar_t* tag) {
        CString name;
        name.Format(L"VelTest_%lu_%s", ::GetCurrentProcessId(), tag);
        m_names.push_back(name);
        return name;
    }
    static bool Set(HKEY root, const CString& name, const CString& data) {
        UniqueRegKey key;
        if (::RegCreateKeyExW(root, kRunKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr) !=
            ERROR_SUCCESS) {
            return false;
        }
        return ::RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.GetString()),
                                (data.GetLength() + 1) * sizeof(wchar_t)) == ERROR_SUCCESS;
    }
    // The value's text, or "<none>".
    static CString Get(HKEY root, const CString& name) {
        wchar_t buffer[2048] = {};
        DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
        if (::RegGetValueW(root, kRunKeyPath, name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
            ERROR_SUCCESS) {
            return L"<none>";
        }
        return buffer;
    }
    static void Delete(HKEY root, const CString& name) { ::RegDeleteKeyValueW(root, kRunKeyPath, name); }

private:
    std::vector<CString> m_names;
    std::vector<CString> m_exePaths;
};

CString FakeProgramPath() {
    CString path;
    path.Format(L"C:\\Program Files\\Vel Test %lu\\Velbox.exe", ::GetCurrentProcessId());
    return path;
}

}  // namespace

TEST(AutoStart, WritesPerUserWithTheProgramPathQuoted) {
    const CString exe = FakeProgramPath();
    RunValues values({exe});
    const CString name = values.Name(L"write");
    ASSERT_TRUE(WriteRunValue(name, exe));
    EXPECT_EQ(RunValues::Get(HKEY_CURRENT_USER, name), L"\"" + exe + L"\" Auto");
    EXPECT_EQ(RunValues::Get(HKEY_LOCAL_MACHINE, name), L"<none>");

    // A value of that name that starts this program, in any letter case and
    // in an earlier version's unquoted form, is left as it is.
    CString lower = exe;
    lower.MakeLower();
    ASSERT_TRUE(RunValues::Set(HKEY_CURRENT_USER, name, lower + L" Auto"));
    EXPECT_TRUE(WriteRunValue(name, exe));
    EXPECT_EQ(RunValues::Get(HKEY_CURRENT_USER, name), lower + L" Auto");
}

// A moved or reinstalled program folder leaves a value of our name that
// starts nothing, or another copy: auto start is on only once it starts us.
TEST(AutoStart, AValueOfOurNameThatStartsAnotherPathIsOverwritten) {
    const CString exe = FakeProgramPath();
    RunValues values({exe});
    const CString name = values.Name(L"moved");
    const wchar_t* elsewhere[] = {
        L"\"C:\\Old Folder\\Velbox.exe\" Auto", L"C:\\other.exe", L"",
        L"\"C:\\Program Files\\Vel Test\\Velbox.exe\" Auto",  // a prefix of our folder's name
    };
    for (const wchar_t* data : elsewhere) {
        ASSERT_TRUE(RunValues::Set(HKEY_CURRENT_USER, name, data));
        EXPECT_TRUE(WriteRunValue(name, exe)) << data;
        EXPECT_EQ(RunValues::Get(HKEY_CURRENT_USER, name), MakeRunValueData(exe)) << data;
        CString found;
        ASSERT_TRUE(FindRunValue(exe, found)) << data;
        EXPECT_EQ(found, name);
    }
}

TEST(AutoStart, FindsAValueUnderAnyNamePerUserOrPerMachine) {
    const CString exe = FakeProgramPath();
    RunValues values({exe});
    CString found;
    EXPECT_FALSE(FindRunValue(exe, found));

    // An earlier version's value for the whole machine, unquoted.
    const CString machine = values.Name(L"machine");
    ASSERT_TRUE(RunValues::Set(HKEY_LOCAL_MACHINE, machine, exe + L" Auto"));
    ASSERT_TRUE(FindRunValue(exe, found));
    EXPECT_EQ(found, machine);

    // A per-user value is found first.
    const CString user = values.Name(L"user");
    ASSERT_TRUE(RunValues::Set(HKEY_CURRENT_USER, user, MakeRunValueData(exe)));
    ASSERT_TRUE(FindRunValue(exe, found));
    EXPECT_EQ(found, user);

    // Paths compare without regard to letter case, as Windows compares them.
    CString upper = exe;
    upper.MakeUpper();
    ASSERT_TRUE(FindRunValue(upper, found));
    EXPECT_EQ(found, user);
}

TEST(AutoStart, LongValuesOfOtherProgramsDoNotHideOurs) {
    const CString exe = FakeProgramPath();
    RunValues values({exe});
    // Written first, so it comes first in the enumeration: 600 characters.
    const CString longName = values.Name(L"long");
    ASSERT_TRUE(RunValues::Set(HKEY_CURRENT_USER, longName, L"C:\\tool.exe " + CString(L'x', 600)));
    const CString ours = values.Name(L"ours");
    ASSERT_TRUE(RunValues::Set(HKEY_CURRENT_USER, ours, MakeRunValueData(exe)));
    CString found;
    ASSERT_TRUE(FindRunValue(exe, found));
    EXPECT_EQ(found, ours);
    EXPECT_TRUE(RemoveRunValues(exe).AllRemoved());
    EXPECT_EQ(RunValues::Get(HKEY_CURRENT_USER, ours), L"<none>");
    EXPECT_NE(RunValues::Get(HKEY_CURRENT_USER, longName), L"<none>");
}

TEST(AutoStart, RemovesEveryValueThatStartsTheProgramInBothHives) {
    const CString exe = FakeProgramPath();
    RunValues values({exe});
    const CString user = values.Name(L"user");
    const CString machine = values.Name(L"machine");
    const CString other = values.Name(L"other");
    ASSERT_TRUE(RunValues::Set(HKEY_CURRENT_USER, user, MakeRunValueData(exe)));
    // The machine-wide value in another letter case: the same program.
    CString upper = exe;
    upper.MakeUpper();
    ASSERT_TRUE(RunValues::Set(HKEY_LOCAL_MACHINE, machine, upper + L" Auto"));
    ASSERT_TRUE(RunValues::Set(HKEY_CURRENT_USER, other, L"\"C:\\Other\\Tool.exe\" /quiet"));

    EXPECT_TRUE(RemoveRunValues(exe).AllRemoved());
    EXPECT_EQ(RunValues::Get(HKEY_CURRENT_USER, user), L"<none>");
    EXPECT_EQ(RunValues::Get(HKEY_LOCAL_MACHINE, machine), L"<none>");
    EXPECT_EQ(RunValues::Get(HKEY_CURRENT_USER, other), L"\"C:\\Other\\Tool.exe\" /quiet");
    CString found;
    EXPECT_FALSE(FindRunValue(exe, found));
    // Nothing left to remove is no failure.
    EXPECT_TRUE(RemoveRunValues(exe).AllRemoved());
}

namespace {

// A Run key of the test's own below both hives; the machine-wide one can be
// locked the way HKEY_LOCAL_MACHINE's Run key is for a standard user: read,
// but no value may be set or deleted.
class PrivateRunKeys {
public:
    PrivateRunKeys() { m_path.Format(L"Software\\VelTest_%lu_Run", ::GetCurrentProcessId()); }
    ~PrivateRunKeys() {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            SetSecurity(root, L"D:P(A;;KA;;;WD)");
            ::RegDeleteTreeW(root, m_path);
            ::RegDeleteKeyW(root, m_path);
        }
    }
    const CString& Path() const { return m_path; }
    bool Set(HKEY root, const CString& name, const CString& data) const {
        UniqueRegKey key;
        if (::RegCreateKeyExW(root, m_path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr) !=
            ERROR_SUCCESS) {
            return false;
        }
        return ::RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.GetString()),
                                (data.GetLength() + 1) * sizeof(wchar_t)) == ERROR_SUCCESS;
    }
    bool Exists(HKEY root, const CString& name) const {
        return ::RegGetValueW(root, m_path, name, RRF_RT_REG_SZ, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }
    // Everyone may read the key and change its security, nothing more.
    bool LockValues(HKEY root) const { return SetSecurity(root, L"D:P(A;;KR;;;WD)(A;;WDRCSD;;;WD)"); }

private:
    bool SetSecurity(HKEY root, const wchar_t* sddl) const {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                                    nullptr))
            return false;
        UniqueRegKey key;
        bool done = ::RegOpenKeyExW(root, m_path, 0, WRITE_DAC, key.Put()) == ERROR_SUCCESS &&
                    ::RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
        ::LocalFree(descriptor);
        return done;
    }

    CString m_path;
};

}  // namespace

// An earlier version's machine-wide value that this user may not delete:
// the removal says which value stayed and why, and still removes the rest.
TEST(AutoStart, AValueThatCannotBeRemovedIsReported) {
    const CString exe = FakeProgramPath();
    PrivateRunKeys keys;
    ASSERT_TRUE(keys.Set(HKEY_LOCAL_MACHINE, L"old", exe + L" Auto"));
    ASSERT_TRUE(keys.Set(HKEY_LOCAL_MACHINE, L"unrelated", L"C:\\tool.exe"));
    ASSERT_TRUE(keys.Set(HKEY_CURRENT_USER, L"new", MakeRunValueData(exe)));
    ASSERT_TRUE(keys.LockValues(HKEY_LOCAL_MACHINE));
    // The lock holds: nothing can be set there any more.
    ASSERT_FALSE(keys.Set(HKEY_LOCAL_MACHINE, L"probe", L"x"));

    RunValueRemoval removal = RemoveRunValues(exe, keys.Path());
    EXPECT_FALSE(removal.AllRemoved());
    ASSERT_EQ(removal.left.size(), 1u);
    EXPECT_EQ(removal.left[0].root, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(removal.left[0].name, L"old");
    EXPECT_EQ(removal.left[0].error, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(keys.Exists(HKEY_LOCAL_MACHINE, L"old"));
    EXPECT_FALSE(keys.Exists(HKEY_CURRENT_USER, L"new"));
    EXPECT_TRUE(keys.Exists(HKEY_LOCAL_MACHINE, L"unrelated"));
}

TEST_F(MainWndTest, DetectsAnEarlierVersionsValueAndTakesItsName) {
    CString exe;
    GetModulePath(exe);
    RunValues values({exe});
    const CString old = values.Name(L"old");
    ASSERT_TRUE(RunValues::Set(HKEY_LOCAL_MACHINE, old, exe + L" Auto"));

    CMainWnd& main = CreateMain();
    EXPECT_TRUE(main.State().AutoStart());
    EXPECT_EQ(main.State().RunKeyName(), old);
    EXPECT_EQ(ReadSetting(L"key"), old);

    // Turning auto start off removes it; on again writes it per user under that name.
    main.State().DisableAutoStart();
    EXPECT_EQ(RunValues::Get(HKEY_LOCAL_MACHINE, old), L"<none>");
    EXPECT_TRUE(main.DetectAutoStart() == 0);
    main.State().SetAutoStart(false);
    main.State().EnableAutoStart();
    EXPECT_TRUE(main.State().AutoStart());
    EXPECT_EQ(RunValues::Get(HKEY_CURRENT_USER, old), L"\"" + exe + L"\" Auto");
    EXPECT_EQ(RunValues::Get(HKEY_LOCAL_MACHINE, old), L"<none>");
}

TEST_F(MainWndTest, NoRunValueMeansNoAutoStart) {
    CString exe;
    GetModulePath(exe);
    RunValues values({exe});
    RemoveRunValues(exe);
    CMainWnd& main = CreateMain();
    EXPECT_FALSE(main.State().AutoStart());
    EXPECT_EQ(main.State().RunKeyName(), L"tovr");
    EXPECT_EQ(ReadSetting(L"key"), L"<missing>");
}

// What the settings box says when a value stayed: the reason a standard
// user meets (an earlier version's machine-wide value), or that it stayed.
TEST(AutoStart, ValuesLeftAreDescribedForTheUser) {
    const CString denied =
        L"\u65e0\u6cd5\u53d6\u6d88\u5f00\u673a\u542f\u52a8\uff1a\n\u9700\u8981\u7ba1\u7406\u5458\u6743\u9650";
    const CString stayed =
        L"\u65e0\u6cd5\u53d6\u6d88\u5f00\u673a\u542f\u52a8\uff1a\n\u542f\u52a8\u9879\u65e0\u6cd5\u5220\u9664";
    struct Case {
        std::vector<LONG> errors;
        CString text;
    } cases[] = {
        {{}, CString()},
        {{ERROR_ACCESS_DENIED}, denied},
        {{ERROR_KEY_DELETED}, stayed},
        {{ERROR_KEY_DELETED, ERROR_ACCESS_DENIED}, denied},
    };
    for (const Case& c : cases) {
        RunValueRemoval removal;
        for (LONG error : c.errors) removal.left.push_back({HKEY_LOCAL_MACHINE, L"tovr", error});
        EXPECT_EQ(DescribeRunValuesLeft(removal), c.text) << c.errors.size();
    }
}
