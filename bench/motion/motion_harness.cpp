// Smooth-motion harness: drives the real game scene (start-up scene, menu, game scene, every
// system the app installs) headless with a fixed frame time, taps once to throw the brick, and
// reads what each frame would draw (the poses inside a draw scope, as the renderer sees them).
// For each frame rate, at normal speed and in slow motion, it reports:
//   still  - frames in flight where the drawn brick did not move (goal 0), and the same for
//            the simulated pose, which is what was drawn before interpolation;
//   apex   - the highest drawn point above the launch (goal: within 1 % across frame rates);
//   delay  - from the frame that read the tap to the first frame with drawn motion (goal: at
//            most one physics step plus one frame);
//   camera - frames where the drawn view stood still while the rig was climbing.
// Then a seeded bot session at 144 frames a second (revives, new runs, shield break-throughs)
// checks that nothing slides after a teleport: a drawn pose is never further from the simulated
// one than the body moves in a step at its speed; a teleport shown as a slide would leave the
// whole jump between them.
// Exit status 1 when a goal is missed. Not a benchmark: it measures what is shown, not speed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/screen.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "run/brick_controller.h"
#include "run/camera_rig.h"
#include "run/gameplay.h"
#include "run/platform.h"
#include "run/static_strings.h"
#include "scenes/run_recorder.h"
#include "scenes/scenes.h"
#include "services/services.h"

using namespace kolvant;

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 1170;
constexpr float kStep = 0.02f;  // the physics step at normal speed

std::unique_ptr<Engine> MakeGame(bool autoplay = false) {
    EngineOptions options;
    options.seeded = true;
    options.seed = 7;
    options.wallClockStart = 1'767'225'607.0;
    auto engine = std::make_unique<Engine>(options);
    engine->targetFrameRate = 100;
    PrefsStore::InstallInMemory(*engine);
    AudioSystem::Install(*engine, AudioBackendKind::Null);
    ServiceOptions so;
    so.settings = LoadServiceSettings(DefaultConfigDir() + "/kolvant.json");
    so.settings.passwordHashCost = "minimum";
    ServiceHub::Install(*engine, so);
    Camera::SetScreenSize(kWidth, kHeight);
    Screen::SetSize(kWidth, kHeight);
    SceneOptions scenes;
    scenes.autoplay = autoplay;
    RegisterScenes(engine->scenes(), scenes);
    engine->scenes().LoadSceneNow(kStartupSceneIndex);
    return engine;
}

struct Result {
    int fps = 0;
    bool slow = false;
    int inFlight = 0;
    int drawnStill = 0;
    int simulatedStill = 0;
    int cameraClimbing = 0;
    int cameraStill = 0;
    float apex = 0;
    float simulatedApex = 0;
    float delay = -1;
    float delayGoal = 0;
    float timeScale = 1;
};

struct Drawn {
    float brick, camera;
};

Drawn ReadDrawn(Engine& engine, const Transform& brick, const Transform& camera) {
    Engine::DrawScope drawing(engine);
    return {brick.position().y, camera.position().y};
}

