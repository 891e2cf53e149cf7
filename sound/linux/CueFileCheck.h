#pragma once

// Which cue files may be handed to the sound library.
//
// The library's file reader leaves the file open for good when it cannot read the file as a
// sound, and it opens a FIFO or a device with a blocking open. So only a regular file that holds
// a PCM WAVE file as that reader understands it is handed on; anything else stays silent here.

// Opens the file without blocking and checks it: a regular file, "RIFF"/"WAVE" with a declared
// size above 0 and under 64 MiB, a "fmt " chunk of exactly 16 bytes with integer PCM, at least
// one channel, a rate above 0 and 8 or 16 bits, then a "data" chunk whose size is a whole number
// of samples; every chunk before these is above 0 and under 64 MiB and lies inside the file.
bool IsPlayableWaveFile(const char* path) noexcept;
