// winsock2 must come before windows.h, which the own header brings.
#include <winsock2.h>

#include "portal/identity/MachineIdentity.h"

#include <iphlpapi.h>
#include <nb30.h>
#include <snmp.h>

#include <algorithm>
#include <cstring>

#include "portal/identity/NetAdapters.h"
#include "portal/identity/WmiQuery.h"
#include "shell/common/FileUtils.h"
#include "shell/common/Md5.h"

// Puts the dash before each byte but the first, so {0x00, 0x1A, 0x2B} gives "00-1A-2B" with no
// dash at either end. Six zero bytes give exactly kZeroMac, the text IsUsableMac compares with, so
// the two must keep the same form.
CString FormatMacBytes(const BYTE* bytes, size_t length) {
    CString text;
    for (size_t i = 0; i < length; ++i) {
        if (i > 0) text += L'-';
        text.AppendFormat(L"%02X", static_cast<unsigned>(bytes[i]));
    }
    return text;
}

bool IsUsableMac(const CString& mac) {
    return !mac.IsEmpty() && mac != kZeroMac;
}

// The test comes before each source, so a usable address stops the rest, while an all-zero text
// lets the next source run and stays in the output if no later one replaces it. An empty list, or
// sources that all stay silent, gives an empty text.
CString ChooseMacAddress(const std::vector<MacSource>& sources) {
    CString output;
    for (const MacSource& source : sources) {
        if (IsUsableMac(output)) break;
        if (source) source(output);
    }
    output.MakeUpper();
    return output;
}

// Stricter than MacFromAddressList: the single record must also be of the Ethernet type. One
// adapter of another type, or with an address that is not 6 bytes long, gives an empty text.
CString MacFromOneRecordList(const std::vector<AdapterRecord>& adapters) {
    if (adapters.size() != 1) return CString();
    const AdapterRecord& adapter = adapters.front();
    if (adapter.type != MIB_IF_TYPE_ETHERNET || adapter.address.size() != 6) return CString();
    return FormatMacBytes(adapter.address.data(), 6);
}

CString MacFromAddressList(const std::vector<AdapterRecord>& adapters) {
    for (const AdapterRecord& adapter : adapters) {
        if (adapter.address.size() == 6) return FormatMacBytes(adapter.address.data(), 6);
    }
    return CString();
}

// The length test must stay ahead of the marker and zero tests, which read the first 5 and 6
// bytes. An address starting 44-45-53-54-00 is refused whatever its sixth byte is, and bytes after
// the sixth are not looked at.
bool SnmpStepGivesAddress(const SnmpStep& step) {
    if (!step.requestOk || !step.typeInColumn || step.type != MIB_IF_TYPE_ETHERNET) return false;
    if (!step.addressInColumn || !step.address || step.addressLength < 6) return false;
    static const BYTE kDestMarker[5] = {'D', 'E', 'S', 'T', 0};
    if (step.addressLength >= 5 && std::memcmp(step.address, kDestMarker, 5) == 0) return false;
    return std::any_of(step.address, step.address + 6, [](BYTE b) { return b != 0; });
}

void GetMacByAdaptersInfo(CString& output) {
    // Room for one record of this build's layout: a machine with more
    // adapters does not fit, and this source then says nothing.
    IP_ADAPTER_INFO record = {};
    ULONG size = sizeof(record);
    if (::GetAdaptersInfo(&record, &size) != NO_ERROR) return;
    AdapterRecord adapter;
    adapter.type = record.Type;
    // The length is capped at the size of the record's address array, so the copy cannot run past
    // it.
    UINT length = std::min<UINT>(record.AddressLength, MAX_ADAPTER_ADDRESS_LENGTH);
    adapter.address.assign(record.Address, record.Address + length);
    CString mac = MacFromOneRecordList({adapter});
    if (!mac.IsEmpty()) output = mac;
}

