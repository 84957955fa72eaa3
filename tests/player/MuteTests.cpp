// Muting for real on the prefix's null sound output, in a program that does
// not import the multimedia library (the redirection has to load it): the
// Core Audio session's mute state, and waveOut buffers that reach the device
// zeroed while muted and untouched after, with the function's first bytes
// checked after every unmute.

#include <gtest/gtest.h>

#include <windows.h>

#include <audiopolicy.h>
#include <mmdeviceapi.h>
#include <mmsystem.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/ComPtr.h"
#include "player/AudioSession.h"
#include "player/Hook.h"

namespace {

const CLSID kClsidEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
const IID kIidEnumerator = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
// The newer session manager, which every Core Audio of Windows 7 on and Wine's hand out.
const IID kIidSessionManager = {0x77AA99A0, 0x1BD6, 0x484F, {0x8B, 0xC7, 0x2C, 0x65, 0x4C, 0x9A, 0x9B, 0x6F}};

// The mute state of this process's default session, read through interfaces
// of the test's own; -1 when it cannot be read.
int SessionMuteState() {
    ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(
            ::CoCreateInstance(kClsidEnumerator, nullptr, CLSCTX_ALL, kIidEnumerator, enumerator.PutVoid())))
        return -1;
    ComPtr<IMMDevice> device;
    if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, device.Put()))) return -1;
    ComPtr<IAudioSessionManager> manager;
    if (FAILED(device->Activate(kIidSessionManager, CLSCTX_ALL, nullptr, manager.PutVoid()))) return -1;
    ComPtr<ISimpleAudioVolume> volume;
    if (FAILED(manager->GetSimpleAudioVolume(nullptr, FALSE, volume.Put()))) return -1;
    BOOL muted = FALSE;
    if (FAILED(volume->GetMute(&muted))) return -1;
    return muted ? 1 : 0;
}

// The waveOut functions of the library the redirection loaded.
struct WaveOut {
    decltype(&waveOutOpen) open = nullptr;
    decltype(&waveOutClose) close = nullptr;
    decltype(&waveOutPrepareHeader) prepare = nullptr;
    decltype(&waveOutUnprepareHeader) unprepare = nullptr;
    WaveOutWriteFn write = nullptr;
    decltype(&waveOutReset) reset = nullptr;

    bool Load() {
        HMODULE winmm = ::GetModuleHandleW(L"winmm.dll");
        if (!winmm) return false;
        open =
            reinterpret_cast<decltype(open)>(reinterpret_cast<void*>(::GetProcAddress(winmm, "waveOutOpen")));
        close = reinterpret_cast<decltype(close)>(
            reinterpret_cast<void*>(::GetProcAddress(winmm, "waveOutClose")));
        prepare = reinterpret_cast<decltype(prepare)>(
            reinterpret_cast<void*>(::GetProcAddress(winmm, "waveOutPrepareHeader")));
        unprepare = reinterpret_cast<decltype(unprepare)>(
            reinterpret_cast<void*>(::GetProcAddress(winmm, "waveOutUnprepareHeader")));
        write = reinterpret_cast<WaveOutWriteFn>(
            reinterpret_cast<void*>(::GetProcAddress(winmm, "waveOutWrite")));
        reset = reinterpret_cast<decltype(reset)>(
            reinterpret_cast<void*>(::GetProcAddress(winmm, "waveOutReset")));
        return open && close && prepare && unprepare && write && reset;
    }
};

