// A game scene for the settings: embedded services, the recording audio back end with the audio
// manager, the game manager, a screen flow that records what it was asked, and the click sounds.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/input/screen.h"
#include "feedback/audio_manager.h"
#include "player/game_manager.h"
#include "run/run_links.h"
#include "run/static_strings.h"
#include "services/services_fixture.h"
#include "support/recording_sound.h"

namespace kolvant::testing {

class SettingsTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        Screen::SetSize(1080, 2340);
        AudioSystem::Install(*engine, AudioBackendKind::Null);
        {
            Engine::BuildScope scope;
            GameObject& audioObject = GameObject::Create("Audio");
            music = &audioObject.AddComponent<AudioSource>();
            audio = &audioObject.AddComponent<AudioManager>();
            audio->MusicSource = music;
            games = &GameObject::Create("GameManager").AddComponent<GameManager>();
        }
        sound = &GameObject::Create("Sound").AddComponent<RecordingSound>();
        SoundPlayer::SetCurrent(sound);
        StaticStrings::RateUs.clear();
        StaticStrings::MoreGames.clear();
    }
    void TearDown() override {
        SoundPlayer::SetCurrent(nullptr);
        StaticStrings::RateUs.clear();
        StaticStrings::MoreGames.clear();
        StaticStrings::PrivacyPolicy = StaticStrings::kDefaultPrivacyPolicy;
        ServicesTest::TearDown();
    }

    const DeviceHistory& device() const { return hub->device().History(); }

    AudioSource* music = nullptr;
    AudioManager* audio = nullptr;
    GameManager* games = nullptr;
    RecordingSound* sound = nullptr;
};

/// The screen flow, recording every state asked for.
class RecordingStates : public Behaviour, public ScreenStates {
public:
    std::vector<std::string> states;
    void SetCanvasState(const std::string& name) override { states.push_back(name); }
};

}  // namespace kolvant::testing
