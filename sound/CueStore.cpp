/*
 * Keeps each cue's decoded form next to the stamp of the file it came from. Get takes a fresh
 * stamp on every request and goes through ReadCueFile only when it differs from the stored one.
 * Entries change without a lock.
 */
#include "CueStore.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

std::optional<TFileStamp> FileStamp(const std::filesystem::path& path) noexcept {
    if (path.empty()) {
        return std::nullopt;
    }
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    return TFileStamp{std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow,
                      static_cast<std::int64_t>(std::uint64_t{data.ftLastWriteTime.dwHighDateTime}
                                                    << 32 |
                                                data.ftLastWriteTime.dwLowDateTime)};
#else
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return TFileStamp{static_cast<std::uint64_t>(status.st_size),
                      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                          status.st_mtim.tv_nsec};
#endif
}

TCueStore::TCueStore(std::array<std::filesystem::path, SoundCueCount> paths)
    : Paths(std::move(paths)) {}

std::shared_ptr<const TDecodedCue> TCueStore::Get(TSoundCue cue) noexcept {
    const auto index = static_cast<std::size_t>(cue);
    TEntry& entry = Entries[index];
    const std::optional<TFileStamp> stamp = FileStamp(Paths[index]);
    if (!stamp) {
        // Forgets the stamp too, so a file that comes back with the same size and time is read
        // again.
        entry = TEntry{};
        return nullptr;
    }
    // An entry not yet read has no stamp and so differs from any real one, which makes the first
    // request read the file.
    if (stamp != entry.Stamp) {
        // The stamp is taken before reading: a file written meanwhile gets a newer one, and the
        // next request reads it again.
        entry.Stamp = stamp;
        // Dropped before reading, so a broken new file gives nullptr, not the old sound. The stamp
        // stays, and the broken file is not read again until it changes.
        entry.Cue.reset();
        try {
            if (std::optional<TDecodedCue> decoded = ReadCueFile(Paths[index])) {
                entry.Cue = std::make_shared<const TDecodedCue>(std::move(*decoded));
            }
        } catch (...) { // out of memory: the cue stays silent until its file changes
        }
    }
    return entry.Cue;
}