// Asks NetBIOS in three steps: list the adapter numbers, reset the one found, then read its
// status, which holds the hardware address. With no adapter listed the loop does not run and the
// output stays as it was.
void GetMacByNetbios(CString& output) {
    NCB ncb = {};
    LANA_ENUM lanas = {};
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
    ncb.ncb_length = sizeof(lanas);
    if (::Netbios(&ncb) != NRC_GOODRET) return;
    if (lanas.length > 1) {
        // Several transports could each answer for another adapter.
        output.Empty();
        return;
    }
    for (UCHAR i = 0; i < lanas.length; ++i) {
        ncb = {};
        // NetBIOS wants a reset of an adapter number before this process uses it; without it the
        // status request below would be refused.
        ncb.ncb_command = NCBRESET;
        ncb.ncb_lana_num = lanas.lana[i];
        if (::Netbios(&ncb) != NRC_GOODRET) return;

        // The status reply is followed in memory by the adapter's name table, so the buffer has
        // room for 30 names after the fixed part.
        struct {
            ADAPTER_STATUS status;
            NAME_BUFFER names[30];
        } adapter = {};
        // The block still holds the reset command's fields and results, so it is cleared before it
        // is used again.
        ncb = {};
        ncb.ncb_command = NCBASTAT;
        ncb.ncb_lana_num = lanas.lana[i];
        // A call name fills its whole field, padded with blanks; "*" as the name asks for the
        // local adapter's own status.
        std::memset(ncb.ncb_callname, ' ', NCBNAMSZ);
        ncb.ncb_callname[0] = '*';
        ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&adapter);
        ncb.ncb_length = sizeof(adapter);
        if (::Netbios(&ncb) != NRC_GOODRET) return;
        output = FormatMacBytes(adapter.status.adapter_address, 6);
    }
}

// Unlike the first source, this one grows its buffer to fit the whole list, so it can also answer
// on a machine with several adapters.
void GetMacByNetAdapters(CString& output) {
    std::vector<stNetPcInfo> adapters;
    if (!GetNetAdapters(adapters)) return;
    CString mac = MacFromNetAdapters(adapters);
    if (!mac.IsEmpty()) output = mac;
}

