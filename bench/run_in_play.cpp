#include "run_in_play.h"

#include "engine/core/game_object.h"
#include "engine/input/screen.h"
#include "engine/prefs/prefs_store.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/run_links.h"

namespace kolvant::bench {

namespace {
// A shield that is always up, so the brick breaks through whatever it meets and the run goes
// on for as long as the benchmark needs.
struct EndlessShield : Behaviour, ShieldState {
    bool IsShieldActive() const override { return true; }
    void ResetSlowMo(GameState) override {}
    void ResetShield() override {}
    void SetSlowMoProperties(GameMode) override {}
};

constexpr int kTapEvery = 35;
constexpr int kWarmUpFrames = 3000;  // pools and lists grown to what a run keeps needing
}  // namespace

RunInPlay::RunInPlay(int mode, void (*beforePlayArea)(Engine&)) {
    EngineOptions options;
    options.seeded = true;
    options.seed = 7;
    options.wallClockStart = 1'700'000'000.0;
    engine_ = std::make_unique<Engine>(options);
    PrefsStore::InstallInMemory(*engine_);
    if (beforePlayArea) beforePlayArea(*engine_);
    area_ = BuildPlayArea();
    {
        Engine::BuildScope scope;
        area_.brick->shield = &GameObject::Create("Shield").AddComponent<EndlessShield>();
    }
    area_.gameplay->SetGameplayMode(mode);
    while (frame_ < kWarmUpFrames) Frame();
}

RunInPlay::~RunInPlay() {
    engine_.reset();
}

void RunInPlay::Frame() {
    if (frame_ % kTapEvery == 0) {
        const float x = (frame_ / kTapEvery) % 2 ? 0.0f : static_cast<float>(Screen::width() - 1);
        area_.brick->HandleInput({x, 10});
    }
    engine_->Step(kFrame);
    ++frame_;
}

}  // namespace kolvant::bench
