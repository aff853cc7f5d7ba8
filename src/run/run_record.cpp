/*
 * Turns a RunRecord into bytes and back, and moves those bytes to and from disk. EncodeRunRecord
 * and DecodeRunRecord walk the same layout in the same order, so a change to one needs its match
 * in the other. Decoding pulls the binary parts through a Reader whose ok flag stays false after
 * the first failed read, and it checks sizes and counts before it allocates or loops on them. What
 * is at fault goes into an error string with a false return; JSON exceptions are caught here and
 * reported the same way.
 */
#include "run/run_record.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/file_write.h"

namespace kolvant {

namespace {

// The decoder compares these bytes first and starts its Reader just past them.
constexpr std::string_view kMagic = "KVRUN1\n";
// Far beyond any run a player could play; a record claiming more is not read.
constexpr uint64_t kMaxFrames = 50'000'000;
// Bounds the events one frame may claim when decoding. A count of 0 is refused too, since the
// encoder sets kHasEvents only for a frame that has some.
constexpr uint64_t kMaxEvents = 64;

// Copying the bytes keeps the exact pattern without breaking aliasing rules. Deltas are compared
// in this form, so 0.0 and -0.0 count as different.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
float FromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC 0x02.
void PutVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
// Shifting puts the low byte first whatever the host's byte order: 0x01020304 is written 04 03 02
// 01.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string& out, uint64_t v) {
    PutU32(out, static_cast<uint32_t>(v));
    PutU32(out, static_cast<uint32_t>(v >> 32));
}

// A cursor over bytes it does not own, so the viewed buffer must outlive it. A read past the end
// yields 0 and clears ok, which lets a caller do several reads and check once.
struct Reader {
    std::string_view in;
    size_t at = 0;
    bool ok = true;
    // Takes at most ten bytes (shifts 0 to 63). Running out of input, or a tenth byte that still
    // asks for more, clears ok.
    uint64_t Varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= in.size()) break;
            const auto b = static_cast<uint8_t>(in[at++]);
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    uint8_t Byte() {
        if (at >= in.size()) {
            ok = false;
            return 0;
        }
        return static_cast<uint8_t>(in[at++]);
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return v;
    }
    uint64_t U64() {
        // The low half is read in its own statement because the operands of | may be evaluated in
        // either order, and each read moves the cursor.
        const uint64_t lo = U32();
        return lo | (static_cast<uint64_t>(U32()) << 32);
    }
};

// Frame flags.
constexpr uint8_t kNewDelta = 1;
// Separate bits, so one frame can carry both (3). A frame with neither is folded into the plain
// count and has no flags byte.
constexpr uint8_t kHasEvents = 2;

// Both encoder and decoder ask this, so the three floats are either written and read or absent on
// both sides. An event kind that starts using a, b or c must be added here.
bool HasPayload(RunEventKind kind) {
    return kind == RunEventKind::Tuning;
}

nlohmann::json ClockJson(const Clock& c) {
    return {{"deltaTime", c.deltaTime},
            {"unscaledDeltaTime", c.unscaledDeltaTime},
            {"timeScale", c.timeScale},
            {"fixedDeltaTime", c.fixedDeltaTime},
            {"maximumDeltaTime", c.maximumDeltaTime},
            {"time", c.time},
            {"unscaledTime", c.unscaledTime},
            {"fixedTime", c.fixedTime},
            {"frameCount", c.frameCount},
            {"frameDeltaTime", c.frameDeltaTime},
            {"frameTime", c.frameTime}};
}

// A missing key or a wrong type throws, and DecodeRunRecord turns that into its header error.
void ClockFrom(const nlohmann::json& j, Clock& c) {
    c.deltaTime = j.at("deltaTime").get<float>();
    c.unscaledDeltaTime = j.at("unscaledDeltaTime").get<float>();
    c.timeScale = j.at("timeScale").get<float>();
    c.fixedDeltaTime = j.at("fixedDeltaTime").get<float>();
    c.maximumDeltaTime = j.at("maximumDeltaTime").get<float>();
    c.time = j.at("time").get<double>();
    c.unscaledTime = j.at("unscaledTime").get<double>();
    c.fixedTime = j.at("fixedTime").get<double>();
    c.frameCount = j.at("frameCount").get<int64_t>();
    c.frameDeltaTime = j.at("frameDeltaTime").get<float>();
    c.frameTime = j.at("frameTime").get<double>();
    // Not part of the JSON; BeginRun clears it in the recorded clock as well.
    c.inFixedTimeStep = false;
}

}  // namespace

// Skips frame 0, whose delta belongs to the frame the run began in: deltas 0.02, 0.01, 0.01 give
// 0.02. No frames give 0.
double RunRecord::Seconds() const {
    double s = 0;
    for (size_t i = 1; i < frames.size(); ++i) s += frames[i].dt;
    return s;
}