// One open output device of 8-bit mono at 8 kHz.
class Device {
public:
    explicit Device(const WaveOut& api) : m_api(api) {
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = 8000;
        format.wBitsPerSample = 8;
        format.nBlockAlign = 1;
        format.nAvgBytesPerSec = 8000;
        m_opened = api.open(&m_device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
    }
    ~Device() {
        if (!m_opened) return;
        m_api.reset(m_device);
        m_api.close(m_device);
    }
    bool IsOpen() const { return m_opened; }

    // Plays a buffer of 0xAA bytes to its end; what the buffer holds
    // afterwards, or empty when the write failed or never completed.
    std::vector<unsigned char> Play(size_t bytes, MMRESULT* result = nullptr) {
        std::vector<unsigned char> buffer(bytes, 0xAA);
        WAVEHDR header = {};
        header.lpData = reinterpret_cast<LPSTR>(buffer.data());
        header.dwBufferLength = static_cast<DWORD>(buffer.size());
        if (m_api.prepare(m_device, &header, sizeof(header)) != MMSYSERR_NOERROR) return {};
        const MMRESULT written = m_api.write(m_device, &header, sizeof(header));
        if (result) *result = written;
        bool done = written == MMSYSERR_NOERROR;
        const ULONGLONG deadline = ::GetTickCount64() + 10000;
        while (done && !(header.dwFlags & WHDR_DONE)) {
            if (::GetTickCount64() > deadline) {
                done = false;
                m_api.reset(m_device);
                break;
            }
            ::Sleep(1);
        }
        m_api.unprepare(m_device, &header, sizeof(header));
        if (!done) return {};
        return buffer;
    }

private:
    const WaveOut& m_api;
    HWAVEOUT m_device = nullptr;
    bool m_opened = false;
};

bool AllBytes(const std::vector<unsigned char>& bytes, unsigned char value) {
    if (bytes.empty()) return false;
    for (unsigned char b : bytes) {
        if (b != value) return false;
    }
    return true;
}

JumpPatch FirstBytes(const void* function) {
    JumpPatch bytes = {};
    std::memcpy(bytes.data(), function, bytes.size());
    return bytes;
}

// A stand-in of waveOutWrite's type in this program, near the hook, so the
// jump reaches the hook directly.
std::atomic<int> g_fakeCalls{0};
std::atomic<int> g_fakeZeroedCalls{0};
__attribute__((noinline)) MMRESULT WINAPI FakeWaveOutWrite(HWAVEOUT, LPWAVEHDR header, UINT) {
    g_fakeCalls.fetch_add(1);
    if (header && header->lpData && header->lpData[0] == 0) g_fakeZeroedCalls.fetch_add(1);
    return MMSYSERR_NOERROR;
}
// Called through this, so the compiler cannot call the stand-in directly.
WaveOutWriteFn volatile g_fakeEntry = &FakeWaveOutWrite;

MMRESULT CallFake(unsigned char fill, DWORD flags = WHDR_PREPARED, UINT size = sizeof(WAVEHDR)) {
    char data[16];
    std::memset(data, fill, sizeof(data));
    WAVEHDR header = {};
    header.lpData = data;
    header.dwBufferLength = sizeof(data);
    header.dwFlags = flags;
    return g_fakeEntry(nullptr, &header, size);
}

BOOL WINAPI RefuseProtect(LPVOID, SIZE_T, DWORD, PDWORD) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

class ComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override {
        CloseAudioSession();
        ::CoUninitialize();
    }
};
const auto* const g_comEnvironment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

}  // namespace

// Runs first (the file's order): nothing has opened a session yet.
// Wine makes a new session for every request of a process's default session
// (measured: a mute set through one ISimpleAudioVolume reads back unmuted
// through the next one, even of the same manager), so what is checked here
// is that each step reaches a real session volume: a read-back of the mute
// state works only where the default session is shared, as on Windows.
TEST(CoreAudioMute, MuteAndUnmuteReachTheSessionVolume) {
    EXPECT_FALSE(IsAudioSessionOpen());
    EXPECT_EQ(SetSessionMute(FALSE), FALSE) << "an unmute before any opening";

    IMMDeviceEnumerator* first = OpenAudioSession();
    ASSERT_NE(first, nullptr) << "the null output gives a session";
    EXPECT_TRUE(IsAudioSessionOpen());
    EXPECT_EQ(SetSessionMute(TRUE), TRUE);
    EXPECT_EQ(SetSessionMute(FALSE), TRUE);
    EXPECT_TRUE(IsAudioSessionOpen()) << "the interfaces stay held after an unmute";
    EXPECT_GE(SessionMuteState(), 0) << "the test's own reader reaches a session too";

    // A second mute opens again, releasing the old interfaces first.
    ASSERT_NE(OpenAudioSession(), nullptr);
    EXPECT_EQ(SetSessionMute(TRUE), TRUE);
    EXPECT_EQ(SetSessionMute(FALSE), TRUE);

    CloseAudioSession();
    EXPECT_FALSE(IsAudioSessionOpen());
    EXPECT_EQ(SetSessionMute(TRUE), FALSE) << "closed: nothing to mute";
}

