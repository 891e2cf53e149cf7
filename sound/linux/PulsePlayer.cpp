#include "PulsePlayer.h"

#include "CueStore.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <pulse/pulseaudio.h> // types only: the functions are looked up at run time
#include <sched.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

// How often a server that could not be reached is looked for again, on a request.
constexpr auto ReconnectInterval = std::chrono::seconds(1);

// The stream's target latency, as low as a plain stream kept open for clicks asks.
constexpr std::uint64_t TargetLatencyUs = 10'000;

// The few library functions the player calls.
struct TPulseLibrary {
    decltype(&pa_mainloop_new) MainloopNew = nullptr;
    decltype(&pa_mainloop_free) MainloopFree = nullptr;
    decltype(&pa_mainloop_get_api) MainloopApi = nullptr;
    decltype(&pa_mainloop_iterate) MainloopIterate = nullptr;
    decltype(&pa_mainloop_set_poll_func) MainloopSetPollFunc = nullptr;
    decltype(&pa_proplist_new) ProplistNew = nullptr;
    decltype(&pa_proplist_free) ProplistFree = nullptr;
    decltype(&pa_proplist_sets) ProplistSets = nullptr;
    decltype(&pa_context_new_with_proplist) ContextNew = nullptr;
    decltype(&pa_context_unref) ContextUnref = nullptr;
    decltype(&pa_context_connect) ContextConnect = nullptr;
    decltype(&pa_context_disconnect) ContextDisconnect = nullptr;
    decltype(&pa_context_get_state) ContextState = nullptr;
    decltype(&pa_context_set_state_callback) ContextSetStateCallback = nullptr;
    decltype(&pa_stream_new_with_proplist) StreamNew = nullptr;
    decltype(&pa_stream_unref) StreamUnref = nullptr;
    decltype(&pa_stream_connect_playback) StreamConnect = nullptr;
    decltype(&pa_stream_disconnect) StreamDisconnect = nullptr;
    decltype(&pa_stream_get_state) StreamState = nullptr;
    decltype(&pa_stream_set_state_callback) StreamSetStateCallback = nullptr;
    decltype(&pa_stream_set_underflow_callback) StreamSetUnderflowCallback = nullptr;
    decltype(&pa_stream_get_buffer_attr) StreamBufferAttr = nullptr;
    decltype(&pa_stream_write) StreamWrite = nullptr;
    decltype(&pa_stream_flush) StreamFlush = nullptr;
    decltype(&pa_stream_cork) StreamCork = nullptr;
    decltype(&pa_stream_trigger) StreamTrigger = nullptr;
    decltype(&pa_operation_unref) OperationUnref = nullptr;
    decltype(&pa_operation_get_state) OperationState = nullptr;
};

template <typename TFunction>
bool Bind(void* library, const char* name, TFunction& function) {
    void* symbol = dlsym(library, name);
    static_assert(sizeof symbol == sizeof function);
    std::memcpy(&function, &symbol, sizeof function);
    return symbol != nullptr;
}

