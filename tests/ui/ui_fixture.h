// Screens tests: a headless engine with a screen size, scripted input, and a sound player
// that records what the screens asked to hear.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/screen.h"
#include "engine/input/scripted_input.h"
#include "run/run_links.h"
#include "support/engine_fixture.h"
#include "support/recording_sound.h"

namespace kolvant::testing {

class UITest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Screen::SetSize(1080, 2340);
        input = &ScriptedInput::Attach();
        sound = &GameObject::Create("Sound").AddComponent<RecordingSound>();
        SoundPlayer::SetCurrent(sound);
    }
    void TearDown() override {
        SoundPlayer::SetCurrent(nullptr);
        EngineTest::TearDown();
    }

    /// The number of the next engine step, as the scripted input counts frames.
    int64_t NextFrame() const { return Time::frameCount() + 1; }
    void PressBack() {
        input->KeyPress(NextFrame(), KeyCode::Escape);
        Frames(1);
    }
    void Tap() {
        input->Tap(NextFrame(), {540, 1170});
        Frames(1);
    }

    ScriptedInput* input = nullptr;
    RecordingSound* sound = nullptr;
};

}  // namespace kolvant::testing
