// The floor for the cost of a key: a window of the main window's size holding one plain
// QLineEdit where the first typing field sits, with the focus in it and nothing listening to it.
//
// With --click FILE (a 16-bit wave file) it is also the floor for the click: one libpulse stream
// kept open at the sound server from the start, and every key that gives the field a character
// (Backspace too) writes the whole file into it from the field's own key handler, cutting off
// what the stream still holds. No thread of its own, no mailbox, no cue store: the least any
// program with this window can do to click.
//
//   teclandia_bare_lineedit [--click FILE]

#include "WaveFile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>
#include <pulse/pulseaudio.h>
#include <string_view>
#include <vector>

namespace {

// As the program's player asks for: a 10 ms buffer at the server.
constexpr unsigned TargetLatencyUs = 10'000;

// One stream kept open on libpulse's own thread; Click is called on the window thread.
class TKeptStream {
public:
    explicit TKeptStream(const TWave& wave) {
        Format.format = PA_SAMPLE_S16LE;
        Format.rate = static_cast<std::uint32_t>(wave.Format.SampleRate);
        Format.channels = static_cast<std::uint8_t>(wave.Format.Channels);
        Bytes.resize(wave.Samples.size() * sizeof(std::int16_t));
        std::memcpy(Bytes.data(), wave.Samples.data(), Bytes.size());

        Loop = pa_threaded_mainloop_new();
        Context = pa_context_new(pa_threaded_mainloop_get_api(Loop), "TECLANDIA click floor");
        pa_context_set_state_callback(Context, OnContextState, this);
        pa_context_connect(Context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        pa_threaded_mainloop_start(Loop);
    }

    ~TKeptStream() {
        pa_threaded_mainloop_stop(Loop);
        if (Stream != nullptr) {
            pa_stream_disconnect(Stream);
            pa_stream_unref(Stream);
        }
        pa_context_disconnect(Context);
        pa_context_unref(Context);
        pa_threaded_mainloop_free(Loop);
    }

    TKeptStream(const TKeptStream&) = delete;
    TKeptStream& operator=(const TKeptStream&) = delete;

    void Click() {
        pa_threaded_mainloop_lock(Loop);
        if (Stream != nullptr && pa_stream_get_state(Stream) == PA_STREAM_READY) {
            // Flushed on every key, even once played dry: at PipeWire a write after the stream
            // ran dry waits for the next cycle of its graph, a flush and a write do not (about
            // 2 ms less at p95); at PulseAudio it makes no difference.
            if (pa_operation* flushed = pa_stream_flush(Stream, nullptr, nullptr)) {
                pa_operation_unref(flushed);
            }
            pa_stream_write(Stream, Bytes.data(), Bytes.size(), nullptr, 0, PA_SEEK_RELATIVE);
        }
        pa_threaded_mainloop_unlock(Loop);
    }

private:
    static void OnContextState(pa_context* context, void* userdata) {
        auto& self = *static_cast<TKeptStream*>(userdata);
        if (pa_context_get_state(context) != PA_CONTEXT_READY) {
            return;
        }
        self.Stream = pa_stream_new(context, "TECLANDIA click floor", &self.Format, nullptr);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(TargetLatencyUs, &self.Format));
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        pa_stream_connect_playback(self.Stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
                                   nullptr);
    }

    pa_threaded_mainloop* Loop = nullptr;
    pa_context* Context = nullptr;
    pa_stream* Stream = nullptr; // made and read under the loop's lock
    pa_sample_spec Format{};
    std::vector<unsigned char> Bytes;
};

class TClickingField final : public QLineEdit {
public:
    TClickingField(QWidget* parent, TKeptStream* stream) : QLineEdit(parent), Stream(stream) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (Stream != nullptr && !event->text().isEmpty()) {
            Stream->Click();
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    TKeptStream* Stream;
};

} // namespace

int main(int argc, char* argv[]) {
    std::unique_ptr<TKeptStream> stream;
    if (argc == 3 && std::string_view(argv[1]) == "--click") {
        try {
            const TWave wave = ReadWave(argv[2]);
            if (wave.Format.BitsPerSample != 16 || wave.Samples.empty()) {
                std::fprintf(stderr, "bare_lineedit: %s is not 16-bit PCM\n", argv[2]);
                return 2;
            }
            stream = std::make_unique<TKeptStream>(wave);
        } catch (const TWaveError& error) {
            std::fprintf(stderr, "bare_lineedit: %s\n", error.what());
            return 2;
        }
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--click FILE.wav]\n", argv[0]);
        return 2;
    }

    QApplication application(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("TECLANDIA"));
    window.setFixedSize(649, 374);

    auto* field = new TClickingField(&window, stream.get());
    field->setObjectName(QStringLiteral("Edit1"));
    field->setGeometry(88, 64, 465, 26);
    QFont font = field->font();
    font.setPixelSize(16);
    field->setFont(font);
    field->setFocus();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window.move(screen->geometry().center() - window.rect().center());
    }
    window.show();

    return QApplication::exec();
}
