/*
 * Plays through WASAPI: a shared-mode stream on the default output device, paced by the caller's
 * event. Open makes the device enumerator or reuses it, activates a client on the current default
 * device and has Initialize set up format, event and render service; Close drops the stream but
 * keeps the enumerator. The stream calls use Client and Render unchecked, so they belong between a
 * successful Open and the next Close. If an event was given before the enumerator is made, a
 * reference-counted callback signals it when the default device changes.
 */
#include "AudioOutput.h"

#include <cstring>
#include <new>

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <mmdeviceapi.h>
#include <audioclient.h>
// clang-format on

namespace {

// Clearing the pointer makes a second call harmless; Close relies on this, as it also runs on
// streams that are half open or already closed.
template <typename TInterface>
void ReleaseOf(TInterface*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// Tells the sound thread that the default output device changed. Called by the engine on a thread
// of its own, so it only signals.
class TDefaultDeviceWatch final : public IMMNotificationClient {
public:
    // The handle is borrowed: it must stay valid until the callback is unregistered.
    explicit TDefaultDeviceWatch(HANDLE changed) : Changed(changed) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IMMNotificationClient))) {
            *object = static_cast<IMMNotificationClient*>(this);
            // The pointer handed out carries a reference of its own, which the caller releases.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&References)); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because no member may be touched after the delete.
        const LONG left = InterlockedDecrement(&References);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
        // The engine reports a change for each role separately. Only the flow and role that Open
        // asks for count.
        if (flow == eRender && role == eConsole) {
            SetEvent(Changed);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override {
        return S_OK;
    }

private:
    // Private, so that only Release can destroy the object, once the last reference is gone.
    ~TDefaultDeviceWatch() = default;
    const HANDLE Changed;
    // The creator's own reference, given back by ReleaseOf(Watch).
    LONG References = 1;
};

class TWasapiOutput final : public TAudioOutput {
public:
    ~TWasapiOutput() override {
        Close();
        // Unregistering needs both objects alive, so it comes before either is released.
        if (Watch != nullptr && Devices != nullptr) {
            Devices->UnregisterEndpointNotificationCallback(Watch);
        }
        ReleaseOf(Watch);
        ReleaseOf(Devices);
    }

    HRESULT Open(HANDLE event) override {
        // Activate overwrites Client, so a stream still open has to be released first or its
        // reference would leak.
        Close();
        HRESULT result = OpenDevices();
        IMMDevice* device = nullptr;
        if (SUCCEEDED(result)) {
            result = Devices->GetDefaultAudioEndpoint(eRender, eConsole, &device);
        }
        if (SUCCEEDED(result)) {
            result = device->Activate(__uuidof(IAudioClient), CLSCTX_INPROC_SERVER, nullptr,
                                      reinterpret_cast<void**>(&Client));
            // The device is needed only to activate the client, and is released whether or not
            // that worked.
            device->Release();
        }
        if (SUCCEEDED(result)) {
            result = Initialize(event);
        }
        // Initialize can fail with Client, and even Buffer, already set; this clears them.
        if (FAILED(result)) {
            Close();
        }
        return result;
    }

    void Close() noexcept override {
        ReleaseOf(Render);
        ReleaseOf(Client);
        Buffer = 0;
    }

    TMixFormat Format() const override { return Mix; }
    std::uint32_t BufferFrames() const override { return Buffer; }

    HRESULT Padding(std::uint32_t& frames) override {
        UINT32 padding = 0;
        const HRESULT result = Client->GetCurrentPadding(&padding);
        frames = padding;
        return result;
    }

    HRESULT Write(const unsigned char* frames, std::uint32_t count) override {
        if (count == 0) {
            return S_OK;
        }
        BYTE* data = nullptr;
        const HRESULT result = Render->GetBuffer(count, &data);
        if (FAILED(result)) {
            return result;
        }
        // With the silent flag the engine ignores the buffer's contents, so nothing is copied.
        // GetBuffer still has to be paired with ReleaseBuffer.
        if (frames == nullptr) {
            return Render->ReleaseBuffer(count, AUDCLNT_BUFFERFLAGS_SILENT);
        }
        // count is in frames: 480 frames of float stereo are 480 * 8 = 3840 bytes.
        std::memcpy(data, frames, std::size_t{count} * static_cast<std::size_t>(Mix.BytesPerFrame()));
        return Render->ReleaseBuffer(count, 0);
    }

    HRESULT Start() override { return Client->Start(); }
    HRESULT Stop() override { return Client->Stop(); }
    HRESULT Reset() override { return Client->Reset(); }

    // Only stored here; OpenDevices reads it when it makes the enumerator, so it has to be set
    // before the first Open.
    void WatchDefaultDevice(HANDLE event) noexcept override { WatchEvent = event; }

private:
    // The device enumerator, made once: it costs tens of milliseconds under Wine, where opening a
    // stream on it again costs a few.
    HRESULT OpenDevices() {
        if (Devices != nullptr) {
            return S_OK;
        }
        const HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr,
                                                CLSCTX_INPROC_SERVER, __uuidof(IMMDeviceEnumerator),
                                                reinterpret_cast<void**>(&Devices));
        // Watching is optional: if the callback cannot be made or registered, Watch stays null and
        // the stream still opens.
        if (SUCCEEDED(result) && WatchEvent != nullptr) {
            Watch = new (std::nothrow) TDefaultDeviceWatch(WatchEvent);
            if (Watch != nullptr && FAILED(Devices->RegisterEndpointNotificationCallback(Watch))) {
                ReleaseOf(Watch);
            }
        }
        return result;
    }

    // The order matters: the client must be initialised before it takes the event, tells its
    // buffer size or hands out the render service, and the event must be set before Start.
    HRESULT Initialize(HANDLE event) {
        WAVEFORMATEX* mix = nullptr;
        HRESULT result = Client->GetMixFormat(&mix);
        if (FAILED(result)) {
            return result;
        }
        const std::optional<TMixFormat> format = MixFormatOf(*mix);
        if (!format) {
            CoTaskMemFree(mix);
            return AUDCLNT_E_UNSUPPORTED_FORMAT;
        }
        Mix = *format;
        // A period and buffer of 0: the engine's own, the shortest shared mode gives.
        result = Client->Initialize(AUDCLNT_SHAREMODE_SHARED,
                                    AUDCLNT_STREAMFLAGS_EVENTCALLBACK,
                                    0, 0, mix, nullptr);
        // The engine's own description is passed to the client, not the reduced Mix, so it is
        // freed only after that call; the early return above frees it too.
        CoTaskMemFree(mix);
        if (SUCCEEDED(result)) {
            result = Client->SetEventHandle(event);
        }
        UINT32 frames = 0;
        if (SUCCEEDED(result)) {
            result = Client->GetBufferSize(&frames);
        }
        if (SUCCEEDED(result)) {
            result = Client->GetService(__uuidof(IAudioRenderClient),
                                        reinterpret_cast<void**>(&Render));
        }
        Buffer = frames;
        return result;
    }

    IMMDeviceEnumerator* Devices = nullptr;
    // Not null only while registered with Devices.
    TDefaultDeviceWatch* Watch = nullptr;
    HANDLE WatchEvent = nullptr;
    IAudioClient* Client = nullptr;
    IAudioRenderClient* Render = nullptr;
    // Keeps its value after Close, until the next Open reads the format again.
    TMixFormat Mix;
    std::uint32_t Buffer = 0;
};

} // namespace

// Makes no COM call; the first one comes with Open.
std::unique_ptr<TAudioOutput> MakeWasapiOutput() {
    return std::make_unique<TWasapiOutput>();
}
