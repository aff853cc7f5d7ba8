// kolvant: parses the command line, opens the window and runs the frame loop
// (input → engine step → render → present), or runs headless at a fixed step.
#include <SDL.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "app/command_line.h"
#include "app/option_checks.h"
#include "app/showcase_scene.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/clip_library.h"
#ifdef __EMSCRIPTEN__
#include "app/web_main_loop.h"
#endif
#include "engine/core/engine.h"
#include "engine/core/file_write.h"
#include "engine/core/frame_pacer.h"
#include "engine/core/game_object.h"
#include "engine/core/install_paths.h"
#include "engine/core/log.h"
#include "engine/core/startup_trace.h"
#include "engine/input/screen.h"
#include "engine/input/sdl_input.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/tween/tween_system.h"
#include "engine/ui/ui_system.h"
#include "run/run_tape.h"
#include "scenes/run_recorder.h"
#include "scenes/scenes.h"
#include "services/services.h"
#include "settings/vsync_setting.h"

using namespace kolvant;

namespace {

void SetScreenSize(int w, int h) {
    Camera::SetScreenSize(w, h);
    Screen::SetSize(w, h);
}

bool WriteStats(const std::string& path, int64_t frames, double seconds, std::string& error) {
    nlohmann::ordered_json j;
    j["frames"] = frames;
    j["simulatedSeconds"] = seconds;
    j["runs"] = 0;
    j["scores"] = nlohmann::json::array();
    j["deaths"] = 0;
    j["revivesOffered"] = 0;
    // The game scene's counters; they stay empty when the game scene was never reached.
    if (const auto* recorder = GameObject::FindObjectOfType<RunRecorder>(true)) {
        j["runs"] = recorder->runs;
        j["scores"] = recorder->scores;
        j["deaths"] = recorder->deaths;
        j["revivesOffered"] = recorder->revivesOffered;
    }
    namespace fs = std::filesystem;
    return WriteFileAtomically(path, j.dump(2) + "\n", error,
                               fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read);
}

// The replayed run alone: the stats its own session would have written for it.
bool WriteReplayStats(const std::string& path, const RunTape& tape, std::string& error) {
    const RunTape::Outcome& r = tape.replayOutcome();
    nlohmann::ordered_json j;
    j["frames"] = tape.replayFrames();
    j["simulatedSeconds"] = r.seconds;
    j["runs"] = tape.replayFinished() ? 1 : 0;
    j["scores"] =
        tape.replayFinished() ? nlohmann::json::array({r.score}) : nlohmann::json::array();
    j["deaths"] = r.deaths;
    j["revivesOffered"] = r.revivesOffered;
    j["revives"] = r.revives;
    j["bestMultiplier"] = r.bestMultiplier;
    j["physicsSteps"] = r.steps;
    j["divergedAtStep"] = r.divergedAt;
    return WriteFileAtomically(path, j.dump(2) + "\n", error);
}

// The command line, then the data folder it names. Returns the exit status when the program
// stops here (help, version, a wrong value); nothing when the game runs.
std::optional<int> ParseOptions(int argc, char** argv, CommandLine& o, RunRecord& replay) {
    if (auto status = ParseCommandLine(argc, argv, o)) return *status;
    // A replay plays at the screen shape its run was played at, whatever the window.
    if (!o.replayFile.empty()) {
        std::string wrong;
        if (!LoadRunRecord(o.replayFile, replay, wrong)) {
            std::fprintf(stderr, "--replay: %s\n", wrong.c_str());
            return 2;
        }
        if (replay.version != KOLVANT_VERSION) {
            std::fprintf(stderr, "--replay: the record is of version %s, this is %s\n",
                         replay.version.c_str(), KOLVANT_VERSION);
            return 2;
        }
        o.width = replay.screenWidth;
        o.height = replay.screenHeight;
    }
    // A game that cannot keep the player's data does not start.
    if (o.dataDirGiven) {
        if (const std::string wrong = PrepareDataFolder(o.dataDir); !wrong.empty()) {
            std::fprintf(stderr, "--data-dir: %s\n", wrong.c_str());
            return 2;
        }
    }
    return std::nullopt;
}

EngineOptions EngineOptionsFor(const CommandLine& o) {
    EngineOptions options;
    options.headless = o.headless;
    options.dataDir = o.dataDir;
    // One data directory for the preferences and the services' local data.
    if (options.dataDir.empty()) options.dataDir = PrefsStore::DataDirectory(options).string();
    if (o.seeded) {
        options.seeded = true;
        options.seed = o.seed;
        options.wallClockStart = 1'767'225'600.0 + o.seed;  // a fixed clock replays with the seed
    }
    return options;
}

// A window unless headless; a hidden offscreen context when only a screenshot is wanted. Without
// one the game runs headless.
std::unique_ptr<RenderContext> OpenContext(CommandLine& o, const EngineOptions& options) {
    std::unique_ptr<RenderContext> context;
    if (!o.headless || !o.screenshot.empty()) {
        ContextOptions co;
        co.width = o.width;
        co.height = o.height;
        co.visible = !o.headless;
        // Linked programs are kept with the player's data, so the next start skips compiling.
        co.programFolder = (std::filesystem::path(options.dataDir) / "programs").string();
        context = RenderContext::Create(co);
        if (!context) {
            Log::Warning("No GL context could be made; running headless");
            o.headless = true;
        }
    }
    return context;
}

// True when the process may run on one processor only: work on other threads then takes turns
// with the main thread rather than running beside it.
bool OneProcessor() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) == 1;
#endif
    return std::thread::hardware_concurrency() == 1;
}

