#include "shell/common/ShellOpen.h"

#include <shellapi.h>

#include <atomic>

namespace {

bool ShellExecuteOpen(const wchar_t* file, const wchar_t* parameters, const wchar_t* directory, int show) {
    HINSTANCE result = ::ShellExecuteW(nullptr, L"open", file, parameters, directory, show);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

std::atomic<ShellOpenHandler> g_handler{&ShellExecuteOpen};

}  // namespace

bool ShellOpen(const wchar_t* file, const wchar_t* parameters, const wchar_t* directory, int show) {
    if (!file || !*file) return false;
    return g_handler.load()(file, parameters, directory, show);
}

ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler) {
    return g_handler.exchange(handler ? handler : &ShellExecuteOpen);
}
