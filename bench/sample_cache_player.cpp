// The other way a player could sound a cue: the sound server's sample cache. Uploads one 16-bit
// wave file to the cache of the server in PULSE_SERVER (or the default one), prints "ready" and
// then plays the sample once for every line read on stdin, until stdin ends. Every request is
// handed on as it comes: nothing cuts off a sample still playing, which a real player would have
// to add (a lookup of the sample's sink input and a kill, one more round trip per key).
//
//   teclandia_sample_cache_player FILE.wav

#include "WaveFile.h"

#include <cstdio>
#include <cstring>
#include <pulse/pulseaudio.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* SampleName = "teclandia-bench-cue";

struct TPlayer {
    pa_mainloop_api* Api = nullptr;
    pa_context* Context = nullptr;
    std::vector<unsigned char> Bytes;
    pa_sample_spec Format{};
};

void Quit(TPlayer& player, int code) {
    player.Api->quit(player.Api, code);
}

void OnUploadState(pa_stream* stream, void* userdata) {
    auto& player = *static_cast<TPlayer*>(userdata);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        pa_stream_write(stream, player.Bytes.data(), player.Bytes.size(), nullptr, 0,
                        PA_SEEK_RELATIVE);
        pa_stream_finish_upload(stream);
        break;
    case PA_STREAM_TERMINATED: // the upload is in the cache
        std::puts("ready");
        std::fflush(stdout);
        pa_stream_unref(stream);
        break;
    case PA_STREAM_FAILED:
        std::fprintf(stderr, "sample_cache_player: the upload failed\n");
        Quit(player, 1);
        break;
    default:
        break;
    }
}

void OnContextState(pa_context* context, void* userdata) {
    auto& player = *static_cast<TPlayer*>(userdata);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        pa_stream* upload = pa_stream_new(context, SampleName, &player.Format, nullptr);
        pa_stream_set_state_callback(upload, OnUploadState, &player);
        pa_stream_connect_upload(upload, player.Bytes.size());
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        std::fprintf(stderr, "sample_cache_player: no sound server\n");
        Quit(player, 1);
        break;
    default:
        break;
    }
}

// One line, one request; the end of stdin ends the program.
void OnInput(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata) {
    auto& player = *static_cast<TPlayer*>(userdata);
    char buffer[256];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) {
        Quit(player, 0);
        return;
    }
    for (ssize_t i = 0; i < count; ++i) {
        if (buffer[i] == '\n') {
            pa_operation* played = pa_context_play_sample(player.Context, SampleName, nullptr,
                                                          PA_VOLUME_NORM, nullptr, nullptr);
            if (played != nullptr) {
                pa_operation_unref(played);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.wav\n", argv[0]);
        return 2;
    }
    TPlayer player;
    try {
        const TWave wave = ReadWave(argv[1]);
        if (wave.Format.BitsPerSample != 16 || wave.Samples.empty()) {
            std::fprintf(stderr, "sample_cache_player: %s is not 16-bit PCM\n", argv[1]);
            return 2;
        }
        player.Bytes.resize(wave.Samples.size() * sizeof(std::int16_t));
        std::memcpy(player.Bytes.data(), wave.Samples.data(), player.Bytes.size());
        player.Format.format = PA_SAMPLE_S16LE;
        player.Format.rate = static_cast<std::uint32_t>(wave.Format.SampleRate);
        player.Format.channels = static_cast<std::uint8_t>(wave.Format.Channels);
    } catch (const TWaveError& error) {
        std::fprintf(stderr, "sample_cache_player: %s\n", error.what());
        return 2;
    }

    pa_mainloop* mainloop = pa_mainloop_new();
    player.Api = pa_mainloop_get_api(mainloop);
    player.Context = pa_context_new(player.Api, "TECLANDIA sample cache bench");
    pa_context_set_state_callback(player.Context, OnContextState, &player);
    pa_context_connect(player.Context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    pa_io_event* input = player.Api->io_new(player.Api, STDIN_FILENO, PA_IO_EVENT_INPUT, OnInput,
                                            &player);
    int code = 1;
    pa_mainloop_run(mainloop, &code);
    player.Api->io_free(input);
    pa_context_disconnect(player.Context);
    pa_context_unref(player.Context);
    pa_mainloop_free(mainloop);
    return code;
}
