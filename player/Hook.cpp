/*
 * Mutes by rewriting code. An install records the first five bytes of waveOutWrite and prepares a
 * jump, Enable writes the jump, and Disable writes the recorded bytes back. While the jump stands,
 * a call lands in HookedWaveOutWrite and goes on to CallThrough, which puts the real bytes back
 * for the length of the call. m_lock is held through that call too, so calls through the hook run
 * one at a time, and a mute or unmute from another thread waits for the one under way.
 */
#include "player/Hook.h"

#include <cstring>

namespace {

// Holds the lock for a scope, so that the early returns of the methods below release it. The
// owning thread may enter a critical section again without blocking.
class LockGuard {
public:
    explicit LockGuard(CRITICAL_SECTION& lock) : m_lock(lock) { ::EnterCriticalSection(&m_lock); }
    ~LockGuard() { ::LeaveCriticalSection(&m_lock); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    CRITICAL_SECTION& m_lock;
};

constexpr int kAddressBits = sizeof(void*) * 8;
// The relay's code is 14 bytes, but memory is committed and protected in whole pages.
constexpr SIZE_T kRelaySize = 4096;
// A relative jump reaches 2 GB either way; the search stays well inside.
constexpr uint64_t kRelaySearchSpan = 0x70000000;

uint64_t AddressOf(const void* p) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

// The jump brings waveOutWrite's arguments and no object, so the calls are served by the
// process-wide hook.
MMRESULT WINAPI HookedWaveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
    return GetHook().CallThrough(device, header, size);
}

bool SilenceWaveBuffer(LPWAVEHDR header, UINT size) {
    // A smaller header could end before the fields read below.
    if (!header || size < sizeof(WAVEHDR)) return false;
    if (!(header->dwFlags & WHDR_PREPARED) || !header->lpData || header->dwBufferLength == 0) return false;
    // Only the samples change. Length and flags stay, so the buffer still plays for its usual
    // time.
    std::memset(header->lpData, 0, header->dwBufferLength);
    return true;
}

CHook& GetHook() {
    static CHook* hook = new CHook();
    return *hook;
}

// GetCurrentProcess gives a pseudo handle, which needs no closing.
CHook::CHook() : m_process(::GetCurrentProcess()), m_protect(&::VirtualProtect) {
    ::InitializeCriticalSection(&m_lock);
}

CHook::~CHook() {
    // The real bytes go back while the lock still exists, because Disable enters it.
    Disable();
    ::DeleteCriticalSection(&m_lock);
}

void CHook::SetProtect(ProtectFn protect) {
    LockGuard lock(m_lock);
    m_protect = protect ? protect : &::VirtualProtect;
}

int CHook::Install() {
    {
        LockGuard lock(m_lock);
        if (!m_winmm) m_winmm = ::LoadLibraryW(L"winmm.dll");
        if (!m_winmm) return 0;
    }
    auto target =
        reinterpret_cast<WaveOutWriteFn>(reinterpret_cast<void*>(::GetProcAddress(m_winmm, "waveOutWrite")));
    return InstallAt(target);
}

int CHook::InstallAt(WaveOutWriteFn target) {
    if (!target) return 0;
    LockGuard lock(m_lock);
    // The saved bytes belong to one function: taking another while the jump is in place would lose
    // what the first needs to be restored. The jump's offset depends on the function's address, so
    // a new target needs a new patch.
    if (target != m_target) {
        if (m_bEnabled) return 0;
        m_target = target;
        m_bPatchBuilt = false;
    }
    // While the jump is in place the function's first bytes are ours: the
    // bytes saved before it are kept, or an unmute would write the jump back.
    if (!m_bEnabled) {
        JumpPatch bytes = {};
        if (!ReadCode(bytes.data())) return 0;
        // A Disable whose write failed leaves the jump behind: not the original.
        if (!(m_bPatchBuilt && bytes == m_patch)) m_saved = bytes;
    }
    if (!m_bPatchBuilt && !BuildPatch()) return 0;
    return 1;
}

// Tries the direct jump first and looks for a relay only when the hook is out of reach, which
// cannot happen with 32-bit addresses. The flag is set once m_patch is complete, and Enable relies
// on it.
bool CHook::BuildPatch() {
    const uint64_t from = AddressOf(reinterpret_cast<void*>(m_target));
    const uint64_t hook = AddressOf(reinterpret_cast<void*>(&HookedWaveOutWrite));
    if (MakeRelativeJump(from, hook, kAddressBits, m_patch)) {
        m_bPatchBuilt = true;
        return true;
    }
    void* relay = RelayNear(from);
    if (!relay || !MakeRelativeJump(from, AddressOf(relay), kAddressBits, m_patch)) return false;
    m_bPatchBuilt = true;
    return true;
}

// Searches outwards from the function, below and then above at each distance, until a free region
// takes the page. With a granularity of 0x10000 and a target of 0x7FF812345678, base is
// 0x7FF812340000 and the first candidates are 0x7FF812330000 and 0x7FF812350000. A relay made
// earlier is used again if the target reaches it.
void* CHook::RelayNear(uint64_t target) {
    if (m_relay && IsWithinRelativeReach(target, AddressOf(m_relay))) return m_relay;
    SYSTEM_INFO info = {};
    ::GetSystemInfo(&info);
    const uint64_t granularity = info.dwAllocationGranularity ? info.dwAllocationGranularity : 0x10000;
    const uint64_t base = target & ~(granularity - 1);
    uint8_t* relay = nullptr;
    for (uint64_t distance = granularity; !relay && distance < kRelaySearchSpan; distance += granularity) {
        for (const uint64_t candidate : {base - distance, base + distance}) {
            void* address = reinterpret_cast<void*>(static_cast<uintptr_t>(candidate));
            MEMORY_BASIC_INFORMATION region = {};
            if (!::VirtualQuery(address, &region, sizeof(region)) || region.State != MEM_FREE) continue;
            relay = static_cast<uint8_t*>(
                ::VirtualAlloc(address, kRelaySize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
            if (relay) break;
        }
    }
    if (!relay) return nullptr;
    const AbsoluteJump code = MakeAbsoluteJump(AddressOf(reinterpret_cast<void*>(&HookedWaveOutWrite)));
    std::memcpy(relay, code.data(), code.size());
    DWORD old = 0;
    // Made executable only after the code is written, so the page is not writable and executable
    // at once.
    if (!::VirtualProtect(relay, kRelaySize, PAGE_EXECUTE_READ, &old)) {
        ::VirtualFree(relay, 0, MEM_RELEASE);
        return nullptr;
    }
    ::FlushInstructionCache(m_process, relay, code.size());
    m_relay = relay;
    return relay;
}

bool CHook::ReadCode(uint8_t* bytes) {
    void* target = reinterpret_cast<void*>(m_target);
    DWORD old = 0;
    // Asking for write access merely to read lets a function whose protection cannot be changed
    // fail at install already.
    if (!m_protect(target, kJumpPatchSize, PAGE_EXECUTE_READWRITE, &old)) return false;
    std::memcpy(bytes, target, kJumpPatchSize);
    DWORD ignored = 0;
    m_protect(target, kJumpPatchSize, old, &ignored);
    return true;
}

bool CHook::WriteCode(const uint8_t* bytes) {
    uint8_t* target = reinterpret_cast<uint8_t*>(m_target);
    // Never made non-executable: another thread may run the bytes around it.
    DWORD old = 0;
    if (!m_protect(target, kJumpPatchSize, PAGE_EXECUTE_READWRITE, &old)) return false;
    // When the five bytes lie inside one aligned quadword, a thread running
    // into them sees either the old or the new instruction, never half of each.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(target) & 7;
    // At offset 2 the patch covers bytes 2 to 6 and is swapped in as one quadword; at offset 4 it
    // would end at 9, past the quadword, and is copied plainly.
    if (offset + kJumpPatchSize <= 8) {
        auto* word = reinterpret_cast<volatile LONG64*>(target - offset);
        LONG64 expected = *word;
        // The three bytes around the patch are taken from the value last seen. If the quadword
        // changed in between, the exchange fails and the loop tries again with what it found
        // there.
        for (;;) {
            LONG64 wanted = expected;
            std::memcpy(reinterpret_cast<uint8_t*>(&wanted) + offset, bytes, kJumpPatchSize);
            const LONG64 seen = ::InterlockedCompareExchange64(word, wanted, expected);
            if (seen == expected) break;
            expected = seen;
        }
    } else {
        std::memcpy(target, bytes, kJumpPatchSize);
    }
    DWORD ignored = 0;
    m_protect(target, kJumpPatchSize, old, &ignored);
    ::FlushInstructionCache(m_process, target, kJumpPatchSize);
    return true;
}

void CHook::Enable() {
    LockGuard lock(m_lock);
    if (!m_target || !m_bPatchBuilt) return;
    // The flag follows a successful write, so a failed mute is not reported as enabled.
    if (WriteCode(m_patch.data())) m_bEnabled = true;
}

void CHook::Disable() {
    LockGuard lock(m_lock);
    if (!m_target || !m_bEnabled) return;
    // Off even when the write fails: the next call through the hook then
    // restores the bytes and does not patch again.
    m_bEnabled = false;
    WriteCode(m_saved.data());
}

// A thread may have jumped here before a Disable and get the lock only after it. The flag is off
// by then, so its buffer keeps its sound and no jump is written back.
MMRESULT CHook::CallThrough(HWAVEOUT device, LPWAVEHDR header, UINT size) {
    LockGuard lock(m_lock);
    if (m_bEnabled) SilenceWaveBuffer(header, size);
    // Without the real bytes back the call would come straight here again.
    if (!WriteCode(m_saved.data())) return MMSYSERR_ERROR;
    const MMRESULT result = m_target(device, header, size);
    if (m_bEnabled) WriteCode(m_patch.data());
    return result;
}

bool CHook::IsEnabled() const {
    LockGuard lock(m_lock);
    return m_bEnabled;
}

JumpPatch CHook::SavedBytes() const {
    LockGuard lock(m_lock);
    return m_saved;
}

JumpPatch CHook::PatchBytes() const {
    LockGuard lock(m_lock);
    return m_patch;
}

bool CHook::UsesRelay() const {
    LockGuard lock(m_lock);
    // A relay may remain from an earlier target, so having one proves nothing; the direct jump is
    // tried again into a scratch patch.
    if (!m_bPatchBuilt || !m_relay) return false;
    JumpPatch direct = {};
    return !MakeRelativeJump(AddressOf(reinterpret_cast<void*>(m_target)),
                             AddressOf(reinterpret_cast<void*>(&HookedWaveOutWrite)), kAddressBits, direct);
}