TEST(WaveOutMute, BuffersArriveZeroedWhileMutedAndUntouchedAfter) {
    ASSERT_EQ(::GetModuleHandleW(L"winmm.dll"), nullptr) << "the test program must not load it itself";
    CHook& hook = GetHook();
    ASSERT_EQ(hook.Install(), 1);
    WaveOut api;
    ASSERT_TRUE(api.Load()) << "Install loads and keeps the library";
    const JumpPatch original = FirstBytes(reinterpret_cast<void*>(api.write));
    EXPECT_EQ(hook.SavedBytes(), original);

    // Where the library lies beyond a direct jump, the patch goes through a relay.
    const bool beyondReach = !IsWithinRelativeReach(reinterpret_cast<uintptr_t>(api.write),
                                                    reinterpret_cast<uintptr_t>(&HookedWaveOutWrite));
    EXPECT_EQ(hook.UsesRelay(), beyondReach);
    RecordProperty("relay", beyondReach ? "yes" : "no");

    Device device(api);
    ASSERT_TRUE(device.IsOpen());
    ASSERT_TRUE(AllBytes(device.Play(800), 0xAA)) << "sound on: the buffer is the game's";

    hook.Enable();
    ASSERT_TRUE(hook.IsEnabled());
    EXPECT_EQ(FirstBytes(reinterpret_cast<void*>(api.write)), hook.PatchBytes());
    MMRESULT result = MMSYSERR_ERROR;
    EXPECT_TRUE(AllBytes(device.Play(800, &result), 0x00)) << "muted: the device gets silence";
    EXPECT_EQ(result, MMSYSERR_NOERROR) << "the real function's result comes back";
    EXPECT_EQ(FirstBytes(reinterpret_cast<void*>(api.write)), hook.PatchBytes())
        << "patched again after the call";

    hook.Disable();
    EXPECT_FALSE(hook.IsEnabled());
    EXPECT_EQ(FirstBytes(reinterpret_cast<void*>(api.write)), original);
    EXPECT_TRUE(AllBytes(device.Play(800), 0xAA)) << "unmuted: untouched";
}

TEST(WaveOutMute, EveryUnmuteRestoresTheOriginalBytes) {
    CHook& hook = GetHook();
    ASSERT_EQ(hook.Install(), 1);
    WaveOut api;
    ASSERT_TRUE(api.Load());
    const JumpPatch original = FirstBytes(reinterpret_cast<void*>(api.write));
    Device device(api);
    ASSERT_TRUE(device.IsOpen());
    for (int i = 0; i < 100; ++i) {
        // Each mute installs again, as the toggle does.
        ASSERT_EQ(hook.Install(), 1);
        hook.Enable();
        if (i % 25 == 0) {
            ASSERT_TRUE(AllBytes(device.Play(80), 0x00)) << i;
        }
        hook.Disable();
        ASSERT_EQ(FirstBytes(reinterpret_cast<void*>(api.write)), original) << "after unmute " << i;
    }
    // A second Install while muted keeps the original bytes, not the jump.
    hook.Enable();
    ASSERT_EQ(hook.Install(), 1);
    EXPECT_EQ(hook.SavedBytes(), original);
    hook.Disable();
    EXPECT_EQ(FirstBytes(reinterpret_cast<void*>(api.write)), original);
}

TEST(WaveOutMute, WritersAgainstTogglesNeverCrashAndEndUnmuted) {
    CHook& hook = GetHook();
    ASSERT_EQ(hook.Install(), 1);
    WaveOut api;
    ASSERT_TRUE(api.Load());
    const JumpPatch original = FirstBytes(reinterpret_cast<void*>(api.write));

    constexpr int kWriters = 4;
    // Each writer plays this often while the toggles go on, however slow the machine.
    constexpr int kPlaysEach = 3;
    std::atomic<bool> stop{false};
    std::atomic<int> plays{0};
    std::atomic<int> playsOf[kWriters] = {};
    std::atomic<int> running{kWriters};
    std::atomic<int> failures{0};
    std::atomic<int> zeroedAfterStop{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            Device device(api);
            if (!device.IsOpen()) {
                failures.fetch_add(1);
                running.fetch_sub(1);
                return;
            }
            while (!stop.load()) {
                const std::vector<unsigned char> played = device.Play(32);
                if (played.empty()) failures.fetch_add(1);
                plays.fetch_add(1);
                playsOf[w].fetch_add(1);
            }
            // Begun after the last unmute: must play as written.
            if (!AllBytes(device.Play(32), 0xAA)) zeroedAfterStop.fetch_add(1);
        });
    }
    const auto allPlayed = [&] {
        for (const std::atomic<int>& count : playsOf)
            if (count.load() < kPlaysEach) return false;
        return true;
    };
    // At least a thousand toggles, and on until every writer has played
    // (while any writer still runs).
    for (int i = 0; (i < 1000 || !allPlayed()) && running.load() > 0; ++i) {
        if (i % 2 == 0) {
            hook.Install();
            hook.Enable();
        } else {
            hook.Disable();
        }
        if (i % 50 == 0) ::Sleep(1);
    }
    hook.Disable();
    stop.store(true);
    for (std::thread& writer : writers) writer.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(plays.load(), kWriters * kPlaysEach);
    for (int w = 0; w < kWriters; ++w) EXPECT_GE(playsOf[w].load(), kPlaysEach) << "writer " << w;
    EXPECT_EQ(zeroedAfterStop.load(), 0);
    EXPECT_EQ(FirstBytes(reinterpret_cast<void*>(api.write)), original);
}

