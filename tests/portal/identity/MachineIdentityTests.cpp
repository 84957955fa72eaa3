/*
 * Tests how a machine's MAC address, serials and hardware hash are decided, first with made-up
 * readings and then on the real machine. The made-up part needs no hardware, because the deciding
 * functions take sources, adapter records, SNMP steps or WMI reads as plain values. The
 * RealIdentity tests call the functions that read the machine and compare addresses with those the
 * host lists in its file system. A source reports no address by leaving its output empty; an
 * unusable serial is replaced by a fallback and marked as not real, which in turn stops the hash.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "framework/OleSession.h"
#include "portal/identity/MachineIdentity.h"
#include "portal/identity/NetAdapters.h"
#include "shell/common/Md5.h"

namespace {

// The source captures the pointer and not the text, so mac must point to something that outlives
// it, such as a literal.
MacSource Gives(const wchar_t* mac) {
    return [mac](CString& output) { output = mac; };
}
MacSource GivesNothing() {
    return [](CString&) {};
}

AdapterRecord Adapter(UINT type, std::vector<BYTE> address) {
    AdapterRecord record;
    record.type = type;
    record.address = std::move(address);
    return record;
}

const std::vector<BYTE> kSix = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};

std::string Narrow(const CString& text) {
    return std::string(text.GetString(), text.GetString() + text.GetLength());
}

}  // namespace

TEST(MacChoice, FirstUsableSourceWinsAndTheResultIsUpperCase) {
    struct Case {
        const char* what;
        std::vector<MacSource> sources;
        const wchar_t* expected;
    };
    // The order of the sources decides, except that an all-zero address is held back: zero,
    // nothing, address gives the address, while zero, nothing gives kZeroMac and not empty text.
    // The chosen address is then put in upper case, so 66-77-88-99-aa-bb comes out as
    // 66-77-88-99-AA-BB.
    std::vector<Case> cases = {
        {"first usable wins",
         {Gives(L"00-11-22-33-44-55"), Gives(L"66-77-88-99-AA-BB")},
         L"00-11-22-33-44-55"},
        {"an empty source passes on", {GivesNothing(), Gives(L"66-77-88-99-AA-BB")}, L"66-77-88-99-AA-BB"},
        {"all-zero counts as none",
         {Gives(kZeroMac), GivesNothing(), Gives(L"66-77-88-99-aa-bb")},
         L"66-77-88-99-AA-BB"},
        {"all-zero when no source does better", {Gives(kZeroMac), GivesNothing()}, kZeroMac},
        {"lower case comes out upper", {Gives(L"0a-0b-0c-0d-0e-0f")}, L"0A-0B-0C-0D-0E-0F"},
        {"no source at all",
         {GivesNothing(), GivesNothing(), GivesNothing(), GivesNothing(), GivesNothing()},
         L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseMacAddress(c.sources), CString(c.expected)) << c.what;
    }
}

TEST(MacChoice, LaterSourcesDoNotRunOnceOneGaveAnAddress) {
    int laterRuns = 0;
    CString mac = ChooseMacAddress({Gives(L"00-11-22-33-44-55"), [&](CString&) { ++laterRuns; }});
    EXPECT_EQ(mac, L"00-11-22-33-44-55");
    EXPECT_EQ(laterRuns, 0);
}

TEST(MacChoice, EachSourcesOwnPick) {
    // Method 1 reads into room for one record: two adapters do not fit.
    EXPECT_EQ(MacFromOneRecordList({Adapter(6, kSix)}), L"00-1A-2B-3C-4D-5E");
    // Two adapters give nothing even though either alone would do: the list is refused as a whole,
    // not cut to its first record.
    EXPECT_EQ(MacFromOneRecordList({Adapter(6, kSix), Adapter(6, kSix)}), L"");
    EXPECT_EQ(MacFromOneRecordList({Adapter(71, kSix)}), L"") << "not Ethernet";
    EXPECT_EQ(MacFromOneRecordList({Adapter(6, {1, 2, 3, 4, 5, 6, 7, 8})}), L"") << "not six bytes";
    EXPECT_EQ(MacFromOneRecordList({}), L"");
    // Method 5: the first adapter with six bytes, of any type.
    EXPECT_EQ(MacFromAddressList({Adapter(24, {}), Adapter(71, kSix)}), L"00-1A-2B-3C-4D-5E");
    EXPECT_EQ(MacFromAddressList({Adapter(6, {1, 2, 3, 4})}), L"");
}

TEST(MacChoice, NetAdapterListSkipsVmwareAndAdaptersWithoutAddress) {
    auto info = [](const wchar_t* mac, const wchar_t* description) {
        stNetPcInfo adapter;
        adapter.mac = mac;
        adapter.description = description;
        return adapter;
    };
    // The first entry falls out for its empty address and the second for VMware in its
    // description, so the third is taken. When only VMware entries exist, the result is empty
    // instead of falling back to one of them.
    EXPECT_EQ(
        MacFromNetAdapters({info(L"", L"Loopback"), info(L"00-50-56-C0-00-08", L"VMware Virtual Ethernet"),
                            info(L"00-1A-2B-3C-4D-5E", L"Realtek PCIe")}),
        L"00-1A-2B-3C-4D-5E");
    // The description test is case-sensitive, as the adapter's maker writes it.
    EXPECT_EQ(MacFromNetAdapters({info(L"00-50-56-C0-00-08", L"vmware lookalike")}), L"00-50-56-C0-00-08");
    EXPECT_EQ(MacFromNetAdapters({info(L"00-50-56-C0-00-08", L"VMware Network Adapter VMnet8")}), L"");
    EXPECT_EQ(MacFromNetAdapters({}), L"");
}

TEST(MacChoice, AddressesOfOtherLengthsGiveAsManyGroups) {
    // Formatting accepts lengths other than six, so a caller that wants six bytes has to check
    // that itself. Eight bytes give eight groups with seven dashes, one byte gives no dash, and
    // none gives empty text.
    const BYTE eight[] = {1, 2, 3, 4, 5, 6, 0xab, 0xcd};
    EXPECT_EQ(FormatMacBytes(eight, 8), L"01-02-03-04-05-06-AB-CD");
    EXPECT_EQ(FormatMacBytes(eight, 1), L"01");
    EXPECT_EQ(FormatMacBytes(eight, 0), L"");
}

TEST(MacChoice, AdapterTypeTexts) {
    EXPECT_EQ(AdapterTypeText(6), L"以太网");
    EXPECT_EQ(AdapterTypeText(24), L"回路");
    EXPECT_EQ(AdapterTypeText(71), L"未知类型 71");
}

TEST(SnmpWalk, StepsThatGiveNoAddress) {
    const BYTE good[] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    const BYTE dest[] = {'D', 'E', 'S', 'T', 0, 0x11};
    const BYTE zero[] = {0, 0, 0, 0, 0, 0};
    const BYTE shortAddress[] = {0x00, 0x1a, 0x2b, 0x3c};
    const BYTE longAddress[] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x70};
    // Builds a step that passes unless its arguments say otherwise, so each refused row below
    // fails for the reason it names.
    auto step = [](const BYTE* address, UINT length, long type = 6) {
        SnmpStep s;
        s.requestOk = s.typeInColumn = s.addressInColumn = true;
        s.type = type;
        s.address = address;
        s.addressLength = length;
        return s;
    };
    struct Case {
        const char* what;
        SnmpStep step;
        bool gives;
    };
    SnmpStep failed = step(good, 6);
    failed.requestOk = false;
    SnmpStep leftTypes = step(good, 6);
    leftTypes.typeInColumn = false;
    SnmpStep leftAddresses = step(good, 6);
    leftAddresses.addressInColumn = false;
    // At least six bytes are needed and more are accepted: eight pass and four do not, unlike
    // method 1, which wants exactly six. A good address is still refused when the interface type
    // is 24 or when the request failed or either value left its column.
    std::vector<Case> cases = {
        {"an Ethernet interface", step(good, 6), true},
        {"a longer address gives one", step(longAddress, 8), true},
        {"DEST and a zero byte", step(dest, 6), false},
        {"all zero", step(zero, 6), false},
        {"shorter than six bytes", step(shortAddress, 4), false},
        {"no address", step(nullptr, 0), false},
        {"wrong type", step(good, 6, 24), false},
        {"failed request", failed, false},
        {"left the type column", leftTypes, false},
        {"left the address column", leftAddresses, false},
    };
    for (const Case& c : cases) EXPECT_EQ(SnmpStepGivesAddress(c.step), c.gives) << c.what;
}

TEST(SerialChoice, FromObjectSequences) {
    auto text = [](const wchar_t* value) { return WmiObjectRead{WmiRead::Text, value}; };
    const WmiObjectRead null{WmiRead::Null, L""};
    const WmiObjectRead end{WmiRead::End, L""};
    const WmiObjectRead timedOut{WmiRead::TimedOut, L""};
    const WmiObjectRead notText{WmiRead::NotText, L""};
    struct Case {
        const char* what;
        std::vector<WmiObjectRead> reads;
        BOOL real;
        const wchar_t* expected;  // nullptr: the fallback
    };
    // Reads are taken in order and a later text replaces an earlier one, while null changes
    // nothing: FIRST1, null, SECOND, null gives SECOND. The minimum of five characters applies to
    // the final text, so WD-12345 followed by an empty text falls back. A time-out or a value that
    // is no text discards the good value read before it.
    std::vector<Case> cases = {
        {"one disk", {text(L"WD-12345"), end}, TRUE, L"WD-12345"},
        {"the last non-null wins", {text(L"FIRST1"), null, text(L"SECOND"), null, end}, TRUE, L"SECOND"},
        {"five characters are accepted", {text(L"ABCDE"), end}, TRUE, L"ABCDE"},
        {"four are not", {text(L"ABCD"), end}, FALSE, nullptr},
        {"Wine's board", {text(L"None"), end}, FALSE, nullptr},
        {"only nulls", {null, null, end}, FALSE, nullptr},
        {"no object", {end}, FALSE, nullptr},
        {"no query", {}, FALSE, nullptr},
        {"a time-out after a value", {text(L"WD-12345"), timedOut}, FALSE, nullptr},
        {"a value that is no text", {text(L"WD-12345"), notText, end}, FALSE, nullptr},
        {"an unreadable property counts as empty", {text(L"WD-12345"), text(L""), end}, FALSE, nullptr},
    };
    for (const Case& c : cases) {
        CString output;
        // The fallback is passed in as a function, so a fixed text can be used here and compared.
        // The output is filled in both outcomes; only the return value tells a real serial from a
        // fallback.
        BOOL real = DecideSerial(c.reads, output, [] { return CString(L"GUID"); });
        EXPECT_EQ(real, c.real) << c.what;
        EXPECT_EQ(output, CString(c.expected ? c.expected : L"GUID")) << c.what;
    }
}

TEST(SerialChoice, HardwareHashNeedsBothSerialsReal) {
    CString hash = L"unchanged";
    EXPECT_FALSE(HardwareHashFrom(FALSE, L"GUIDGUID", TRUE, L"WD-1", hash));
    EXPECT_FALSE(HardwareHashFrom(TRUE, L"BOARD-1", FALSE, L"GUIDGUID", hash));
    EXPECT_EQ(hash, L"unchanged");
    // Both serials are trimmed and then joined with no separator: the spaces and the tab go, and
    // BOARD-1WD-1 is what gets hashed.
    ASSERT_TRUE(HardwareHashFrom(TRUE, L"  BOARD-1 ", TRUE, L"\tWD-1 ", hash));
    EXPECT_EQ(hash, CMd5A().GetMD5(L"BOARD-1WD-1"));
}

// The host's own interface addresses as the sources write them ("02-FC-..."),
// read where Wine shows the host's file system (Z:); loopback's zeros left out.
std::set<std::string> HostMacs() {
    std::set<std::string> macs;
    WIN32_FIND_DATAW found = {};
    HANDLE find = ::FindFirstFileW(L"Z:\\sys\\class\\net\\*", &found);
    // Without that directory the set is empty, and the callers then skip their comparison instead
    // of failing.
    if (find == INVALID_HANDLE_VALUE) return macs;
    do {
        if (found.cFileName[0] == L'.') continue;
        const std::wstring path = std::wstring(L"Z:\\sys\\class\\net\\") + found.cFileName + L"\\address";
        HANDLE file =
            ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        char text[64] = {};
        DWORD read = 0;
        ::ReadFile(file, text, sizeof(text) - 1, &read, nullptr);
        ::CloseHandle(file);
        // A failed read leaves the count at 0, so the text is empty and the length check below
        // drops it.
        std::string mac(text, read);
        mac = mac.substr(0, mac.find('\n'));
        // 17 characters are six pairs of hex digits and five colons; hardware addresses of other
        // lengths are left out.
        if (mac.size() != 17 || mac == "00:00:00:00:00:00") continue;
        for (char& c : mac)
            c = c == ':' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        macs.insert(mac);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return macs;
}

// The real sources on this machine: under Wine the board says "None" (too
// short: a fallback GUID) and the disk "WINEHDISK".
class RealIdentity : public ::testing::Test {
protected:
    OleSession m_ole;
};

TEST_F(RealIdentity, MacIsAnAddressOfTheHostsInterfaces) {
    const std::set<std::string> host = HostMacs();
    if (host.empty()) GTEST_SKIP() << "the host has no interface with an address";
    const std::string mac = Narrow(GetMacAddress());
    EXPECT_EQ(host.count(mac), 1u) << mac;
}

TEST_F(RealIdentity, EverySourceRunsAndLeavesEmptyOrAnAddress) {
    // Lower case is accepted here because upper-casing is done by ChooseMacAddress, after a source
    // has answered. Any number of groups from one up will match.
    const std::regex form("[0-9A-Fa-f]{2}(-[0-9A-Fa-f]{2})*");
    for (auto source : {&GetMacByAdaptersInfo, &GetMacByNetbios, &GetMacByNetAdapters, &GetMacBySnmp,
                        &GetMacByAdaptersAddresses}) {
        // A fresh string for each source, so one that writes nothing cannot pass with the address
        // of the source before it.
        CString output;
        source(output);
        std::string text = Narrow(output);
        EXPECT_TRUE(text.empty() || std::regex_match(text, form)) << text;
    }
    // Under Wine the NetBIOS adapter status and the adapter list see the
    // host's interfaces (the IP helper's tables and SNMP give nothing): those
    // two must give one of its addresses.
    const std::set<std::string> host = HostMacs();
    if (!host.empty()) {
        for (auto source : {&GetMacByNetbios, &GetMacByNetAdapters}) {
            CString output;
            source(output);
            EXPECT_EQ(host.count(Narrow(output)), 1u) << Narrow(output);
        }
    }
    std::vector<stNetPcInfo> adapters;
    GetNetAdapters(adapters);
    for (const stNetPcInfo& adapter : adapters) EXPECT_FALSE(adapter.typeText.IsEmpty());
}

TEST_F(RealIdentity, BoardSerialFallsBackToANewGuidEachCall) {
    CString first;
    CString second;
    EXPECT_FALSE(GetBoardSerial(first));
    EXPECT_FALSE(GetBoardSerial(second));
    EXPECT_TRUE(std::regex_match(Narrow(first), std::regex("[0-9A-F]{32}"))) << Narrow(first);
    // With a new GUID in place of the serial, a hash over it would change at each call.
    // GetHardwareHash therefore returns FALSE and leaves the caller's string as it was.
    EXPECT_NE(first, second);
    CString hash = L"unchanged";
    EXPECT_FALSE(GetHardwareHash(hash));
    EXPECT_EQ(hash, L"unchanged");
}

TEST_F(RealIdentity, DiskSerialIsRead) {
    CString disk;
    EXPECT_TRUE(GetDiskSerial(disk));
    // Padding around the serial is dropped before comparing. The nine characters of WINEHDISK pass
    // the minimum of five, so the disk counts as real while the board's None, with four, does not.
    EXPECT_EQ(disk.Trim(), L"WINEHDISK");
}
