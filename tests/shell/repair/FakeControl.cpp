// Plays the Flash control for the repair tests (copied as "*.ocx"): its
// registration exports append "unregister" or "register" to
// "<its path>.calls". With "<its path>.fail" present, registering fails as
// it does without administrator rights; with "<its path>.hold" present,
// registering waits (after noting "register-held") until that file is gone.
#include <windows.h>

#include <string>

namespace {

HMODULE g_module = nullptr;

std::wstring OwnPath() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(g_module, path, MAX_PATH);
    return path;
}

bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Note(const char* call) {
    HANDLE file =
        ::CreateFileW((OwnPath() + L".calls").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string line = std::string(call) + "\n";
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
    Note("unregister");
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
    const std::wstring self = OwnPath();
    if (Exists(self + L".hold")) {
        Note("register-held");
        // Bounded, so that a test that forgot to release cannot hang the run.
        for (int i = 0; i < 6000 && Exists(self + L".hold"); ++i) ::Sleep(10);
    }
    Note("register");
    return Exists(self + L".fail") ? E_ACCESSDENIED : S_OK;
}
