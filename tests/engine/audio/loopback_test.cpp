// What would be heard, mixed in memory by the loopback device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <numbers>
#include <thread>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/clip_library.h"
#include "engine/audio/openal_backend.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

// Plays short clips through an AudioSource on the loopback backend and judges the captured samples
// by their peak and audible span. The fixture installs the backend, then gives each test one
// source that holds a sine tone. A test sets the source, steps frames so that sound is mixed, and
// passes the capture to Measure. The capture builds up across frames, so it has to be cleared
// wherever earlier sound must not count.
constexpr float kToneSeconds = 0.5f;
constexpr float kToneAmp = 0.4f;

// A steady sine, so its audible span and peak are easy to read back.
std::vector<float> ToneSamples() {
    // 0.5 s at 44100 Hz is 22050 samples, or 220 whole periods of 440 Hz, so a looped tone joins
    // its own start without a jump.
    std::vector<float> s(static_cast<size_t>(kToneSeconds * 44100));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = kToneAmp * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / 44100.0));
    return s;
}

// The clip is mono at 44100 Hz while the device mixes at 48000, so lengths have to be compared in
// seconds, not in sample counts.
AudioClipPtr Tone() {
    return AudioClip::FromFloat("Tone", 44100, 1, ToneSamples());
}

struct Heard {
    float seconds = 0;  // from the first to the last audible sample
    float peak = 0;
};

class LoopbackTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        device = AudioSystem::Install(*engine, AudioBackendKind::Loopback).loopback();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers without null checks.
        ASSERT_NE(device, nullptr) << "the loopback device is required for these tests";
        source = &GameObject::Create("Channel").AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->clip = Tone();
    }

    // Steps frames until the source has played out (or `maxFrames`), then reads the mix.
    Heard PlayOut(int maxFrames = 300) {
        device->ClearCaptured();
        source->Play();
        // Frames are 10 ms, so 300 of them give 3 s. The slowest case, pitch 0.75, needs about 67,
        // and the bound merely stops a source that never ends from hanging the test.
        for (int i = 0; i < maxFrames && source->isPlaying(); ++i) Frames(1);
        Frames(2);
        return Measure(device->captured());
    }

    // The peak is taken over both channels, the span from the first channel of each interleaved
    // frame.
    static Heard Measure(const std::vector<float>& stereo) {
        Heard h;
        for (float v : stereo) h.peak = std::max(h.peak, std::abs(v));
        // With a zero peak the threshold would be zero too, no sample would fall below it, and
        // silence would measure as long as the whole capture.
        if (h.peak == 0) return h;
        // The threshold follows the peak, so a quiet run measures as long as a loud one. Dips at
        // the sine's zero crossings do no harm, since just the outermost loud samples count.
        const float threshold = 0.05f * h.peak;
        size_t first = stereo.size(), last = 0;
        for (size_t i = 0; i < stereo.size(); i += LoopbackAudioBackend::kChannels) {
            if (std::abs(stereo[i]) < threshold) continue;
            first = std::min(first, i);
            last = i;
        }
        // Indices count interleaved samples: a distance of 48000 in stereo is 24000 frames, which
        // is 0.5 s at 48000 Hz.
        h.seconds = static_cast<float>(last - first) / LoopbackAudioBackend::kChannels /
                    static_cast<float>(48000);
        return h;
    }

    LoopbackAudioBackend* device = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(LoopbackTest, PitchDividesTheDuration) {
    // Measure divides by a fixed 48000, so at any other device rate the spans below would be
    // wrong.
    ASSERT_EQ(device->frequency(), 48000);
    for (float pitch : {1.0f, 1.5f, 2.0f, 0.75f}) {
        source->pitch = pitch;
        Heard h = PlayOut();
        // Pitch 1.5 should last 0.333 s and pitch 0.75 should last 0.667 s. The 5 ms allowed is
        // half a frame.
        EXPECT_NEAR(h.seconds, kToneSeconds / pitch, 0.005f) << "pitch " << pitch;
    }
}

TEST_F(LoopbackTest, VolumeScalesThePeak) {
    Heard full = PlayOut();
    // Shows that the reference was heard at all before it is used as a divisor.
    ASSERT_GT(full.peak, 0.1f);
    for (float volume : {0.5f, 0.25f, 0.1f}) {
        source->volume = volume;
        EXPECT_NEAR(PlayOut().peak / full.peak, volume, 0.01f) << "volume " << volume;
    }
    // Full volume is restored first, so the silence below can come from mute alone.
    source->volume = 1;
    source->mute = true;
    EXPECT_EQ(PlayOut().peak, 0.0f);
}