std::string EncodeRunRecord(const RunRecord& r) {
    nlohmann::json h;
    h["version"] = r.version;
    h["mode"] = r.mode == GameMode::Color ? "color" : "normal";
    h["screen"] = {r.screenWidth, r.screenHeight};
    h["clock"] = ClockJson(r.clock);
    h["wallClockStart"] = r.wallClockStart;
    h["random"] = r.random;
    h["startStep"] = r.startStep;
    nlohmann::json tuning = nlohmann::json::object();
    // A JSON object holds each name once and sorted, so a decoded tuning list comes back in name
    // order, not in the order it was recorded.
    for (const auto& [name, value] : r.tuning) tuning[name] = value;
    h["tuning"] = tuning;
    // Left out when empty; the decoder takes a missing key as an empty list.
    if (!r.movers.empty()) h["movers"] = r.movers;
    if (!r.normalPool.empty() || !r.colorPool.empty())
        h["pools"] = {{"normal", r.normalPool}, {"color", r.colorPool}};
    h["score"] = r.score;
    h["bestMultiplier"] = r.bestMultiplier;
    h["revives"] = r.revives;
    h["revivesOffered"] = r.revivesOffered;
    h["steps"] = r.steps;
    h["finalHash"] = r.finalHash;
    // Floats kept as their bit patterns' exact double values round-trip through the text.
    const std::string header = h.dump();

    std::string out(kMagic);
    PutVarint(out, header.size());
    out += header;
    PutVarint(out, r.frames.size());
    // The decoder starts from the same value, so a frame 0 that has the clock's delta needs none
    // written.
    uint32_t lastDelta = Bits(r.clock.unscaledDeltaTime);
    uint64_t plain = 0;
    std::string body;
    for (size_t i = 1; i < r.frames.size() + 1; ++i) {
        // Frame 0 is written like the rest so its events come along; its delta is the clock's.
        const RunFrame& f = r.frames[i - 1];
        const uint32_t d = Bits(f.dt);
        uint8_t flags = 0;
        if (d != lastDelta) flags |= kNewDelta;
        if (!f.events.empty()) flags |= kHasEvents;
        if (flags == 0) {
            ++plain;
            continue;
        }
        // Each written frame is preceded by the number of plain ones before it. Two plain frames,
        // one with a tap and one more plain give 2, the tap's frame, then 1.
        PutVarint(body, plain);
        plain = 0;
        body.push_back(static_cast<char>(flags));
        if (flags & kNewDelta) PutU32(body, d);
        lastDelta = d;
        if (flags & kHasEvents) {
            PutVarint(body, f.events.size());
            for (const RunEvent& e : f.events) {
                PutVarint(body, e.step);
                body.push_back(static_cast<char>(e.kind));
                // Going through uint32_t keeps a negative value to five bytes; sign-extended to 64
                // bits it would take ten.
                PutVarint(body, static_cast<uint32_t>(e.value));
                if (HasPayload(e.kind)) {
                    PutU32(body, Bits(e.a));
                    PutU32(body, Bits(e.b));
                    PutU32(body, Bits(e.c));
                }
            }
        }
    }
    out += body;
    PutVarint(out, plain);  // the plain frames at the end
    PutVarint(out, r.checkpoints.size());
    uint64_t lastStep = 0;
    for (const RunCheckpoint& c : r.checkpoints) {
        // Steps are stored as differences, so 64, 128, 192 become 64, 64, 64, one byte each.
        PutVarint(out, c.step - lastStep);
        lastStep = c.step;
        PutU64(out, c.hash);
    }
    return out;
}

