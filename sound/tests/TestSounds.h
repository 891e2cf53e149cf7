#pragma once

// Files for the player tests: a scratch folder, plain tones and the cue files the build wrote.

#include "SoundCues.h"

#include <filesystem>
#include <string>

class TScratchFolder {
public:
    TScratchFolder();
    ~TScratchFolder();

    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    // A path in the folder, as a string for TSoundPlayer::Play.
    std::string File(const std::string& name) const { return (Path / name).string(); }
    const std::filesystem::path& Folder() const { return Path; }

private:
    std::filesystem::path Path;
};

// A sine tone of moderate level with short fades, 16-bit mono at 48000 Hz.
void WriteTone(const std::string& path, double frequency, double seconds);

// Writes the bytes as they are.
void WriteBytes(const std::string& path, const std::string& bytes);

// A cue file as the build wrote it, before installing.
std::string BuiltCuePath(TSoundCue cue);

// Lets the player's thread and the sound server get on with it.
void Wait(double seconds);