TEST_F(LoopbackTest, AVolumeChangeWhilePlayingIsHeardFromTheNextFrame) {
    source->loop = true;
    source->Play();
    Frames(10);
    float loud = Measure(device->captured()).peak;
    source->volume = 0.5f;
    Frames(2);  // the gain ramps in within a frame
    device->ClearCaptured();
    Frames(10);
    EXPECT_NEAR(Measure(device->captured()).peak / loud, 0.5f, 0.01f);
}

TEST_F(LoopbackTest, LoopsUntilStoppedAndPauseIsSilent) {
    source->loop = true;
    source->Play();
    Frames(120);  // more than twice the clip's length
    EXPECT_TRUE(source->isPlaying());
    // 120 frames of 10 ms are 1.2 s, while one pass of the clip is 0.5 s.
    EXPECT_NEAR(Measure(device->captured()).seconds, 1.2f, 0.02f);

    source->Pause();
    // The pause is measured from its very first frame, hence a small bound instead of zero. Stop
    // below gets one frame to take effect before the capture is cleared, and is then held to exact
    // silence.
    device->ClearCaptured();
    Frames(20);
    EXPECT_LT(Measure(device->captured()).peak, 0.01f);
    source->UnPause();
    device->ClearCaptured();
    Frames(20);
    EXPECT_GT(Measure(device->captured()).peak, 0.1f);

    source->Stop();
    Frames(1);
    device->ClearCaptured();
    Frames(20);
    EXPECT_EQ(Measure(device->captured()).peak, 0.0f);
}

TEST_F(LoopbackTest, NothingIsHeardWhileThePlayerIsAwayAndTheMusicGoesOnOnReturn) {
    source->loop = true;
    source->Play();
    Frames(10);
    Application::SetFocused(false);
    Frames(2);  // the gain ramps down within a frame
    device->ClearCaptured();
    Frames(20);
    EXPECT_LT(Measure(device->captured()).peak, 0.01f);
    EXPECT_TRUE(source->isPlaying()) << "the game's own state is left alone";

    Application::SetFocused(true);
    Frames(2);
    device->ClearCaptured();
    Frames(10);
    EXPECT_GT(Measure(device->captured()).peak, 0.1f);
}

TEST_F(LoopbackTest, AGeneratedClipSoundsForItsLength) {
    ClipLibrary::Register({{"Chirp", false, [] {
                                synth::Buffer b = synth::Buffer::OneShot();
                                synth::Tone chirp;
                                chirp.freq = 420;
                                chirp.freqEnd = 980;
                                chirp.duration = 0.07f;
                                b.AddTone(0, chirp);
                                b.Normalize(0.7f);
                                return b;
                            }}});
    source->clip = ClipLibrary::Get("Chirp");
    ASSERT_TRUE(source->clip);
    Heard h = PlayOut();
    EXPECT_GT(h.peak, 0.1f);
    EXPECT_NEAR(h.seconds, source->clip->length(), 0.02f);
}

// A loop of known length still being made elsewhere (the music at start-up) holds no frame:
// it counts as playing at once, is silent while its samples are made, then heard.
TEST_F(LoopbackTest, ALoopStillBeingMadeStartsOnceItsSamplesAreThere) {
    std::promise<void> release;
    // A shared_future can be copied into the clip's callback; a plain future can only be moved.
    std::shared_future<void> released = release.get_future().share();
    // The frame count is handed over ahead of the samples, so length() can answer 22050 / 44100 =
    // 0.5 s while the maker still waits.
    const auto frames = static_cast<int64_t>(ToneSamples().size());
    auto clip = std::make_shared<const AudioClip>("Slow", 44100, 1, frames, [released] {
        released.wait();
        return AudioClip::ToPcm(ToneSamples());
    });
    // The thread blocks in Make until the promise is set. Checks before the join must not leave
    // the test early, because destroying a joinable thread ends the program.
    std::thread maker([clip] { clip->Make(); });
    source->clip = clip;
    source->loop = true;
    device->ClearCaptured();
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(clip->length(), kToneSeconds) << "known before it is made";
    // The promise is still unset here, so a mix that waited for the samples would hang in these
    // frames.
    Frames(5);
    EXPECT_EQ(Measure(device->captured()).peak, 0.0f);

    // Must come before the join, or the two threads would wait for each other for ever.
    release.set_value();
    maker.join();
    Frames(2);
    device->ClearCaptured();
    Frames(10);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GT(Measure(device->captured()).peak, 0.1f);
    source->Stop();
    Frames(1);
    EXPECT_FALSE(source->isPlaying());
}

}  // namespace
}  // namespace kolvant
