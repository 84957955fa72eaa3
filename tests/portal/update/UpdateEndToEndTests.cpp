// The whole update under Wine: a copy of the build's program folder made an
// older release (its client's and updater's version resources lowered), the
// loopback update host serving the build's own release archive, manifest and
// updater. The client's check refreshes the updater and records the archive;
// at the next start the updater installs it; the client it starts again
// finds nothing newer.

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h.
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "shell/common/FileUtils.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Utf8.h"
#include "vel_version.h"

#define WIDEN_(text) L##text
#define WIDEN(text) WIDEN_(text)

using namespace harness;

// Readable values in failure messages.
void PrintTo(const CString& text, std::ostream* os) {
    *os << '"' << Narrow(text.GetString()) << '"';
}

namespace {

const wchar_t kVersion[] = WIDEN(VEL_VERSION_TEXT);
const char kProductionHost[] = "http://up.velgame.cn";

// The release version made one step older, as text of the same length (so
// that the version resource keeps its shape): the last digit lowered, or the
// first when the last is 0.
std::wstring OlderVersion() {
    std::wstring older = kVersion;
    wchar_t& last = older[older.size() - 1];
    if (last > L'0')
        --last;
    else
        --older[0];
    return older;
}

BOOL CALLBACK FirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
    *reinterpret_cast<WORD*>(found) = language;
    return FALSE;
}

// Rewrites a program's version resource to the given version: its fixed
// numbers and every version text in it. False when it cannot.
bool SetProgramVersion(const CString& path, const std::wstring& version) {
    HMODULE module = ::LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return false;
    std::vector<char> blob;
    WORD language = 0;
    ::EnumResourceLanguagesW(module, RT_VERSION, MAKEINTRESOURCEW(1), &FirstLanguage,
                             reinterpret_cast<LONG_PTR>(&language));
    if (HRSRC found = ::FindResourceExW(module, RT_VERSION, MAKEINTRESOURCEW(1), language)) {
        const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
        blob.assign(bytes, bytes + ::SizeofResource(module, found));
    }
    ::FreeLibrary(module);
    if (blob.empty()) return false;

    unsigned parts[4] = {};
    swscanf(version.c_str(), L"%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    for (size_t i = 0; i + sizeof(VS_FIXEDFILEINFO) <= blob.size(); i += 4) {
        auto* fixed = reinterpret_cast<VS_FIXEDFILEINFO*>(blob.data() + i);
        if (fixed->dwSignature != 0xFEEF04BD) continue;
        fixed->dwFileVersionMS = fixed->dwProductVersionMS = MAKELONG(parts[1], parts[0]);
        fixed->dwFileVersionLS = fixed->dwProductVersionLS = MAKELONG(parts[3], parts[2]);
        break;
    }
    const std::wstring from = kVersion;
    const size_t bytes = from.size() * sizeof(wchar_t);
    for (size_t i = 0; i + bytes <= blob.size(); i += 2) {
        if (memcmp(blob.data() + i, from.data(), bytes) == 0) memcpy(blob.data() + i, version.data(), bytes);
    }

    HANDLE update = ::BeginUpdateResourceW(path, FALSE);
    if (!update) return false;
    const bool ok = ::UpdateResourceW(update, RT_VERSION, MAKEINTRESOURCEW(1), language, blob.data(),
                                      static_cast<DWORD>(blob.size())) != FALSE;
    return ::EndUpdateResourceW(update, ok ? FALSE : TRUE) != FALSE && ok;
}

CString ReadKey(const CString& ini, const wchar_t* section, const wchar_t* key) {
    wchar_t value[260] = {};
    ::GetPrivateProfileStringW(section, key, L"", value, 260, ini);
    return value;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The client's main window in any process: the one client of the test.
DWORD ClientProcess() {
    HWND main = WaitForWindow(WithProperty(L"Plaxa"), 30000);
    DWORD id = 0;
    if (main) ::GetWindowThreadProcessId(main, &id);
    return id;
}

// The processes whose program lies in folder.
std::vector<DWORD> ProcessesIn(const CString& folder) {
    std::vector<DWORD> found;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process) continue;
        wchar_t path[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (::QueryFullProcessImageNameW(process, 0, path, &size) &&
            _wcsnicmp(path, folder + L"\\", folder.GetLength() + 1) == 0) {
            found.push_back(entry.th32ProcessID);
        }
        ::CloseHandle(process);
    }
    ::CloseHandle(snapshot);
    return found;
}

void EndProcess(DWORD id) {
    if (HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, 10000);
        ::CloseHandle(process);
    }
}

}  // namespace

