#include "CanberraPlayer.h"

#include <array>
#include <canberra.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

// All cues share one id, so cancelling it cuts off whatever cue still sounds.
constexpr std::uint32_t CueId = 1;

// Longer paths are dropped rather than truncated into the name of another file.
constexpr std::size_t MaxPathLength = 4095;

// How often a context that could not reach the sound server is tried again, on a request.
constexpr auto ReopenInterval = std::chrono::seconds(5);

// One libcanberra context, used only by the worker thread.
class TCanberraContext {
public:
    TCanberraContext() { Open(); }
    ~TCanberraContext() { Close(); }

    TCanberraContext(const TCanberraContext&) = delete;
    TCanberraContext& operator=(const TCanberraContext&) = delete;

    void Play(const char* path) {
        if (Context == nullptr && TClock::now() - LastOpenAttempt >= ReopenInterval) {
            Open();
        }
        if (Context == nullptr) {
            return;
        }
        ca_context_cancel(Context, CueId);
        // Every request names its file anew: nothing is kept in the server's sample cache.
        const int result = ca_context_play(Context, CueId, CA_PROP_MEDIA_FILENAME, path,
                                           CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
        if (result == CA_ERROR_DISCONNECTED || result == CA_ERROR_STATE) {
            Close(); // the server went away; a later request connects again
        }
    }

private:
    void Open() {
        LastOpenAttempt = TClock::now();
        if (ca_context_create(&Context) != CA_SUCCESS) {
            Context = nullptr;
            return;
        }
        // Only PulseAudio: the ALSA fallback writes errors to stderr on machines without a card.
        ca_context_set_driver(Context, "pulse");
        // The desktop id, so that sound mixers show the program with its icon.
        ca_context_change_props(Context, CA_PROP_APPLICATION_NAME, "TECLANDIA",
                                CA_PROP_APPLICATION_ID, "br.com.teclandia.Teclandia",
                                CA_PROP_APPLICATION_ICON_NAME, "br.com.teclandia.Teclandia",
                                nullptr);
        if (ca_context_open(Context) != CA_SUCCESS) {
            Close();
        }
    }

    void Close() {
        if (Context != nullptr) {
            ca_context_destroy(Context); // also stops the cue still sounding
            Context = nullptr;
        }
    }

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

} // namespace

struct TCanberraPlayer::TWorker {
    std::mutex Lock;
    std::condition_variable Wake;
    bool Pending = false;
    bool Stopping = false;
    std::size_t PathLength = 0;
    std::array<char, MaxPathLength + 1> Path{};
    std::thread Thread;

    void Run() {
        YieldToCaller();
        TCanberraContext context;
        std::array<char, MaxPathLength + 1> path{};
        for (;;) {
            {
                std::unique_lock lock(Lock);
                Wake.wait(lock, [this] { return Pending || Stopping; });
                if (Stopping) {
                    return;
                }
                std::memcpy(path.data(), Path.data(), PathLength);
                path[PathLength] = '\0';
                Pending = false;
            }
            context.Play(path.data());
        }
    }
};

TCanberraPlayer::TCanberraPlayer() : Worker(std::make_unique<TWorker>()) {
    Worker->Thread = std::thread([worker = Worker.get()] { worker->Run(); });
}

TCanberraPlayer::~TCanberraPlayer() {
    {
        std::lock_guard lock(Worker->Lock);
        Worker->Stopping = true;
    }
    Worker->Wake.notify_one();
    Worker->Thread.join();
}

void TCanberraPlayer::Play(const std::string& path) noexcept {
    if (path.size() > MaxPathLength) {
        return;
    }
    {
        // Copied into a fixed buffer: no allocation and only a short, rarely contended lock.
        std::lock_guard lock(Worker->Lock);
        std::memcpy(Worker->Path.data(), path.data(), path.size());
        Worker->PathLength = path.size();
        Worker->Pending = true;
    }
    Worker->Wake.notify_one();
}
