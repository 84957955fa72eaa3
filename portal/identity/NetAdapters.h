#pragma once
// The machine's network adapters as the system's adapter list gives them.

#include <windows.h>

#include <vector>

#include "framework/CString.h"

// One adapter: eight texts in the list's order of fields.
struct stNetPcInfo {
    CString ip;           // first entry of the IP address list
    CString mac;          // the address bytes, "%02X" joined by "-"; empty when none
    CString mask;         // the first entry's mask
    CString gateway;      // first gateway
    CString description;  // adapter description
    CString index;        // ComboIndex as "%d"
    CString name;         // adapter name
    CString typeText;     // AdapterTypeText of the adapter type
};

// The type as the list shows it to a user: "以太网" for 6, "未知类型 <n>" for an unknown one.
CString AdapterTypeText(UINT type);
// Address for the portal: the first adapter with an address whose
// description does not name VMware (virtual adapters change between machines).
CString MacFromNetAdapters(const std::vector<stNetPcInfo>& adapters);
// The system's adapters in its order; false (and an empty list) when it has none.
bool GetNetAdapters(std::vector<stNetPcInfo>& adapters);
