// The seams' stand-ins: each is in the registry of stand-ins alive from the
// moment it is made (or copied) until it goes, on any thread; one reached
// names itself to the error output and to the program's reporter, then
// ends the process.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/Seam.h"

namespace {

using Names = std::vector<std::string>;
using NetworkCheck = std::function<bool()>;
using Fetch = std::function<std::string(const std::string& url)>;

NetworkCheck NetworkStandIn() { return SeamNotGiven<NetworkCheck>("TestSeams::isNetworkAlive"); }
Fetch FetchStandIn() { return SeamNotGiven<Fetch>("TestSeams::fetch"); }

// Each test starts with no stand-in alive (a stand-in left by another test
// of this program would be a fault of that test).
class SeamStandInTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SeamStandInsAlive(), Names()); }
    void TearDown() override { EXPECT_EQ(SeamStandInsAlive(), Names()) << "a stand-in outlived its seam"; }
};

}  // namespace

TEST_F(SeamStandInTest, AStandInIsAliveFromItsMakingUntilItIsGivenOrGone) {
    {
        NetworkCheck seam = NetworkStandIn();
        EXPECT_EQ(SeamStandInsAlive(), Names{"TestSeams::isNetworkAlive"});
        EXPECT_FALSE(SeamGiven(seam));
        // Given its function, the seam holds no stand-in any more.
        seam = [] { return true; };
        EXPECT_TRUE(SeamGiven(seam));
        EXPECT_EQ(SeamStandInsAlive(), Names());
    }
    {
        Fetch fetch = FetchStandIn();
        NetworkCheck seam = NetworkStandIn();
        EXPECT_EQ(SeamStandInsAlive(), (Names{"TestSeams::fetch", "TestSeams::isNetworkAlive"}));
    }
    EXPECT_EQ(SeamStandInsAlive(), Names());
    {
        // Emptied, it holds nothing either.
        NetworkCheck seam = NetworkStandIn();
        seam = nullptr;
        EXPECT_EQ(SeamStandInsAlive(), Names());
    }
}

TEST_F(SeamStandInTest, EveryCopyIsAliveUntilTheLastOneGoes) {
    auto* first = new NetworkCheck(NetworkStandIn());
    NetworkCheck copy = *first;
    NetworkCheck assigned = [] { return false; };
    assigned = copy;
    delete first;
    EXPECT_EQ(SeamStandInsAlive(), Names{"TestSeams::isNetworkAlive"}) << "two copies are left";
    copy = [] { return true; };
    EXPECT_EQ(SeamStandInsAlive(), Names{"TestSeams::isNetworkAlive"}) << "one copy is left";
    assigned = [] { return true; };
    EXPECT_EQ(SeamStandInsAlive(), Names());
}

TEST_F(SeamStandInTest, AMovedStandInIsAliveWhereverItWent) {
    NetworkCheck from = NetworkStandIn();
    NetworkCheck to = std::move(from);
    EXPECT_FALSE(SeamGiven(to));
    EXPECT_EQ(SeamStandInsAlive(), Names{"TestSeams::isNetworkAlive"});
    from = [] { return true; };
    EXPECT_EQ(SeamStandInsAlive(), Names{"TestSeams::isNetworkAlive"});
    to = [] { return true; };
    EXPECT_EQ(SeamStandInsAlive(), Names());

    // In a struct, copied and moved as the seam structs are.
    struct Seams {
        NetworkCheck isNetworkAlive = NetworkStandIn();
        Fetch fetch = FetchStandIn();
    };
    std::vector<Seams> all(3);
    std::vector<Seams> moved = std::move(all);
    all = moved;
    for (Seams& seams : moved) seams.fetch = [](const std::string& url) { return url; };
    EXPECT_EQ(SeamStandInsAlive(), (Names{"TestSeams::fetch", "TestSeams::isNetworkAlive"}));
    for (Seams& seams : all) seams = moved.front();
    EXPECT_EQ(SeamStandInsAlive(), Names{"TestSeams::isNetworkAlive"});
    for (Seams& seams : all) seams.isNetworkAlive = [] { return true; };
    for (Seams& seams : moved) seams.isNetworkAlive = [] { return true; };
    EXPECT_EQ(SeamStandInsAlive(), Names());
}

// Worker threads copy seams into their jobs and drop them there, while
// another reads the registry.
TEST_F(SeamStandInTest, StandInsMadeCopiedAndDroppedOnManyThreadsLeaveNothingBehind) {
    const NetworkCheck shared = NetworkStandIn();
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker) {
        workers.emplace_back([&shared] {
            for (int round = 0; round < 2000; ++round) {
                NetworkCheck copy = shared;
                Fetch own = FetchStandIn();
                std::vector<NetworkCheck> more(3, copy);
                own = nullptr;
            }
        });
    }
    // GoogleTest's assertions are not for other threads (it is built
    // without threads here): the reader counts what it saw.
    std::atomic<int> oddReadings{0};
    workers.emplace_back([&oddReadings] {
        for (int round = 0; round < 2000; ++round) {
            Names alive = SeamStandInsAlive();
            if (alive.empty() || alive.size() > 2u) ++oddReadings;
        }
    });
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(oddReadings.load(), 0);
    EXPECT_EQ(SeamStandInsAlive(), Names{"TestSeams::isNetworkAlive"});
}

namespace {

void ReportToErrorOutput(const char* name) {
    std::fprintf(stderr, "reported: %s\n", name);
    std::fflush(stderr);
}

// A reporter that itself reaches a stand-in.
void ReportThroughAStandIn(const char* name) {
    ReportToErrorOutput(name);
    FetchStandIn()("http://127.0.0.1/");
}

// Sets a reporter for one test.
class SeamReporterTest : public ::testing::Test {
protected:
    void TearDown() override { SetSeamReporter(m_previous); }
    void Use(SeamReporter reporter) { m_previous = SetSeamReporter(reporter); }

private:
    SeamReporter m_previous = nullptr;
};

}  // namespace

TEST_F(SeamReporterTest, AStandInReachedNamesItselfToTheReporterAndEndsTheProcess) {
    Use(&ReportToErrorOutput);
    EXPECT_EQ(SetSeamReporter(&ReportToErrorOutput), &ReportToErrorOutput);
    NetworkCheck seam = NetworkStandIn();
    // (GoogleTest's regular expressions on Windows match within one line.)
    EXPECT_EXIT(seam(), ::testing::ExitedWithCode(3), "seam not given: TestSeams::isNetworkAlive");
    EXPECT_EXIT(seam(), ::testing::ExitedWithCode(3), "reported: TestSeams::isNetworkAlive");
    // On a worker thread, where the update check calls its seams.
    EXPECT_EXIT(std::thread([&seam] { seam(); }).join(), ::testing::ExitedWithCode(3),
                "reported: TestSeams::isNetworkAlive");
}

// Reported again, the reporter would reach its stand-in again, without end,
// until the stack ran out: the process would not end with 3.
TEST_F(SeamReporterTest, AStandInReachedByTheReporterEndsTheProcessWithoutASecondReport) {
    Use(&ReportThroughAStandIn);
    NetworkCheck seam = NetworkStandIn();
    EXPECT_EXIT(seam(), ::testing::ExitedWithCode(3), "seam not given: TestSeams::fetch");
}

TEST_F(SeamReporterTest, WithoutAReporterTheErrorOutputStillNamesTheSeam) {
    Use(nullptr);
    Fetch seam = FetchStandIn();
    EXPECT_EXIT(seam("http://127.0.0.1/"), ::testing::ExitedWithCode(3), "seam not given: TestSeams::fetch");
}
