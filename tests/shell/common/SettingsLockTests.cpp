// The settings file under the hands of several of our processes at once:
// the settings lock keeps every key each of them wrote and every key none of
// them touched, and a reader that takes the lock never finds the file cut.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/common/IniFile.h"
#include "tests/support/Harness.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Utf8.h"

using harness::Process;
using harness::StartOwnDisabledCase;
using harness::WaitUntil;

namespace {

const wchar_t kFileVar[] = L"VEL_SETTINGS_FILE";
const wchar_t kWriterVar[] = L"VEL_SETTINGS_WRITER";
// Each writer goes round its own keys, one write each turn.
constexpr int kWritesEach = 1500;
constexpr int kKeysEach = 4;

CString KeyOf(const wchar_t* writer, int index) {
    return FormatString(L"%ls%d", writer, index);
}

// What neither writer touches: keys of other sections and of "main".
const char kUntouched[] =
    "[hosts]\r\nupdate=http://127.0.0.1:1\r\n[keys]\r\napikey=zzzz9999yyyy\r\n[main]\r\nhold=kept\r\n";

// The child's part: one writer, its keys round and round.
TEST(DISABLED_SettingsWriter, WritesItsOwnKeysManyTimes) {
    wchar_t file[MAX_PATH] = {}, writer[16] = {};
    ASSERT_NE(::GetEnvironmentVariableW(kFileVar, file, MAX_PATH), 0u);
    ASSERT_NE(::GetEnvironmentVariableW(kWriterVar, writer, 16), 0u);
    const CIniFile ini(file);
    for (int i = 0; i < kWritesEach; ++i) ini.WriteInt(KeyOf(writer, i % kKeysEach), i);
}

TEST(SettingsLock, TwoProcessesWritingAtOnceKeepEveryKeyAndAReaderNeverSeesTheFileCut) {
    TestFolder folder(L"settings");
    const CString ini = folder / L"Config.ini";
    ASSERT_TRUE(WriteBytes(ini, kUntouched));
    const wchar_t* const writerNames[] = {L"a", L"b"};

    // The reader takes the lock as every read of ours does, and looks at the
    // whole file and at a key no one writes.
    std::atomic<bool> done{false};
    int reads = 0, cut = 0, lost = 0;
    std::thread reader([&] {
        while (!done) {
            std::string bytes;
            {
                SettingsLock lock(ini);
                bytes = ReadBytes(ini);
            }
            if (bytes.empty() || bytes.find("[hosts]") == std::string::npos) ++cut;
            if (CIniFile(ini).ReadString(L"hold", L"") != L"kept") ++lost;
            ++reads;
        }
    });
    std::vector<Process> writers;
    for (const wchar_t* name : writerNames) {
        writers.push_back(StartOwnDisabledCase("DISABLED_SettingsWriter.WritesItsOwnKeysManyTimes",
                                               {{kFileVar, ini}, {kWriterVar, name}}));
    }
    const bool ended = WaitUntil(
        [&] {
            for (const Process& writer : writers) {
                if (writer.IsRunning()) return false;
            }
            return true;
        },
        100000);
    done = true;
    reader.join();
    ASSERT_TRUE(ended) << "the writers did not end";
    for (const Process& writer : writers) EXPECT_EQ(writer.ExitCode(), 0u);

    EXPECT_GT(reads, 0);
    EXPECT_EQ(cut, 0) << "of " << reads << " reads, the reader saw the file cut";
    EXPECT_EQ(lost, 0) << "of " << reads << " reads, the untouched key was missing";
    // Each key holds the last value its writer gave it.
    const CIniFile settings(ini);
    for (const wchar_t* name : writerNames) {
        for (int k = 0; k < kKeysEach; ++k) {
            const int last = kWritesEach - kKeysEach + k;
            EXPECT_EQ(settings.ReadInt(KeyOf(name, k), -1), last) << "key " << Narrow(KeyOf(name, k));
        }
    }
    EXPECT_EQ(Narrow(settings.ReadString(L"hold", L"")), "kept");
    EXPECT_EQ(Narrow(CIniFile(ini, L"hosts").ReadString(L"update", L"")), "http://127.0.0.1:1");
    EXPECT_EQ(Narrow(CIniFile(ini, L"keys").ReadString(L"apikey", L"")), "zzzz9999yyyy");
}

// One process's threads hold the lock in turn; a thread may take it again
// while it holds it (a scope over a read and a write, each taking it
// itself); a holder that died leaves it to the next, which holds it at once.
TEST(SettingsLock, OneHolderAtATimeTakenAgainByItsHolderAndGivenUpByADeadOne) {
    TestFolder folder(L"settings");
    const CString ini = folder / L"Config.ini";
    {
        SettingsLock outer(ini);
        ASSERT_TRUE(outer.IsHeld());
        SettingsLock inner(ini, 0);
        EXPECT_TRUE(inner.IsHeld()) << "the holder's own thread takes it again";
        bool heldElsewhere = true;
        std::thread([&] { heldElsewhere = SettingsLock(ini, 0).IsHeld(); }).join();
        EXPECT_FALSE(heldElsewhere) << "another thread took it while it was held";
        // The same folder however it is spelt.
        bool otherSpelling = true;
        std::thread([&] {
            CString upper(ini);
            upper.MakeUpper();
            otherSpelling = SettingsLock(upper, 0).IsHeld();
        }).join();
        EXPECT_FALSE(otherSpelling);
    }
    bool afterRelease = false;
    std::thread([&] { afterRelease = SettingsLock(ini, 0).IsHeld(); }).join();
    EXPECT_TRUE(afterRelease);

    // A thread that ends while it holds the lock abandons it, as a killed
    // process does.
    std::unique_ptr<SettingsLock> orphan;
    std::thread([&] { orphan = std::make_unique<SettingsLock>(ini); }).join();
    ASSERT_TRUE(orphan->IsHeld());
    EXPECT_TRUE(SettingsLock(ini, 0).IsHeld()) << "a dead holder's lock is the next taker's";
}

}  // namespace
