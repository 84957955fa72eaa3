#pragma once
// One WMI query for a class's "SerialNumber" values, on the calling thread.
// Every wait for an object is bounded: a provider that hangs ends the query
// as not finished instead of holding the caller.

#include <wbemcli.h>
#include <windows.h>

#include <vector>

#include "framework/CString.h"
#include "framework/ComPtr.h"
#include "portal/identity/MachineIdentity.h"

// Records of other hardware queries; this client fills none of them.
struct CVideoCardInfo {
    CString name;
    DWORD memory = 0;
};
struct CCPUInfo {
    DWORD cores = 0;
    DWORD clockMhz = 0;
};

class CWmiQuery {
public:
    // How long one object may take to arrive, and the whole enumeration.
    static constexpr long kObjectWaitMs = 5000;
    static constexpr DWORD kQueryBudgetMs = 15000;
    // More objects than any machine has disks; the rest are not read.
    static constexpr int kMaxObjects = 64;

    CWmiQuery();
    ~CWmiQuery();
    CWmiQuery(const CWmiQuery&) = delete;
    CWmiQuery& operator=(const CWmiQuery&) = delete;

    bool IsConnected() const { return m_services.Get() != nullptr; }
    // The "SerialNumber" of every object of the class, in order, ending with
    // End or TimedOut; empty when not connected or the query failed.
    std::vector<WmiObjectRead> QuerySerial(const wchar_t* className);

private:
    void Connect();
    static WmiObjectRead GetProperty(IWbemClassObject* object);

    std::vector<CVideoCardInfo> m_videoCards;
    std::vector<CCPUInfo> m_cpus;
    ComPtr<IWbemServices> m_services;
    ComPtr<IWbemLocator> m_locator;
    bool m_comInitialized = false;
};
