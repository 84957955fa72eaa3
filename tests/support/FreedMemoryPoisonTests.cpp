// The freed-memory fill that window tests use to make a use after free
// fail: blocks deleted while it lives are filled and not reused; before and
// after it, delete is the heap's own.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "tests/support/FreedMemoryPoison.h"

namespace {

struct Record {
    int value = 7;
    std::function<int()> call;
};

// Whether every byte of a block reads as the fill (the test reads freed
// memory on purpose: the fill holds it back from reuse).
bool Filled(const volatile unsigned char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != FreedMemoryPoison::kFreedFill) return false;
    }
    return true;
}

}  // namespace

TEST(FreedMemoryPoison, BlocksDeletedWhileItLivesAreFilledAndNotReused) {
    const size_t before = FreedMemoryPoison::FilledCount();
    {
        FreedMemoryPoison poison;
        auto* record = new Record;
        record->call = [] { return 1; };
        const auto* bytes = reinterpret_cast<const unsigned char*>(record);
        delete record;
        EXPECT_TRUE(Filled(bytes, sizeof(Record)));
        // New blocks of the same size never land on the held one, also
        // when another thread frees.
        for (int i = 0; i < 1000; ++i) {
            auto fresh = std::make_unique<Record>();
            EXPECT_NE(reinterpret_cast<const unsigned char*>(fresh.get()), bytes);
        }
        std::thread([] { delete new Record; }).join();
        EXPECT_TRUE(Filled(bytes, sizeof(Record)));
    }
    EXPECT_GE(FreedMemoryPoison::FilledCount(), before + 1002);

    // Without one, delete fills nothing.
    const size_t after = FreedMemoryPoison::FilledCount();
    delete new Record;
    EXPECT_EQ(FreedMemoryPoison::FilledCount(), after);
}