// Loaded once, by the sound thread, and never unloaded. nullptr when the library or one of its
// functions is missing.
const TPulseLibrary* PulseLibrary() {
    static const TPulseLibrary* const loaded = []() -> const TPulseLibrary* {
        void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        static TPulseLibrary f;
        const bool bound =
            Bind(library, "pa_mainloop_new", f.MainloopNew) &&
            Bind(library, "pa_mainloop_free", f.MainloopFree) &&
            Bind(library, "pa_mainloop_get_api", f.MainloopApi) &&
            Bind(library, "pa_mainloop_iterate", f.MainloopIterate) &&
            Bind(library, "pa_mainloop_set_poll_func", f.MainloopSetPollFunc) &&
            Bind(library, "pa_proplist_new", f.ProplistNew) &&
            Bind(library, "pa_proplist_free", f.ProplistFree) &&
            Bind(library, "pa_proplist_sets", f.ProplistSets) &&
            Bind(library, "pa_context_new_with_proplist", f.ContextNew) &&
            Bind(library, "pa_context_unref", f.ContextUnref) &&
            Bind(library, "pa_context_connect", f.ContextConnect) &&
            Bind(library, "pa_context_disconnect", f.ContextDisconnect) &&
            Bind(library, "pa_context_get_state", f.ContextState) &&
            Bind(library, "pa_context_set_state_callback", f.ContextSetStateCallback) &&
            Bind(library, "pa_stream_new_with_proplist", f.StreamNew) &&
            Bind(library, "pa_stream_unref", f.StreamUnref) &&
            Bind(library, "pa_stream_connect_playback", f.StreamConnect) &&
            Bind(library, "pa_stream_disconnect", f.StreamDisconnect) &&
            Bind(library, "pa_stream_get_state", f.StreamState) &&
            Bind(library, "pa_stream_set_state_callback", f.StreamSetStateCallback) &&
            Bind(library, "pa_stream_set_underflow_callback", f.StreamSetUnderflowCallback) &&
            Bind(library, "pa_stream_get_buffer_attr", f.StreamBufferAttr) &&
            Bind(library, "pa_stream_write", f.StreamWrite) &&
            Bind(library, "pa_stream_flush", f.StreamFlush) &&
            Bind(library, "pa_stream_cork", f.StreamCork) &&
            Bind(library, "pa_stream_trigger", f.StreamTrigger) &&
            Bind(library, "pa_operation_unref", f.OperationUnref) &&
            Bind(library, "pa_operation_get_state", f.OperationState);
        return bound ? &f : nullptr;
    }();
    return loaded;
}

// The cue files as the store takes them.
std::array<std::filesystem::path, SoundCueCount> CueFilePaths(std::string_view folder) {
    std::array<std::filesystem::path, SoundCueCount> files;
    const std::array<std::string, SoundCueCount> paths = CuePaths(folder);
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i] = paths[i];
    }
    return files;
}

// The stream's sample format for a cue's.
pa_sample_spec StreamSampleFormat(const TCueFormat& format) {
    pa_sample_spec sample{};
    sample.format = format.BitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    sample.rate = static_cast<std::uint32_t>(format.SampleRate);
    sample.channels = static_cast<std::uint8_t>(format.Channels);
    return sample;
}

std::uint64_t BytesPerSecond(const TCueFormat& format) {
    return static_cast<std::uint64_t>(format.SampleRate) *
           static_cast<std::uint64_t>(format.BytesPerFrame());
}

// The connection to the server and its one stream, used by the sound thread only. Every call
// into the library returns at once; what the server answers arrives through the main loop.
class TPulseOutput {
public:
    TPulseOutput(const TPulseLibrary& library, pa_mainloop* mainloop)
        : Pa(library), Mainloop(mainloop), Api(library.MainloopApi(mainloop)) {}

    ~TPulseOutput() {
        if (IdleTimer != nullptr) {
            Api->time_free(IdleTimer);
        }
        Disconnect();
    }

    TPulseOutput(const TPulseOutput&) = delete;
    TPulseOutput& operator=(const TPulseOutput&) = delete;

    // Connects now and opens the stream, corked, in the format of the cue most requests are
    // for, so that the first key finds it ready.
    void Prepare(const std::shared_ptr<const TDecodedCue>& likely) {
        if (likely != nullptr) {
            LikelyFormat = likely->Format();
        }
        Connect();
    }

    // Lets go of a connection or stream the server has ended. Not from inside the library's
    // callbacks, which still hold them.
    void Tidy() {
        if (ContextGone) {
            ContextGone = false;
            StreamGone = false;
            Disconnect();
        } else if (StreamGone) {
            StreamGone = false;
            CloseStream();
        }
    }

    // Plays the cue in place of whatever the stream still holds; nullptr silences it.
    void Request(std::shared_ptr<const TDecodedCue> cue) {
        Tidy();
        Wanted = std::move(cue);
        HasWanted = true;
        if (Context == nullptr && (NeverConnected || TClock::now() - LastConnect >= ReconnectInterval)) {
            Connect();
        }
        Pump();
    }

