// Shell links through IShellLinkW and IPersistFile. COM is entered per call
// so that any thread may make a link: a thread already in a multithreaded
// apartment keeps it (the shell link object works in both) and is not left.
#include "shell/common/Shortcut.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "framework/ComPtr.h"
#include "shell/common/FileUtils.h"
#include "shell/common/InputRules.h"

namespace {

// Pairs a successful CoInitializeEx with one CoUninitialize. A thread already in a single-threaded
// apartment gets S_FALSE, which counts as success and must be balanced too; a multithreaded one
// gets a failure code, and then nothing is undone. A copy would leave the apartment twice, so
// copying is deleted.
class ComScope {
public:
    ComScope() : m_entered(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (m_entered) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool m_entered;
};

CString StripTrailingSlash(const CString& folder) {
    CString result = folder;
    while (!result.IsEmpty() &&
           (result[result.GetLength() - 1] == L'\\' || result[result.GetLength() - 1] == L'/'))
        result = result.Left(result.GetLength() - 1);
    return result;
}

bool Empty(const wchar_t* text) {
    return !text || !*text;
}

}  // namespace

int CreateShortcut(const wchar_t* target, const wchar_t* link, const wchar_t* arguments,
                   const wchar_t* icon) {
    if (Empty(target) || Empty(link)) return 0;
    // Declared before the interface pointers so that it is destroyed after them, while COM is
    // still entered.
    ComScope com;
    ComPtr<IShellLinkW> shellLink;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  shellLink.PutVoid())) ||
        !shellLink)
        return 0;
    CString folder(target);
    int slash = folder.ReverseFind(L'\\');
    // "C:\Games\Play\a.exe" gives "C:\Games\Play"; a target without a backslash gives an empty
    // working folder.
    folder = slash < 0 ? CString() : folder.Left(slash);
    shellLink->SetPath(target);
    shellLink->SetWorkingDirectory(folder);
    shellLink->SetArguments(Empty(arguments) ? L"" : arguments);
    shellLink->SetIconLocation(Empty(icon) ? L"" : icon, 0);
    ComPtr<IPersistFile> file;
    // The link is saved through a second interface of the same object, so the fields set above are
    // what Save writes.
    if (FAILED(shellLink->QueryInterface(IID_IPersistFile, file.PutVoid())) || !file) return 0;
    return SUCCEEDED(file->Save(link, TRUE)) ? 1 : 0;
}

bool GetCommonDesktopPath(CString& folder) {
    CString found;
    if (!GetSpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY, found) || found.IsEmpty()) return false;
    folder = StripTrailingSlash(found);
    return true;
}

bool GetUserDesktopPath(CString& folder) {
    CString found;
    if (!GetSpecialFolder(CSIDL_DESKTOPDIRECTORY, found) || found.IsEmpty()) return false;
    folder = StripTrailingSlash(found);
    return true;
}

DesktopFolders GetDesktopFolders() {
    DesktopFolders desktops;
    // The results need no check: a folder that cannot be found leaves its field empty, and the
    // loops over both desktops skip empty ones.
    GetCommonDesktopPath(desktops.common);
    GetUserDesktopPath(desktops.user);
    return desktops;
}

bool IsPlainShortcutName(const wchar_t* fileName) {
    if (!IsPlainFileName(fileName)) return false;
    const CString name(fileName);
    // The longest name let through has 258 characters. Only leading dots are refused here, so
    // "a..b.lnk" passes this line.
    if (name.GetLength() >= MAX_PATH - 1 || name.Find(L"..") == 0) return false;
    // The length must exceed four, so a bare ".lnk" is refused; lower-casing a copy lets
    // "Game.LNK" through.
    return name.GetLength() > kLinkExtensionLength &&
           CString(name.Right(kLinkExtensionLength)).MakeLower() == kLinkExtension;
}

bool ShortcutOnDesktops(const DesktopFolders& desktops, const wchar_t* fileName) {
    if (!IsPlainShortcutName(fileName)) return false;
    for (const CString* desktop : {&desktops.common, &desktops.user}) {
        if (desktop->IsEmpty()) continue;
        CString folder = StripTrailingSlash(*desktop);
        // A result of 0 counts as found here, whereas CreateShortcut gives 0 for failure.
        if (FindFileInTree(folder, folder + L"\\" + fileName) == 0) return true;
    }
    return false;
}

ShortcutOutcome EnsureDesktopShortcut(const DesktopFolders& desktops, const wchar_t* fileName,
                                      const wchar_t* target, const wchar_t* arguments, const wchar_t* icon) {
    // Checked here as well because ShortcutOnDesktops answers false for such a name, which would
    // otherwise read as "not there yet" and lead on to creating it.
    if (!IsPlainShortcutName(fileName)) return ShortcutOutcome::Failed;
    if (ShortcutOnDesktops(desktops, fileName)) return ShortcutOutcome::AlreadyThere;
    for (const CString* desktop : {&desktops.common, &desktops.user}) {
        if (desktop->IsEmpty()) continue;
        CString link = StripTrailingSlash(*desktop) + L"\\" + fileName;
        // The first link saved ends the loop, so one call makes at most one. Failed is left for
        // when both desktops are empty or refuse the link.
        if (CreateShortcut(target, link, arguments, icon)) return ShortcutOutcome::Created;
    }
    return ShortcutOutcome::Failed;
}

bool ShortcutOnDesktops(const wchar_t* fileName) {
    return ShortcutOnDesktops(GetDesktopFolders(), fileName);
}

ShortcutOutcome EnsureDesktopShortcut(const wchar_t* fileName, const wchar_t* target,
                                      const wchar_t* arguments, const wchar_t* icon) {
    return EnsureDesktopShortcut(GetDesktopFolders(), fileName, target, arguments, icon);
}
