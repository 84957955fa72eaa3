// Cases the test run's own checks run through the run (tests/tools/
// check_run_ctest.py, class UnderWine): a program built as every test
// program is (vel_gtest_program), whose cases fault, end before their
// verdict, pass with parameters, or leave programs of theirs running. None of
// them is a test of the suite: the checks register them in a scratch project
// and read what the run made of them.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

void WriteThroughNull() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

std::wstring OwnPath() {
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// Starts this program running the disabled case `name` (one that sleeps),
// with no window and no handle kept.
DWORD StartSleeper(const wchar_t* name) {
    std::wstring command = L"\"" + OwnPath() + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + name;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return 0;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return started.dwProcessId;
}

}  // namespace

TEST(Faults, InItsBody) {
    WriteThroughNull();
}

class SkipsThenFaults : public ::testing::Test {
protected:
    void TearDown() override { WriteThroughNull(); }
};

TEST_F(SkipsThenFaults, InItsTearDown) {
    GTEST_SKIP() << "skipped before its tear-down";
}

// A program ended from outside, or a fault that Wine ends with code 0, looks
// like this to the run.
TEST(Verdict, ExitsZeroBeforeItsVerdict) {
    std::fflush(stdout);
    ::ExitProcess(0);
}

class Parameterised : public ::testing::TestWithParam<int> {};

TEST_P(Parameterised, Passes) {
    EXPECT_GT(GetParam(), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, Parameterised, ::testing::Values(3, 5));

// A child that starts a grandchild, both sleeping until ended.
TEST(Children, DISABLED_SleepsWithAChild) {
    ASSERT_NE(StartSleeper(L"Children.DISABLED_Sleeps"), 0u);
    ::Sleep(INFINITE);
}

TEST(Children, DISABLED_Sleeps) {
    ::Sleep(INFINITE);
}

// Hangs until its time-out ends it, with a child and a grandchild running.
TEST(Children, HangWithTheCase) {
    ASSERT_NE(StartSleeper(L"Children.DISABLED_SleepsWithAChild"), 0u);
    std::printf("started the children\n");
    std::fflush(stdout);
    ::Sleep(INFINITE);
}

// Passes, leaving a child and a grandchild running.
TEST(Children, OutliveTheCase) {
    ASSERT_NE(StartSleeper(L"Children.DISABLED_SleepsWithAChild"), 0u);
}
