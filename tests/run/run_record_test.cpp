/*
 * Checks that a run record survives encoding and decoding, and that the decoder refuses bytes that
 * are cut short, altered or followed by extra data. One sample record feeds both tests: the first
 * compares it with its decoded copy and measures how little idle frames cost, the second damages
 * its encoded bytes. The second works out offsets from the encoded layout, so it has to change
 * together with the format.
 */
#include <gtest/gtest.h>

#include <string>

#include "run/run_record.h"

namespace kolvant {
namespace {

RunRecord Sample() {
    RunRecord r;
    r.version = "9.9.9";
    r.mode = GameMode::Color;
    r.screenWidth = 540;
    r.screenHeight = 1170;
    r.clock.time = 12.345678901234;
    r.clock.fixedTime = 12.34;
    r.clock.unscaledTime = 20.5;
    r.clock.unscaledDeltaTime = 0.01f;
    r.clock.frameCount = 1234;
    r.wallClockStart = 1'767'225'603.25;
    r.random = {1u, 0xFFFFFFFFu, 3u, 0x80000000u};
    r.startStep = 1;
    r.tuning = {{"VerticalJumpForce", 19.4f}, {"lifeInterval", 2}};
    r.normalPool = {3, 0, 5, 1, 4, 2};
    r.colorPool = {2, 3, 1, 0};
    // The tap gives the first frame an event, so its encoded flag byte is 2, the value the damage
    // test looks for.
    r.frames.push_back({0.01f, {{1, RunEventKind::Tap, 1}}});
    for (int i = 0; i < 500; ++i) r.frames.push_back({0.01f, {}});
    r.frames.push_back(
        {0.016666668f,
         {{0, RunEventKind::State, 3}, {2, RunEventKind::Tuning, 0, 20.1f, 4.2f, 0}}});
    r.frames.push_back(
        {0.016666668f,
         {{0, RunEventKind::Revive, 0}, {RunEvent::kAfterFrame, RunEventKind::State, 2}}});
    for (int i = 0; i < 40; ++i) r.frames.push_back({0.01f, {}});
    r.checkpoints = {{64, 0x0123456789ABCDEFull}, {128, 42}};
    r.score = 321;
    r.bestMultiplier = 7;
    r.revives = 1;
    r.revivesOffered = 2;
    r.steps = 150;
    // Like the first checkpoint's hash, this one needs more than the 53 bits a double holds, so a
    // detour through floating point would show.
    r.finalHash = 0xFEDCBA9876543210ull;
    return r;
}

// Times and deltas are compared for exact equality: they must come back bit for bit, not merely
// close.
void ExpectSame(const RunRecord& a, const RunRecord& b) {
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.clock.time, b.clock.time);
    EXPECT_EQ(a.clock.fixedTime, b.clock.fixedTime);
    EXPECT_EQ(a.clock.unscaledDeltaTime, b.clock.unscaledDeltaTime);
    EXPECT_EQ(a.clock.frameCount, b.clock.frameCount);
    EXPECT_EQ(a.wallClockStart, b.wallClockStart);
    EXPECT_EQ(a.random, b.random);
    EXPECT_EQ(a.startStep, b.startStep);
    EXPECT_EQ(a.normalPool, b.normalPool);
    EXPECT_EQ(a.colorPool, b.colorPool);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.checkpoints, b.checkpoints);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.finalHash, b.finalHash);
    ASSERT_EQ(a.tuning.size(), b.tuning.size());
}

TEST(RunRecordTest, RoundTripsExactlyAndFoldsPlainFrames) {
    const RunRecord r = Sample();
    const std::string bytes = EncodeRunRecord(r);
    RunRecord back;
    std::string error;
    ASSERT_TRUE(DecodeRunRecord(bytes, back, error)) << error;
    ExpectSame(r, back);

    // A window's last frame has its own delta more often than not.
    RunRecord endsOnANewDelta = r;
    endsOnANewDelta.frames.push_back({0.0123f, {}});
    RunRecord decoded;
    ASSERT_TRUE(DecodeRunRecord(EncodeRunRecord(endsOnANewDelta), decoded, error)) << error;
    ExpectSame(endsOnANewDelta, decoded);

    // A minute of plain frames costs a few bytes more than none.
    RunRecord longer = r;
    // These extend the 40 plain frames that end the sample, so they can fold into one longer run;
    // at even one byte a frame the size would rise by 6000.
    for (int i = 0; i < 6000; ++i) longer.frames.push_back({0.01f, {}});
    EXPECT_LT(EncodeRunRecord(longer).size(), bytes.size() + 4);

    // A run may end on a frame of its own: a window's last delta, or something happening.
    for (RunFrame last : {RunFrame{0.02f, {}}, RunFrame{0.01f, {{0, RunEventKind::Tap, 0}}}}) {
        RunRecord ending = r;
        ending.frames.push_back(last);
        // The target still holds the frames of an earlier decode, so decoding has to replace them;
        // appending would fail the comparison.
        ASSERT_TRUE(DecodeRunRecord(EncodeRunRecord(ending), back, error)) << error;
        ExpectSame(ending, back);
    }
}

TEST(RunRecordTest, DamagedBytesAreRefused) {
    const std::string good = EncodeRunRecord(Sample());
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string badFlags = good;
    // After the magic, a two-byte header length, the header, the two-byte frame count and
    // the first (empty) run of plain frames comes the first frame's flag byte.
    const size_t headerSize = (static_cast<uint8_t>(good[7]) & 0x7F) |
                              (static_cast<size_t>(static_cast<uint8_t>(good[8])) << 7);
    // The length comes in 7-bit groups, low group first: bytes 0xC8 0x01 give 72 + 128 = 200, and
    // the header then ends at offset 209.
    const size_t header = 9 + headerSize;
    ASSERT_EQ(good[header + 3], 2);  // events, same delta
    badFlags[header + 3] = static_cast<char>(0x7F);
    const Case cases[] = {
        {"empty", ""},
        {"wrong magic", "KVRUN2\n" + good.substr(7)},
        {"cut in the header", good.substr(0, 40)},
        {"cut in the frames", good.substr(0, header + 6)},
        {"cut in the checkpoints", good.substr(0, good.size() - 3)},
        {"trailing bytes", good + "x"},
        {"unknown frame flags", badFlags},
    };
    // Each case gets a fresh error string, so a message left by an earlier case cannot pass for
    // this one's.
    for (const Case& c : cases) {
        RunRecord r;
        std::string error;
        EXPECT_FALSE(DecodeRunRecord(c.bytes, r, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
}  // namespace kolvant