TEST(WaveOutMute, DirectJumpOnAFunctionNearTheHook) {
    CHook& hook = GetHook();
    ASSERT_FALSE(hook.IsEnabled());
    const JumpPatch original = FirstBytes(reinterpret_cast<void*>(&FakeWaveOutWrite));
    ASSERT_EQ(hook.InstallAt(&FakeWaveOutWrite), 1);
    EXPECT_FALSE(hook.UsesRelay());
    JumpPatch direct = {};
    ASSERT_TRUE(MakeRelativeJump(reinterpret_cast<uintptr_t>(&FakeWaveOutWrite),
                                 reinterpret_cast<uintptr_t>(&HookedWaveOutWrite), sizeof(void*) * 8,
                                 direct));
    EXPECT_EQ(hook.PatchBytes(), direct);

    for (int i = 0; i < 100; ++i) {
        hook.Enable();
        ASSERT_EQ(FirstBytes(reinterpret_cast<void*>(&FakeWaveOutWrite)), direct);
        const int zeroed = g_fakeZeroedCalls.load();
        ASSERT_EQ(CallFake(0xAA), MMSYSERR_NOERROR);
        ASSERT_EQ(g_fakeZeroedCalls.load(), zeroed + 1) << "muted call " << i;
        hook.Disable();
        ASSERT_EQ(FirstBytes(reinterpret_cast<void*>(&FakeWaveOutWrite)), original) << "after unmute " << i;
        const int calls = g_fakeCalls.load();
        ASSERT_EQ(CallFake(0xAA), MMSYSERR_NOERROR);
        ASSERT_EQ(g_fakeCalls.load(), calls + 1);
        ASSERT_EQ(g_fakeZeroedCalls.load(), zeroed + 1) << "unmuted call " << i;
    }

    // Headers the real function would refuse keep their bytes even while muted.
    hook.Enable();
    const int zeroed = g_fakeZeroedCalls.load();
    CallFake(0xAA, 0);
    CallFake(0xAA, WHDR_PREPARED, sizeof(WAVEHDR) - 1);
    EXPECT_EQ(g_fakeZeroedCalls.load(), zeroed);
    EXPECT_EQ(g_fakeEntry(nullptr, nullptr, sizeof(WAVEHDR)), MMSYSERR_NOERROR) << "no header: passed on";
    hook.Disable();
}

TEST(WaveOutMute, AFailingMemoryStepPatchesNothing) {
    CHook& hook = GetHook();
    ASSERT_FALSE(hook.IsEnabled());
    const JumpPatch original = FirstBytes(reinterpret_cast<void*>(&FakeWaveOutWrite));

    // Installed, then every protection change refused: Enable writes nothing.
    ASSERT_EQ(hook.InstallAt(&FakeWaveOutWrite), 1);
    hook.SetProtect(&RefuseProtect);
    hook.Enable();
    EXPECT_FALSE(hook.IsEnabled());
    EXPECT_EQ(FirstBytes(reinterpret_cast<void*>(&FakeWaveOutWrite)), original);
    // And Install itself fails.
    EXPECT_EQ(hook.InstallAt(&FakeWaveOutWrite), 0);
    EXPECT_EQ(FirstBytes(reinterpret_cast<void*>(&FakeWaveOutWrite)), original);
    hook.SetProtect(nullptr);

    const int zeroed = g_fakeZeroedCalls.load();
    ASSERT_EQ(CallFake(0xAA), MMSYSERR_NOERROR);
    EXPECT_EQ(g_fakeZeroedCalls.load(), zeroed);
}
