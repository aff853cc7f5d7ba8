// kolvant: parses the command line, opens the window and runs the frame loop
// (input → engine step → render → present), or runs headless at a fixed step.
#include <SDL.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "app/option_checks.h"
#include "app/showcase_scene.h"
#ifdef __EMSCRIPTEN__
#include "app/web_main_loop.h"
#endif
#include "engine/core/engine.h"
#include "engine/core/file_write.h"
#include "engine/core/frame_pacer.h"
#include "engine/core/install_paths.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#ifdef KOLVANT_HAS_INPUT
#include "engine/input/screen.h"
#include "engine/input/sdl_input.h"
#endif
#ifdef KOLVANT_HAS_AUDIO
#include "engine/audio/audio_system.h"
#endif
#ifdef KOLVANT_HAS_PREFS
#include "engine/prefs/prefs_store.h"
#endif
#ifdef KOLVANT_HAS_UI
#include "engine/ui/ui_system.h"
#endif
#ifdef KOLVANT_HAS_SERVICES
#include "services/services.h"
#endif
#ifdef KOLVANT_HAS_SCENES
#include "engine/physics/physics_world.h"
#include "engine/tween/tween_system.h"
#include "scenes/run_recorder.h"
#include "scenes/scenes.h"
#endif
#ifdef KOLVANT_HAS_SETTINGS
#include "settings/vsync_setting.h"
#endif

using namespace kolvant;