    // Whether the thread waits for an answer of the server: a connection or stream being made, or
    // a flush not yet answered. Otherwise the server only has news of the cue playing (its
    // requests for more, which this player never needs, and the end of it), which can wait for
    // the next request or the idle timer.
    bool AwaitsServer() const {
        if (Context == nullptr || ContextGone || StreamGone) {
            return Context != nullptr;
        }
        return Pa.ContextState(Context) != PA_CONTEXT_READY || HasWanted ||
               InFlight != nullptr ||
               (Stream != nullptr && Pa.StreamState(Stream) != PA_STREAM_READY);
    }

private:
    // Hands the wanted cue to the stream once the server can take it.
    void Pump() {
        if (!HasWanted || Context == nullptr || ContextGone ||
            Pa.ContextState(Context) != PA_CONTEXT_READY) {
            return;
        }
        if (StreamGone) {
            return; // tidied away first
        }
        if (Wanted != nullptr && (Stream == nullptr || StreamFormat != Wanted->Format())) {
            OpenStream(Wanted->Format());
            return; // pumped again once the stream is ready
        }
        if (Stream == nullptr || Pa.StreamState(Stream) != PA_STREAM_READY) {
            if (Wanted == nullptr) {
                HasWanted = false; // nothing sounds
            }
            return;
        }
        if (InFlight != nullptr) {
            if (Pa.OperationState(InFlight) == PA_OPERATION_RUNNING) {
                return; // the server has not taken the last cue yet: this one replaces it later
            }
            Pa.OperationUnref(InFlight);
            InFlight = nullptr;
        }
        if (Corked) {
            Unref(Pa.StreamCork(Stream, 0, nullptr, nullptr));
            Corked = false;
        }
        // Whatever the stream still holds goes: the latest request wins. A stream the server has
        // played dry holds nothing, and a key typed after its click has died away, the usual
        // case, costs no flush and no answer to wait for.
        if (!Drained) {
            InFlight = Pa.StreamFlush(Stream, &TPulseOutput::OnFlushed, this);
        }
        std::uint64_t playing = 0;
        if (Wanted != nullptr) {
            const std::span<const unsigned char> samples = Wanted->Samples();
            const pa_buffer_attr* attr = Pa.StreamBufferAttr(Stream);
            const std::size_t frame = static_cast<std::size_t>(Wanted->Format().BytesPerFrame());
            std::size_t length = samples.size();
            if (attr != nullptr && length > attr->maxlength) {
                length = attr->maxlength - attr->maxlength % frame;
            }
            if (length > 0) {
                Pa.StreamWrite(Stream, samples.data(), length, nullptr, 0, PA_SEEK_RELATIVE);
                Drained = false;
                // A cue shorter than the stream's pre-buffer would wait for more: start it.
                if (attr == nullptr || length < attr->prebuf) {
                    Unref(Pa.StreamTrigger(Stream, nullptr, nullptr));
                }
                playing = length * 1'000'000 / BytesPerSecond(Wanted->Format());
                PlayingUntil = TClock::now() + std::chrono::microseconds(playing);
            }
        }
        Wanted.reset();
        HasWanted = false;
        ArmIdleTimer(playing);
    }

