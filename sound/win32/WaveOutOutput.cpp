/*
 * Plays one cue at a time through a waveOut device that stays open between cues. A request first
 * takes back the previous header, then keeps or reopens the device, points the header at the cue's
 * own samples and writes it; a shared pointer keeps those samples alive until the header is back.
 * Requests and stops also move the tick from which the device may close, and the caller's waiting
 * and idle calls compare the clock with it.
 */
#include "WaveOutOutput.h"

namespace {

// The waveOut calls, from winmm loaded on first use; all null when it cannot be loaded.
struct TWaveOutCalls {
    decltype(&waveOutOpen) Open = nullptr;
    decltype(&waveOutClose) Close = nullptr;
    decltype(&waveOutPrepareHeader) Prepare = nullptr;
    decltype(&waveOutUnprepareHeader) Unprepare = nullptr;
    decltype(&waveOutWrite) Write = nullptr;
    decltype(&waveOutReset) Reset = nullptr;
};

// Leaves null in call when the module has no such name.
template <typename T> void Find(HMODULE module, const char* name, T& call) {
    call = reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The lookup runs once per process, so a failed load is remembered and not tried again. The module
// is never freed, which keeps the pointers valid.
const TWaveOutCalls* WaveOut() {
    static const TWaveOutCalls calls = [] {
        TWaveOutCalls found;
        if (HMODULE winmm = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
            Find(winmm, "waveOutOpen", found.Open);
            Find(winmm, "waveOutClose", found.Close);
            Find(winmm, "waveOutPrepareHeader", found.Prepare);
            Find(winmm, "waveOutUnprepareHeader", found.Unprepare);
            Find(winmm, "waveOutWrite", found.Write);
            Find(winmm, "waveOutReset", found.Reset);
        }
        // All or nothing: one missing function clears the whole table, so testing Open alone is
        // enough.
        if (!found.Open || !found.Close || !found.Prepare || !found.Unprepare || !found.Write ||
            !found.Reset) {
            return TWaveOutCalls{};
        }
        return found;
    }();
    return calls.Open ? &calls : nullptr;
}

DWORD DurationMs(const TDecodedCue& cue) {
    const TCueFormat& format = cue.Format();
    const auto bytesPerSecond =
        static_cast<ULONGLONG>(format.SampleRate) * static_cast<ULONGLONG>(format.BytesPerFrame());
    // Rounded down: 4800 bytes at 96000 bytes a second give 50 ms. 1000ull keeps the product in 64
    // bits where size_t has 32.
    return static_cast<DWORD>(cue.Samples().size() * 1000ull / bytesPerSecond);
}

} // namespace

bool TWaveOutOutput::Open(const TCueFormat& format) noexcept {
    if (Device != nullptr && DeviceFormat == format) {
        return true;
    }
    Close();
    const TWaveOutCalls* waveOut = WaveOut();
    if (waveOut == nullptr) {
        return false;
    }
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(format.Channels);
    wave.nSamplesPerSec = static_cast<DWORD>(format.SampleRate);
    wave.wBitsPerSample = static_cast<WORD>(format.BitsPerSample);
    wave.nBlockAlign = static_cast<WORD>(format.BytesPerFrame());
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    HWAVEOUT device = nullptr;
    // nChannels is a WORD: 65537 channels would be cut to 1 and open as mono.
    if (format.Channels > 0xFFFF ||
        waveOut->Open(&device, WAVE_MAPPER, &wave, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        return false;
    }
    Device = device;
    DeviceFormat = format;
    ++OpenCount;
    return true;
}

void TWaveOutOutput::Release() noexcept {
    if (Device == nullptr) {
        return;
    }
    const TWaveOutCalls* waveOut = WaveOut();
    // Reset hands back every header at once, finished or not: the latest request wins.
    waveOut->Reset(Device);
    if (!Written) {
        return;
    }
    Written = false;
    if (waveOut->Unprepare(Device, &Header, sizeof Header) == MMSYSERR_NOERROR) {
        Holding.reset();
        return;
    }
    // A device that keeps the header may still read the samples: they stay in memory for good,
    // and the device is left as it is; the next request opens another.
    new std::shared_ptr<const TDecodedCue>(std::move(Holding));
    Device = nullptr;
}

void TWaveOutOutput::Play(const std::shared_ptr<const TDecodedCue>& cue) noexcept {
    Release();
    // Set before the early returns, so a request that plays nothing also keeps an open device for
    // the idle time.
    CloseAt = GetTickCount64() + IdleMs;
    if (cue == nullptr || cue->Samples().empty() || !Open(cue->Format())) {
        return;
    }
    const TWaveOutCalls* waveOut = WaveOut();
    Header = WAVEHDR{};
    // The device only reads the samples; WAVEHDR has no const.
    Header.lpData = reinterpret_cast<LPSTR>(const_cast<unsigned char*>(cue->Samples().data()));
    Header.dwBufferLength = static_cast<DWORD>(cue->Samples().size());
    if (waveOut->Prepare(Device, &Header, sizeof Header) != MMSYSERR_NOERROR) {
        Close(); // a device that cannot take a cue is opened afresh by the next request
        return;
    }
    if (waveOut->Write(Device, &Header, sizeof Header) != MMSYSERR_NOERROR) {
        // Written is still false here, so the Release inside Close would skip this header; it must
        // be unprepared first.
        waveOut->Unprepare(Device, &Header, sizeof Header);
        Close();
        return;
    }
    Written = true;
    Holding = cue;
    // Idle time counts from the cue's end: at tick 10000 with 3000 ms idle, a 200 ms cue gives
    // 13200.
    CloseAt += DurationMs(*cue);
}

void TWaveOutOutput::Stop() noexcept {
    Release();
    CloseAt = GetTickCount64() + IdleMs;
}

void TWaveOutOutput::Close() noexcept {
    Release();
    // Tested after Release, which may itself have given up the device.
    if (Device != nullptr) {
        WaveOut()->Close(Device);
        Device = nullptr;
    }
}

DWORD TWaveOutOutput::IdleWaitMs() noexcept {
    if (Device == nullptr) {
        return INFINITE;
    }
    const ULONGLONG now = GetTickCount64();
    // Compared before subtracting, because the unsigned difference would wrap once CloseAt has
    // passed.
    return now >= CloseAt ? 0 : static_cast<DWORD>(CloseAt - now);
}

void TWaveOutOutput::Idle() noexcept {
    if (Device != nullptr && GetTickCount64() >= CloseAt) {
        Close();
    }
}