Result Measure(int fps, bool slow) {
    Result r;
    r.fps = fps;
    r.slow = slow;
    auto engine = MakeGame();
    for (int i = 0; i < 600 && engine->scenes().activeBuildIndex() != 1; ++i) engine->Step(0.01f);
    if (engine->scenes().activeBuildIndex() != 1) return r;
    Gameplay& director = *Gameplay::Instance();
    BrickController& brick = *director.controller;
    director.SetGameplayMode(0);
    const float dt = 1.0f / static_cast<float>(fps);
    for (int i = 0; i < fps; ++i) engine->Step(dt);  // a second in the game screen, brick waiting

    const Transform& brickT = brick.transform();
    const Transform& cameraT = Camera::main()->transform();
    const float launch = brickT.position().y;
    ScriptedInput& input = ScriptedInput::Attach();
    const int64_t tapFrame = engine->clock().frameCount + 1;
    input.Tap(tapFrame, {kWidth * 0.75f, kHeight * 0.5f});
    engine->Step(dt);  // reads the tap: the jump starts at the next physics step
    if (slow) {
        // The two calls the game's slow motion makes, held for the whole flight.
        r.timeScale = StaticStrings::slowedTimeScale;
        Time::SetTimeScale(r.timeScale);
        Time::SetFixedDeltaTime(kStep * r.timeScale);
    }
    // One physics step lasts kStep of real time at any speed.
    r.delayGoal = kStep + dt;

    Drawn last = ReadDrawn(*engine, brickT, cameraT);
    float lastSimulated = brickT.position().y;
    float lastRig = director.virtualCamera->transform().position().y;
    bool moving = false;
    const int limit = fps * 10;
    for (int i = 1; i <= limit; ++i) {
        engine->Step(dt);
        const Drawn now = ReadDrawn(*engine, brickT, cameraT);
        const float simulated = brickT.position().y;
        const float rig = director.virtualCamera->transform().position().y;
        if (!moving && now.brick != last.brick) {
            moving = true;
            r.delay = static_cast<float>(i) * dt;
        }
        if (moving) {
            // Back down to where it left from, or caught by the bottom wall: the flight is over.
            if (simulated < launch || brick._gameState == GameState::GameOver) break;
            ++r.inFlight;
            if (now.brick == last.brick) ++r.drawnStill;
            if (simulated == lastSimulated) ++r.simulatedStill;
            r.apex = std::max(r.apex, now.brick - launch);
            r.simulatedApex = std::max(r.simulatedApex, simulated - launch);
            if (rig > lastRig) {
                ++r.cameraClimbing;
                if (now.camera == last.camera) ++r.cameraStill;
            }
        }
        if (slow && Time::timeScale() != r.timeScale) r.timeScale = -1;  // the game changed it
        last = now;
        lastSimulated = simulated;
        lastRig = rig;
    }
    return r;
}

struct Teleports {
    int frames = 0, runs = 0, deaths = 0, revives = 0, struck = 0;
    int brickJumps = 0, pieceJumps = 0, viewJumps = 0;
    float brickGap = 0, pieceGap = 0, viewGap = 0;
};

float Distance(const Vector3& a, const Vector3& b) {
    const Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// A simulated pose that moved further in one frame than physics can: code put it there.
constexpr float kTeleport = 1.5f;
// Frames after a teleport in which the drawn pose is watched.
constexpr int kWatch = 4;

Teleports WatchTeleports(int frames) {
    Teleports t;
    t.frames = frames;
    auto engine = MakeGame(true);
    const float dt = 1.0f / 144;
    struct Track {
        Vector3 last;
        int watch = 0;
    };
    std::unordered_map<const Rigidbody2D*, Track> tracks;
    Track view{{0, 0, 0}, 0};
    std::vector<Rigidbody2D*> bodies;
    std::vector<Vector3> simulated;
    std::vector<float> stepMotion;
    std::unordered_set<const Platform*> struck;
    for (int i = 0; i < frames; ++i) {
        engine->Step(dt);
        Gameplay* director = Gameplay::Instance();
        if (!director) continue;
        bodies.clear();
        simulated.clear();
        stepMotion.clear();
        const float step = Time::fixedDeltaTime();
        for (Rigidbody2D* rb : GameObject::FindObjectsOfType<Rigidbody2D>()) {
            if (rb->interpolation != RigidbodyInterpolation2D::Interpolate || !rb->simulated())
                continue;
            bodies.push_back(rb);
            simulated.push_back(rb->transform().position());
            const Vector2 v = rb->velocity();
            stepMotion.push_back(std::sqrt(v.x * v.x + v.y * v.y) * step);
        }
        const Vector3 rig = director->virtualCamera->transform().position();
        const Transform& camera = Camera::main()->transform();
        for (Platform* piece : GameObject::FindObjectsOfType<Platform>())
            if (piece->collided && struck.insert(piece).second) ++t.struck;

        Engine::DrawScope drawing(*engine);
        for (size_t b = 0; b < bodies.size(); ++b) {
            const bool isBrick = &bodies[b]->transform() == &director->controller->transform();
            auto [it, fresh] = tracks.try_emplace(bodies[b], Track{simulated[b], 0});
            Track& track = it->second;
            if (!fresh && Distance(simulated[b], track.last) > kTeleport) {
                track.watch = kWatch;
                ++(isBrick ? t.brickJumps : t.pieceJumps);
            }
            track.last = simulated[b];
            if (track.watch > 0) {
                --track.watch;
                // Drawn a step behind at most: where it moves within a step at its speed.
                const float gap =
                    Distance(bodies[b]->transform().position(), simulated[b]) - stepMotion[b];
                float& worst = isBrick ? t.brickGap : t.pieceGap;
                worst = std::max(worst, gap);
            }
        }
        if (i > 0 && std::fabs(rig.y - view.last.y) > kTeleport) {
            view.watch = kWatch;
            ++t.viewJumps;
        }
        view.last = rig;
        if (view.watch > 0) {
            --view.watch;
            t.viewGap = std::max(t.viewGap, std::fabs(camera.position().y - rig.y));
        }
    }
    if (const auto* recorder = GameObject::FindObjectOfType<RunRecorder>(true)) {
        t.runs = recorder->runs;
        t.deaths = recorder->deaths;
        t.revives = recorder->revivesOffered;
    }
    return t;
}

}  // namespace

