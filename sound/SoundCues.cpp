#include "SoundCues.h"

#include <atomic>

namespace {

constexpr std::array<std::string_view, SoundCueCount> CueFileNames{
    "TYPE.wav", "HAND.wav", "RED_LERT.wav", "ALERT.wav", "CONGRATS.wav", "APPLAUSE.wav",
};

std::atomic<TSoundPlayer*> CurrentPlayer{nullptr};

} // namespace

std::string_view CueFileName(TSoundCue cue) {
    return CueFileNames.at(static_cast<std::size_t>(cue));
}

std::string_view SoundFolder() {
    return TECLANDIA_SOUND_FOLDER;
}

const std::string& CuePath(TSoundCue cue) {
    static const std::array<std::string, SoundCueCount> paths = [] {
        std::array<std::string, SoundCueCount> built;
        for (std::size_t i = 0; i < built.size(); ++i) {
            built[i] = std::string(SoundFolder()) + std::string(CueFileNames[i]);
        }
        return built;
    }();
    return paths.at(static_cast<std::size_t>(cue));
}

void SetSoundPlayer(TSoundPlayer* player) noexcept {
    CurrentPlayer.store(player);
}

void PlayCue(TSoundCue cue) noexcept {
    if (TSoundPlayer* player = CurrentPlayer.load()) {
        player->Play(CuePath(cue));
    }
}
