/*
 * Plays one short cue again and again through a WASAPI stream that is opened once. The constructor
 * does the slow work: it converts the wave file to the device's mix format and appends silence, so
 * a click only copies bytes. Click rewinds to the start of the cue, fills the buffer and starts
 * the stream; each OnEvent then compares what was written with what is still queued, and tops up
 * or stops. These two share their position and running state without a lock, so they belong on one
 * thread, with COM initialised there before construction.
 */
#include "kept_stream.h"

#include "WaveFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Silence after the cue: the stream is stopped once the cue has played, and this keeps it from
// running dry before the next event sees that.
constexpr UINT32 TailMs = 20;

// Nulling the caller's pointer makes a second call harmless and, for Render, makes Ready() false.
template <typename T> void Release(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// The cue's first channel at the mix rate (linear interpolation), as floats of -1..1.
std::vector<float> Resampled(const TWave& wave, UINT32 rate) {
    const std::size_t channels = static_cast<std::size_t>(std::max(1, wave.Format.Channels));
    const std::size_t frames = wave.Samples.size() / channels;
    std::vector<float> out;
    if (frames == 0 || wave.Format.SampleRate <= 0) {
        return out;
    }
    // Input frames per output frame: 22050 Hz to 48000 Hz gives 0.459375, so output 3 lies at
    // 1.378, between input frames 1 and 2 with weights 0.622 and 0.378.
    const double step = static_cast<double>(wave.Format.SampleRate) / rate;
    out.resize(static_cast<std::size_t>(static_cast<double>(frames) / step));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double at = static_cast<double>(i) * step;
        const std::size_t left = std::min(frames - 1, static_cast<std::size_t>(at));
        // At the end both neighbours are the last frame, so nothing past it is read.
        const std::size_t right = std::min(frames - 1, left + 1);
        const double part = at - static_cast<double>(left);
        const double value = wave.Samples[left * channels] * (1.0 - part) +
                             wave.Samples[right * channels] * part;
        out[i] = static_cast<float>(value / 32768.0);
    }
    return out;
}

// The samples in the mix format (float, or 16- or 32-bit integers), every channel alike; empty
// for a format this does not write.
std::vector<std::uint8_t> InMixFormat(const std::vector<float>& samples,
                                      const WAVEFORMATEX& mix) {
    WORD tag = mix.wFormatTag;
    if (tag == WAVE_FORMAT_EXTENSIBLE && mix.cbSize >= 22) {
        // The sub-format GUIDs of PCM and float carry the format tag in their first field.
        tag = static_cast<WORD>(reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(mix).SubFormat.Data1);
    }
    const bool isFloat = tag == WAVE_FORMAT_IEEE_FLOAT && mix.wBitsPerSample == 32;
    const bool isInt = tag == WAVE_FORMAT_PCM && (mix.wBitsPerSample == 16 || mix.wBitsPerSample == 32);
    std::vector<std::uint8_t> out;
    // The empty result makes the constructor give up before it initialises the client.
    if (!isFloat && !isInt) {
        return out;
    }
    const std::size_t sampleBytes = mix.wBitsPerSample / 8;
    out.resize(samples.size() * mix.nChannels * sampleBytes);
    std::uint8_t* to = out.data();
    for (const float value : samples) {
        for (WORD channel = 0; channel < mix.nChannels; ++channel) {
            if (isFloat) {
                std::memcpy(to, &value, sizeof value);
            } else if (sampleBytes == 2) {
                const auto sample = static_cast<std::int16_t>(value * 32767.0f);
                std::memcpy(to, &sample, sizeof sample);
            } else {
                // The float factor rounds up to 2^31, so 1.0 would overflow; Resampled yields at
                // most 32767/32768, which fits.
                const auto sample = static_cast<std::int32_t>(value * 2147483647.0f);
                std::memcpy(to, &sample, sizeof sample);
            }
            to += sampleBytes;
        }
    }
    return out;
}

} // namespace

