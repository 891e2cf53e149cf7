#pragma once

// What the Windows player's sound thread asks of the audio engine: one shared-mode stream on the
// default output device, fed on the engine's event. WASAPI's is the real one (WasapiOutput.cpp);
// the tests put in a stand-in that records the calls and can fail or hold any of them.

#include "MixFormat.h"

#include <cstdint>
#include <memory>

#include <windows.h>

// Made, used and destroyed by the sound thread only, with COM initialised there.
class TAudioOutput {
public:
    virtual ~TAudioOutput() = default;

    // Opens a stream on the default output device in its mix format, at the engine's default
    // period, signalling event each period. A failure leaves nothing open.
    virtual HRESULT Open(HANDLE event) = 0;
    // Lets go of the stream; what finds the devices stays, for the next Open.
    virtual void Close() noexcept = 0;

    // Of the open stream.
    virtual TMixFormat Format() const = 0;
    virtual std::uint32_t BufferFrames() const = 0;
    virtual HRESULT Padding(std::uint32_t& frames) = 0;
    // Appends count frames in Format, or count frames of silence when frames is nullptr; count is
    // at most BufferFrames less the padding.
    virtual HRESULT Write(const unsigned char* frames, std::uint32_t count) = 0;
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    // Empties the buffer of a stopped stream.
    virtual HRESULT Reset() = 0;

    // From the next Open on, event is signalled (from another thread) whenever the default output
    // device changes.
    virtual void WatchDefaultDevice(HANDLE event) noexcept = 0;
};

// WASAPI's shared mode, event-driven.
std::unique_ptr<TAudioOutput> MakeWasapiOutput();
