#pragma once

// The program's sound player on Windows: one WASAPI shared-mode stream on the default output
// device, event-driven, kept ready between keys.

#include "AudioOutput.h"
#include "SoundCues.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Play only drops the cue into a one-slot mailbox and signals the sound thread, which owns COM
// and the stream. The thread keeps the six cues decoded (TCueStore: a file is read again only
// when it changed) and each converted once to the engine's mix format. A request stops and
// empties the stream if it is running (the latest request wins), writes the start of its cue and
// starts it; each of the engine's events tops the buffer up with the rest of the cue, then with
// silence. The stream never runs dry (a stream that ran dry puts silence in front of the next cue
// under Wine) and is not stopped between keys (a cue started after a stop was now and then not
// heard under Wine): IdleBeforeRelease after its cue it is stopped and let go, so that the device
// may sleep and no engine timer wakes the process, and the next request opens it again; what
// finds the devices is kept. A new default device, or a device gone, has the stream opened again
// on the default one.
//
// A missing, broken or non-regular cue file stops the cue still sounding and plays nothing.
// Without a device or a sound server the player is silent and prints nothing; a device that
// could not be opened is tried again by a request at most once every ReopenInterval. Nothing the
// engine does holds up Play, and Stop waits for it at most its limit. Its lifecycle is
// TPlatformPlayer's.
class TWasapiPlayer final : public TPlatformPlayer {
public:
    // Makes the output the sound thread plays through, on that thread.
    using TOutputMaker = std::function<std::unique_ptr<TAudioOutput>()>;

    // Plays the cue files of folder, given with its trailing separator: the sound folder, unless
    // a test hands in files or an output of its own.
    explicit TWasapiPlayer(std::string_view folder = SoundFolder(),
                           TOutputMaker makeOutput = MakeWasapiOutput);
    ~TWasapiPlayer();

    TWasapiPlayer(const TWasapiPlayer&) = delete;
    TWasapiPlayer& operator=(const TWasapiPlayer&) = delete;

    void Play(TSoundCue cue) noexcept override;
    bool Start() noexcept override;
    // Opens the stream, stopped.
    void Prepare() noexcept override;
    bool Stop(std::chrono::milliseconds limit = StopLimit) noexcept override;

    static constexpr std::chrono::seconds IdleBeforeRelease{3};
    static constexpr std::chrono::seconds ReopenInterval{1};

private:
    struct TState;
    std::shared_ptr<TState> State;
};

// A UTF-8 path as Windows takes it. Nothing for a path that is not UTF-8 or holds a NUL (it
// would name another file): the player then plays nothing for that cue.
std::optional<std::wstring> WidePath(std::string_view path);
