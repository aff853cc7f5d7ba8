/*
 * Runs the game headless in fixed 0.01 s frames, with either a bot whose actions are recorded or a
 * player that replays such a recording. The constructor installs the services, steps through the
 * start-up scene to the menu, then attaches one of the two. Both read the session's frame counter
 * through a pointer, so a recorded frame number means the same moment in a replay built the same
 * way. BotScript plays a bot session to its end and keeps the recording.
 */
#include "game_in_play.h"

#include <map>
#include <utility>

#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/input/screen.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "engine/tween/tween_system.h"
#include "engine/ui/ui_system.h"
#include "run/autoplay_bot.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "scenes/scenes.h"
#include "services/services.h"

namespace kolvant::bench {

namespace {
constexpr int kWidth = 540;
constexpr int kHeight = 1170;

// Notes the bot's taps and new runs; made right after the bot, so it reads them in the frame
// they happened.
struct BotRecorder final : Behaviour {
    Ref<AutoplayBot> bot;
    const int64_t* frame = nullptr;
    std::vector<GameInPlay::Action>* out = nullptr;
    int taps = 0, runs = 0;
    void Update() override {
        if (!bot) return;
        // A change in the bot's counters marks an action. The run goes in before the tap, so a
        // frame holding both replays them in that order.
        if (bot->runs != runs) out->push_back({*frame, 0});
        if (bot->taps != taps) out->push_back({*frame, static_cast<int8_t>(bot->lastTapSide)});
        taps = bot->taps;
        runs = bot->runs;
    }
};

// Plays a recording back where the bot stood in the frame's order, doing what the bot did:
// the first run in Start, then each tap and new run in its frame.
struct ScriptPlayer final : Behaviour {
    Ref<BrickController> brick;
    GameMode mode = GameMode::Normal;
    const int64_t* frame = nullptr;
    const std::vector<GameInPlay::Action>* script = nullptr;
    size_t next = 0;
    void Start() override {
        if (Gameplay* director = Gameplay::Instance())
            director->SetGameplayMode(static_cast<int>(mode));
    }
    void Update() override {
        // Entries are in rising frame order, so one cursor is enough, and several in one frame are
        // all played. Older ones are dropped, not played late: at frame 500, an entry for 498 is
        // skipped and one for 500 acts.
        while (next < script->size() && (*script)[next].frame <= *frame) {
            const GameInPlay::Action& a = (*script)[next++];
            if (a.frame < *frame || !brick) continue;
            if (a.tap == 0) {
                if (Gameplay* director = Gameplay::Instance())
                    director->SetGameplayMode(static_cast<int>(mode));
            } else {
                // At a width of 540 a tap lands on column 0 or 539, the outermost pixels of its
                // side.
                const float x = a.tap < 0 ? 0.0f : static_cast<float>(Screen::width() - 1);
                brick->HandleInput(Vector2(x, static_cast<float>(Screen::height() / 2)));
            }
        }
    }
};
}  // namespace

GameInPlay::GameInPlay(int mode, const std::vector<Action>* script, void (*beforeScenes)(Engine&)) {
    EngineOptions options;
    // Fixed seed and clock give the recording and the replay the same start; the frame numbers in
    // a script rely on it.
    options.seeded = true;
    options.seed = 11;
    options.wallClockStart = 1'767'225'600.0;
    engine_ = std::make_unique<Engine>(options);
    engine_->targetFrameRate = 100;
    if (beforeScenes) beforeScenes(*engine_);
    PrefsStore::InstallInMemory(*engine_);
    // As the game runs headless: nothing reads what was played, so nothing is kept of it.
    AudioSystem::Install(*engine_, AudioBackendKind::Silent);
    ServiceOptions so;
    so.settings = LoadServiceSettings(DefaultConfigDir() + "/kolvant.json");
    so.settings.passwordHashCost = "minimum";  // the sign-in's hash is start-up, not play
    ServiceHub::Install(*engine_, so);
    Camera::SetScreenSize(kWidth, kHeight);
    Screen::SetSize(kWidth, kHeight);
    RegisterScenes(engine_->scenes(), {});
    engine_->scenes().LoadSceneNow(kStartupSceneIndex);
    detail::TweenSystem::Get();
    PhysicsWorld::Get();
    UISystem::Get();
    // Bounded to 1000 frames, 10 s of game time, so a scene that doesn't open can't hang the loop.
    for (int i = 0; i < 1000 && engine_->scenes().activeBuildIndex() != 1; ++i) Frame();
    for (int i = 0; i < 50; ++i) Frame();  // the menu settles

    Engine::BuildScope scope;
    GameObject& driver = GameObject::Create("Player");
    Gameplay* director = Gameplay::Instance();
    BrickController* brick = director ? director->controller.get() : nullptr;
    if (!script) {
        auto& bot = driver.AddComponent<AutoplayBot>();
        bot.brick = brick;
        bot.mode = static_cast<GameMode>(mode);
        bot_ = &bot;
        auto& recorder = driver.AddComponent<BotRecorder>();
        recorder.bot = &bot;
        recorder.frame = &frame_;
        recorder.out = &recorded_;
    } else {
        auto& player = driver.AddComponent<ScriptPlayer>();
        player.brick = brick;
        player.mode = static_cast<GameMode>(mode);
        player.frame = &frame_;
        // Kept as a pointer, so the caller's script must outlive this object.
        player.script = script;
    }
}

GameInPlay::~GameInPlay() {
    // Members are destroyed in reverse order, which would free recorded_ before the engine.
    // Resetting here ends the behaviours while the members they point to still exist.
    engine_.reset();
}

void GameInPlay::Frame() {
    engine_->Step(kFrame);
    // Counted after the step, so behaviours see the number of the frame being run, starting from
    // 0.
    ++frame_;
}

BrickController* GameInPlay::brick() const {
    Gameplay* director = Gameplay::Instance();
    return director ? director->controller.get() : nullptr;
}

bool GameInPlay::inPlay() const {
    const BrickController* b = brick();
    return b && (b->_gameState == GameState::GameStart || b->_gameState == GameState::GameResume);
}

const std::vector<GameInPlay::Action>& BotScript(int mode, int64_t frames) {
    static std::map<std::pair<int, int64_t>, std::vector<GameInPlay::Action>> scripts;
    // Map nodes don't move, so references returned earlier stay valid when another mode or length
    // is added.
    auto [it, fresh] = scripts.try_emplace({mode, frames});
    if (fresh) {
        GameInPlay game(mode, nullptr);
        while (game.frame() < frames) game.Frame();
        it->second = game.recorded();
    }
    return it->second;
}

}  // namespace kolvant::bench
