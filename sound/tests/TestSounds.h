#pragma once

// Files for the sound tests: a scratch folder, plain tones and the cue files the build wrote.

#include "SoundCues.h"

#include <filesystem>
#include <ostream>
#include <string>

class TScratchFolder {
public:
    TScratchFolder();
    ~TScratchFolder();

    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    // A path in the folder, as a string.
    std::string File(const std::string& name) const { return (Path / name).string(); }
    const std::filesystem::path& Folder() const { return Path; }
    // The folder as a player takes it, with its trailing separator.
    std::string CueFolder() const;
    // Where a player of CueFolder() looks for the cue's file.
    std::string CueFile(TSoundCue cue) const { return File(std::string(CueFileName(cue))); }

private:
    std::filesystem::path Path;
};

// A sine tone of moderate level with short fades, 16-bit mono at 48000 Hz.
void WriteTone(const std::string& path, double frequency, double seconds);

// Writes the bytes as they are.
void WriteBytes(const std::string& path, const std::string& bytes);

// A cue file as the build wrote it, before installing, and the folder that holds them, as a
// player takes it.
std::string BuiltCuePath(TSoundCue cue);
std::string BuiltCueFolder();

// Copies a cue file the build wrote to the path given.
void CopyBuiltCue(TSoundCue cue, const std::string& to);

// Lets the player's thread and the sound server get on with it.
void Wait(double seconds);

// GoogleTest prints a cue by its file name.
void PrintTo(TSoundCue cue, std::ostream* out);
