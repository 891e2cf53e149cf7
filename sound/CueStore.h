#pragma once

// The six cues decoded in memory, each read again only when its file has changed, so that a
// learner's own file sounds from the next request on while an unchanged file costs one look at
// its size and modification time.

#include "CueFile.h"
#include "SoundCueList.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

// What tells one version of a file from the next.
struct TFileStamp {
    std::uint64_t Size = 0;
    std::int64_t Modified = 0; // in the platform's own units
    bool operator==(const TFileStamp&) const = default;
};

// The stamp of the file at path, following links; nothing when there is no such file.
std::optional<TFileStamp> FileStamp(const std::filesystem::path& path) noexcept;

// Used by one thread at a time.
class TCueStore {
public:
    // The cue files, in cue order; an empty path is a cue that plays nothing.
    explicit TCueStore(std::array<std::filesystem::path, SoundCueCount> paths);

    // The cue as its file now holds it; nullptr when the file is missing or broken. A cue handed
    // out stays valid while its holder keeps it, whatever the store reads later.
    std::shared_ptr<const TDecodedCue> Get(TSoundCue cue) noexcept;

private:
    struct TEntry {
        std::optional<TFileStamp> Stamp; // of the file as it was read
        std::shared_ptr<const TDecodedCue> Cue;
    };
    const std::array<std::filesystem::path, SoundCueCount> Paths;
    std::array<TEntry, SoundCueCount> Entries;
};
