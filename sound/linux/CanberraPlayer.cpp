#include "CanberraPlayer.h"

#include "CueStore.h"

#include <array>
#include <atomic>
#include <canberra.h> // types only: the functions are looked up at run time
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

// All cues share one id, so cancelling it cuts off whatever cue still sounds.
constexpr std::uint32_t CueId = 1;

// How often a context that could not reach the sound server is tried again, on a request.
constexpr auto ReopenInterval = std::chrono::seconds(5);

// A worker inside one library call for longer than this is taken as stuck: loading the library,
// connecting to a live server or starting a cue takes milliseconds.
constexpr auto StuckAfter = std::chrono::milliseconds(500);

// Stuck workers left waiting at once; while there are this many, requests wait for the current
// worker instead of starting yet another one that a dead server would hold as well.
constexpr int MaxStuckWorkers = 3;

// The few library functions the player calls.
struct TCanberraLibrary {
    decltype(&ca_context_create) Create = nullptr;
    decltype(&ca_context_destroy) Destroy = nullptr;
    decltype(&ca_context_set_driver) SetDriver = nullptr;
    decltype(&ca_context_change_props) ChangeProps = nullptr;
    decltype(&ca_context_open) Open = nullptr;
    decltype(&ca_context_play) Play = nullptr;
    decltype(&ca_context_cancel) Cancel = nullptr;
};

template <typename TFunction>
bool Bind(void* library, const char* name, TFunction& function) {
    void* symbol = dlsym(library, name);
    static_assert(sizeof symbol == sizeof function);
    std::memcpy(&function, &symbol, sizeof function);
    return symbol != nullptr;
}

// Loaded once, by the first worker, and never unloaded: a stuck worker may still be inside it.
// nullptr when the library or one of its functions is missing.
const TCanberraLibrary* CanberraLibrary() {
    static const TCanberraLibrary* const loaded = []() -> const TCanberraLibrary* {
        void* library = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        static TCanberraLibrary functions;
        if (!Bind(library, "ca_context_create", functions.Create) ||
            !Bind(library, "ca_context_destroy", functions.Destroy) ||
            !Bind(library, "ca_context_set_driver", functions.SetDriver) ||
            !Bind(library, "ca_context_change_props", functions.ChangeProps) ||
            !Bind(library, "ca_context_open", functions.Open) ||
            !Bind(library, "ca_context_play", functions.Play) ||
            !Bind(library, "ca_context_cancel", functions.Cancel)) {
            return nullptr;
        }
        return &functions;
    }();
    return loaded;
}

// What the player sees of one worker.
struct TWorkerState {
    // When the worker entered the library call it is in (steady clock ticks); 0 between calls.
    std::atomic<TClock::rep> BusySince{0};
    bool Abandoned = false; // under TMailbox::Lock
};

// Marks the worker busy for the lifetime of the guard.
class TBusy {
public:
    explicit TBusy(TWorkerState& worker) : Worker(worker) {
        Worker.BusySince.store(TClock::now().time_since_epoch().count(), std::memory_order_relaxed);
    }
    ~TBusy() { Worker.BusySince.store(0, std::memory_order_relaxed); }

    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    TWorkerState& Worker;
};

// Shared by the player and its workers; a worker left stuck keeps it alive after the player.
struct TMailbox {
    explicit TMailbox(std::string_view folder) : Paths(CuePaths(folder)) {}

    std::mutex Lock;
    std::condition_variable Wake;
    std::condition_variable Ended;
    bool Pending = false;
    bool Prepared = false; // workers open their context at once rather than on a request
    bool Stopping = false;
    int LiveWorkers = 0;
    TSoundCue Cue = scType; // the pending request
    // Built with the player, read by the workers only.
    const std::array<std::string, SoundCueCount> Paths;
};

// The cue files as the store takes them.
std::array<std::filesystem::path, SoundCueCount>
CueFilePaths(const std::array<std::string, SoundCueCount>& paths) {
    std::array<std::filesystem::path, SoundCueCount> files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i] = paths[i];
    }
    return files;
}

