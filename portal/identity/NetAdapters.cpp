// winsock2 must come before windows.h, which the own header brings.
#include <winsock2.h>

#include "portal/identity/NetAdapters.h"

#include <iphlpapi.h>

#include <algorithm>

#include "portal/identity/MachineIdentity.h"

namespace {

// The adapter list's texts are in the ANSI code page.
CString FromAnsi(const char* text, size_t capacity) {
    // Stops at the terminator or at the array's end, so a text that fills its field completely is
    // not read past it.
    int length = 0;
    while (static_cast<size_t>(length) < capacity && text[length]) ++length;
    // MultiByteToWideChar treats a length of 0 as an error, so an empty text is answered here.
    if (length == 0) return CString();
    int wide = ::MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (wide <= 0) return CString();
    CString result;
    wchar_t* buffer = result.GetBuffer(wide);
    ::MultiByteToWideChar(CP_ACP, 0, text, length, buffer, wide);
    // The conversion got an explicit length and writes no terminator, so the text's length has to
    // be passed on.
    result.ReleaseBuffer(wide);
    return result;
}

// Takes the capacity from the array's own type, so the callers cannot pass a wrong one.
template <size_t N>
CString FromAnsi(const char (&text)[N]) {
    return FromAnsi(text, N);
}

}  // namespace

CString AdapterTypeText(UINT type) {
    switch (type) {
        case 1:
            return L"其它";
        case 6:
            return L"以太网";
        case 9:
            return L"令牌环";
        case 15:
            return L"FDDI";
        case 23:
            return L"PPP";
        case 24:
            return L"回路";
        case 28:
            return L"Slip";
        default:
            // Type 71, for example, gives "未知类型 71".
            return FormatString(L"未知类型 %ld", static_cast<long>(type));
    }
}

// An empty text means that each adapter lacks an address or names VMware; GetMacByNetAdapters then
// leaves its output unchanged.
CString MacFromNetAdapters(const std::vector<stNetPcInfo>& adapters) {
    for (const stNetPcInfo& adapter : adapters) {
        if (!adapter.mac.IsEmpty() && adapter.description.Find(L"VMware") < 0) return adapter.mac;
    }
    return CString();
}

// Tries with room for one adapter first. If that is too small, the call puts the needed size into
// `size` and is repeated once; a list that grows in between makes the second call fail, and the
// result is false.
bool GetNetAdapters(std::vector<stNetPcInfo>& adapters) {
    adapters.clear();
    ULONG size = sizeof(IP_ADAPTER_INFO);
    std::vector<unsigned char> buffer(size);
    DWORD result = ::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    if (result == ERROR_BUFFER_OVERFLOW) {
        buffer.assign(size, 0);
        result = ::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) return false;
    // The Next pointers lead to other records inside the buffer, so it must stay alive and unmoved
    // during the loop; the texts are copied out of it.
    for (const IP_ADAPTER_INFO* at = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()); at;
         at = at->Next) {
        stNetPcInfo info;
        info.ip = FromAnsi(at->IpAddressList.IpAddress.String);
        UINT length = std::min<UINT>(at->AddressLength, MAX_ADAPTER_ADDRESS_LENGTH);
        info.mac = FormatMacBytes(at->Address, length);
        info.mask = FromAnsi(at->IpAddressList.IpMask.String);
        info.gateway = FromAnsi(at->GatewayList.IpAddress.String);
        info.description = FromAnsi(at->Description);
        info.index.Format(L"%d", static_cast<int>(at->ComboIndex));
        info.name = FromAnsi(at->AdapterName);
        info.typeText = AdapterTypeText(at->Type);
        adapters.push_back(info);
    }
    return !adapters.empty();
}