// The engine's systems and the services, in place before the first frame.
void InstallSystems(Engine& engine, const CommandLine& o, bool windowed) {
    // Opened before the first frame: systems must not be added while a frame walks them.
    PrefsStore::Of(engine);
    StartupTrace::Mark("preferences store");
    // Without a window nothing reads what was played, so nothing is kept of it.
    AudioSystem::Install(engine, o.headless ? AudioBackendKind::Silent : AudioBackendKind::OpenAL);
    StartupTrace::Mark("audio back end");
    ServiceOptions serviceOptions;
    serviceOptions.configDir = FindConfigDir(o.configDir).string();
    Log::Info("Settings from {}", serviceOptions.configDir);
    // Keys, ids and addresses come from the settings file, not from the code.
    serviceOptions.settings = LoadServiceSettings(serviceOptions.configDir + "/kolvant.json");
    StartupTrace::Mark("settings");
    serviceOptions.offline = o.offline;
    ApplyServerOption(o.server, serviceOptions.settings);
    ServiceHub::Install(engine, serviceOptions);
    StartupTrace::Mark("services");
    if (windowed) {
        // Text fields ask the platform for text input; pasting reads its clipboard.
        UISystem& ui = UISystem::Get();
        ui.onTextInputWanted = [](bool wanted) {
            if (wanted)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
        };
        ui.clipboardText = [] {
            std::string text;
            if (char* clip = SDL_GetClipboardText()) {
                text = clip;
                SDL_free(clip);
            }
            return text;
        };
        SDL_StopTextInput();  // SDL starts with text input on; only a focused field wants it
    }
}

void BuildScenes(Engine& engine, const CommandLine& o, const RunRecord& replay) {
    SetScreenSize(o.width, o.height);
    if (o.showcase) {
        BuildShowcaseScene();
    } else {
        SceneOptions scenes;
        scenes.autoplay = o.autoplay;
        scenes.autoplayMode = o.mode == "color" ? GameMode::Color : GameMode::Normal;
        RegisterScenes(engine.scenes(), scenes);
        engine.scenes().LoadSceneNow(kStartupSceneIndex);
        // A service's answer may be the first to start a tween or touch the world; the systems
        // exist before the first frame so none is added while a frame walks them.
        detail::TweenSystem::Get();
        PhysicsWorld::Get();
        UISystem::Get();
        RunTape& tape = RunTape::Install();
        if (!o.replayFile.empty())
            tape.Play(replay);
        else
            tape.folder = (std::filesystem::path(engine.options().dataDir) / "replays").string();
    }
}

// The settings' vsync switch drives the pacer; refused by the driver, the loop holds the cap.
void FollowVSync(FramePacer& pacer, RenderContext& context) {
    const bool vsync = LoadVSync();
    pacer.vsync = context.SetVSync(vsync);
    auto report = [&pacer](bool wanted) {
        if (pacer.vsync)
            Log::Info("Frames wait for the display's refresh");
        else
            Log::Info("Frames are held at the frame-rate cap (vsync {})",
                      wanted ? "refused" : "off");
    };
    report(vsync);
    // The settings' switch takes effect on the next frame.
    VSyncChanged().Add([&pacer, &context, report](bool on) {
        pacer.vsync = context.SetVSync(on);
        report(on);
    });
}

