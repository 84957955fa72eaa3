/*
 * Exercises the user-information file with real files in a temporary folder: SetUserBaseInfo
 * writes it, GetUserBaseInfo reads it back, and RepaireUserBaseInfo answers 1 when it has to be
 * rewritten and 0 when it may stay. A good file is two scrambled lines joined by CR LF, the MAC
 * address first and the identity text second; the token the reader gives is the MD5 of that
 * identity text. The fixture supplies the machine's identity through lambdas, so a test can change
 * the MAC or the serials between two writes and compare the raw bytes. The log is global state:
 * SetUp points it into the test's folder and TearDown resets it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "framework/Handles.h"
#include "portal/session/UserBaseInfo.h"
#include "shell/common/FileUtils.h"
#include "shell/common/Log.h"
#include "shell/common/Md5.h"
#include "shell/common/Scrambler.h"
#include "tests/support/TestFolder.h"

namespace {

const wchar_t kMac[] = L"00-1A-2B-3C-4D-5E";

// Gives the bytes expected for one line of the file. It runs the product's own scrambler, so these
// tests check the layout of the file and not the scrambling itself.
std::string Scrambled(const CString& text) {
    return WideToNarrowDefault(ScrambleText(text));
}

class BaseInfoFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The log state is shared by the whole process, so it is reset before the path is set;
        // LogText then reads what this test caused to be logged.
        g_log = LogState();
        g_log.path = m_folder / L"Log.dat";
        g_log.enabled = 1;
        // The user's folder exists; "tarnbox" in it is made by the writer.
        ASSERT_TRUE(::CreateDirectoryW(AppData(), nullptr));
        // Reads m_mac at the time of the call, so a test that assigns m_mac after SetUp changes
        // what the next write sees.
        m_identity.macAddress = [this] { return m_mac; };
        // The blanks around the serial are deliberate: GoodBytes expects "BOARD-123WD-456", so the
        // writer has to trim before it joins. TRUE marks a real serial, FALSE a substitute.
        m_identity.boardSerial = [](CString& out) {
            out = L" BOARD-123 ";
            return TRUE;
        };
        m_identity.diskSerial = [](CString& out) {
            out = L"WD-456";
            return TRUE;
        };
    }
    void TearDown() override { g_log = LogState(); }

    CString AppData() const { return m_folder / L"AppData"; }
    CString FilePath() const { return AppData() + L"\\tarnbox\\data.dat"; }
    std::string FileBytes() const { return ReadBytes(FilePath()); }
    std::string GoodBytes() const { return Scrambled(kMac) + "\r\n" + Scrambled(L"BOARD-123WD-456"); }
    std::string LogText() const { return ReadBytes(g_log.path); }
    void PutFile(const std::string& bytes) {
        // A failed ASSERT in a helper leaves the helper alone: the test is marked as failed, but
        // its body goes on.
        ASSERT_FALSE(GetUserBaseInfoPath(AppData()).IsEmpty());
        ASSERT_TRUE(WriteBytes(FilePath(), bytes));
    }
    // Lists what lies in the "tarnbox" folder, so that a leftover temporary such as "data.dat.new"
    // shows up. A missing folder gives an empty list.
    std::vector<std::wstring> FolderFiles() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found = {};
        HANDLE find = ::FindFirstFileW(AppData() + L"\\tarnbox\\*", &found);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            // Drops the "." and ".." entries that the search reports.
            if (found.cFileName[0] != L'.') names.push_back(found.cFileName);
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
        return names;
    }

    TestFolder m_folder{L"baseinfo"};
    CString m_mac = kMac;
    MachineIdentity m_identity;
};

}  // namespace

TEST_F(BaseInfoFile, CreatedWithItsFolderAndReadBack) {
    // The folder has to be missing here, or the write below would not prove that the writer makes
    // it.
    ASSERT_FALSE(FileExists(AppData() + L"\\tarnbox"));
    EXPECT_TRUE(SetUserBaseInfo(AppData(), m_identity));
    EXPECT_EQ(FileBytes(), GoodBytes());
    EXPECT_EQ(FolderFiles(), std::vector<std::wstring>{L"data.dat"}) << "nothing left beside it";
    CString mac;
    CString token;
    GetUserBaseInfo(AppData(), mac, token);
    EXPECT_EQ(mac, kMac);
    // The token is the digest of the plain joined serials, not of the scrambled bytes in the file.
    EXPECT_EQ(token, CMd5A().GetMD5(L"BOARD-123WD-456"));
}

TEST_F(BaseInfoFile, IdentityTextJoinsSerialsWhenEitherIsReal) {
    // One real serial is enough to join both texts, trimmed: " B1234 " and " GUID " give
    // "B1234GUID". With neither real, the first text is taken alone and "GUID2" is dropped.
    EXPECT_EQ(BaseInfoIdentityText(TRUE, L" B1234 ", FALSE, L" GUID "), L"B1234GUID");
    EXPECT_EQ(BaseInfoIdentityText(FALSE, L" GUID ", TRUE, L"WINEHDISK "), L"GUIDWINEHDISK");
    EXPECT_EQ(BaseInfoIdentityText(FALSE, L"GUID1", FALSE, L"GUID2"), L"GUID1");
}

TEST_F(BaseInfoFile, GoodFileWithAnotherMacStaysByteIdentical) {
    EXPECT_TRUE(SetUserBaseInfo(AppData(), m_identity));
    m_mac = L"66-77-88-99-AA-BB";
    EXPECT_TRUE(SetUserBaseInfo(AppData(), m_identity));
    // GoodBytes holds kMac, so equality shows that the second call kept the old MAC: a sound file
    // is not refreshed.
    EXPECT_EQ(FileBytes(), GoodBytes());
    EXPECT_EQ(RepaireUserBaseInfo(FilePath()), 0);
}

TEST_F(BaseInfoFile, MarkedOrEmptyIdentityIsRewritten) {
    // The marker inside other text, the marker alone, and no identity at all.
    const std::vector<CString> damaged = {CString(L"ABC") + kBaseInfoDamageMarker + L"XYZ",
                                          kBaseInfoDamageMarker, L""};
    for (const CString& identity : damaged) {
        // The first line is valid but holds a different MAC, so the comparison with GoodBytes also
        // proves that the rewrite replaced both lines.
        PutFile(Scrambled(L"66-77-88-99-AA-BB") + "\r\n" + Scrambled(identity));
        EXPECT_EQ(RepaireUserBaseInfo(FilePath()), 1) << Scrambled(identity);
        EXPECT_TRUE(SetUserBaseInfo(AppData(), m_identity));
        EXPECT_EQ(FileBytes(), GoodBytes());
    }
}

TEST_F(BaseInfoFile, ContentTheWriterCouldNotHaveMadeIsRepaired) {
    const std::string good = GoodBytes();
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string binary;
    // All byte values from 0 to 255 in rising order. Line feed (10) comes before carriage return
    // (13), so the data holds no CR LF pair.
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    std::vector<Case> cases = {
        {"empty", ""},
        {"one line", Scrambled(kMac)},
        {"one line and its break", Scrambled(kMac) + "\r\n"},
        {"binary", binary},
        {"huge", std::string(4 * 1024 * 1024, '7')},
        {"three lines", good + "\r\n" + Scrambled(L"x")},
        {"bare line feed", Scrambled(kMac) + "\n" + Scrambled(L"BOARD-123WD-456")},
        {"a letter", good + "a"},
        {"digits too short to unscramble", "1234\r\n5678"},
    };
    for (const Case& c : cases) {
        // Replaces the good file that the previous round's rewrite left, so the cases do not
        // depend on one another.
        PutFile(c.bytes);
        EXPECT_EQ(RepaireUserBaseInfo(FilePath()), 1) << c.what;
        EXPECT_TRUE(SetUserBaseInfo(AppData(), m_identity)) << c.what;
        EXPECT_EQ(FileBytes(), good) << c.what;
    }
}

TEST_F(BaseInfoFile, ReaderOfDamagedFilesLeavesTheOutputsOrGivesTheEmptyToken) {
    // The length is given so that the string is exactly 12 bytes: two control bytes, seven
    // letters, the line break and 0xFF.
    PutFile(std::string("\x01\x02garbage\r\n\xff", 12));
    CString mac = L"before";
    CString token = L"before";
    GetUserBaseInfo(AppData(), mac, token);
    EXPECT_EQ(mac, L"before");
    EXPECT_EQ(token, L"before");
    EXPECT_NE(LogText().find("GetUserBaseInfo_error"), std::string::npos);

    // A single line: its identity is the empty text.
    PutFile(Scrambled(kMac));
    // Both outputs still hold "before" from the failed read, so the values checked next come from
    // this call.
    GetUserBaseInfo(AppData(), mac, token);
    EXPECT_EQ(mac, kMac);
    EXPECT_EQ(token, kBaseInfoDamagedDigest);
}

TEST_F(BaseInfoFile, FileHeldOpenKeepsTheOldFileAndTheStartGoesOn) {
    const std::string old = Scrambled(L"66-77-88-99-AA-BB") + "\r\n" + Scrambled(kBaseInfoDamageMarker);
    PutFile(old);
    {
        // Share mode 0 makes other attempts to open the file fail while the handle lives. The
        // inner block ends that before FileBytes has to read the file again.
        UniqueHandle held(::CreateFileW(FilePath(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        EXPECT_EQ(RepaireUserBaseInfo(FilePath()), 1);
        EXPECT_FALSE(SetUserBaseInfo(AppData(), m_identity));
        CString mac = L"before";
        CString token = L"before";
        GetUserBaseInfo(AppData(), mac, token);
        EXPECT_EQ(mac, L"before");
    }
    EXPECT_EQ(FileBytes(), old);
    EXPECT_EQ(FolderFiles(), std::vector<std::wstring>{L"data.dat"}) << "no partial file";
    std::string log = LogText();
    EXPECT_NE(log.find("RepaireUserBaseInfo_OpenFileError"), std::string::npos) << log;
    EXPECT_NE(log.find("GetUserBaseInfo_OpenFileError"), std::string::npos) << log;
    // The failed write logged a line of its own, which names no identity value.
    EXPECT_GE(std::count(log.begin(), log.end(), '\n'), 3) << log;
    EXPECT_EQ(log.find("1A-2B"), std::string::npos) << log;
    EXPECT_EQ(log.find("BOARD"), std::string::npos) << log;
}

TEST_F(BaseInfoFile, BlockedTemporaryLeavesTheOldFile) {
    const std::string old = Scrambled(kMac);  // one line: must be rewritten
    PutFile(old);
    // A directory that already has the temporary's name keeps a file from being created there, so
    // the write fails before the old file is replaced.
    ASSERT_TRUE(::CreateDirectoryW(FilePath() + L".new", nullptr));
    EXPECT_FALSE(SetUserBaseInfo(AppData(), m_identity));
    EXPECT_EQ(FileBytes(), old);
    EXPECT_FALSE(LogText().empty());
}

TEST_F(BaseInfoFile, WithoutSerialsTheIdentityIsOneNewGuidPerRewrite) {
    int calls = 0;
    m_identity.boardSerial = [&calls](CString& out) {
        // Formats a counter as 32 digits in place of a GUID: the first call gives 31 zeros and a
        // 1. The number in the file thus tells which call supplied it.
        out.Format(L"%032d", ++calls);
        return FALSE;
    };
    m_identity.diskSerial = [](CString& out) {
        // With both sources answering FALSE only the first text is used, so these letters must not
        // turn up in the file.
        out = L"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
        return FALSE;
    };
    EXPECT_TRUE(SetUserBaseInfo(AppData(), m_identity));
    EXPECT_EQ(FileBytes(), Scrambled(kMac) + "\r\n" + Scrambled(L"00000000000000000000000000000001"));
    CString mac;
    CString token;
    CString again;
    GetUserBaseInfo(AppData(), mac, token);
    GetUserBaseInfo(AppData(), mac, again);
    // Two reads agree because the identity comes from the file and is not drawn again.
    EXPECT_EQ(token, again);
    EXPECT_EQ(token, CMd5A().GetMD5(L"00000000000000000000000000000001"));

    // A rewrite (here forced by the marker) draws a new one.
    PutFile(Scrambled(kMac) + "\r\n" + Scrambled(kBaseInfoDamageMarker));
    EXPECT_TRUE(SetUserBaseInfo(AppData(), m_identity));
    // A 2 at the end means one draw for each of the two writes; an additional call during the
    // first write or the reads would have moved the counter further.
    EXPECT_EQ(FileBytes(), Scrambled(kMac) + "\r\n" + Scrambled(L"00000000000000000000000000000002"));
}

TEST_F(BaseInfoFile, NoApplicationDataFolderMeansNoFile) {
    EXPECT_EQ(GetUserBaseInfoPath(L""), L"");
    // Without a folder the write reports failure, and the read below leaves its outputs as they
    // were.
    EXPECT_FALSE(SetUserBaseInfo(L"", m_identity));
    CString mac = L"before";
    CString token = L"before";
    GetUserBaseInfo(L"", mac, token);
    EXPECT_EQ(mac, L"before");
    EXPECT_EQ(token, L"before");
}

TEST_F(BaseInfoFile, EmptyMacIsAnEmptyFirstLine) {
    m_mac = L"";
    EXPECT_TRUE(SetUserBaseInfo(AppData(), m_identity));
    EXPECT_EQ(FileBytes(), "\r\n" + Scrambled(L"BOARD-123WD-456"));
    // An empty first line counts as sound, unlike an empty identity on the second line, which
    // forces a rewrite.
    EXPECT_EQ(RepaireUserBaseInfo(FilePath()), 0);
}

TEST_F(BaseInfoFile, RandomContentNeverCrashes) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(20240613);
    // The array holds a NUL of its own, so its length is taken with sizeof less the terminator: 17
    // characters to draw from.
    const char alphabet[] = "0123456789\r\n\x00\xff-ab";
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % 600, '\0');
        for (char& c : bytes) {
            // Odd rounds use arbitrary bytes; even rounds draw from digits, line breaks and a few
            // strays, which come closer to the real format and so get further into the parser.
            c = (round % 2) ? static_cast<char>(random()) : alphabet[random() % (sizeof alphabet - 1)];
        }
        PutFile(bytes);
        CString mac;
        CString token;
        GetUserBaseInfo(AppData(), mac, token);
        int repair = RepaireUserBaseInfo(FilePath());
        EXPECT_TRUE(repair == 0 || repair == 1);
    }
}
