// Sources against the recording back end: what is recorded, and how playback keeps time.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

using Kind = AudioCall::Kind;

// At 1000 samples a second on one channel, a sample is a millisecond: 0.5 seconds make 500 zero
// samples, which keeps the times in the tests easy to work out.
AudioClipPtr Silence(const char* name, float seconds) {
    return std::make_shared<const AudioClip>(
        name, 1000, 1, std::vector<int16_t>(static_cast<size_t>(seconds * 1000), 0));
}

class AudioSourceTest : public testing::EngineTest {
protected:
    void SetUp() override {
        // The base class goes first, because the audio system is installed into the engine.
        EngineTest::SetUp();
        record = AudioSystem::Install(*engine, AudioBackendKind::Null).nullBackend();
        // A fatal failure in SetUp skips the test body, so the tests can use the pointer without
        // checking it.
        ASSERT_NE(record, nullptr);
    }
    AudioSource& NewSource(const char* name = "Channel") {
        auto& source = GameObject::Create(name).AddComponent<AudioSource>();
        // Switched off so that the recorded plays are the ones a test asks for.
        source.playOnAwake = false;
        return source;
    }

    // Borrowed from the installed audio system; the fixture must not delete it.
    NullAudioBackend* record = nullptr;
};

TEST_F(AudioSourceTest, RecordsEveryPlayWithItsSettings) {
    AudioSource& jump = NewSource("Jump channel");
    AudioSource& score = NewSource("Score channel");
    jump.clip = Silence("Jump", 0.5f);
    jump.volume = 0.25f;
    jump.pitch = 1.5f;
    score.clip = Silence("Score", 0.5f);
    score.loop = true;

    jump.Play();
    // One frame between the two plays lets the record show them on consecutive frames, and moves
    // the sound on so that a restart can be told from a continuation.
    Frames(1);
    jump.Play();  // a second play restarts the sound
    score.Play();

    auto plays = record->Plays();
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[0].clip, "Jump");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(plays[0].pitch, 1.5f);
    EXPECT_FALSE(plays[0].loop);
    EXPECT_EQ(plays[0].objectName, "Jump channel");
    EXPECT_EQ(plays[0].sourceId, jump.GetInstanceID());
    EXPECT_EQ(plays[1].frame, plays[0].frame + 1);
    EXPECT_TRUE(plays[2].loop);
    // The frame had taken the clip to 0.01 s x 1.5 = 0.015 s; the second Play() put it back to the
    // start.
    EXPECT_FLOAT_EQ(jump.time(), 0.0f);
    // Three plays but two voices, since the second play of jump replaced its first.
    EXPECT_EQ(record->PlayingCount(), 2);  // different sources sound together
}

TEST_F(AudioSourceTest, ClipPlaysForItsLengthOverPitchInRealTime) {
    AudioSource& source = NewSource();
    source.clip = Silence("Tone", 0.3f);
    source.pitch = 1.5f;       // 0.2 s of real time
    Time::SetTimeScale(0.0f);  // sound is not slowed by the game clock
    source.Play();
    // At 0.01 s a frame and pitch 1.5, 19 frames cover 0.19 x 1.5 = 0.285 s of the 0.3 s clip, so
    // it is still sounding.
    Frames(19);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.285f, 1e-3f);
    // The clip is due to end at frame 20. Going on to frame 21 keeps the check clear of rounding
    // at that exact point.
    Frames(2);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(record->CallsOf(Kind::Stop).empty());  // playing out is not a Stop call

    source.loop = true;
    // Play() after the clip has run out starts again from zero, which the position worked out
    // below depends on.
    source.Play();
    Frames(30);  // 0.45 s of clip time: once round and 0.15 s in
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.15f, 1e-3f);
}

TEST_F(AudioSourceTest, PauseHoldsThePlaceAndStopRewinds) {
    AudioSource& source = NewSource();
    source.clip = Silence("Lava", 1.0f);
    // Neither this call nor the Pause() after it may leave an entry, which the list of kinds at
    // the end checks.
    source.UnPause();  // nothing to resume
    source.Pause();    // nothing playing
    source.Play();
    Frames(10);
    source.Pause();
    source.Pause();  // already paused: not recorded twice
    // Half a second passes while paused, and the position must still be the 0.1 s reached by the
    // first 10 frames.
    Frames(50);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.1f, 1e-4f);
    source.UnPause();
    // Another 10 frames add 0.1 s to the held position, giving 0.2 s. Had UnPause() restarted the
    // clip, it would be back at 0.1 s.
    Frames(10);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.2f, 1e-4f);
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.0f);

    std::vector<Kind> kinds;
    for (const AudioCall& c : record->calls()) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Play, Kind::Pause, Kind::UnPause, Kind::Stop}));
}

TEST_F(AudioSourceTest, SettingsChangedWhilePlayingReachTheVoiceOncePerFrame) {
    AudioSource& music = NewSource("Music");
    music.clip = Silence("Menu", 5.0f);
    // Played before the settings are touched, so the new values can't travel with the Play call
    // and have to arrive as changes.
    music.Play();
    music.volume = 0.9f;  // overwritten before the frame ends: only the last value counts
    music.volume = 0.4f;
    music.pitch = 1.2f;
    Frames(1);
    Frames(3);  // unchanged settings are not sent again
    music.mute = true;
    Frames(1);

    auto changes = record->CallsOf(Kind::Change);
    // One change for the first frame, with volume and pitch together, and one for the mute. The
    // 0.9 and the three idle frames add none.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FLOAT_EQ(changes[0].volume, 0.4f);
    EXPECT_FLOAT_EQ(changes[0].pitch, 1.2f);
    EXPECT_EQ(changes[0].clip, "Menu");
    EXPECT_TRUE(changes[1].mute);
}

