/*
 * Runs parec as a child process and collects its raw output as 16-bit samples in memory. The
 * constructor spawns the child, starts a thread that runs Read(), and returns only once samples
 * arrive. That thread appends to Samples while callers read it, so both sides take Lock. Stop()
 * ends the child first, because the reader leaves its loop only when the pipe reports end of file
 * or an error. The two free functions then examine sample vectors: one finds the audible stretch,
 * the other estimates its pitch.
 */
#include "SinkRecorder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

TSinkRecorder::TSinkRecorder() {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the new program; the child writes through the
    // duplicate that the dup2 action puts on its standard output.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string rate = "--rate=" + std::to_string(SinkRate);
    const char* argv[] = {
        "parec",        "--device=@DEFAULT_MONITOR@", "--raw", "--format=s16le", rate.c_str(),
        "--channels=1", "--latency-msec=5",           nullptr};
    const int spawned = posix_spawnp(&Recorder, "parec", &actions, nullptr,
                                     const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end open, the reader would never see end of file and the
    // join in Stop() would hang.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start parec (package pulseaudio-utils)");
    }
    Pipe = fds[0];
    Reader = std::thread([this] { Read(); });

    // The sink keeps rendering (silence at least), so samples arrive once the stream is up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A tenth of a second: 48000 / 10 = 4800 samples.
    while (SampleCount() < SinkRate / 10) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The destructor does not run when a constructor throws, and destroying a thread that
            // is still joinable would terminate the process.
            Stop();
            throw std::runtime_error("no samples from the sink monitor: is a server running?");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TSinkRecorder::~TSinkRecorder() {
    Stop();
}

void TSinkRecorder::Read() {
    char buffer[4096];
    std::size_t carried = 0;
    for (;;) {
        const ssize_t got = read(Pipe, buffer + carried, sizeof buffer - carried);
        if (got <= 0) {
            return;
        }
        const std::size_t bytes = carried + static_cast<std::size_t>(got);
        {
            std::lock_guard lock(Lock);
            for (std::size_t i = 0; i + 1 < bytes; i += 2) {
                Samples.push_back(
                    static_cast<std::int16_t>(static_cast<std::uint8_t>(buffer[i]) |
                                              static_cast<std::uint8_t>(buffer[i + 1]) << 8));
            }
        }
        // A read may end in the middle of a sample: 4095 bytes give 2047 samples, and the odd byte
        // moves to the front to be completed by the next read.
        carried = bytes % 2;
        if (carried != 0) {
            buffer[0] = buffer[bytes - 1];
        }
    }
}

void TSinkRecorder::WaitForRecorded(std::size_t first, double seconds) {
    const auto wanted = first + static_cast<std::size_t>(seconds * SinkRate);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(seconds + 10);
    while (SampleCount() < wanted) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the sink stopped recording");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::size_t TSinkRecorder::SampleCount() {
    std::lock_guard lock(Lock);
    return Samples.size();
}

std::vector<std::int16_t> TSinkRecorder::SamplesSince(std::size_t first) {
    std::lock_guard lock(Lock);
    first = std::min(first, Samples.size());
    return {Samples.begin() + static_cast<std::ptrdiff_t>(first), Samples.end()};
}

std::vector<std::int16_t> TSinkRecorder::Stop() {
    // Each step resets or checks its own marker, so the destructor may call this again after an
    // explicit Stop().
    if (Recorder > 0) {
        kill(Recorder, SIGTERM);
        waitpid(Recorder, nullptr, 0);
        Recorder = -1;
    }
    if (Reader.joinable()) {
        Reader.join();
    }
    if (Pipe >= 0) {
        close(Pipe);
        Pipe = -1;
    }
    std::lock_guard lock(Lock);
    return Samples;
}

TSoundSpan FindSound(const std::vector<std::int16_t>& samples, int threshold) {
    TSoundSpan span;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > threshold) {
            if (!span.Heard) {
                span.First = i;
            }
            span.Heard = true;
            span.Last = i;
        }
    }
    return span;
}

double ZeroCrossingFrequency(const std::vector<std::int16_t>& samples, std::size_t first,
                             std::size_t last) {
    std::size_t crossings = 0;
    for (std::size_t i = first + 1; i < last && i < samples.size(); ++i) {
        // Zero counts as positive, so digital silence adds no crossings.
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            ++crossings;
        }
    }
    const double seconds = static_cast<double>(last - first) / SinkRate;
    // A tone crosses zero twice per period: 352 crossings in 0.4 s make 440 Hz. An empty range
    // gives 0; `first` must not exceed `last`, as their difference is unsigned.
    return seconds > 0 ? static_cast<double>(crossings) / 2 / seconds : 0;
}
