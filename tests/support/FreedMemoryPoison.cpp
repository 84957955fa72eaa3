/*
 * Replaces the executable's global new and delete so that, while at least one scope object lives,
 * deleted blocks are overwritten and queued instead of freed. Every form of delete ends in
 * Release, which frees at once when no scope is open. The queue is a fixed ring under one lock,
 * and the end of the last scope empties it.
 */
#include "tests/support/FreedMemoryPoison.h"

#include <windows.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Held blocks: a ring, bounded by count and by bytes, so that a long test
// does not keep every block it ever freed.
constexpr size_t kHeldMax = 1 << 16;
constexpr size_t kHeldBytesMax = size_t(256) << 20;

std::atomic<long> g_scopes{0};
// The ring is plain static storage: holding a block allocates nothing, so Release cannot re-enter
// the allocator while it has the lock.
SRWLOCK g_lock = SRWLOCK_INIT;
void* g_held[kHeldMax];
size_t g_heldSize[kHeldMax];
size_t g_first = 0;
size_t g_count = 0;
size_t g_bytes = 0;
size_t g_filled = 0;

// Under g_lock.
void FreeOldest() {
    std::free(g_held[g_first]);
    g_bytes -= g_heldSize[g_first];
    g_first = (g_first + 1) % kHeldMax;
    --g_count;
}

void Release(void* block) noexcept {
    if (!block) return;
    if (g_scopes.load() == 0) {
        std::free(block);
        return;
    }
    // _msize gives the heap's size for the block and needs a pointer from malloc, as Allocate and
    // the nothrow forms return.
    const size_t size = _msize(block);
    std::memset(block, FreedMemoryPoison::kFreedFill, size);
    ::AcquireSRWLockExclusive(&g_lock);
    ++g_filled;
    while (g_count > 0 && (g_count == kHeldMax || g_bytes + size > kHeldBytesMax)) FreeOldest();
    // A block above the byte limit empties the ring and is then held alone. The slot wraps: first
    // 65535 with count 2 gives 65537 % 65536 = 1.
    const size_t slot = (g_first + g_count) % kHeldMax;
    g_held[slot] = block;
    g_heldSize[slot] = size;
    ++g_count;
    g_bytes += size;
    ::ReleaseSRWLockExclusive(&g_lock);
}

// Zero bytes become one, so a null from malloc means failure. The new-handler must free memory,
// throw or end the process, or the loop goes on.
void* Allocate(size_t size) {
    for (;;) {
        if (void* block = std::malloc(size ? size : 1)) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

FreedMemoryPoison::FreedMemoryPoison() {
    ++g_scopes;
}

FreedMemoryPoison::~FreedMemoryPoison() {
    if (--g_scopes != 0) return;
    ::AcquireSRWLockExclusive(&g_lock);
    while (g_count > 0) FreeOldest();
    ::ReleaseSRWLockExclusive(&g_lock);
}

size_t FreedMemoryPoison::FilledCount() {
    ::AcquireSRWLockShared(&g_lock);
    const size_t filled = g_filled;
    ::ReleaseSRWLockShared(&g_lock);
    return filled;
}

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, size_t) noexcept {
    Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    Release(block);
}