int main() {
    Log::SetConsoleEnabled(false);  // the services' chatter would bury the table
    const int rates[] = {30, 60, 100, 120, 144};
    bool ok = true;
    for (bool slow : {false, true}) {
        std::vector<Result> results;
        for (int fps : rates) results.push_back(Measure(fps, slow));
        std::printf("%s\n",
                    slow ? "slow motion (time scale 0.4, step 8 ms of game time)" : "normal speed");
        std::printf(
            "  fps  in flight  drawn still  simulated still  apex m   simulated apex  delay ms "
            "(goal)  "
            "camera still/climbing\n");
        float lo = 1e9f, hi = -1e9f;
        for (const Result& r : results) {
            std::printf("  %3d  %9d  %11d  %15d  %6.3f   %14.3f  %6.1f (%5.1f)    %d/%d%s\n", r.fps,
                        r.inFlight, r.drawnStill, r.simulatedStill, r.apex, r.simulatedApex,
                        r.delay * 1000.0f, r.delayGoal * 1000.0f, r.cameraStill, r.cameraClimbing,
                        r.timeScale < 0 ? "  (the game changed the time scale)" : "");
            lo = std::min(lo, r.apex);
            hi = std::max(hi, r.apex);
            if (r.inFlight == 0 || r.drawnStill > 0 || r.delay < 0 || r.delay > r.delayGoal + 1e-4f)
                ok = false;
        }
        const float spread = lo > 0 ? (hi - lo) / lo * 100.0f : 100.0f;
        std::printf("  apex spread across frame rates: %.2f %% (goal at most 1 %%)\n\n", spread);
        if (spread > 1.0f) ok = false;
    }
    const Teleports t = WatchTeleports(144 * 240);
    std::printf(
        "teleports: a bot session of %d frames at 144 fps: %d runs ended, %d deaths, %d revive "
        "offers,\n"
        "  %d pieces struck through the shield; teleports seen: brick %d, pieces %d, view %d\n"
        "  in the %d frames after each, drawn beyond a step of motion from the simulated pose at "
        "most:\n"
        "  brick %.3f m, pieces %.3f m, view %.3f m (goal under 0.05 m: no slide)\n\n",
        t.frames, t.runs, t.deaths, t.revives, t.struck, t.brickJumps, t.pieceJumps, t.viewJumps,
        kWatch, t.brickGap, t.pieceGap, t.viewGap);
    if (t.brickGap >= 0.05f || t.pieceGap >= 0.05f || t.viewGap >= 0.05f || t.brickJumps == 0)
        ok = false;

    std::printf("%s\n", ok ? "all goals met" : "a goal was missed");
    return ok ? 0 : 1;
}