// The record is reset at once and filled as reading goes on, so after a false return it may be
// half filled and should not be used.
bool DecodeRunRecord(std::string_view bytes, RunRecord& r, std::string& error, uint64_t maxFrames) {
    r = RunRecord{};
    if (bytes.substr(0, kMagic.size()) != kMagic) {
        error = "not a run record";
        return false;
    }
    Reader in{bytes, kMagic.size()};
    const uint64_t headerSize = in.Varint();
    // Compared with what is left rather than added to the position, so a huge size cannot overflow
    // the sum.
    if (!in.ok || headerSize > bytes.size() - in.at) {
        error = "the record's header is cut short";
        return false;
    }
    try {
        const auto h = nlohmann::json::parse(bytes.substr(in.at, headerSize));
        r.version = h.at("version").get<std::string>();
        const std::string mode = h.at("mode").get<std::string>();
        if (mode != "normal" && mode != "color") {
            error = "unknown mode " + mode;
            return false;
        }
        r.mode = mode == "color" ? GameMode::Color : GameMode::Normal;
        r.screenWidth = h.at("screen").at(0).get<int>();
        r.screenHeight = h.at("screen").at(1).get<int>();
        ClockFrom(h.at("clock"), r.clock);
        r.wallClockStart = h.at("wallClockStart").get<double>();
        r.random = h.at("random").get<std::array<uint32_t, 4>>();
        r.startStep = h.at("startStep").get<uint32_t>();
        for (const auto& [name, value] : h.at("tuning").items())
            r.tuning.emplace_back(name, value.get<double>());
        if (h.contains("movers")) r.movers = h.at("movers").get<std::vector<int>>();
        // Any number is brought to a sense of -1 or 1; 0 becomes 1.
        for (int& m : r.movers) m = m < 0 ? -1 : 1;
        if (h.contains("pools")) {
            const nlohmann::json& pools = h.at("pools");
            r.normalPool = pools.at("normal").get<std::vector<int>>();
            r.colorPool = pools.at("color").get<std::vector<int>>();
        }
        r.score = h.at("score").get<int>();
        r.bestMultiplier = h.at("bestMultiplier").get<int>();
        r.revives = h.at("revives").get<int>();
        r.revivesOffered = h.at("revivesOffered").get<int>();
        r.steps = h.at("steps").get<uint64_t>();
        r.finalHash = h.at("finalHash").get<uint64_t>();
    } catch (const nlohmann::json::exception& e) {
        error = std::string("the record's header is unreadable: ") + e.what();
        return false;
    }
    if (r.screenWidth <= 0 || r.screenHeight <= 0 || r.screenWidth > 16384 ||
        r.screenHeight > 16384) {
        error = "the record's screen size is out of range";
        return false;
    }
    in.at += headerSize;
    const uint64_t count = in.Varint();
    // Checked before the reserve below, which asks for memory for the whole count.
    if (!in.ok || count == 0 || count > std::min(kMaxFrames, maxFrames)) {
        error = "the record's frame count is out of range";
        return false;
    }
    r.frames.reserve(count);
    uint32_t delta = Bits(r.clock.unscaledDeltaTime);
    // Each frame of its own is followed by a count of plain frames, the last one too (0 when
    // the run ended on that frame): the loop ends on a count, so every byte is read.
    while (in.ok) {
        const uint64_t plain = in.Varint();
        // There are never more frames than count here, so the subtraction cannot wrap. Leaving
        // with too few frames is caught after the loop.
        if (!in.ok || plain > count - r.frames.size()) break;
        r.frames.resize(r.frames.size() + plain, RunFrame{FromBits(delta), {}});
        if (r.frames.size() == count) break;
        const uint8_t flags = in.Byte();
        if (flags == 0 || (flags & ~(kNewDelta | kHasEvents))) {
            in.ok = false;
            break;
        }
        if (flags & kNewDelta) delta = in.U32();
        RunFrame f{FromBits(delta), {}};
        if (flags & kHasEvents) {
            const uint64_t n = in.Varint();
            if (n == 0 || n > kMaxEvents) {
                in.ok = false;
                break;
            }
            for (uint64_t i = 0; i < n && in.ok; ++i) {
                RunEvent e;
                e.step = static_cast<uint32_t>(in.Varint());
                const uint8_t kind = in.Byte();
                // The range of RunEventKind. The rest of the event is still read, then the cleared
                // ok ends the loop.
                if (kind < 1 || kind > 4) in.ok = false;
                e.kind = static_cast<RunEventKind>(kind);
                e.value = static_cast<int>(static_cast<uint32_t>(in.Varint()));
                if (HasPayload(e.kind)) {
                    e.a = FromBits(in.U32());
                    e.b = FromBits(in.U32());
                    e.c = FromBits(in.U32());
                }
                f.events.push_back(e);
            }
        }
        r.frames.push_back(std::move(f));
    }
    if (!in.ok || r.frames.size() != count) {
        error = "the record's frames are cut short or damaged";
        return false;
    }
    const uint64_t checkpoints = in.Varint();
    // One checkpoint per interval of 64 steps, plus one to spare: 200 steps allow 4, where
    // recording makes 3.
    if (!in.ok || checkpoints > r.steps / RunRecord::kCheckpointInterval + 1) {
        error = "the record's checkpoints are out of range";
        return false;
    }
    uint64_t step = 0;
    for (uint64_t i = 0; i < checkpoints && in.ok; ++i) {
        step += in.Varint();
        r.checkpoints.push_back({step, in.U64()});
    }
    // Bytes left over after the last checkpoint are refused as well.
    if (!in.ok || in.at != bytes.size()) {
        error = "the record's checkpoints are cut short or damaged";
        return false;
    }
    return true;
}

bool SaveRunRecord(const std::string& path, const RunRecord& record, std::string& error) {
    return WriteFileAtomically(path, EncodeRunRecord(record), error);
}

// Opened in binary so that no newline translation changes the data. The record is untouched if the
// file cannot be opened.
bool LoadRunRecord(const std::string& path, RunRecord& record, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return DecodeRunRecord(bytes.str(), record, error);
}

}  // namespace kolvant