// One libcanberra context, used only by the worker that made it.
class TCanberraContext {
public:
    TCanberraContext(TWorkerState& worker, const std::array<std::string, SoundCueCount>& paths)
        : Worker(worker), Paths(paths), Cues(CueFilePaths(paths)) {
        Open();
    }
    ~TCanberraContext() { Close(); }

    TCanberraContext(const TCanberraContext&) = delete;
    TCanberraContext& operator=(const TCanberraContext&) = delete;

    void Play(TSoundCue cue) {
        if (Library == nullptr) {
            return;
        }
        if (Context == nullptr && TClock::now() - LastOpenAttempt >= ReopenInterval) {
            Open();
        }
        if (Context == nullptr) {
            return;
        }
        const TBusy busy(Worker);
        Library->Cancel(Context, CueId);
        // Only a file the reader accepted: anything else would stay open in the library for
        // good, or block it (a FIFO).
        if (Cues.Get(cue) == nullptr) {
            return;
        }
        // Every request names its file anew: nothing is kept in the server's sample cache.
        const char* path = Paths[static_cast<std::size_t>(cue)].c_str();
        const int result = Library->Play(Context, CueId, CA_PROP_MEDIA_FILENAME, path,
                                         CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
        if (result == CA_ERROR_DISCONNECTED || result == CA_ERROR_STATE) {
            Close(); // the server went away; a later request connects again
        }
    }

private:
    void Open() {
        const TBusy busy(Worker);
        LastOpenAttempt = TClock::now();
        Library = CanberraLibrary();
        if (Library == nullptr || Library->Create(&Context) != CA_SUCCESS) {
            Context = nullptr;
            return;
        }
        // Only PulseAudio: the ALSA fallback writes errors to stderr on machines without a card.
        Library->SetDriver(Context, "pulse");
        // The desktop id, so that sound mixers show the program with its icon.
        Library->ChangeProps(Context, CA_PROP_APPLICATION_NAME, "TECLANDIA",
                             CA_PROP_APPLICATION_ID, TECLANDIA_APP_ID,
                             CA_PROP_APPLICATION_ICON_NAME, TECLANDIA_APP_ID, nullptr);
        if (Library->Open(Context) != CA_SUCCESS) {
            Close();
        }
    }

    void Close() {
        if (Context != nullptr) {
            const TBusy busy(Worker);
            Library->Destroy(Context); // also stops the cue still sounding
            Context = nullptr;
        }
    }

    TWorkerState& Worker;
    const std::array<std::string, SoundCueCount>& Paths;
    TCueStore Cues; // this worker's own: a worker left stuck may still come back to its store
    const TCanberraLibrary* Library = nullptr;
    ca_context* Context = nullptr;
    TClock::time_point LastOpenAttempt;
};

// Waking a normal thread lets it preempt the caller at once, in the middle of Play, and keep the
// user-interface thread off its CPU while the sound library works. A batch thread waits for its
// turn instead. The threads the sound library starts from the worker inherit this.
void YieldToCaller() {
#ifdef __linux__
    const sched_param parameters{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters);
#endif
}

void RunWorker(const std::shared_ptr<TMailbox>& mailbox, const std::shared_ptr<TWorkerState>& self) {
    YieldToCaller();
    bool serve = false;
    {
        std::unique_lock lock(mailbox->Lock);
        mailbox->Wake.wait(lock, [&] {
            return mailbox->Pending || mailbox->Prepared || mailbox->Stopping || self->Abandoned;
        });
        serve = !mailbox->Stopping && !self->Abandoned;
        mailbox->Prepared = mailbox->Prepared || serve;
    }
    if (serve) {
        // Loads the library and connects here, on this thread, away from the caller.
        TCanberraContext context(*self, mailbox->Paths);
        for (;;) {
            TSoundCue cue{};
            {
                std::unique_lock lock(mailbox->Lock);
                mailbox->Wake.wait(lock, [&] {
                    return mailbox->Pending || mailbox->Stopping || self->Abandoned;
                });
                if (mailbox->Stopping || self->Abandoned) {
                    break;
                }
                cue = mailbox->Cue;
                mailbox->Pending = false;
            }
            context.Play(cue);
        }
    }
    std::lock_guard lock(mailbox->Lock);
    --mailbox->LiveWorkers;
    mailbox->Ended.notify_all();
}

} // namespace

