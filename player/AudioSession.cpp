#include "player/AudioSession.h"

#include <audiopolicy.h>

#include "framework/ComPtr.h"

namespace {

struct AudioSlots {
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDevice> device;
    ComPtr<IAudioSessionManager> manager;
    ComPtr<IAudioSessionControl> control;
};

// Never destroyed: releasing Core Audio objects after COM has ended at exit
// would call into unloaded code.
AudioSlots& Slots() {
    static AudioSlots* slots = new AudioSlots();
    return *slots;
}

// mingw-w64 declares these ids without defining them in a library.
// clang-format off
const CLSID kClsidMMDeviceEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
const IID kIidMMDeviceEnumerator = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
const IID kIidAudioSessionManager = {0xBFA971F1, 0x4D5E, 0x40BB, {0x93, 0x5E, 0x96, 0x70, 0x39, 0xBF, 0xBE, 0xE6}};
const IID kIidAudioSessionManager2 = {0x77AA99A0, 0x1BD6, 0x484F, {0x8B, 0xC7, 0x2C, 0x65, 0x4C, 0x9A, 0x9B, 0x6F}};
// clang-format on

// The session manager of a device. Some systems (Wine among them) hand out
// only the newer interface, which extends the old one and serves its calls.
HRESULT ActivateSessionManager(IMMDevice* device, ComPtr<IAudioSessionManager>& manager) {
    HRESULT hr = device->Activate(kIidAudioSessionManager, CLSCTX_ALL, nullptr, manager.PutVoid());
    if (hr == E_NOINTERFACE) {
        hr = device->Activate(kIidAudioSessionManager2, CLSCTX_ALL, nullptr, manager.PutVoid());
    }
    return hr;
}

}  // namespace

bool IsWindows7Version(DWORD platformId, DWORD major, DWORD minor) {
    return platformId == VER_PLATFORM_WIN32_NT && major == 6 && minor == 1;
}

int IsWindows7() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!::GetVersionExW(&version)) return 0;
    return IsWindows7Version(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion) ? 1 : 0;
}

IMMDeviceEnumerator* OpenAudioSession() {
    AudioSlots& slots = Slots();
    CloseAudioSession();
    // The UI thread already runs OLE; the result only says so.
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(::CoCreateInstance(kClsidMMDeviceEnumerator, nullptr, CLSCTX_ALL, kIidMMDeviceEnumerator,
                                  slots.enumerator.PutVoid())) ||
        !slots.enumerator) {
        return nullptr;
    }
    if (FAILED(slots.enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, slots.device.Put())) ||
        !slots.device) {
        return nullptr;
    }
    if (FAILED(ActivateSessionManager(slots.device.Get(), slots.manager)) || !slots.manager) {
        return nullptr;
    }
    if (FAILED(slots.manager->GetAudioSessionControl(nullptr, 0, slots.control.Put())) || !slots.control) {
        return nullptr;
    }
    return slots.enumerator.Get();
}

BOOL SetSessionMute(BOOL mute) {
    AudioSlots& slots = Slots();
    if (!slots.manager) return FALSE;
    ComPtr<ISimpleAudioVolume> volume;
    if (FAILED(slots.manager->GetSimpleAudioVolume(nullptr, FALSE, volume.Put())) || !volume) return FALSE;
    volume->SetMute(mute, &GUID_NULL);
    return TRUE;
}

BOOL CloseAudioSession() {
    AudioSlots& slots = Slots();
    slots.control.Reset();
    slots.device.Reset();
    slots.manager.Reset();
    slots.enumerator.Reset();
    return TRUE;
}

bool IsAudioSessionOpen() {
    return Slots().manager != nullptr;
}
