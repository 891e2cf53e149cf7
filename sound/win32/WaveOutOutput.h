#pragma once

// Where the Windows player's worker sends each cue: one waveOut device, opened at the first
// request and kept open while cues come, or a test's stand-in. Each output is used by one thread
// at a time.

#include "CueFile.h"

#include <memory>

// Declarations only: winmm is never linked (below).
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

class TCueOutput {
public:
    virtual ~TCueOutput() = default;

    // Cuts off the cue still sounding, then starts cue. The output reads cue's samples until its
    // next Play, Stop or Close returns; its caller keeps cue alive until then, and may free the
    // cue played before as soon as this returns.
    virtual void Play(const std::shared_ptr<const TDecodedCue>& cue) noexcept = 0;
    // Cuts off the cue still sounding; once it returns, the output reads no cue's memory.
    virtual void Stop() noexcept = 0;
    // Stops, and lets go of the device too.
    virtual void Close() noexcept = 0;
    // How long its caller may wait for the next request before calling Idle; INFINITE when
    // nothing is to be done without one.
    virtual DWORD IdleWaitMs() noexcept = 0;
    virtual void Idle() noexcept = 0;
};

// One waveOut device of the wave mapper (CALLBACK_NULL: finished headers are polled), opened in
// the format of the cue a request brings, reopened when a cue comes in another format, and
// closed once no request came for the idle time after the last cue ended, so that a sound card
// can sleep; the next request opens it again. A device that fails to open or take a cue leaves
// that request silent; the next request tries again.
//
// winmm is loaded by the first request, not linked: loading it costs every start-up (and some
// 360 KiB under Wine), whether or not a key is ever typed. Only from the system folder, never a
// winmm.dll beside the program.
class TWaveOutOutput final : public TCueOutput {
public:
    static constexpr DWORD DefaultIdleMs = 3000;

    explicit TWaveOutOutput(DWORD idleMs = DefaultIdleMs) : IdleMs(idleMs) {}
    ~TWaveOutOutput() override { Close(); }

    TWaveOutOutput(const TWaveOutOutput&) = delete;
    TWaveOutOutput& operator=(const TWaveOutOutput&) = delete;

    void Play(const std::shared_ptr<const TDecodedCue>& cue) noexcept override;
    void Stop() noexcept override;
    void Close() noexcept override;
    DWORD IdleWaitMs() noexcept override;
    // Closes the device once its idle time has passed.
    void Idle() noexcept override;

    // For tests and benchmarks: whether the device is open, and how often it was opened.
    bool IsOpen() const { return Device != nullptr; }
    int Opens() const { return OpenCount; }

private:
    bool Open(const TCueFormat& format) noexcept;
    // Stops, and takes the header back from the device.
    void Release() noexcept;

    const DWORD IdleMs;
    HWAVEOUT Device = nullptr;
    TCueFormat DeviceFormat;
    WAVEHDR Header{};
    bool Written = false;   // Header is prepared and handed to the device
    std::shared_ptr<const TDecodedCue> Holding; // the cue whose samples Header holds
    ULONGLONG CloseAt = 0;  // GetTickCount64 from which the device may close
    int OpenCount = 0;
};
