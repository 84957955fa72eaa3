/*
 * Turns the process's command line into a PlayerLaunch. SplitCommandLine makes the words,
 * ParsePlayerArguments takes the client window from word 1, and SplitLaunchArgument cuts word 2
 * into URL and flag.
 */
#include "player/PlayerCommandLine.h"

// After windows.h, which it needs.
#include <shellapi.h>

#include "shell/common/CopyData.h"

void SplitLaunchArgument(const CString& argument, CString& url, CString& flag) {
    url.Empty();
    flag.Empty();
    // "a,b,1" has its last comma at 3: url becomes "a,b" and flag "1".
    const int comma = argument.ReverseFind(L',');
    if (comma < 0) {
        flag = argument;
        return;
    }
    url = argument.Left(comma);
    flag = argument.Mid(comma + 1);
}

bool ParsePlayerArguments(const std::vector<CString>& arguments, PlayerLaunch& launch) {
    launch = PlayerLaunch();
    if (arguments.size() < 2) return false;
    launch.clientWnd = ParseHandleText(arguments[1]);
    SplitLaunchArgument(arguments.size() > 2 ? arguments[2] : CString(), launch.url, launch.flag);
    launch.autoShortcut = launch.flag == L"1";
    return true;
}

std::vector<CString> SplitCommandLine(const wchar_t* commandLine) {
    std::vector<CString> words;
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(commandLine ? commandLine : L"", &count);
    if (!argv) return words;
    // The array and its strings are one block, so they are read before the single LocalFree.
    for (int i = 0; i < count; ++i) words.push_back(argv[i]);
    ::LocalFree(argv);
    return words;
}
