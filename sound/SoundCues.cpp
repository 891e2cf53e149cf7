/*
 * Forwards cue requests to one process-wide player, which SetSoundPlayer installs without taking
 * ownership, and maps cues to file names and paths.
 */
#include "SoundCues.h"

#include <atomic>

namespace {

std::atomic<TSoundPlayer*> CurrentPlayer{nullptr};

} // namespace

std::string_view CueFileName(TSoundCue cue) {
    return CueFileNames.at(static_cast<std::size_t>(cue));
}

std::string_view SoundFolder() {
    return TECLANDIA_SOUND_FOLDER;
}

std::array<std::string, SoundCueCount> CuePaths(std::string_view folder) {
    std::array<std::string, SoundCueCount> paths;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        paths[i] = std::string(folder) + std::string(CueFileNames[i]);
    }
    return paths;
}

void SetSoundPlayer(TSoundPlayer* player) noexcept {
    CurrentPlayer.store(player);
}

void PlayCue(TSoundCue cue) noexcept {
    // Loaded once, so the null test and the call use the same player even if SetSoundPlayer
    // changes it in between.
    if (TSoundPlayer* player = CurrentPlayer.load()) {
        player->Play(cue);
    }
}

void PrepareCues() noexcept {
    if (TSoundPlayer* player = CurrentPlayer.load()) {
        player->Prepare();
    }
}