struct TCanberraPlayer::TState {
    explicit TState(std::string_view folder) : Mailbox(std::make_shared<TMailbox>(folder)) {}

    std::shared_ptr<TMailbox> Mailbox;
    std::shared_ptr<TWorkerState> Current;
    std::thread CurrentThread;
    bool Stopped = false;

    // Starts a worker that serves the mailbox from now on; false when no thread can be made.
    bool StartWorker() noexcept {
        try {
            auto worker = std::make_shared<TWorkerState>();
            {
                std::lock_guard lock(Mailbox->Lock);
                ++Mailbox->LiveWorkers;
            }
            try {
                std::thread thread(RunWorker, Mailbox, worker);
                if (CurrentThread.joinable()) {
                    CurrentThread.detach();
                }
                CurrentThread = std::move(thread);
            } catch (...) {
                std::lock_guard lock(Mailbox->Lock);
                --Mailbox->LiveWorkers;
                return false;
            }
            if (Current != nullptr) {
                std::lock_guard lock(Mailbox->Lock);
                Current->Abandoned = true;
            }
            Current = std::move(worker);
            return true;
        } catch (...) {
            return false;
        }
    }

    // Leaves a worker that has been inside one library call for too long to it.
    void ReplaceStuckWorker() noexcept {
        if (Stopped || Current == nullptr) {
            return;
        }
        const TClock::rep since = Current->BusySince.load(std::memory_order_relaxed);
        if (since == 0 || TClock::now() - TClock::time_point(TClock::duration(since)) < StuckAfter) {
            return;
        }
        {
            std::lock_guard lock(Mailbox->Lock);
            if (Mailbox->LiveWorkers > MaxStuckWorkers) {
                return;
            }
        }
        if (StartWorker()) {
            Mailbox->Wake.notify_all(); // the fresh worker takes the request
        }
    }
};

TCanberraPlayer::TCanberraPlayer(std::string_view folder)
    : State(std::make_unique<TState>(folder)) {
    State->StartWorker();
}

TCanberraPlayer::~TCanberraPlayer() {
    Stop();
}

bool TCanberraPlayer::Stop(std::chrono::milliseconds limit) noexcept {
    TState& state = *State;
    state.Stopped = true;
    bool ended = false;
    {
        std::unique_lock lock(state.Mailbox->Lock);
        state.Mailbox->Stopping = true;
        state.Mailbox->Wake.notify_all();
        ended = state.Mailbox->Ended.wait_for(lock, limit,
                                              [&] { return state.Mailbox->LiveWorkers == 0; });
    }
    if (state.CurrentThread.joinable()) {
        if (ended) {
            state.CurrentThread.join();
        } else {
            state.CurrentThread.detach();
        }
    }
    return ended;
}

void TCanberraPlayer::Prepare() noexcept {
    {
        std::lock_guard lock(State->Mailbox->Lock);
        State->Mailbox->Prepared = true;
    }
    State->Mailbox->Wake.notify_all();
}

void TCanberraPlayer::Play(TSoundCue cue) noexcept {
    {
        // Only the cue: no allocation and only a short, rarely contended lock.
        std::lock_guard lock(State->Mailbox->Lock);
        State->Mailbox->Cue = cue;
        State->Mailbox->Pending = true;
    }
    // All: a worker just left behind may be the one that wakes, and it takes no request.
    State->Mailbox->Wake.notify_all();
    State->ReplaceStuckWorker();
}
