/*
 * Connects to WMI when the object is made and turns the "SerialNumber" of each object of a class
 * into a list of reads for DecideSerial. A failed connection is not reported by the constructor;
 * it leaves the services pointer null, and the query then returns an empty list. The destructor
 * gives back COM, so an object must be made, used and destroyed on one thread.
 */
#include "portal/identity/WmiQuery.h"

#include "framework/ComValues.h"

namespace {

// WMI's administrative locator, {CB8555CC-9128-11D1-AD9B-00C04FD8FDFF}. The
// MinGW headers declare it only in wbemprov.h while libwbemuuid defines it:
// a name of our own avoids both the missing declaration and a second definition.
const CLSID kClsidWbemAdministrativeLocator = {
    0xCB8555CC, 0x9128, 0x11D1, {0xAD, 0x9B, 0x00, 0xC0, 0x4F, 0xD8, 0xFD, 0xFF}};

}  // namespace

CWmiQuery::CWmiQuery() {
    Connect();
}

CWmiQuery::~CWmiQuery() {
    // Both pointers must be released before CoUninitialize; left to the members' own destructors,
    // they would be released after it.
    m_services.Reset();
    m_locator.Reset();
    // Only a successful initialization is balanced, which includes the case where COM was already
    // running in the same mode.
    if (m_comInitialized) ::CoUninitialize();
}

void CWmiQuery::Connect() {
    // A thread already in another apartment keeps it; the query still runs there.
    m_comInitialized = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    // Only the process's first call counts; a later one fails harmlessly.
    ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT, RPC_C_IMP_LEVEL_IMPERSONATE,
                           nullptr, EOAC_NONE, nullptr);
    if (FAILED(::CoCreateInstance(kClsidWbemAdministrativeLocator, nullptr,
                                  CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IWbemLocator,
                                  m_locator.PutVoid()))) {
        return;
    }
    ComBstr space(L"ROOT\\CIMV2");
    ComPtr<IWbemServices> services;
    if (FAILED(m_locator->ConnectServer(space.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                        services.Put()))) {
        return;
    }
    ::CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    // Stored only after the whole sequence, so IsConnected is true only for a connection whose
    // security settings have been applied.
    m_services = std::move(services);
}

std::vector<WmiObjectRead> CWmiQuery::QuerySerial(const wchar_t* className) {
    std::vector<WmiObjectRead> reads;
    if (!IsConnected()) return reads;
    ComBstr language(L"WQL");
    ComBstr text((CString(L"Select * from ") + className).GetString());
    ComPtr<IEnumWbemClassObject> objects;
    // The flag makes the call return without waiting for results, so the waiting happens in Next,
    // where it has a limit.
    if (FAILED(m_services->ExecQuery(language.Get(), text.Get(), WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                     objects.Put())) ||
        !objects) {
        return reads;
    }
    objects->Reset();
    DWORD started = ::GetTickCount();
    for (int count = 0;; ++count) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // is 512 ms. The budget is checked only between objects, so the enumeration can last about
        // 20 seconds, 15 plus one last wait of 5.
        if (count >= kMaxObjects || ::GetTickCount() - started > kQueryBudgetMs) {
            reads.push_back({WmiRead::TimedOut, CString()});
            break;
        }
        ComPtr<IWbemClassObject> object;
        ULONG returned = 0;
        HRESULT hr = objects->Next(kObjectWaitMs, 1, object.Put(), &returned);
        if (hr == WBEM_S_TIMEDOUT) {
            reads.push_back({WmiRead::TimedOut, CString()});
            break;
        }
        if (FAILED(hr) || returned == 0 || !object) {
            // An error is recorded as TimedOut, so that DecideSerial does not take a broken
            // enumeration for a complete one.
            reads.push_back({FAILED(hr) ? WmiRead::TimedOut : WmiRead::End, CString()});
            break;
        }
        reads.push_back(GetProperty(object.Get()));
    }
    return reads;
}

WmiObjectRead CWmiQuery::GetProperty(IWbemClassObject* object) {
    ComVariant value;
    if (FAILED(object->Get(L"SerialNumber", 0, value.Put(), nullptr, nullptr))) {
        // A failed read counts as an empty text, not as Null, so it replaces an earlier serial in
        // DecideSerial.
        return {WmiRead::Text, CString()};
    }
    if (value.Type() == VT_NULL) return {WmiRead::Null, CString()};
    if (value.Type() != VT_BSTR) return {WmiRead::NotText, CString()};
    BSTR bstr = value.Get().bstrVal;
    return {WmiRead::Text, bstr ? CString(bstr, static_cast<int>(::SysStringLen(bstr))) : CString()};
}
