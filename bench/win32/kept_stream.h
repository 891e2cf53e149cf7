#pragma once

// The floor for a click on Windows: one WASAPI shared-mode stream kept open on the window
// thread, event-driven at the engine's default period. Click() cuts off what still sounds and
// starts the cue from the key handler; each event of the stream tops its buffer up with the
// rest of the cue and a little silence, and the stream is stopped once the cue has played,
// before it runs dry (a stream run dry puts silence in front of the next sound under Wine).

#include <cstdint>
#include <filesystem>
#include <vector>

// COM and the audio client need windows.h before them.
// clang-format off
#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
// clang-format on

class TKeptStream {
public:
    // Opens the default output device's stream and converts the 16-bit wave file to its mix
    // format; without a device or a playable file it stays silent (Ready() is false).
    explicit TKeptStream(const std::filesystem::path& wave);
    ~TKeptStream();

    TKeptStream(const TKeptStream&) = delete;
    TKeptStream& operator=(const TKeptStream&) = delete;

    bool Ready() const { return Render != nullptr; }
    // Signalled by the engine once a period while the stream runs; the message loop waits on it.
    HANDLE Event() const { return Wake; }

    void Click();
    void OnEvent();

private:
    void Write(UINT32 frames);

    IMMDeviceEnumerator* Devices = nullptr;
    IMMDevice* Device = nullptr;
    IAudioClient* Client = nullptr;
    IAudioRenderClient* Render = nullptr;
    HANDLE Wake = nullptr;
    UINT32 BufferFrames = 0;
    UINT32 FrameBytes = 0;
    UINT32 TailFrames = 0;           // the silence written after the cue
    std::vector<std::uint8_t> Cue;   // the cue then the tail, in the mix format
    UINT32 CueFrames = 0;
    UINT32 Written = 0;              // frames of Cue written since the last Click
    bool Running = false;
};
