// Linked GL programs kept on disk between runs, so a start need not compile what the last one
// did. One file a program, keyed by the driver that made it and the sources it was made from;
// anything that does not match or does not read whole is removed, and the caller compiles from
// source. No GL here: the driver's own check of a binary is the caller's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvant::gl {

/// A program as the driver hands it out: its binary format and bytes.
struct ProgramBinary {
    uint32_t format = 0;
    std::vector<uint8_t> bytes;
};

class ProgramBinaryStore {
public:
    /// Room for every program of the game many times over; beyond it the oldest files go.
    static constexpr uintmax_t kDefaultMaxBytes = 8u << 20;

    /// Binaries in `folder` (made when the first is saved) of the driver named `driver`
    /// (vendor, renderer and versions: anything that changes what a binary means).
    ProgramBinaryStore(std::filesystem::path folder, std::string driver,
                       uintmax_t maxBytes = kDefaultMaxBytes);

    /// The binary kept for these sources, if a whole and matching one is there. A file that is
    /// damaged, cut short or of another driver or source is removed.
    std::optional<ProgramBinary> Load(std::string_view vertex, std::string_view fragment) const;
    /// Keeps a binary, written whole; the oldest files go first when the folder would outgrow
    /// its bound. False when it was not kept (too large, or the write failed).
    bool Save(std::string_view vertex, std::string_view fragment,
              const ProgramBinary& binary) const;
    /// Forgets the binary of these sources: the driver refused it.
    void Discard(std::string_view vertex, std::string_view fragment) const;

    /// The file that holds the binary of these sources.
    std::filesystem::path FileFor(std::string_view vertex, std::string_view fragment) const;
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::string Encode(uint64_t sourceHash, const ProgramBinary& binary) const;
    void MakeRoom(uintmax_t bytes) const;

    std::filesystem::path folder_;
    std::string driver_;
    uintmax_t maxBytes_;
};

}  // namespace kolvant::gl