// Each failure returns with Render null; the destructor releases whatever was obtained by then.
TKeptStream::TKeptStream(const std::filesystem::path& wave) {
    TWave cue;
    try {
        cue = ReadWave(wave);
    } catch (const TWaveError&) {
        return;
    }
    if (cue.Format.BitsPerSample != 16 ||
        FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(&Devices))) ||
        FAILED(Devices->GetDefaultAudioEndpoint(eRender, eConsole, &Device)) ||
        FAILED(Device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                reinterpret_cast<void**>(&Client)))) {
        return;
    }
    WAVEFORMATEX* mix = nullptr;
    if (FAILED(Client->GetMixFormat(&mix))) {
        return;
    }
    Cue = InMixFormat(Resampled(cue, mix->nSamplesPerSec), *mix);
    FrameBytes = mix->nBlockAlign;
    // At 48000 Hz this is 48000 * 20 / 1000 = 960 frames.
    TailFrames = mix->nSamplesPerSec * TailMs / 1000;
    // Auto-reset: the wait that sees the signal also clears it.
    Wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The order matters: the calls after Initialize need an initialised client, and the event must
    // be set before Start.
    const bool opened =
        !Cue.empty() && Wake != nullptr &&
        SUCCEEDED(Client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK,
                                     0, 0, mix, nullptr)) &&
        SUCCEEDED(Client->SetEventHandle(Wake)) &&
        SUCCEEDED(Client->GetBufferSize(&BufferFrames)) &&
        SUCCEEDED(Client->GetService(__uuidof(IAudioRenderClient),
                                     reinterpret_cast<void**>(&Render)));
    CoTaskMemFree(mix);
    if (!opened) {
        Release(Render);
        return;
    }
    // Counted before the tail is added, so it marks where the sound ends. Zero bytes are silence
    // in each format InMixFormat writes.
    CueFrames = static_cast<UINT32>(Cue.size() / FrameBytes);
    Cue.resize(Cue.size() + static_cast<std::size_t>(TailFrames) * FrameBytes, 0);
}

TKeptStream::~TKeptStream() {
    if (Client != nullptr && Running) {
        Client->Stop();
    }
    Release(Render);
    Release(Client);
    Release(Device);
    Release(Devices);
    if (Wake != nullptr) {
        CloseHandle(Wake);
    }
}

void TKeptStream::Write(UINT32 frames) {
    // Limits the copy to what remains of cue and tail; once all is written, further calls do
    // nothing.
    const UINT32 left = CueFrames + TailFrames - Written;
    frames = std::min(frames, left);
    BYTE* data = nullptr;
    if (frames == 0 || FAILED(Render->GetBuffer(frames, &data))) {
        return;
    }
    std::memcpy(data, Cue.data() + static_cast<std::size_t>(Written) * FrameBytes,
                static_cast<std::size_t>(frames) * FrameBytes);
    Render->ReleaseBuffer(frames, 0);
    Written += frames;
}

void TKeptStream::Click() {
    if (!Ready()) {
        return;
    }
    // The latest key wins: what still sounds is dropped.
    if (Running) {
        // Reset needs a stopped stream. It empties the buffer, so the Write below can ask for all
        // of it.
        Client->Stop();
        Client->Reset();
    }
    Written = 0;
    // Filled before Start, so the first period already has sound.
    Write(BufferFrames);
    Running = SUCCEEDED(Client->Start());
}

void TKeptStream::OnEvent() {
    UINT32 padding = 0;
    if (!Running || FAILED(Client->GetCurrentPadding(&padding))) {
        return;
    }
    // Written less padding is what the engine has taken. With a cue of 4800 frames and 5760
    // written, a padding of 1000 gives 4760 and goes on; 900 gives 4860 and stops.
    if (Written - padding >= CueFrames) {
        // The cue has played and only its silence is left: stop before the stream runs dry.
        Client->Stop();
        Client->Reset();
        Running = false;
        return;
    }
    // Only the free part may be requested; GetBuffer fails for more.
    Write(BufferFrames - padding);
}