namespace {

// Owns the variable bindings of the walk and frees them once.
struct SnmpBindings {
    // Must start zeroed: the walk can return before the second binding is used, and the destructor
    // frees both all the same.
    SnmpVarBind binds[2] = {};
    ~SnmpBindings() {
        ::SnmpUtilVarBindFree(&binds[0]);
        ::SnmpUtilVarBindFree(&binds[1]);
    }
};

// An interface count far above any machine's ends a walk of a faulty agent.
constexpr AsnInteger32 kMaxSnmpInterfaces = 1024;

// Walks the interface table by calling the SNMP agent library directly. It first asks for the
// number of interfaces, then steps the type and address columns together, one row per request, and
// writes the first address that SnmpStepGivesAddress accepts. On any failure the output stays as
// it was.
void WalkSnmpInterfaces(HMODULE library, CString& output) {
    auto init = reinterpret_cast<PFNSNMPEXTENSIONINIT>(
        reinterpret_cast<void*>(::GetProcAddress(library, "SnmpExtensionInit")));
    auto query = reinterpret_cast<PFNSNMPEXTENSIONQUERY>(
        reinterpret_cast<void*>(::GetProcAddress(library, "SnmpExtensionQuery")));
    if (!init || !query) return;
    HANDLE trapEvent = nullptr;
    AsnObjectIdentifier supported = {};
    if (!init(::GetTickCount(), &trapEvent, &supported)) return;

    UINT ifNumber[] = {1, 3, 6, 1, 2, 1, 2, 1};
    UINT ifType[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 3};
    UINT ifPhysAddress[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 6};
    AsnObjectIdentifier numberOid = {ARRAYSIZE(ifNumber), ifNumber};
    AsnObjectIdentifier typeOid = {ARRAYSIZE(ifType), ifType};
    AsnObjectIdentifier addressOid = {ARRAYSIZE(ifPhysAddress), ifPhysAddress};

    SnmpBindings bindings;
    SnmpVarBindList list = {bindings.binds, 1};
    AsnInteger32 errorStatus = 0;
    AsnInteger32 errorIndex = 0;
    // The binding gets its own copy of the identifier because freeing a binding also frees its
    // name, and numberOid points to an array on the stack.
    if (!::SnmpUtilOidCpy(&bindings.binds[0].name, &numberOid)) return;
    // GETNEXT returns the first instance after the given name, so the bare ifNumber identifier
    // leads to its value without naming the instance.
    if (!query(SNMP_PDU_GETNEXT, &list, &errorStatus, &errorIndex) || errorStatus != 0) return;
    if (bindings.binds[0].value.asnType != ASN_INTEGER) return;
    // A zero or negative count passes through the minimum and simply makes the loop below run no
    // times.
    AsnInteger32 count = std::min(bindings.binds[0].value.asnValue.number, kMaxSnmpInterfaces);

    ::SnmpUtilVarBindFree(&bindings.binds[0]);
    if (!::SnmpUtilOidCpy(&bindings.binds[0].name, &typeOid)) return;
    if (!::SnmpUtilOidCpy(&bindings.binds[1].name, &addressOid)) return;
    list.len = 2;
    // Each reply replaces the names in the bindings with those of the row just read, so the same
    // list sent again asks for the next row. Nothing in the loop may reset the names, or the walk
    // would read one row over and over.
    for (AsnInteger32 i = 0; i < count; ++i) {
        SnmpStep step;
        step.requestOk = query(SNMP_PDU_GETNEXT, &list, &errorStatus, &errorIndex) && errorStatus == 0;
        if (step.requestOk) {
            const SnmpVarBind& type = bindings.binds[0];
            const SnmpVarBind& address = bindings.binds[1];
            // Only the first 10 numbers are compared, since a returned name carries the row's
            // index after them. Past the last row GETNEXT runs on into the next column, whose
            // tenth number is 4 instead of 3, and the comparison fails.
            step.typeInColumn = ::SnmpUtilOidNCmp(const_cast<AsnObjectIdentifier*>(&type.name), &typeOid,
                                                  typeOid.idLength) == 0;
            // A value that is not an integer counts as type 0, which is not Ethernet, so the step
            // is refused.
            step.type = type.value.asnType == ASN_INTEGER ? type.value.asnValue.number : 0;
            step.addressInColumn = ::SnmpUtilOidNCmp(const_cast<AsnObjectIdentifier*>(&address.name),
                                                     &addressOid, addressOid.idLength) == 0;
            if (address.value.asnType == ASN_OCTETSTRING) {
                // Points into the binding and is valid only until the next request or free; the
                // address is turned into text before either happens.
                step.address = address.value.asnValue.string.stream;
                step.addressLength = address.value.asnValue.string.length;
            }
        }
        if (!SnmpStepGivesAddress(step)) {
            // A failed request leaves the bindings where they were: the walk cannot go on.
            if (!step.requestOk || !step.typeInColumn) break;
            // The row is valid but is not an Ethernet interface with a usable address; the
            // bindings already name it, so the next request moves on.
            continue;
        }
        output = FormatMacBytes(step.address, 6);
        break;
    }
}

}  // namespace

void GetMacBySnmp(CString& output) {
    HMODULE library = ::LoadLibraryW(L"inetmib1.dll");
    if (!library) return;
    // The walk frees its bindings before it returns, so nothing is still in use when the library
    // is unloaded.
    WalkSnmpInterfaces(library, output);
    ::FreeLibrary(library);
}

void GetMacByAdaptersAddresses(CString& output) {
    // Room for one record of this build's layout, as the first source.
    IP_ADAPTER_ADDRESSES record = {};
    ULONG size = sizeof(record);
    if (::GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, &record, &size) != NO_ERROR) return;
    std::vector<AdapterRecord> adapters;
    for (const IP_ADAPTER_ADDRESSES* at = &record; at; at = at->Next) {
        AdapterRecord adapter;
        adapter.type = at->IfType;
        UINT length = std::min<UINT>(at->PhysicalAddressLength, MAX_ADAPTER_ADDRESS_LENGTH);
        adapter.address.assign(at->PhysicalAddress, at->PhysicalAddress + length);
        adapters.push_back(adapter);
    }
    // The interface type plays no part here: the first entry with a 6-byte address wins, and
    // entries without a physical address, such as a loopback, are passed over.
    CString mac = MacFromAddressList(adapters);
    if (!mac.IsEmpty()) output = mac;
}

