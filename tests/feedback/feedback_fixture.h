// A headless engine with the recording audio back end and the audio manager, as the run's
// effects expect to find them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/core/game_object.h"
#include "feedback/audio_manager.h"
#include "run/sound_channels.h"
#include "support/engine_fixture.h"

namespace kolvant::testing {

inline AudioClipPtr SilentClip(const std::string& name, float seconds = 1.0f) {
    return std::make_shared<AudioClip>(name, 8000, 1,
                                       std::vector<int16_t>(static_cast<size_t>(8000 * seconds)));
}

class FeedbackTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        audio = AudioSystem::Install(*engine, AudioBackendKind::Null).nullBackend();
        GameObject& object = GameObject::Create("Audio");
        music = &object.AddComponent<AudioSource>();
        music->loop = true;
        Engine::BuildScope scope;
        manager = &object.AddComponent<AudioManager>();
        manager->noOfSources = SoundChannel::Count;
        manager->MusicSource = music;
        manager->MusicClips = {SilentClip("Menu", 10), SilentClip("Run", 10)};
        for (const char* name : {"SlowIn", "SlowOut", "Shield"})
            manager->sounds.push_back({name, SilentClip(name), 1.0f, 1.0f, false, false});
    }

    /// Steps frames until `seconds` of real time have passed.
    void Real(float seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5f)); }

    NullAudioBackend* audio = nullptr;
    AudioSource* music = nullptr;
    AudioManager* manager = nullptr;
};

}  // namespace kolvant::testing