namespace {

struct Options {
    bool headless = false;
    int frames = -1;
    uint32_t seed = 0;
    bool seeded = false;
    std::string dataDir;
    std::string configDir;
    int width = 540;
    int height = 1170;
    std::string screenshot;
    bool offline = false;
    bool autoplay = false;
    std::string mode;
    std::string statsFile;
    bool showcase = false;
};

void SetScreenSize(int w, int h) {
    Camera::SetScreenSize(w, h);
#ifdef KOLVANT_HAS_INPUT
    Screen::SetSize(w, h);
#endif
}

bool WriteStats(const std::string& path, int64_t frames, double seconds, std::string& error) {
    nlohmann::ordered_json j;
    j["frames"] = frames;
    j["simulatedSeconds"] = seconds;
    j["runs"] = 0;
    j["scores"] = nlohmann::json::array();
    j["deaths"] = 0;
    j["revivesOffered"] = 0;
#ifdef KOLVANT_HAS_SCENES
    // The game scene's counters; they stay empty when the game scene was never reached.
    if (const RunRecorder* recorder = RunRecorder::Instance()) {
        j["runs"] = recorder->runs;
        j["scores"] = recorder->scores;
        j["deaths"] = recorder->deaths;
        j["revivesOffered"] = recorder->revivesOffered;
    }
#endif
    namespace fs = std::filesystem;
    return WriteFileAtomically(path, j.dump(2) + "\n", error,
                               fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Kolvant: tap left or right to throw the brick up through the gaps."};
    Options o;
    std::string window;
    cli.add_flag("--headless", o.headless,
                 "Run without a window, a fixed step per frame, as fast as possible");
    cli.add_option("--frames", o.frames, "Stop after N frames")->check(FrameCount());
    auto* seedOpt = cli.add_option("--seed", o.seed,
                                   "Seed of the random generator and the clock (replays a run)")
                        ->check(SeedNumber());
    auto* dataDirOpt = cli.add_option("--data-dir", o.dataDir, "Where the player's data is kept");
    cli.add_option(
        "--config-dir", o.configDir,
        std::string("Where the game's settings and templates are read from (default: beside "
                    "the program, then the XDG data directories; also $") +
            kConfigDirVariable + ")");
    cli.set_version_flag("--version", std::string("kolvant ") + KOLVANT_VERSION,
                         "Print the version and exit");
    cli.add_option("--window", window, "Window size in pixels, WxH (default 540x1170)");
    cli.add_option("--screenshot", o.screenshot,
                   "Save the last frame as a PNG file (works without a display)");
    cli.add_flag("--offline", o.offline,
                 "Act as if there were no internet: every online service fails at once");
    cli.add_flag("--autoplay", o.autoplay,
                 "Let a bot play runs from the menu: it takes the revive offers and plays again "
                 "after the results");
    cli.add_option("--mode", o.mode, "Mode the bot plays: normal (default) or color")
        ->check(CLI::IsMember({"normal", "color"}));
    cli.add_option(
        "--stats", o.statsFile,
        "Write a JSON summary at exit: frames, simulatedSeconds, runs, scores (the final "
        "score of every run), deaths and revivesOffered");
    cli.add_flag("--showcase", o.showcase,
                 "Show the drawing showcase (sprites, glow, text, effects) instead of the game");
    CLI11_PARSE(cli, argc, argv);

    if (!window.empty()) {
        if (const std::string wrong = ParseWindowSize(window, o.width, o.height); !wrong.empty()) {
            std::fprintf(stderr, "--window: %s\n", wrong.c_str());
            return 2;
        }
    }
    o.seeded = static_cast<bool>(*seedOpt);
    // A game that cannot keep the player's data does not start.
    if (dataDirOpt->count() > 0) {
        if (const std::string wrong = PrepareDataFolder(o.dataDir); !wrong.empty()) {
            std::fprintf(stderr, "--data-dir: %s\n", wrong.c_str());
            return 2;
        }
    }

    EngineOptions options;
    options.headless = o.headless;
    options.dataDir = o.dataDir;
#ifdef KOLVANT_HAS_PREFS
    // One data directory for the preferences and the services' local data.
    if (options.dataDir.empty()) options.dataDir = PrefsStore::DataDirectory(options).string();
#endif
    if (o.seeded) {
        options.seeded = true;
        options.seed = o.seed;
        options.wallClockStart = 1'767'225'600.0 + o.seed;  // a fixed clock replays with the seed
    }

    // A window unless headless; a hidden offscreen context when only a screenshot is wanted.
    std::unique_ptr<RenderContext> context;
    if (!o.headless || !o.screenshot.empty()) {
        ContextOptions co;
        co.width = o.width;
        co.height = o.height;
        co.visible = !o.headless;
        context = RenderContext::Create(co);
        if (!context) {
            Log::Warning("No GL context could be made; running headless");
            o.headless = true;
        }
    }
    const bool windowed = context && !context->offscreen();
    const bool fixedStep = !windowed;
    if (windowed) SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);

    Engine engine(options);
    engine.targetFrameRate = 100;
#ifdef KOLVANT_HAS_PREFS
    // Opened before the first frame: systems must not be added while a frame walks them.
    PrefsStore::Of(engine);
#endif
#ifdef KOLVANT_HAS_AUDIO
    // Without a window nothing reads what was played, so nothing is kept of it.
    AudioSystem::Install(engine, o.headless ? AudioBackendKind::Silent : AudioBackendKind::OpenAL);
#endif
#ifdef KOLVANT_HAS_SERVICES
    ServiceOptions serviceOptions;
    serviceOptions.configDir = FindConfigDir(o.configDir).string();
    Log::Info("Settings from {}", serviceOptions.configDir);
    // Keys, ids and addresses come from the settings file, not from the code.
    serviceOptions.settings = LoadServiceSettings(serviceOptions.configDir + "/kolvant.json");
    serviceOptions.offline = o.offline;
    ServiceHub::Install(engine, serviceOptions);
#endif
#ifdef KOLVANT_HAS_UI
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
#endif
    SetScreenSize(o.width, o.height);
    if (o.showcase) {
        BuildShowcaseScene();
    } else {
#ifdef KOLVANT_HAS_SCENES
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
#endif
    }

    FramePacer pacer;
    if (windowed) {
        bool vsync = true;
#ifdef KOLVANT_HAS_SETTINGS
        vsync = LoadVSync();
#endif
        // Refused by the driver, the loop holds the cap itself.
        pacer.vsync = context->SetVSync(vsync);
        auto report = [&pacer](bool wanted) {
            if (pacer.vsync)
                Log::Info("Frames wait for the display's refresh");
            else
                Log::Info("Frames are held at the frame-rate cap (vsync {})",
                          wanted ? "refused" : "off");
        };
        report(vsync);
#ifdef KOLVANT_HAS_SETTINGS
        // The settings' switch takes effect on the next frame.
        VSyncChanged().Add([&pacer, &context, report](bool on) {
            pacer.vsync = context->SetVSync(on);
            report(on);
        });
#endif
    }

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
#ifdef KOLVANT_HAS_INPUT
                HandleSdlEvent(e);
#endif
            }
            int w, h;
            context->DrawableSize(w, h);
            SetScreenSize(w, h);
            hidden = (SDL_GetWindowFlags(context->window()) &
                      (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
        }
        const float dt = fixedStep ? 1.0f / static_cast<float>(fps) : pacer.BeginFrame(fps, hidden);
        engine.Step(dt);
        ++ran;
        if (context) {
            int w = o.width, h = o.height;
            if (windowed) context->DrawableSize(w, h);
            // Offscreen, only the frame that is saved needs drawing.
            const bool finalFrame = o.frames >= 0 && ran >= o.frames;
            if ((windowed && !hidden) || finalFrame) {
                Engine::DrawScope drawing(engine);
                context->renderer().Render(w, h, windowed);
            }
            if (windowed) {
                if (!hidden) context->Swap();
                pacer.EndFrame(fps, hidden);
            }
        }
        if (!windowed && o.frames < 0 && ran >= 100 * 60)
            return false;  // without a window, a minute
        return true;
    };
#ifdef __EMSCRIPTEN__
    RunWebMainLoop(frame);  // the browser calls it from here on; this never returns
#endif
    while (frame()) {
    }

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
    if (!o.statsFile.empty() && !WriteStats(o.statsFile, ran, engine.clock().time, statsError)) {
        Log::Error("Could not write the stats file {}: {}", o.statsFile, statsError);
        status = 1;
    }
    std::printf("frames: %lld\n", static_cast<long long>(ran));
#ifdef KOLVANT_HAS_INPUT
    if (windowed) CloseSdlControllers();
#endif
    context.reset();
    SDL_Quit();
    return status;
}