    void Connect() {
        LastConnect = TClock::now();
        NeverConnected = false;
        pa_proplist* properties = Pa.ProplistNew();
        if (properties == nullptr) {
            return;
        }
        // The desktop id, so that sound settings show the program with its icon.
        Pa.ProplistSets(properties, PA_PROP_APPLICATION_NAME, "TECLANDIA");
        Pa.ProplistSets(properties, PA_PROP_APPLICATION_ID, TECLANDIA_APP_ID);
        Pa.ProplistSets(properties, PA_PROP_APPLICATION_ICON_NAME, TECLANDIA_APP_ID);
        Context = Pa.ContextNew(Api, "TECLANDIA", properties);
        Pa.ProplistFree(properties);
        if (Context == nullptr) {
            return;
        }
        Pa.ContextSetStateCallback(Context, &TPulseOutput::OnContextState, this);
        // Never starts a server of its own.
        if (Pa.ContextConnect(Context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            ContextGone = true;
        }
    }

    void OpenStream(const TCueFormat& format) {
        CloseStream();
        const pa_sample_spec sample = StreamSampleFormat(format);
        pa_proplist* properties = Pa.ProplistNew();
        if (properties == nullptr) {
            return;
        }
        Pa.ProplistSets(properties, PA_PROP_MEDIA_ROLE, "event");
        Pa.ProplistSets(properties, PA_PROP_MEDIA_NAME, "TECLANDIA");
        Stream = Pa.StreamNew(Context, "TECLANDIA", &sample, nullptr, properties);
        Pa.ProplistFree(properties);
        if (Stream == nullptr) {
            HasWanted = false; // a format the server refuses: silent
            Wanted.reset();
            return;
        }
        StreamFormat = format;
        Drained = false;
        Pa.StreamSetStateCallback(Stream, &TPulseOutput::OnStreamState, this);
        Pa.StreamSetUnderflowCallback(Stream, &TPulseOutput::OnUnderflow, this);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(BytesPerSecond(format) * TargetLatencyUs / 1'000'000);
        attr.tlength -= attr.tlength % static_cast<std::uint32_t>(format.BytesPerFrame());
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
        Corked = true;
        if (Pa.StreamConnect(Stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            CloseStream();
            HasWanted = false;
            Wanted.reset();
        }
    }

    void CloseStream() {
        if (InFlight != nullptr) {
            Pa.OperationUnref(InFlight);
            InFlight = nullptr;
        }
        if (Stream != nullptr) {
            Pa.StreamSetStateCallback(Stream, nullptr, nullptr);
            Pa.StreamSetUnderflowCallback(Stream, nullptr, nullptr);
            Pa.StreamDisconnect(Stream);
            Pa.StreamUnref(Stream);
            Stream = nullptr;
        }
    }

    void Disconnect() {
        CloseStream();
        if (Context != nullptr) {
            Pa.ContextSetStateCallback(Context, nullptr, nullptr);
            Pa.ContextDisconnect(Context);
            Pa.ContextUnref(Context);
            Context = nullptr;
        }
    }

    void Unref(pa_operation* operation) {
        if (operation != nullptr) {
            Pa.OperationUnref(operation);
        }
    }

    // Corks the stream once the cue now playing has ended and a few seconds have passed.
    void ArmIdleTimer(std::uint64_t playingUs) {
        timeval when{};
        gettimeofday(&when, nullptr);
        const std::uint64_t delay =
            playingUs + static_cast<std::uint64_t>(
                            std::chrono::microseconds(TPulsePlayer::IdleBeforeCork).count());
        const std::uint64_t micro = static_cast<std::uint64_t>(when.tv_usec) + delay;
        when.tv_sec += static_cast<time_t>(micro / 1'000'000);
        when.tv_usec = static_cast<suseconds_t>(micro % 1'000'000);
        if (IdleTimer == nullptr) {
            IdleTimer = Api->time_new(Api, &when, &TPulseOutput::OnIdle, this);
        } else {
            Api->time_restart(IdleTimer, &when);
        }
    }

    static void OnIdle(pa_mainloop_api* api, pa_time_event* timer, const timeval*, void* self) {
        auto& output = *static_cast<TPulseOutput*>(self);
        api->time_restart(timer, nullptr); // disarmed until the next cue
        if (output.Stream != nullptr && !output.Corked &&
            output.Pa.StreamState(output.Stream) == PA_STREAM_READY) {
            output.Unref(output.Pa.StreamCork(output.Stream, 1, nullptr, nullptr));
            output.Corked = true;
        }
    }

    // The server has played everything written: the next cue needs no flush. Unless the news is
    // older than the cue written last, which cannot have been played out yet.
    static void OnUnderflow(pa_stream*, void* self) {
        auto& output = *static_cast<TPulseOutput*>(self);
        if (TClock::now() >= output.PlayingUntil) {
            output.Drained = true;
        }
    }

    static void OnFlushed(pa_stream*, int, void* self) {
        auto& output = *static_cast<TPulseOutput*>(self);
        // The operation still counts as running inside its own callback: let go of it here.
        if (output.InFlight != nullptr) {
            output.Pa.OperationUnref(output.InFlight);
            output.InFlight = nullptr;
        }
        output.Pump(); // a request that waited for the server goes now
    }

    static void OnContextState(pa_context* context, void* self) {
        auto& output = *static_cast<TPulseOutput*>(self);
        switch (output.Pa.ContextState(context)) {
        case PA_CONTEXT_READY:
            if (!output.HasWanted && output.Stream == nullptr && output.LikelyFormat) {
                output.OpenStream(*output.LikelyFormat);
            }
            output.Pump();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // Gone: the next request looks for the server again.
            output.ContextGone = true;
            break;
        default:
            break;
        }
    }

    static void OnStreamState(pa_stream* stream, void* self) {
        auto& output = *static_cast<TPulseOutput*>(self);
        switch (output.Pa.StreamState(stream)) {
        case PA_STREAM_READY:
            output.Pump();
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            output.StreamGone = true; // made again by the next request
            break;
        default:
            break;
        }
    }

    const TPulseLibrary& Pa;
    pa_mainloop* const Mainloop;
    pa_mainloop_api* const Api;
    pa_context* Context = nullptr;
    pa_stream* Stream = nullptr;
    TCueFormat StreamFormat;
    std::optional<TCueFormat> LikelyFormat; // of the key cue, when the thread started
    bool Corked = true;
    bool Drained = false; // the server said the stream ran dry, and nothing was written since
    TClock::time_point PlayingUntil; // when the cue written last ends, at the earliest
    pa_operation* InFlight = nullptr; // the flush sent with the last cue
    pa_time_event* IdleTimer = nullptr;
    std::shared_ptr<const TDecodedCue> Wanted;
    bool HasWanted = false;
    bool ContextGone = false; // the server ended the connection
    bool StreamGone = false;  // the server ended the stream
    TClock::time_point LastConnect;
    bool NeverConnected = true;
};

// Waking a normal thread lets it preempt the caller at once, in the middle of Play, and keep the
// user-interface thread off its CPU. A batch thread waits for its turn instead.
void YieldToCaller() {
#ifdef __linux__
    const sched_param parameters{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters);
#endif
}

} // namespace

// Shared by the player and its thread: a thread left behind at Stop keeps it alive.
struct TPulsePlayer::TState {
    explicit TState(std::string_view folder)
        : WakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), Files(CueFilePaths(folder)) {}
    ~TState() {
        if (WakeFd >= 0) {
            close(WakeFd);
        }
    }

    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;