// The first usable answer wins, so changing the order can change the address reported for a
// machine with several adapters. The SNMP source is wrapped to start Winsock around it; if that
// fails, it leaves the output alone and the last source is tried.
CString GetMacAddress() {
    std::vector<MacSource> sources = {&GetMacByAdaptersInfo, &GetMacByNetbios, &GetMacByNetAdapters,
                                      [](CString& output) {
                                          WSADATA data = {};
                                          if (::WSAStartup(MAKEWORD(2, 0), &data) != 0) return;
                                          GetMacBySnmp(output);
                                          ::WSACleanup();
                                      },
                                      &GetMacByAdaptersAddresses};
    return ChooseMacAddress(sources);
}

// Null values are skipped, but a value that is not text replaces an earlier text. Text "ABC123",
// Null, End gives "ABC123" and TRUE; "ABC123", NotText, End gives a GUID and FALSE. An empty list
// has no End and so counts as not finished.
BOOL DecideSerial(const std::vector<WmiObjectRead>& reads, CString& output,
                  const std::function<CString()>& newGuid) {
    bool finished = false;
    bool haveValue = false;
    bool valueIsText = false;
    CString value;
    for (const WmiObjectRead& read : reads) {
        if (read.kind == WmiRead::End) {
            finished = true;
            break;
        }
        if (read.kind == WmiRead::TimedOut) break;
        if (read.kind == WmiRead::Null) continue;
        haveValue = true;
        valueIsText = read.kind == WmiRead::Text;
        value = valueIsText ? read.text : CString();
    }
    if (finished && haveValue && valueIsText) output = value;
    // "1234" is replaced by a GUID, while "12345" is kept.
    if (!finished || output.GetLength() <= 4) {
        output = newGuid();
        return FALSE;
    }
    return TRUE;
}

namespace {

BOOL ReadSerial(const wchar_t* className, CString& output) {
    std::vector<WmiObjectRead> reads;
    {
        // The inner block closes the WMI connection before the decision is made; the reads hold
        // their own texts and outlive it.
        CWmiQuery query;
        reads = query.QuerySerial(className);
    }
    return DecideSerial(reads, output, [] {
        CString guid;
        NewGuidString(guid);
        return guid;
    });
}

}  // namespace

BOOL GetBoardSerial(CString& output) {
    return ReadSerial(L"Win32_BaseBoard", output);
}

BOOL GetDiskSerial(CString& output) {
    return ReadSerial(L"Win32_PhysicalMedia", output);
}

// The serials come by value, so trimming leaves the caller's texts alone. They are joined without
// a separator, board first: "AB " and " 12" are hashed as "AB12". Any change to the trimming or
// the order changes the hash of every machine.
BOOL HardwareHashFrom(BOOL boardReal, CString board, BOOL diskReal, CString disk, CString& output) {
    if (!boardReal || !diskReal) return FALSE;
    board.Trim();
    disk.Trim();
    output = CMd5A().GetMD5(board + disk);
    return TRUE;
}

BOOL GetHardwareHash(CString& output) {
    return MachineIdentity::Real().HardwareHash(output);
}

// Sets every field, since one left out would keep its SeamNotGiven placeholder; a new source must
// be added here too.
MachineIdentity MachineIdentity::Real() {
    MachineIdentity identity;
    identity.macAddress = &GetMacAddress;
    identity.boardSerial = &GetBoardSerial;
    identity.diskSerial = &GetDiskSerial;
    return identity;
}

// Both serials are read even when the first is a fallback; HardwareHashFrom then refuses the pair,
// so a fallback GUID never enters the hash.
BOOL MachineIdentity::HardwareHash(CString& output) const {
    CString board;
    CString disk;
    BOOL boardReal = boardSerial(board);
    BOOL diskReal = diskSerial(disk);
    return HardwareHashFrom(boardReal, board, diskReal, disk, output);
}
