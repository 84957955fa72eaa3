// A file written under a delete mark: kept only when its owner says so, and
// gone otherwise, when it is closed, when its process ends on its own while
// another thread still writes it, and when its process is killed.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/net/PendingFile.h"
#include "tests/support/Harness.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Utf8.h"

using harness::Process;
using harness::StartOwnDisabledCase;
using harness::WaitUntil;

namespace {

const wchar_t kFolderVar[] = L"VEL_PENDING_FILE_FOLDER";
const wchar_t kEndVar[] = L"VEL_PENDING_FILE_END";
const wchar_t kSignalVar[] = L"VEL_PENDING_FILE_SIGNAL";

TEST(PendingFile, WhatIsNotKeptGoesWhenClosedAndWhatIsKeptStaysWhole) {
    TestFolder folder(L"pending");
    {
        PendingFile dropped;
        ASSERT_TRUE(dropped.CreateIn(folder.Path()));
        ASSERT_TRUE(dropped.Write("half a body"));
        EXPECT_EQ(folder.FileNames().size(), 1u) << "it is there while written";
        // Nobody else opens it meanwhile: no reader meets half a body.
        EXPECT_EQ(::CreateFileW(dropped.Path(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
    }
    EXPECT_TRUE(folder.FileNames().empty());

    PendingFile discarded;
    ASSERT_TRUE(discarded.Open(folder / L"entry.ini", CREATE_ALWAYS));
    ASSERT_TRUE(discarded.Write("x"));
    discarded.Discard();
    EXPECT_TRUE(folder.FileNames().empty());

    const std::string body(300000, 'b');
    PendingFile kept;
    ASSERT_TRUE(kept.CreateIn(folder.Dir()));
    const CString path = kept.Path();
    ASSERT_TRUE(kept.Write(body));
    EXPECT_TRUE(kept.Keep());
    EXPECT_EQ(ReadBytes(path.str()), body);
    // Two files in one folder never share a name.
    PendingFile second;
    ASSERT_TRUE(second.CreateIn(folder.Path()));
    EXPECT_NE(second.Path(), path);
}

// The child's part: a file written by a thread that never stops, then the
// end the parent asked for (its own exit, or a kill by the parent).
TEST(DISABLED_PendingFileChild, WritesUntilItsProcessEnds) {
    wchar_t folder[MAX_PATH] = {}, end[16] = {}, signal[MAX_PATH] = {};
    ASSERT_NE(::GetEnvironmentVariableW(kFolderVar, folder, MAX_PATH), 0u);
    ASSERT_NE(::GetEnvironmentVariableW(kSignalVar, signal, MAX_PATH), 0u);
    ::GetEnvironmentVariableW(kEndVar, end, 16);
    auto* file = new PendingFile();  // never closed by this process
    ASSERT_TRUE(file->CreateIn(folder));
    std::thread([file] {
        for (;;) {
            file->Write(std::string(1000, 'w'));
            ::Sleep(20);
        }
    }).detach();
    ASSERT_TRUE(WaitUntil([&] { return ::GetFileSize(file->Handle(), nullptr) >= 3000; }, 30000));
    ASSERT_TRUE(WriteBytes(signal, "1"));
    // Once the parent has seen the file, it takes the signal back.
    if (std::wstring(end) == L"exit" &&
        WaitUntil([&] { return ::GetFileAttributesW(signal) == INVALID_FILE_ATTRIBUTES; }, 60000)) {
        ::ExitProcess(0);
    }
    ::Sleep(INFINITE);  // the parent kills it
}

TEST(PendingFile, ItsFileIsGoneOnceItsProcessHasEndedWhileStillWriting) {
    for (const wchar_t* end : {L"exit", L"kill"}) {
        SCOPED_TRACE(Narrow(end));
        TestFolder folder(L"pendingchild"), signals(L"pendingsignal");
        const CString signal = signals / L"writing";
        Process child = StartOwnDisabledCase("DISABLED_PendingFileChild.WritesUntilItsProcessEnds",
                                             {{kFolderVar, folder.Path()}, {kSignalVar, signal}, {kEndVar, end}});
        ASSERT_TRUE(WaitUntil([&] { return ReadBytes(signal.str()) == "1"; }, 60000))
            << "the child never wrote";
        EXPECT_EQ(folder.FileNames().size(), 1u) << "its file is there while it writes";
        ::DeleteFileW(signal);
        if (std::wstring(end) == L"kill") child.Kill();
        ASSERT_TRUE(child.WaitForExit(60000));
        EXPECT_TRUE(WaitUntil([&] { return folder.FileNames().empty(); }, 30000)) << "the half file stayed";
    }
}

}  // namespace