TEST(UpdateEndToEnd, AnOlderFolderTakesTheReleaseThroughTheClientAndTheUpdater) {
    LoopbackPortal portal;
    ASSERT_TRUE(portal.IsReady()) << portal.Problem();
    const LoopbackHost update = portal.OpenPrivateHost(L"update");
    ASSERT_NE(update.port, 0);

    // The build's release, served under the test's own update host.
    const CString release = DistFolder() + L"\\..\\release\\";
    const CString archiveName = CString(L"Velbox-") + kVersion + L".zip";
    const std::string archive = ReadBytes(release + archiveName);
    const std::string newUpdater = ReadBytes(release + L"Velpatch.exe");
    const std::string productionManifest = ReadBytes(release + L"start.ini");
    ASSERT_FALSE(archive.empty());
    ASSERT_FALSE(newUpdater.empty());
    ASSERT_NE(productionManifest.find(kProductionHost), std::string::npos);
    const std::string manifest = Replace(productionManifest, kProductionHost, Narrow(update.base));
    auto route = [&](const std::wstring& name, const std::string& path, const std::string& body) {
        LoopbackRoute r;
        r.port = update.port;
        r.path = path;
        r.body = body;
        portal.SetRoute(name, r);
    };
    const std::string archivePath = "/brvqtd/" + Narrow(archiveName.GetString());
    route(L"i14_e2e_manifest", "/brvqtd/start.ini", manifest);
    route(L"i14_e2e_updater", "/brvqtd/Velpatch.exe", newUpdater);
    route(L"i14_e2e_archive", archivePath, archive);

    // The program folder, one release older, with the user's settings.
    ProgramFolder folder;
    const std::wstring older = OlderVersion();
    ASSERT_TRUE(SetProgramVersion(folder / L"Velbox.exe", older));
    ASSERT_TRUE(SetProgramVersion(folder / L"Velpatch.exe", older));
    ASSERT_EQ(GetFileVersionString(folder / L"Velbox.exe", L"FileVersion"), older.c_str());
    const CString ini = folder.ConfigIni();
    ::WritePrivateProfileStringW(L"hosts", L"update", update.base.c_str(), ini);
    ::WritePrivateProfileStringW(L"main", L"num", L"3", ini);
    ::WritePrivateProfileStringW(L"main", L"username", L"keeper", ini);
    ::WritePrivateProfileStringW(L"main", L"CloseType", L"2", ini);

    // 1. The client's check: the updater refreshed, the archive recorded.
    {
        Process client = Process::Start(folder / L"Velbox.exe");
        // "UName" is written before "ver": the record is complete with both.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return ReadKey(ini, L"main", L"UName") == archiveName &&
                       ReadKey(ini, L"main", L"ver") == kVersion;
            },
            60000));
        EXPECT_EQ(ReadBytes(folder / L"bin\\" + archiveName), archive);
        EXPECT_EQ(ReadBytes(folder / L"Velpatch.exe"), newUpdater);
        client.Kill();
        ASSERT_TRUE(client.WaitForExit());
    }
    ASSERT_EQ(portal.RequestsFor(archivePath, update.port).size(), 1u);

    // 2. The next start hands the archive to the updater, which installs it
    //    and starts the client again.
    Process second = Process::Start(folder / L"Velbox.exe");
    ASSERT_TRUE(WaitUntil(
        [&] {
            return ReadKey(ini, L"main", L"UName").IsEmpty() && ReadKey(ini, L"main", L"ver").IsEmpty() &&
                   !FileExists(folder / L"bin\\" + archiveName) &&
                   GetFileVersionString(folder / L"Velbox.exe", L"FileVersion") == kVersion;
        },
        120000));
    // The restarted client's check reads this manifest: its Run value name
    // reaches the settings when the check is over.
    route(L"i14_e2e_manifest", "/brvqtd/start.ini", Replace(manifest, "start=tovr", "start=afterInstall"));

    // 3. The folder is the release's, the user's settings are kept.
    EXPECT_EQ(ReadBytes(folder / L"Velbox.exe"), ReadBytes(DistFolder() + L"\\Velbox.exe"));
    EXPECT_EQ(GetFileVersionString(folder / L"Velpatch.exe", L"FileVersion"), kVersion);
    EXPECT_TRUE(FileExists(folder / L"skins\\web\\top.png"));
    EXPECT_TRUE(FileExists(folder / L"bin\\Cache\\loading.html"));
    EXPECT_EQ(ReadKey(ini, L"main", L"username"), L"keeper");
    EXPECT_EQ(ReadKey(ini, L"main", L"CloseType"), L"2");
    EXPECT_EQ(ReadKey(ini, L"hosts", L"update"), update.base.c_str());
    EXPECT_EQ(ReadKey(ini, L"main", L"ver"), L"");

    // 4. The client the updater started finds nothing newer: no archive request.
    const DWORD restarted = ClientProcess();
    ASSERT_NE(restarted, 0u);
    EXPECT_TRUE(second.WaitForExit(30000)) << "the updater ended the client it replaced";
    ASSERT_TRUE(WaitUntil([&] { return ReadKey(ini, L"main", L"key") == L"afterInstall"; }, 30000));
    EXPECT_EQ(portal.RequestsFor(archivePath, update.port).size(), 1u);

    EndProcess(restarted);
    // Nothing of the folder runs any more: the updater ended after its work,
    // and whatever the clients started (a player for a start page) is ended.
    for (DWORD id : ProcessesIn(folder.Path())) EndProcess(id);
    EXPECT_TRUE(WaitUntil([&] { return ProcessesIn(folder.Path()).empty(); }, 10000));
}
