/*
 * Runs the audio manager against a backend that makes no sound but records the plays, so the tests
 * can ask which clip started, on which source, and how loud. The fixture puts a music source and
 * the manager on one object; music is checked on that source, effects through the backend's
 * records and the manager's channels. Fades and pitch eases advance only as frames run, so a test
 * starts one, steps frames of 0.01 s and reads the value reached.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "feedback/audio_manager.h"
#include "run/sound_channels.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

// Silence: 8000 mono samples for each second, all zero. The length still counts, since a clip has
// to last long enough to be found playing a few frames later.
AudioClipPtr Clip(const std::string& name, float seconds = 1.0f) {
    return std::make_shared<AudioClip>(name, 8000, 1,
                                       std::vector<int16_t>(static_cast<size_t>(8000 * seconds)));
}

class AudioManagerTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        audio = AudioSystem::Install(*engine, AudioBackendKind::Null).nullBackend();
        GameObject& object = GameObject::Create("Audio");
        music = &object.AddComponent<AudioSource>();
        music->volume = 0.8f;  // the scene's music volume
        music->loop = true;
        {
            // Holds back the manager's setup until the scope closes. Its channels are made from
            // noOfSources, so the fields have to be filled before that.
            Engine::BuildScope scope;
            manager = &object.AddComponent<AudioManager>();
            manager->noOfSources = SoundChannel::Count;
            manager->MusicSource = music;
            manager->MusicClips = {Clip("Menu", 10), Clip("Run", 10)};
            for (const char* name : {"Jump", "Score", "Shield", "SlowIn"})
                manager->sounds.push_back({name, Clip(name), 1.0f, 1.0f, false, false});
            // The one row whose volume and pitch differ from 1, so a test can tell whether they
            // were applied.
            manager->sounds.push_back({"Half", Clip("Half"), 0.5f, 1.5f, false, false});
        }
    }

    NullAudioBackend* audio = nullptr;
    AudioSource* music = nullptr;
    AudioManager* manager = nullptr;
};

TEST_F(AudioManagerTest, CreationAddsChannelsAndBecomesTheSoundPlayer) {
    EXPECT_EQ(AudioManager::Instance(), manager);
    EXPECT_EQ(SoundPlayer::Current(), manager);
    EXPECT_EQ(manager->ClipSource.size(), 18u);
    // MusicVolume starts apart from the source's own 0.8; the fade test below depends on the two
    // being different.
    EXPECT_FLOAT_EQ(manager->MusicVolume, 0.4f);
    EXPECT_FLOAT_EQ(manager->SoundVolume, 1.0f);
    EXPECT_FLOAT_EQ(manager->currentPitch, manager->normalPitch);

    GameObject& second = GameObject::Create("Audio2");
    second.AddComponent<AudioManager>();
    // The second manager gives way to the first, and its whole object is gone once a frame has
    // run.
    Frames(1);
    EXPECT_EQ(AudioManager::Instance(), manager);
    EXPECT_EQ(GameObject::Find("Audio2"), nullptr);
}

TEST_F(AudioManagerTest, ChannelsRestartAndPlayTogether) {
    manager->PlayAudioClip(10, "Jump");
    // Lets the first play advance by 0.01 s, so a play that merely went on would fail the 0.001 s
    // limit below.
    Frames(1);
    manager->PlayAudioClip(10, "Jump");
    manager->PlayAudioClip(12, "Score");
    EXPECT_EQ(audio->CountPlays("Jump"), 2u);
    EXPECT_TRUE(manager->ClipSource[10]->isPlaying());
    EXPECT_TRUE(manager->ClipSource[12]->isPlaying());
    EXPECT_LT(manager->ClipSource[10]->time(), 0.001f);  // the second play started over

    manager->StopAudioClip(10);
    EXPECT_FALSE(manager->ClipSource[10]->isPlaying());
    EXPECT_TRUE(manager->ClipSource[12]->isPlaying());
}

TEST_F(AudioManagerTest, UnknownNamesAndChannelsPlayNothing) {
    manager->PlayAudioClip(3, "jump");  // names are case-sensitive
    // With 18 channels the valid numbers are 0 to 17. Those outside are ignored without a log
    // line, for playing and for stopping.
    manager->PlayAudioClip(40, "Jump");
    manager->PlayAudioClip(-1, "Jump");
    manager->StopAudioClip(99);
    EXPECT_TRUE(audio->Plays().empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AudioManagerTest, EffectVolumeIsRowVolumeTimesSoundVolumeAtPlayTime) {
    manager->SoundVolume = 0.5f;
    manager->PlayAudioClip(2, "Half");
    std::vector<AudioCall> plays = audio->Plays("Half");
    ASSERT_EQ(plays.size(), 1u);
    // Row volume 0.5 times SoundVolume 0.5. The pitch comes from the row alone.
    EXPECT_FLOAT_EQ(plays[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(plays[0].pitch, 1.5f);
}

TEST_F(AudioManagerTest, TrackFadeRunsOnScaledTimeAndLaterFadesStartFromMusicVolume) {
    manager->SetMusic(1, 0.1f);
    Frames(1);
    EXPECT_LT(music->volume, 0.8f);
    Frames(20);
    EXPECT_EQ(music->clip->name(), "Run");
    EXPECT_FLOAT_EQ(music->volume, 0.8f);  // the first fade keeps the scene volume

    Time::SetTimeScale(0.5f);
    manager->SetMusic(0, 0.1f);
    // At half time scale five frames make only 0.025 s of game time, so the old track is still on.
    Frames(5);  // half of the fade-out in game time
    EXPECT_EQ(music->clip->name(), "Run");
    manager->SetMusic(1, 0.1f);  // a running fade is replaced from MusicVolume
    // No frame has run since the call: the new fade sets the volume to MusicVolume at once,
    // wherever the old one had got to.
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
    Frames(60);
    EXPECT_EQ(music->clip->name(), "Run");
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
}

TEST_F(AudioManagerTest, PitchEaseRunsOnRealTime) {
    // Game time stands still here, so an ease that used it would not move at all.
    Time::SetTimeScale(0.0f);
    manager->SetMusicPitch(2.0f, 0.1f);
    Frames(5);
    // Five frames of 0.01 s are half of the 0.1 s, so the pitch is halfway from 1 to 2.
    EXPECT_NEAR(music->pitch, 1.5f, 1e-4f);
    Frames(5);
    EXPECT_FLOAT_EQ(music->pitch, 2.0f);

    manager->SetMusicPitch(1.0f, 0.01f);
    EXPECT_FLOAT_EQ(music->pitch, 2.0f);
    Frames(1);  // a 0.01 s ease is done on the next frame
    EXPECT_FLOAT_EQ(music->pitch, 1.0f);
}

TEST_F(AudioManagerTest, ShieldHoldsTheHighestPitchUntilTheTrailResets) {
    manager->SetIncrementalTemp(0.5f, 0.01f);
    Frames(2);
    // The argument is a share of the way from the normal pitch 1.0 to the highest 1.2: 0.5 gives
    // 1.1.
    EXPECT_FLOAT_EQ(music->pitch, 1.1f);
    EXPECT_FLOAT_EQ(manager->currentPitch, 1.1f);

    manager->SetHighestTempo(0.01f);
    EXPECT_EQ(audio->CountPlays("Shield"), 1u);
    EXPECT_EQ(audio->Plays("Shield")[0].sourceId, manager->ClipSource[14]->GetInstanceID());
    // 0.2 alone would mean 1.04, but the pitch stays at the top.
    manager->SetIncrementalTemp(0.2f, 0.01f);
    Frames(2);
    EXPECT_FLOAT_EQ(music->pitch, 1.2f);

    manager->SetTempo_SlowMo(0.01f);
    Frames(2);
    EXPECT_FLOAT_EQ(music->pitch, 0.6f);
    // With false the music returns to currentPitch, which slow motion left at 1.2; the call with
    // true at the end puts currentPitch itself back to 1.0.
    manager->SetTempo_Normal(false, 0.01f);
    Frames(2);
    EXPECT_FLOAT_EQ(music->pitch, 1.2f);

    // The trail's reset.
    manager->currentPitch = manager->normalPitch;
    manager->SetMusicPitch(manager->normalPitch, 0.01f);
    // Unclamped, 2.0 would give 1.4.
    manager->SetIncrementalTemp(2.0f, 0.01f);  // clamped to the top
    Frames(2);
    EXPECT_FLOAT_EQ(music->pitch, 1.2f);

    manager->SetTempo_Normal(true, 0.01f);
    Frames(2);
    EXPECT_FLOAT_EQ(music->pitch, 1.0f);
    EXPECT_FLOAT_EQ(manager->currentPitch, 1.0f);
}

}  // namespace
}  // namespace kolvant
