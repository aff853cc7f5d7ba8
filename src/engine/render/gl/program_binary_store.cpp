/*
 * Keeps linked GL program binaries on disk, one file per pair of shader sources and driver, within
 * a total byte budget. Save encodes a binary into a self-describing record, makes room by deleting
 * the oldest files and writes the new one; Load finds the file by the same hashed name and checks
 * the record in full before handing out the payload. Every failure ends as an empty result or
 * false, so a caller can fall back to compiling. The store holds no state between calls beyond its
 * folder, driver name and limit.
 */
#include "engine/render/gl/program_binary_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/core/file_write.h"
#include "engine/core/log.h"

namespace kolvant::gl {

namespace {

// "KVPB", a layout version, then: format, source hash, driver name, payload, and a checksum of
// everything before it.
constexpr char kMagic[4] = {'K', 'V', 'P', 'B'};
// Raise this whenever the order or width of the fields in Encode changes; Load then rejects and
// deletes files of the former layout.
constexpr uint32_t kLayout = 1;
// MakeRoom counts and deletes only files with this extension, so anything else in the folder is
// left alone.
constexpr const char* kExtension = ".bin";

// Passing an earlier result as h continues that hash: hashing "a" and then "bc" gives the same
// value as hashing "abc" at once.
uint64_t Fnv1a(std::string_view bytes, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

uint64_t SourceHash(std::string_view vertex, std::string_view fragment) {
    // The separator keeps "ab"+"c" apart from "a"+"bc".
    return Fnv1a(fragment, Fnv1a(std::string_view("\0", 1), Fnv1a(vertex)));
}

// Copies the value's raw bytes in the machine's own byte order, so T must be trivially copyable
// and its width is part of the file layout.
template <class T>
void Put(std::string& out, T value) {
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    out.append(raw, sizeof value);
}

// Reads what Put wrote, failing instead of reading past the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    template <class T>
    bool Get(T& value) {
        // at_ never exceeds the size, so this subtraction cannot wrap, whereas at_ plus a huge
        // length read from a file could.
        if (bytes_.size() - at_ < sizeof value) return false;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool Take(size_t n, std::string_view& out) {
        if (bytes_.size() - at_ < n) return false;
        out = bytes_.substr(at_, n);
        at_ += n;
        return true;
    }
    size_t at() const { return at_; }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

void Remove(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

}  // namespace

ProgramBinaryStore::ProgramBinaryStore(std::filesystem::path folder, std::string driver,
                                       uintmax_t maxBytes)
    : folder_(std::move(folder)), driver_(std::move(driver)), maxBytes_(maxBytes) {}

std::filesystem::path ProgramBinaryStore::FileFor(std::string_view vertex,
                                                  std::string_view fragment) const {
    // Another driver's binary of the same sources lives under another name, so switching
    // between two drivers keeps both.
    const uint64_t key = Fnv1a(driver_, SourceHash(vertex, fragment));
    // Sixteen hex digits for 64 bits, plus the terminating null.
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(key));
    return folder_ / (std::string(name) + kExtension);
}

std::string ProgramBinaryStore::Encode(uint64_t sourceHash, const ProgramBinary& binary) const {
    std::string out(kMagic, sizeof kMagic);
    Put(out, kLayout);
    Put(out, binary.format);
    Put(out, sourceHash);
    Put(out, static_cast<uint32_t>(driver_.size()));
    out += driver_;
    Put(out, static_cast<uint64_t>(binary.bytes.size()));
    out.append(reinterpret_cast<const char*>(binary.bytes.data()), binary.bytes.size());
    // The hash is computed before Put appends to out, so it covers everything but itself.
    Put(out, Fnv1a(out));
    return out;
}

std::optional<ProgramBinary> ProgramBinaryStore::Load(std::string_view vertex,
                                                      std::string_view fragment) const {
    const std::filesystem::path file = FileFor(vertex, fragment);
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    // A file that is not there is an ordinary miss: nothing is logged or deleted.
    if (ec) return std::nullopt;
    auto reject = [&](const char* why) -> std::optional<ProgramBinary> {
        Log::Info("Kept program {} set aside: {}", file.filename().string(), why);
        Remove(file);
        return std::nullopt;
    };
    // Checked before the buffer is allocated, so an oversized file cannot claim that much memory.
    if (size > maxBytes_) return reject("larger than the store");
    std::string bytes(static_cast<size_t>(size), '\0');
    {
        std::ifstream in(file, std::ios::binary);
        if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            return reject("unreadable");
    }
    Reader r(bytes);
    std::string_view magic, driver, payload;
    uint32_t layout = 0, driverSize = 0;
    uint64_t sourceHash = 0, payloadSize = 0, checksum = 0;
    ProgramBinary binary;
    if (!r.Take(sizeof kMagic, magic) || magic != std::string_view(kMagic, sizeof kMagic) ||
        !r.Get(layout) || layout != kLayout)
        return reject("not a kept program");
    // payloadSize is compared as 64 bits before the cast, which could otherwise cut it to a small,
    // plausible value where size_t is narrower.
    if (!r.Get(binary.format) || !r.Get(sourceHash) || !r.Get(driverSize) ||
        !r.Take(driverSize, driver) || !r.Get(payloadSize) || payloadSize > bytes.size() ||
        !r.Take(static_cast<size_t>(payloadSize), payload))
        return reject("cut short");
    const size_t checked = r.at();
    // Requiring the reader to stand at the end also rejects files with extra bytes after the
    // checksum.
    if (!r.Get(checksum) || r.at() != bytes.size() ||
        checksum != Fnv1a(std::string_view(bytes).substr(0, checked)))
        return reject("damaged");
    // The file name is only a hash, so the driver name and source hash stored inside are compared
    // too.
    if (driver != driver_) return reject("made by another driver");
    if (sourceHash != SourceHash(vertex, fragment)) return reject("made from other sources");
    binary.bytes.assign(payload.begin(), payload.end());
    return binary;
}

// Evicts by time of writing, not of last use. With a limit of 100, files of 40, 30 and 20 from
// oldest to newest and 25 bytes to come, 115 is too much; deleting the 40 leaves 75, and the loop
// stops.
void ProgramBinaryStore::MakeRoom(uintmax_t bytes) const {
    struct Kept {
        std::filesystem::path path;
        uintmax_t size;
        std::filesystem::file_time_type written;
    };
    std::vector<Kept> kept;
    uintmax_t total = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        if (entry.path().extension() != kExtension) continue;
        std::error_code e;
        const uintmax_t size = entry.file_size(e);
        const auto written = entry.last_write_time(e);
        if (e) continue;
        kept.push_back({entry.path(), size, written});
        total += size;
    }
    if (total + bytes <= maxBytes_) return;
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return a.written < b.written; });
    for (const Kept& k : kept) {
        if (total + bytes <= maxBytes_) break;
        Remove(k.path);
        total -= k.size;
    }
}

bool ProgramBinaryStore::Save(std::string_view vertex, std::string_view fragment,
                              const ProgramBinary& binary) const {
    const std::string bytes = Encode(SourceHash(vertex, fragment), binary);
    // A record over the whole limit would not fit even in an emptied folder, and Load would reject
    // it.
    if (binary.bytes.empty() || bytes.size() > maxBytes_) return false;
    std::error_code ec;
    if (!CreatePrivateDirectories(folder_, ec) && ec) {
        Log::Warning("Programs are not kept: {}: {}", folder_.string(), ec.message());
        return false;
    }
    const std::filesystem::path file = FileFor(vertex, fragment);
    // The former copy goes first so that MakeRoom does not count it and evict other programs
    // needlessly.
    Remove(file);
    MakeRoom(bytes.size());
    std::string error;
    if (!WriteFileAtomically(file, bytes, error)) {
        Log::Warning("A program was not kept: {}", error);
        return false;
    }
    return true;
}

void ProgramBinaryStore::Discard(std::string_view vertex, std::string_view fragment) const {
    Remove(FileFor(vertex, fragment));
}

}  // namespace kolvant::gl