TEST_F(AudioSourceTest, PlayOnAwakeFollowsEnableAndDisableStops) {
    GameObject* object = nullptr;
    {
        // The clip is assigned after AddComponent(), yet it must play on awake: start-up waits for
        // the scope to close, when the fields are set.
        Engine::BuildScope scope;
        object = &GameObject::Create("Ambience");
        auto& source = object->AddComponent<AudioSource>();
        source.clip = Silence("Lava", 2.0f);
        source.loop = true;
        // A second source on the same object, differing in playOnAwake, shows that the flag
        // decides and not the object's activation.
        auto& quiet = object->AddComponent<AudioSource>();
        quiet.clip = Silence("Orb", 2.0f);
        quiet.playOnAwake = false;
    }
    EXPECT_EQ(record->Plays("Lava").size(), 1u);
    EXPECT_TRUE(record->Plays("Orb").empty());

    object->SetActive(false);
    EXPECT_EQ(record->PlayingCount(), 0);
    // GetComponent() finds the "Lava" source, which was added first. The refusal shows twice: the
    // count of plays stays at 1 and a message is logged.
    object->GetComponent<AudioSource>()->Play();  // refused while inactive
    EXPECT_EQ(record->Plays("Lava").size(), 1u);
    EXPECT_EQ(log.Count("Can not play a disabled audio source"), 1u);
    // Enabling the object again acts on playOnAwake again, so the count goes from 1 to 2 without a
    // call to Play().
    object->SetActive(true);
    EXPECT_EQ(record->Plays("Lava").size(), 2u);
}

TEST_F(AudioSourceTest, DestroyingThePlayingObjectReleasesItsVoice) {
    AudioSource& source = NewSource();
    source.clip = Silence("Wall", 1.0f);
    source.Play();
    // The reference source must not be used from here on. The frame that follows lets the
    // destruction be carried out before the voices are counted.
    Object::Destroy(source.gameObject());
    Frames(1);
    EXPECT_EQ(record->PlayingCount(), 0);
    Frames(1);  // the system must not touch the freed source
}

TEST_F(AudioSourceTest, ASourceWithoutAClipPlaysNothing) {
    AudioSource& source = NewSource();
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    // Not even a Play call may be recorded, so the request is dropped before it reaches the back
    // end.
    EXPECT_TRUE(record->calls().empty());
}

// A plain TEST with its own Engine, because the fixture above installs an audio system in its
// SetUp.
TEST(AudioSystemTest, WithoutAnInstalledSystemSourcesAreSilentNoOps) {
    Engine engine;
    auto& source = GameObject::Create("Channel").AddComponent<AudioSource>();
    source.clip = Silence("Jump", 0.1f);
    source.Play();
    source.Pause();
    source.SetTime(0.05f);
    EXPECT_FALSE(source.isPlaying());
    // SetTime(0.05f) had no effect either: without a system there is no position to move.
    EXPECT_FLOAT_EQ(source.time(), 0.0f);
}

TEST(AudioSystemTest, AMissingDeviceLeavesTheGameSilentAndSaysSoOnce) {
    // Capturing starts before the engine and the audio system exist, so messages from their setup
    // are caught too.
    LogCapture log;
    Engine engine;
    AudioSystem& audio =
        AudioSystem::Install(engine, AudioBackendKind::OpenAL, "No such output device");
    EXPECT_EQ(&AudioSystem::Install(engine), &audio);  // installing again keeps the first
    EXPECT_TRUE(audio.silent());
    // The whole list is compared, so a repeated or additional message fails the test. It comes
    // after the second Install(), which must not log the message again.
    EXPECT_EQ(
        log.Messages(),
        (std::vector<std::string>{"No audio device could be opened: the game runs without sound"}));

    auto& source = GameObject::Create("Channel").AddComponent<AudioSource>();
    source.clip = Silence("Jump", 0.1f);
    source.Play();  // still keeps time, so code waiting on isPlaying behaves as with sound
    EXPECT_TRUE(source.isPlaying());
    // 11 frames of 0.01 s make 0.11 s, just past the clip's 0.1 s.
    engine.StepFrames(11, 0.01f);
    EXPECT_FALSE(source.isPlaying());
    // OpenAL was asked for, yet a null back end is present: it is what keeps time when no device
    // opens.
    ASSERT_NE(audio.nullBackend(), nullptr);
    EXPECT_TRUE(audio.nullBackend()->calls().empty());  // no record grows in a long silent run
}

TEST(AudioSystemTest, AGameWithoutAWindowKeepsTimeButNoRecordOfItsSounds) {
    Engine engine;
    AudioSystem& audio = AudioSystem::Install(engine, AudioBackendKind::Silent);
    EXPECT_TRUE(audio.silent());
    auto& source = GameObject::Create("Channel").AddComponent<AudioSource>();
    source.clip = Silence("Jump", 0.1f);
    // The clip lasts 10 frames but is restarted after each one, so it is still playing after 100
    // rounds, with 0.01 s gone since the last Play().
    for (int i = 0; i < 100; ++i) {
        source.Play();
        engine.StepFrames(1, 0.01f);
    }
    EXPECT_TRUE(source.isPlaying());
    // Brings the time since the last Play() to 0.12 s, past the clip's end.
    engine.StepFrames(11, 0.01f);
    EXPECT_FALSE(source.isPlaying());
    ASSERT_NE(audio.nullBackend(), nullptr);
    // A hundred plays have left no entry, so a long run without a window doesn't gather memory for
    // them.
    EXPECT_TRUE(audio.nullBackend()->calls().empty());
}

}  // namespace
}  // namespace kolvant