    std::mutex Lock;
    std::condition_variable Wake; // before the main loop runs
    std::condition_variable Ended;
    bool Pending = false;
    bool Prepared = false;
    bool Stopping = false;
    bool Running = false;  // the thread has not ended
    bool WakeSent = false; // WakeFd was signalled and the thread has not yet looked at the mailbox
    TSoundCue Cue = scType; // the pending request
    // Wakes the main loop: it stays readable until the thread drains it, so a wake-up sent while
    // the thread is busy is never lost.
    const int WakeFd;
    const std::array<std::filesystem::path, SoundCueCount> Files;
    std::thread Thread;

    void Run() {
        pthread_setname_np(pthread_self(), SoundThreadName);
        YieldToCaller();
        bool serve = false;
        {
            std::unique_lock lock(Lock);
            Wake.wait(lock, [&] { return Pending || Prepared || Stopping; });
            serve = !Stopping;
        }
        if (serve) {
            Serve();
        }
        std::lock_guard lock(Lock);
        Running = false;
        Ended.notify_all();
    }

    void Serve() {
        const TPulseLibrary* library = PulseLibrary();
        if (library == nullptr || WakeFd < 0) {
            return;
        }
        pa_mainloop* mainloop = library->MainloopNew();
        if (mainloop == nullptr) {
            return;
        }
        pa_mainloop_api* api = library->MainloopApi(mainloop);
        pa_io_event* wake = api->io_new(api, WakeFd, PA_IO_EVENT_INPUT, &TState::OnWake, this);
        {
            TCueStore cues(Files);
            TPulseOutput output(*library, mainloop);
            TPolling polling{WakeFd, true};
            library->MainloopSetPollFunc(mainloop, &TState::Poll, &polling);
            output.Prepare(cues.Get(scType));
            for (;;) {
                std::optional<TSoundCue> cue;
                {
                    std::lock_guard lock(Lock);
                    if (Stopping) {
                        break;
                    }
                    if (Pending) {
                        cue = Cue;
                        Pending = false;
                    }
                    WakeSent = false;
                }
                if (cue) {
                    // First what the server said while the thread slept: the last cue may have
                    // ended, which spares this one a flush.
                    polling.All = true;
                    if (library->MainloopIterate(mainloop, 0, nullptr) < 0) {
                        break;
                    }
                    output.Tidy();
                    output.Request(cues.Get(*cue));
                }
                polling.All = output.AwaitsServer();
                if (library->MainloopIterate(mainloop, 1, nullptr) < 0) {
                    break;
                }
                output.Tidy();
            }
            library->MainloopSetPollFunc(mainloop, nullptr, nullptr);
        }
        if (wake != nullptr) {
            api->io_free(wake);
        }
        library->MainloopFree(mainloop);
    }

