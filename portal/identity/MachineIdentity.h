#pragma once
// The machine as the portal knows it: one MAC address text and two hardware
// serial numbers. Every source is read afresh on each call; nothing is kept.
// The choices between the system's answers are plain functions over plain
// records, so that tests can feed them what a machine would report.

#include <windows.h>

#include <functional>
#include <vector>

#include "framework/CString.h"
#include "framework/Seam.h"

// The text that stands for "no address".
constexpr wchar_t kZeroMac[] = L"00-00-00-00-00-00";

// Each byte as two upper-case hex digits, joined by "-"; empty for no bytes.
CString FormatMacBytes(const BYTE* bytes, size_t length);
// Non-empty and not the all-zero text.
bool IsUsableMac(const CString& mac);

// One source writes its address into the output or leaves it unchanged.
using MacSource = std::function<void(CString& output)>;
// Runs the sources in order while the output is still unusable; the result
// is upper case and may be empty or the all-zero text.
CString ChooseMacAddress(const std::vector<MacSource>& sources);

// An adapter as the system lists it, for the sources' choices.
struct AdapterRecord {
    UINT type = 0;  // MIB_IF_TYPE_* (6 is Ethernet)
    std::vector<BYTE> address;
};
// The adapter list read into room for exactly one record: a longer list does
// not fit and gives nothing; else the first Ethernet adapter with 6 bytes.
CString MacFromOneRecordList(const std::vector<AdapterRecord>& adapters);
// The first adapter whose physical address has 6 bytes.
CString MacFromAddressList(const std::vector<AdapterRecord>& adapters);

// One step of the SNMP interface-table walk.
struct SnmpStep {
    bool requestOk = false;
    bool typeInColumn = false;     // the first binding is still in ifType
    long type = 0;                 // ifType's value
    bool addressInColumn = false;  // the second binding is still in ifPhysAddress
    const BYTE* address = nullptr;
    UINT addressLength = 0;
};
// Whether the step's address is the machine's: an Ethernet interface with at
// least six address bytes that are neither zero nor the "DEST\0" marker.
bool SnmpStepGivesAddress(const SnmpStep& step);

// The five sources, in the order GetMacAddress tries them.
void GetMacByAdaptersInfo(CString& output);
void GetMacByNetbios(CString& output);
void GetMacByNetAdapters(CString& output);
void GetMacBySnmp(CString& output);
void GetMacByAdaptersAddresses(CString& output);
// The machine's MAC address text from the five sources.
CString GetMacAddress();

// What one WMI object gave for "SerialNumber", or how the enumeration ended.
enum class WmiRead { Text, NotText, Null, End, TimedOut };
struct WmiObjectRead {
    WmiRead kind = WmiRead::End;
    CString text;  // for Text
};
// A serial number (4 characters or fewer counts as none) from a query's
// reads: the last value that is not null wins. A query that did not finish,
// or no usable text, gives newGuid()'s value and FALSE.
BOOL DecideSerial(const std::vector<WmiObjectRead>& reads, CString& output,
                  const std::function<CString()>& newGuid);

// The serial numbers of the main board and of the physical disks; FALSE
// when the output holds a fallback GUID text instead.
BOOL GetBoardSerial(CString& output);
BOOL GetDiskSerial(CString& output);

// MD5 of board and disk serial (each trimmed) when both were read for real;
// else FALSE and the output unchanged.
BOOL HardwareHashFrom(BOOL boardReal, CString board, BOOL diskReal, CString disk, CString& output);
BOOL GetHardwareHash(CString& output);

// The machine identity as the client's other parts reach it; tests put in
// fixed values.
// None has a default (framework/Seam.h): a test says which machine it is.
struct MachineIdentity {
    using MacFn = std::function<CString()>;
    using SerialFn = std::function<BOOL(CString&)>;

    MacFn macAddress = SeamNotGiven<MacFn>("MachineIdentity::macAddress");
    SerialFn boardSerial = SeamNotGiven<SerialFn>("MachineIdentity::boardSerial");
    SerialFn diskSerial = SeamNotGiven<SerialFn>("MachineIdentity::diskSerial");

    static MachineIdentity Real();
    // The hardware hash over these serials (see HardwareHashFrom).
    BOOL HardwareHash(CString& output) const;
};
