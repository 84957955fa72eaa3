// The real client started on bad input: a damaged program folder, a log held
// by another program, the longest command line the system accepts, and
// settings files that no client wrote. Each time it starts, shows its window
// (or hands over and ends), keeps running, and loses nothing of the user's.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/Harness.h"

using namespace harness;

namespace {

// The client started from the folder: its window is shown, start-up is
// over and it still runs.
void ExpectStartedAndShown(const Process& client) {
    ASSERT_TRUE(client.IsValid());
    HWND main = WaitForWindow(WithProperty(L"Plaxa", client.Id()));
    ASSERT_NE(main, nullptr) << "no main window";
    EXPECT_TRUE(WaitUntil([&] { return GetWindowState(main).visible; }));
    EXPECT_TRUE(client.WaitForIdle());
    EXPECT_TRUE(client.IsRunning()) << "ended with " << client.ExitCode();
}

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = bytes.find('\n', start)) != std::string::npos; start = at + 1) {
        lines.push_back(bytes.substr(start, at - start));
    }
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

// Lines of `before` that `after` no longer has.
std::vector<std::string> LostLines(const std::string& before, const std::string& after) {
    std::vector<std::string> afterLines = Lines(after);
    std::vector<std::string> lost;
    for (const std::string& line : Lines(before)) {
        bool kept = false;
        for (const std::string& candidate : afterLines) kept = kept || candidate == line;
        if (!kept) lost.push_back(line);
    }
    return lost;
}

// The whole command line the system accepts: 32,767 characters with the
// terminating NUL, the program path in quotes included.
CString LongestArguments(const CString& exePath, const CString& prefix) {
    const int total = 32767 - 1;
    const int used = exePath.GetLength() + 2 + 1 + prefix.GetLength();
    return prefix + CString(L'x', total - used);
}

}  // namespace

TEST(BadStartInput, AFileNamedBinWhereTheFolderShouldBe) {
    ProgramFolder folder;
    // Everything the program folder holds in bin goes (the player's loading page too).
    RemoveFolderTree(folder / L"bin");
    ASSERT_EQ(::GetFileAttributesW(folder / L"bin"), INVALID_FILE_ATTRIBUTES);
    const std::string userBytes = "not a folder\r\n";
    ASSERT_TRUE(WriteBytes(folder / L"bin", userBytes));

    Process client = Process::Start(folder / L"Velbox.exe");
    ExpectStartedAndShown(client);
    client.Kill();
    EXPECT_EQ(ReadFileBytes(folder / L"bin"), userBytes);
    EXPECT_FALSE(::GetFileAttributesW(folder / L"bin") & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(BadStartInput, LogHeldOpenWithoutSharing) {
    ProgramFolder folder;
    const std::string earlier = "an earlier log line\r\n";
    ASSERT_TRUE(WriteBytes(folder / L"bin\\Log.dat", earlier));
    HANDLE held = ::CreateFileW(folder / L"bin\\Log.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    Process client = Process::Start(folder / L"Velbox.exe");
    ExpectStartedAndShown(client);
    client.Kill();
    ::CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(folder / L"bin\\Log.dat"), earlier);
}

TEST(BadStartInput, LongestCommandLineToAFirstStart) {
    ProgramFolder folder;
    const CString exe = folder / L"Velbox.exe";
    Process client = Process::Start(exe, LongestArguments(exe, L"app ss.1."));
    ExpectStartedAndShown(client);
}

TEST(BadStartInput, LongestCommandLineToASecondStart) {
    ProgramFolder folder;
    const CString exe = folder / L"Velbox.exe";
    Process first = Process::Start(exe);
    ExpectStartedAndShown(first);
    for (const wchar_t* prefix : {L"app ss.1.", L"app yy.", L""}) {
        Process second = Process::Start(exe, LongestArguments(exe, prefix));
        ASSERT_TRUE(second.IsValid()) << CString(prefix).str().size();
        EXPECT_TRUE(second.WaitForExit(10000));
        EXPECT_TRUE(TopLevelWindows(second.Id()).empty());
        EXPECT_TRUE(first.IsRunning());
    }
    int clients = 0;
    for (HWND hwnd : TopLevelWindows()) clients += ::GetPropW(hwnd, L"Plaxa") != nullptr;
    EXPECT_EQ(clients, 1);
}

TEST(BadStartInput, SettingsFileOfRandomBytes) {
    std::mt19937 random(20240610);
    for (int round = 0; round < 3; ++round) {
        ProgramFolder folder;
        std::string bytes(4096, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
        ASSERT_TRUE(WriteBytes(folder.ConfigIni(), bytes));
        Process client = Process::Start(folder / L"Velbox.exe");
        ExpectStartedAndShown(client);
        client.Kill();
        // Not text the client could add to without rewriting it: left as it was.
        EXPECT_EQ(ReadFileBytes(folder.ConfigIni()), bytes) << "round " << round;
    }
}

TEST(BadStartInput, SettingsWithAbsurdValues) {
    ProgramFolder folder;
    const std::string longText(5000, 'w');
    std::string ini = "[main]\r\n";
    ini += "CloseType=99999999999999999999999\r\n";
    ini += "num=-2147483649\r\n";
    ini += "tippc=-7\r\n";
    ini += "tipflash=4294967296\r\n";
    ini += "AutoStart=-1\r\n";
    ini += "key=" + longText + "\r\n";
    ini += "username=" + longText + "\r\n";
    ini += "uid=" + longText + "\r\n";
    ini += "filename=" + longText + "_" + longText + ".exe\r\n";
    ini += "updatekey=-99999999999\r\n";
    ini += "Number=" + longText + "\r\n";
    ini += "ver=99999.99999.99999.99999999999\r\n";
    ini += "UName=" + longText + "\r\n";
    ini += "[hosts]\r\n";
    for (const char* role : {"portal", "client", "pay", "stats", "update", "ads", "forum"}) {
        ini += std::string(role) + "=http://" + longText + "/\r\n";
    }
    ASSERT_TRUE(WriteBytes(folder.ConfigIni(), ini));

    Process client = Process::Start(folder / L"Velbox.exe");
    ExpectStartedAndShown(client);
    client.Kill();
    const std::string after = ReadFileBytes(folder.ConfigIni());
    std::vector<std::string> lost = LostLines(ini, after);
    // The session start records that it has asked the portal: that one value
    // is meant to change, and only to 1.
    auto updateKey = std::find(lost.begin(), lost.end(), "updatekey=-99999999999\r");
    if (updateKey != lost.end()) {
        lost.erase(updateKey);
        EXPECT_NE(after.find("updatekey=1\r\n"), std::string::npos);
    }
    EXPECT_TRUE(lost.empty()) << lost.size() << " lines lost, the first: " << lost.front().substr(0, 60);
}
