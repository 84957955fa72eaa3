/*
 * Passes an "open" request to the Windows shell and reports whether it was accepted.
 */
#include "shell/common/ShellOpen.h"

#include <shellapi.h>

bool ShellOpen(const CString& file, const CString& parameters, const CString& directory, int show) {
    if (file.IsEmpty()) return false;
    HINSTANCE result =
        ::ShellExecuteW(nullptr, L"open", file, parameters.IsEmpty() ? nullptr : parameters.GetString(),
                        directory.IsEmpty() ? nullptr : directory.GetString(), show);
    // The returned handle is really a number: 32 and below are error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}
