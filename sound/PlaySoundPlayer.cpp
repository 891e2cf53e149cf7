#include "PlaySoundPlayer.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <windows.h>
#include <mmsystem.h>

namespace {

// How long shutting down waits for a worker that is inside PlaySound before leaving it behind.
constexpr auto StopWait = std::chrono::milliseconds(250);

} // namespace

std::optional<std::wstring> PlaySoundPath(std::string_view path) {
    if (path.size() > MaxPlaySoundPathLength || path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::wstring wide;
    if (path.empty()) {
        return wide;
    }
    const int length = static_cast<int>(path.size());
    const int count =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
    if (count <= 0) {
        return std::nullopt;
    }
    wide.resize(static_cast<std::size_t>(count));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, wide.data(), count);
    return wide;
}

void PlayFileAsync(const wchar_t* path) {
    PlaySoundW(path, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

struct TPlaySoundPlayer::TWorker {
    explicit TWorker(TPlayFunction play) : PlayFile(play) {}

    const TPlayFunction PlayFile;
    std::mutex Lock;
    std::condition_variable Wake;
    std::condition_variable Finished;
    bool Pending = false;
    bool Stopping = false;
    bool Done = false;
    std::size_t PathLength = 0;
    std::array<char, MaxPlaySoundPathLength> Path{};

    void Run() {
        std::array<char, MaxPlaySoundPathLength> path{};
        for (;;) {
            std::size_t length = 0;
            {
                std::unique_lock lock(Lock);
                Wake.wait(lock, [this] { return Pending || Stopping; });
                if (Stopping) {
                    break;
                }
                length = PathLength;
                std::memcpy(path.data(), Path.data(), length);
                Pending = false;
            }
            if (const auto wide = PlaySoundPath(std::string_view(path.data(), length))) {
                PlayFile(wide->c_str());
            }
        }
        std::lock_guard lock(Lock);
        Done = true;
        Finished.notify_all();
    }
};

TPlaySoundPlayer::TPlaySoundPlayer() : TPlaySoundPlayer(PlayFileAsync) {}

TPlaySoundPlayer::TPlaySoundPlayer(TPlayFunction play)
    : Worker(std::make_shared<TWorker>(play)) {
    // The thread owns the worker's state too, so a thread left behind at shutdown never reads
    // freed memory.
    std::thread([worker = Worker] { worker->Run(); }).detach();
}

TPlaySoundPlayer::~TPlaySoundPlayer() {
    std::unique_lock lock(Worker->Lock);
    Worker->Stopping = true;
    Worker->Wake.notify_one();
    // A worker still opening the device would hold up the window's closing: wait only briefly.
    Worker->Finished.wait_for(lock, StopWait, [this] { return Worker->Done; });
}

void TPlaySoundPlayer::Play(const std::string& path) noexcept {
    if (path.size() > MaxPlaySoundPathLength) {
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