// Steps and draws frames until the window closes, the game quits or the frame count is reached.
int64_t RunFrames(Engine& engine, const CommandLine& o, RenderContext* context, FramePacer& pacer,
                  bool windowed) {
    const bool fixedStep = !windowed;
    int64_t ran = 0;
    bool quit = false;
    auto frame = [&]() -> bool {
        if (quit || engine.quitRequested || (o.frames >= 0 && ran >= o.frames)) return false;
        const int fps = engine.targetFrameRate > 0 ? engine.targetFrameRate : 60;
        bool hidden = false;
        if (windowed) {
            // Every event that arrived before this frame's step is input for this frame.
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) quit = true;
                HandleSdlEvent(e);
            }
            int w, h;
            context->DrawableSize(w, h);
            // A replay (a watch too) plays at the screen shape its run was played at.
            if (o.replayFile.empty() && !RunTape::Replaying()) SetScreenSize(w, h);
            hidden = (SDL_GetWindowFlags(context->window()) &
                      (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
        }
        float dt = fixedStep ? 1.0f / static_cast<float>(fps) : pacer.BeginFrame(fps, hidden);
        if (RunTape* tape = RunTape::Find()) {
            // A record whose run never begins (no game scene to play it in) ends the replay too.
            if (!o.replayFile.empty() &&
                (tape->replayFinished() || (!tape->replayStarted() && ran > 100 * 60)))
                return false;
            dt = tape->NextDelta(dt);  // a record plays at the pace it was played
        }
        engine.Step(dt);
        ++ran;
        if (ran == 1) StartupTrace::Mark("first frame stepped");
        if (context) {
            int w = o.width, h = o.height;
            if (windowed) context->DrawableSize(w, h);
            // Offscreen, only the frame that is saved needs drawing.
            const bool finalFrame = o.frames >= 0 && ran >= o.frames;
            if ((windowed && !hidden) || finalFrame) {
                Engine::DrawScope drawing(engine);
                context->renderer().Render(w, h, windowed);
                if (ran == 1) StartupTrace::Mark("first frame drawn");
            }
            if (windowed) {
                if (!hidden) context->Swap();
                if (ran == 1) {
                    StartupTrace::Mark("first frame presented");
                    ClipLibrary::HoldBackground(false);
                }
                pacer.EndFrame(fps, hidden);
            }
        }
        // Without a window, a minute (a replay runs to its record's end).
        if (!windowed && o.frames < 0 && o.replayFile.empty() && ran >= 100 * 60) return false;
        return true;
    };
#ifdef __EMSCRIPTEN__
    RunWebMainLoop(frame);  // the browser calls it from here on; this never returns
#endif
    while (frame()) {
    }
    return ran;
}

// The screenshot and the stats of the session; the program's exit status.
int Finish(Engine& engine, CommandLine& o, RenderContext* context, int64_t ran, bool windowed) {
    int status = 0;
    if (!o.screenshot.empty()) {
        if (!context) {
            Log::Error("No screenshot: there is no GL context");
            status = 1;
        } else {
            if (!windowed && (o.frames < 0 || ran < o.frames)) {
                Engine::DrawScope drawing(engine);
                context->renderer().Render(o.width, o.height, false);
            }
            if (!context->renderer().SaveScreenshot(o.screenshot)) status = 1;
        }
    }
    std::string statsError;
    if (!o.replayFile.empty()) {
        const RunTape* tape = RunTape::Find();
        const bool same = tape && tape->Reproduces();
        std::printf("replay: %s\n",
                    same ? "reaches the record's ending" : "does not reach the record's ending");
        if (!same) status = 1;
        if (!o.statsFile.empty() && tape && !WriteReplayStats(o.statsFile, *tape, statsError)) {
            Log::Error("Could not write the stats file {}: {}", o.statsFile, statsError);
            status = 1;
        }
        o.statsFile.clear();
    }
    if (!o.statsFile.empty() && !WriteStats(o.statsFile, ran, engine.clock().time, statsError)) {
        Log::Error("Could not write the stats file {}: {}", o.statsFile, statsError);
        status = 1;
    }
    std::printf("frames: %lld\n", static_cast<long long>(ran));
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    StartupTrace::Mark("exec to main");
    CommandLine o;
    RunRecord replay;
    if (const std::optional<int> exit = ParseOptions(argc, argv, o, replay)) return *exit;
    const EngineOptions options = EngineOptionsFor(o);
    StartupTrace::Mark("command line");
    std::unique_ptr<RenderContext> context = OpenContext(o, options);
    const bool windowed = context && !context->offscreen();
    if (windowed) SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    if (context) StartupTrace::Mark("window and GL context");
    // On one processor the clips are made once the window shows its first frame, not in turns
    // with it; the start-up scene's music starts when its samples are there either way.
    if (windowed && OneProcessor()) ClipLibrary::HoldBackground(true);

    Engine engine(options);
    engine.targetFrameRate = 100;
    StartupTrace::Mark("engine");
    InstallSystems(engine, o, windowed);
    BuildScenes(engine, o, replay);
    StartupTrace::Mark("scene build");

    FramePacer pacer;
    if (windowed) FollowVSync(pacer, *context);
    const int64_t ran = RunFrames(engine, o, context.get(), pacer, windowed);
    const int status = Finish(engine, o, context.get(), ran, windowed);
    if (windowed) CloseSdlControllers();
    context.reset();
    SDL_Quit();
    return status;
}
