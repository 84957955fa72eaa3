#include "shell/net/OnlineState.h"

#include <windows.h>

namespace {

using IsNetworkAliveFn = BOOL(WINAPI*)(LPDWORD flags);

// Loaded at run time: the 32-bit MinGW toolchain ships no import library
// for sensapi.dll, and the module stays loaded for the process's life.
IsNetworkAliveFn LoadIsNetworkAlive() {
    HMODULE sensapi = ::LoadLibraryW(L"sensapi.dll");
    if (!sensapi) return nullptr;
    return reinterpret_cast<IsNetworkAliveFn>(
        reinterpret_cast<void*>(::GetProcAddress(sensapi, "IsNetworkAlive")));
}

}  // namespace

bool IsSystemNetworkAlive() {
    static const IsNetworkAliveFn isNetworkAlive = LoadIsNetworkAlive();
    if (!isNetworkAlive) return true;
    DWORD flags = 0;
    return isNetworkAlive(&flags) != FALSE;
}

bool COnlineFlag::CheckNetwork() {
    bool online = m_check ? m_check() : true;
    m_online.store(online);
    return online;
}