    // What the main loop polls: everything while an answer of the server is awaited, otherwise
    // the wake-up, the loop's own timers and a connection with samples still to send (a long cue
    // does not fit the socket at once, and a server without shared memory gets every sample
    // through it), so that the news the server sends while a click plays does not wake the thread
    // a few times per key.
    struct TPolling {
        int WakeFd;
        bool All;
    };

    static int Poll(pollfd* fds, unsigned long count, int timeout, void* userdata) {
        const auto& polling = *static_cast<const TPolling*>(userdata);
        if (polling.All) {
            return poll(fds, count, timeout);
        }
        // poll() passes over a negative descriptor and clears its events; the loop's own are never
        // negative.
        for (unsigned long i = 0; i < count; ++i) {
            if (fds[i].fd >= 0 && fds[i].fd != polling.WakeFd && (fds[i].events & POLLOUT) == 0) {
                fds[i].fd = ~fds[i].fd;
            }
        }
        const int ready = poll(fds, count, timeout);
        for (unsigned long i = 0; i < count; ++i) {
            if (fds[i].fd < 0) {
                fds[i].fd = ~fds[i].fd;
            }
        }
        return ready;
    }

    static void OnWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void*) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t drained = read(fd, &count, sizeof count);
    }

    // Under Lock.
    void WakeThread() {
        Wake.notify_all();
        if (!WakeSent) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t sent = write(WakeFd, &one, sizeof one);
            WakeSent = true;
        }
    }
};

TPulsePlayer::TPulsePlayer(std::string_view folder) : State(std::make_shared<TState>(folder)) {}

TPulsePlayer::~TPulsePlayer() {
    Stop();
}

bool TPulsePlayer::Start() noexcept {
    std::lock_guard lock(State->Lock);
    if (State->Thread.joinable() || State->Stopping) {
        return State->Thread.joinable();
    }
    try {
        State->Running = true;
        State->Thread = std::thread([state = State] { state->Run(); });
    } catch (...) {
        State->Running = false; // no thread: silent
        return false;
    }
    return true;
}

bool TPulsePlayer::Stop(std::chrono::milliseconds limit) noexcept {
    TState& state = *State;
    bool ended = false;
    {
        std::unique_lock lock(state.Lock);
        state.Stopping = true;
        state.WakeSent = false;
        state.WakeThread();
        ended = state.Ended.wait_for(lock, limit, [&] { return !state.Running; });
    }
    if (state.Thread.joinable()) {
        if (ended) {
            state.Thread.join();
        } else {
            state.Thread.detach();
        }
    }
    return ended;
}

void TPulsePlayer::Prepare() noexcept {
    std::lock_guard lock(State->Lock);
    State->Prepared = true;
    State->WakeThread();
}

void TPulsePlayer::Play(TSoundCue cue) noexcept {
    // Only the cue: no allocation and only a short, rarely contended lock.
    std::lock_guard lock(State->Lock);
    State->Cue = cue;
    State->Pending = true;
    State->WakeThread();
}
