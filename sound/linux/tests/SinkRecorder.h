#pragma once

// Records what the default sound server plays, from its default sink's monitor, through parec:
// mono 16-bit at SinkRate. The server's clock drives the samples, so sample positions measure
// time at the sink.

#include <cstdint>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

inline constexpr int SinkRate = 48000;

class TSinkRecorder {
public:
    // Starts parec and waits until samples flow; throws std::runtime_error when it cannot.
    TSinkRecorder();
    ~TSinkRecorder();

    TSinkRecorder(const TSinkRecorder&) = delete;
    TSinkRecorder& operator=(const TSinkRecorder&) = delete;

    std::size_t SampleCount();
    // What was recorded from sample `first` on, while recording goes on.
    std::vector<std::int16_t> SamplesSince(std::size_t first);
    // Polls the recording until it holds `seconds` of sink time from sample `first` on; throws
    // std::runtime_error when that takes over `seconds` + 10 s of wall time.
    void WaitForRecorded(std::size_t first, double seconds);
    // Stops recording and returns everything recorded.
    std::vector<std::int16_t> Stop();

private:
    void Read();

    pid_t Recorder = -1;
    int Pipe = -1;
    std::mutex Lock;
    std::vector<std::int16_t> Samples;
    std::thread Reader;
};

// Where the recorded sound lies: samples whose magnitude exceeds the threshold.
struct TSoundSpan {
    bool Heard = false;
    std::size_t First = 0;
    std::size_t Last = 0;
};

TSoundSpan FindSound(const std::vector<std::int16_t>& samples, int threshold = 300);

// Rough pitch of the samples [first, last) from their rate of zero crossings.
double ZeroCrossingFrequency(const std::vector<std::int16_t>& samples, std::size_t first,
                             std::size_t last);
