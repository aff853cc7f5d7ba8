/*
 * Plays the game headlong with seeded random input and stops at the first frame that breaks one of
 * the game's invariants. Each pass of the loop in Run picks a frame length, lets Act queue input,
 * faults and window events, steps the engine, then has GameInvariants compare the scene after the
 * frame with what it noted before it. Whenever the game scene is replaced, the checker and the bot
 * are attached anew before the next step. Stretches of wild play alternate with stretches where a
 * bot plays and the monkey mostly keeps its way clear. One random generator makes the monkey's
 * choices, so a seed and a frame count are what the report offers for a replay.
 */
#include "monkey/monkey.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>

#include <fmt/format.h>

#include "ads/watch_ad.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/input/screen.h"
#include "engine/input/sdl_input.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "feedback/end_panel.h"
#include "feedback/in_game_setting.h"
#include "run/autoplay_bot.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "scenes/autoplay_session.h"
#include "scenes/run_recorder.h"
#include "scenes/scene_game.h"
#include "services/services.h"
#include "support/offscreen_capture.h"
#include "ui/back_key_close.h"
#include "ui/notice_panel.h"
#include "ui/panel_manager.h"

namespace kolvant::testing {

namespace {

// Every service call the controls can fail.
constexpr const char* kOperations[] = {"app.checkDependencies",
                                       "auth.signInAnonymously",
                                       "auth.signInWithEmail",
                                       "auth.createUser",
                                       "auth.signInWithCredential",
                                       "provider.signIn",
                                       "provider.signInSilently",
                                       "database.get",
                                       "database.set",
                                       "database.update",
                                       "remoteConfig.fetch",
                                       "remoteConfig.activate",
                                       "messaging.getToken",
                                       "leaderboard.upload",
                                       "leaderboard.entries",
                                       "leaderboard.personal",
                                       "leaderboard.count",
                                       "leaderboard.delete",
                                       "ads.initialize",
                                       "ads.loadInterstitial",
                                       "ads.loadRewarded",
                                       "ads.loadBanner",
                                       "ads.show",
                                       "web.get",
                                       "device.share"};

// Window shapes a player may give the game: portrait, landscape, square, very narrow or wide.
constexpr int kShapes[][2] = {{540, 1170}, {1170, 540},  {800, 800},  {360, 1280}, {1280, 720},
                              {300, 900},  {1080, 2340}, {720, 1280}, {2000, 600}, {640, 960}};

// Pressed blindly while the bot is off, whether or not a text field has the focus.
constexpr KeyCode kTapKeys[] = {KeyCode::A, KeyCode::D, KeyCode::LeftArrow, KeyCode::RightArrow};
// Keys for a focused text field: editing keys, keys that could leave the field, and the same A, D
// and arrows as the tap keys, which here should reach the field and not the run.
constexpr KeyCode kFieldKeys[] = {
    KeyCode::Backspace, KeyCode::Delete, KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::A,
    KeyCode::D,         KeyCode::Escape, KeyCode::Return,    KeyCode::Back,       KeyCode::Space};

// Lives for one Run: the counters, timers and pending releases start from their initial values and
// are not cleared for a second one.
class Monkey {
public:
    // Multiplying by a large odd number sets neighbouring seeds far apart: seed 0 starts the
    // generator at 1, seed 1 at 2654435762. The engine is given the plain seed in Run.
    explicit Monkey(const MonkeyOptions& options)
        : options_(options), rng_(options.seed * 2654435761u + 1) {}

    MonkeyResult Run();

private:
    // The later half of an input, such as the key-up of a key-down. Act applies it at the start of
    // the first frame whose number reaches `frame`. The closures capture their values by copy, as
    // the locals they came from are gone by then.
    struct Release {
        int64_t frame;
        std::function<void()> apply;
    };

    float Uniform(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng_);
    }
    // A whole number from 0 to n - 1; n must be at least 1, so callers that pick from a list check
    // that it is not empty or use a fixed table.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    /// An event that comes `perSecond` times a second on average.
    bool Chance(float perSecond) { return Uniform(0, 1) < perSecond * dt_; }
    void Note(std::string what);

    bool AttachToScene();
    void Act();
    void Tap();
    void Back();
    void Type();
    void LoseFocus();
    void Resize();
    void FailService();
    void ToggleBot(bool on);
    void KeepBotPlaying();
    float BackRate() const;
    Vector2 RandomTarget();
    float NextDelta();
    void Shoot(MonkeyResult& result);

    MonkeyOptions options_;
    // Each draw moves the sequence on, so adding, dropping or reordering one, even behind a
    // condition, changes what a known seed plays from that point.
    std::mt19937 rng_;
    // Declared before invariants_, which holds a reference to the engine: members are destroyed in
    // reverse, so an early return from Run still destroys the checker first.
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<GameInvariants> invariants_;
    Ref<Gameplay> director_;
    Ref<AutoplayBot> bot_;
    Ref<AutoplaySession> session_;
    // Kept across a change of scene, so a key or finger pressed in the old scene is still let go
    // in the new one.
    std::vector<Release> releases_;
    std::deque<std::string> recent_;
    int64_t frame_ = 0;
    // Length of the coming frame. Run sets it before Act because Chance scales by it: at 0.01 s a
    // rate of 2.5 a second is a 2.5% chance in this frame, and a longer frame gets a
    // proportionally larger one.
    float dt_ = kSceneFrame;
    // The three deadlines that start at -1 are in unscaled engine time, and a negative value means
    // that nothing is pending: no bot stretch, no lost focus, no offline spell.
    double botUntil_ = -1;
    double focusBackAt_ = -1;
    bool minimised_ = false;
    double onlineAt_ = -1;
    double hotUntil_ = 0;
    GameState lastState_ = GameState::Idle;
    PanelTypes lastScreen_ = PanelTypes::Menu;
    int nextFinger_ = 1;
    int actions_ = 0;
    int runs_ = 0, deaths_ = 0, bestScore_ = 0;
    double flight_ = 0;
    EventHandle statusHandle_ = 0;
};

// Both the report's history and its action count come from here, so captured log lines and events
// such as the focus coming back count as well as inputs. The history keeps the last 40 entries;
// with trace on, each one is also printed as it happens.
void Monkey::Note(std::string what) {
    ++actions_;
    recent_.push_back(fmt::format("frame {}: {}", frame_, std::move(what)));
    if (options_.trace) std::printf("%s\n", recent_.back().c_str());
    while (recent_.size() > 40) recent_.pop_front();
}

// Makes no change until the game scene and its director are there. When the checker cannot take
// hold it is dropped again, and the empty invariants_ makes Run try once more in the next frame.
bool Monkey::AttachToScene() {
    if (engine_->scenes().activeBuildIndex() != 1 || !Gameplay::Instance()) return false;
    invariants_ = std::make_unique<GameInvariants>(*engine_);
    if (!invariants_->Attach()) {
        invariants_.reset();
        return false;
    }
    invariants_->Only(options_.rules);
    director_ = Gameplay::Instance();
    // The bot and the session that takes the offers and plays again, off until a stretch.
    GameObject& object = GameObject::Create("MonkeyBot");
    AutoplayBot& bot = object.AddComponent<AutoplayBot>();
    bot.brick = director_->controller;
    // The bot neither starts nor restarts runs by itself: ToggleBot and KeepBotPlaying start them
    // from the menu, and the session plays again after results.
    bot.startRuns = false;
    bot.restartDelay = 0;
    bot.SetEnabled(false);
    bot_ = &bot;
    // The earlier session reference and any stretch under way belong to the scene that was left;
    // the new bot starts idle and waits for its own stretch.
    session_.reset();
    botUntil_ = -1;
    Note("the game scene is up");
    return true;
}

// Presses per second, the first matching case winning. A bot stretch gets about one in 20 seconds,
// so that runs can get somewhere; the second after a change of brick state outranks the lower
// pause rate.
float Monkey::BackRate() const {
    if (botUntil_ >= 0) return 0.05f;
    // Around deaths, pop-ups and screen changes most of all; in a pause or its countdown often
    // enough to reopen it now and then, not so often that the run never goes on.
    if (engine_->clock().unscaledTime < hotUntil_) return 3.0f;
    const Gameplay* director = director_.get();
    const GameState s =
        director && director->controller ? director->controller->_gameState : GameState::Idle;
    if (s == GameState::GameTimer || s == GameState::GamePaused) return 0.5f;
    if (s == GameState::GameOver) return 3.0f;
    const NoticePanel* notice = NoticePanel::Instance();
    if ((notice && notice->gameObject().activeSelf()) || BackKeyClose::Topmost()) return 1.5f;
    return 0.3f;
}

Vector2 Monkey::RandomTarget() {
    const Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    // Of ten kinds, 0 to 4 aim at a button, 5 at any interactable control, 6 at a text field and 7
    // to 9 at a bare point. When no control fits, or the chosen one has no canvas, the aim also
    // falls through to a random point.
    const int kind = Pick(10);
    if (kind < 7) {
        // A control on screen: buttons mostly, sometimes any control, sometimes a text field.
        std::vector<Selectable*> controls;
        for (Selectable* s : GameObject::FindObjectsOfType<Selectable>()) {
            const bool wanted = kind < 5   ? dynamic_cast<Button*>(s) != nullptr
                                : kind < 6 ? true
                                           : dynamic_cast<InputField*>(s) != nullptr;
            if (s->IsInteractable() && wanted) controls.push_back(s);
        }
        if (!controls.empty()) {
            const Selectable* s =
                controls[static_cast<size_t>(Pick(static_cast<int>(controls.size())))];
            const RectTransform* rect = RectTransform::Of(s->gameObject());
            if (const Canvas* canvas = rect ? rect->canvas() : nullptr) {
                const Rect r = rect->CanvasRect();
                // Aims within the middle 60% of each side, away from the edges, where rounding or
                // a neighbour could take the tap. The point is in canvas units and must be
                // converted before it is queued as input.
                const Vector2 at{r.x + r.width * Uniform(0.2f, 0.8f),
                                 r.y + r.height * Uniform(0.2f, 0.8f)};
                return canvas->CanvasToScreen(at);
            }
        }
    }
    return {Uniform(0, screen.x - 1), Uniform(0, screen.y - 1)};
}

void Monkey::Tap() {
    InputSystem& in = InputSystem::Get();
    const Vector2 at = RandomTarget();
    // The press goes out now and the release hold + 1 frames later, with a drag's move halfway.
    // With hold 5 the move comes at frame + 3 and the release at frame + 6; even with hold 1 the
    // move (+1) precedes the release (+2).
    const int64_t hold = 1 + Pick(8);
    const bool mouse = Pick(2) == 0;
    const bool drag = Pick(5) == 0;
    const Vector2 to = drag ? at + Vector2(Uniform(-250, 250), Uniform(-250, 250)) : at;
    if (mouse) {
        in.QueueMouseButton(0, true, at);
        if (drag)
            releases_.push_back(
                {frame_ + hold / 2 + 1, [to] { InputSystem::Get().QueueMouseMove(to); }});
        releases_.push_back(
            {frame_ + hold + 1, [to] { InputSystem::Get().QueueMouseButton(0, false, to); }});
    } else {
        const int finger = nextFinger_;
        // Goes round the ids 1, 2, 3, 1, so touches that overlap in time usually carry different
        // fingers.
        nextFinger_ = nextFinger_ % 3 + 1;
        in.QueuePointerDown(finger, at);
        if (drag)
            releases_.push_back({frame_ + hold / 2 + 1, [finger, to] {
                                     InputSystem::Get().QueuePointerMove(finger, to);
                                 }});
        releases_.push_back(
            {frame_ + hold + 1, [finger, to] { InputSystem::Get().QueuePointerUp(finger, to); }});
    }
    Note(fmt::format("{} {} at ({:.0f}, {:.0f}){}", mouse ? "click" : "touch", hold, at.x, at.y,
                     drag ? fmt::format(" dragged to ({:.0f}, {:.0f})", to.x, to.y) : ""));
}

void Monkey::Back() {
    InputSystem& in = InputSystem::Get();
    // Six in ten presses are Escape, three the Back key and one the controller's B button. Each is
    // released in the next frame.
    const int which = Pick(10);
    if (which < 6) {
        in.QueueKey(KeyCode::Escape, true);
        releases_.push_back(
            {frame_ + 1, [] { InputSystem::Get().QueueKey(KeyCode::Escape, false); }});
    } else if (which < 9) {
        in.QueueKey(KeyCode::Back, true);
        releases_.push_back(
            {frame_ + 1, [] { InputSystem::Get().QueueKey(KeyCode::Back, false); }});
    } else {
        in.QueueControllerButton(ControllerButton::B, true);
        releases_.push_back(
            {frame_ + 1,
             [] { InputSystem::Get().QueueControllerButton(ControllerButton::B, false); }});
    }
    Note("back key");
}

void Monkey::Type() {
    InputSystem& in = InputSystem::Get();
    if (Pick(4) == 0) {
        const KeyCode key = kFieldKeys[Pick(static_cast<int>(std::size(kFieldKeys)))];
        in.QueueKey(key, true);
        releases_.push_back(
            {frame_ + 1 + Pick(3), [key] { InputSystem::Get().QueueKey(key, false); }});
        Note(fmt::format("key {} into a field", static_cast<int>(key)));
        return;
    }
    // Holds single characters, whole strings and characters outside ASCII, which take several
    // bytes in UTF-8, so a field must cope with more than one byte or one character at a time.
    static const char* const kTexts[] = {"a", "Z",  "7",      "@",     ".", " ",
                                         "é", "漢", "player", "x@y.z", "--"};
    const char* text = kTexts[Pick(static_cast<int>(std::size(kTexts)))];
    in.QueueText(text);
    Note(fmt::format("typed \"{}\"", text));
}

void Monkey::LoseFocus() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // Remembered until the focus returns, because Act has to answer a minimise with a restore and
    // a plain focus loss with a focus gain.
    minimised_ = Pick(3) == 0;
    e.window.event = minimised_ ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_FOCUS_LOST;
    HandleSdlEvent(e);
    focusBackAt_ = engine_->clock().unscaledTime + Uniform(0.02f, 3.0f);
    Note(minimised_ ? "minimised" : "focus lost");
}

void Monkey::Resize() {
    // A quarter of the resizes go straight to the first shape, which can also come up in the even
    // draw: 0.25 + 0.75 / 10, about a third in all. This keeps bringing play back to the portrait
    // window.
    const auto& shape =
        Pick(4) == 0 ? kShapes[0] : kShapes[Pick(static_cast<int>(std::size(kShapes)))];
    // Camera and Screen each get the size and must agree: taps are aimed and the screenshot is
    // drawn by the size that Screen reports.
    Camera::SetScreenSize(shape[0], shape[1]);
    Screen::SetSize(shape[0], shape[1]);
    Note(fmt::format("window {}x{}", shape[0], shape[1]));
}

void Monkey::FailService() {
    ServiceHub* hub = ServiceHub::Find();
    if (!hub) return;
    ServiceControls& controls = hub->controls();
    const int what = Pick(20);
    // One draw in 20 goes offline for 1 to 20 seconds. While already offline the same draw falls
    // through to an injected failure, so the end of the spell is not pushed back.
    if (what == 0 && onlineAt_ < 0) {
        controls.SetOffline(true);
        onlineAt_ = engine_->clock().unscaledTime + Uniform(1, 20);
        Note("offline");
        return;
    }
    if (what == 1) {
        // Half the time up to 10 frames, otherwise up to 150, so both brief and long waits occur.
        // The latency stays until another draw replaces it.
        const int frames = 1 + Pick(Pick(2) ? 10 : 150);
        controls.SetLatencyFrames(frames);
        Note(fmt::format("answers take {} frames", frames));
        return;
    }
    const char* operation = kOperations[Pick(static_cast<int>(std::size(kOperations)))];
    InjectedFailure kind = Pick(4) == 0 ? InjectedFailure::Cancel : InjectedFailure::Fault;
    // Silence takes the place of the fault or cancel drawn above, and only when the options allow
    // it, since a request left unanswered can keep its flow waiting.
    if (options_.neverAnswer && Pick(8) == 0) kind = InjectedFailure::NeverAnswer;
    const int times = 1 + Pick(3);
    controls.Inject(operation, kind, Pick(20), "Injected failure", times);
    Note(fmt::format("{} fails {}x ({})", operation, times,
                     kind == InjectedFailure::Fault    ? "fault"
                     : kind == InjectedFailure::Cancel ? "cancel"
                                                       : "silence"));
}

void Monkey::ToggleBot(bool on) {
    if (!bot_) return;
    bot_->SetEnabled(on);
    // A fresh session for each stretch: one kept from an earlier stretch would still count down
    // to the next run after results long gone, and start it over whatever screen is open.
    if (session_) Object::Destroy(*session_);
    session_.reset();
    if (on) {
        AutoplaySession& session = bot_->gameObject().AddComponent<AutoplaySession>();
        // Enabled again once wired: it listens to the recorder from its enabling.
        session.SetEnabled(false);
        session.recorder = GameObject::FindObjectOfType<RunRecorder>(true);
        session.reviveOffer = GameObject::FindObjectOfType<WatchAd>(true);
        session.endPanel = GameObject::FindObjectOfType<EndPanel>(true);
        session.SetEnabled(true);
        session_ = &session;
        botUntil_ = engine_->clock().unscaledTime + Uniform(10, 90);
        // Bot and session share one mode, so a run that the session starts again is played in the
        // mode the bot expects.
        const GameMode mode = Pick(2) ? GameMode::Color : GameMode::Normal;
        bot_->mode = mode;
        session_->mode = mode;
        // A paused run goes on, as the resume button would; from the bare menu the bot starts a
        // run as the mode button would.
        if (InGameSetting* pause = GameObject::FindObjectOfType<InGameSetting>(true);
            pause && pause->paused)
            pause->PanelStatus(0);
        PanelManager* panels = PanelManager::Instance();
        // Starts a run only from the bare menu: with a dialog or notice open, KeepBotPlaying
        // clears the way first and starts it in a later frame.
        if (panels && panels->selectedPanel == PanelTypes::Menu && !BackKeyClose::Topmost() &&
            director_ &&
            !(NoticePanel::Instance() && NoticePanel::Instance()->gameObject().activeSelf()))
            director_->SetGameplayMode(static_cast<int>(mode));
        Note(fmt::format("the bot plays ({})", mode == GameMode::Color ? "color" : "normal"));
    } else {
        botUntil_ = -1;
        Note("the bot stops");
    }
}

// What a player who wants to play does between the bot's runs: closes what is in the way and
// starts the next run.
void Monkey::KeepBotPlaying() {
    PanelManager* panels = PanelManager::Instance();
    if (!panels || !director_ || !director_->controller) return;
    if (NoticePanel* notice = NoticePanel::Instance();
        notice && notice->gameObject().activeSelf()) {
        // Only an error is closed. Any other notice is left to finish by itself, and either way
        // nothing behind it is touched in this call.
        if (notice->ShowsError()) notice->ClosePanel();
        return;
    }
    EndPanel* results = session_ ? session_->endPanel.get() : nullptr;
    if (results && results->endPanel && results->endPanel->activeInHierarchy()) {
        results->AnimateClosePanel(true);
        return;
    }
    BackKeyClose* top = BackKeyClose::Topmost();
    // The revive offer is left to the session, which answers it; closing it here would take that
    // choice away.
    if (top && !(session_ && session_->reviveOffer &&
                 &top->gameObject() == &session_->reviveOffer->gameObject())) {
        top->Back();
        return;
    }
    if (!top && panels->selectedPanel == PanelTypes::Menu)
        director_->SetGameplayMode(static_cast<int>(bot_->mode));
}

// Due releases and expired timers go first, then new input is drawn, so whatever was held or
// switched off comes back before fresh trouble is added.
void Monkey::Act() {
    const double now = engine_->clock().unscaledTime;
    // Erasing moves the next entry into slot i, so the index advances only when an entry is kept.
    // Entries due in the same frame are applied in the order they were queued.
    for (size_t i = 0; i < releases_.size();) {
        if (releases_[i].frame <= frame_) {
            releases_[i].apply();
            releases_.erase(releases_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (focusBackAt_ >= 0 && now >= focusBackAt_) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = minimised_ ? SDL_WINDOWEVENT_RESTORED : SDL_WINDOWEVENT_FOCUS_GAINED;
        HandleSdlEvent(e);
        focusBackAt_ = -1;
        Note("focus back");
    }
    if (onlineAt_ >= 0 && now >= onlineAt_) {
        if (ServiceHub* hub = ServiceHub::Find()) hub->controls().SetOffline(false);
        onlineAt_ = -1;
        Note("online");
    }
    if (director_ && director_->controller && director_->controller->_gameState != lastState_) {
        lastState_ = director_->controller->_gameState;
        // Opens a one-second window in which BackRate returns 3 a second, to press back in the
        // middle of the transition.
        hotUntil_ = now + 1.0;
        if (options_.trace)
            std::printf("frame %lld: the brick is in state %d\n", static_cast<long long>(frame_),
                        static_cast<int>(lastState_));
    }
    if (PanelManager* panels = PanelManager::Instance();
        panels && panels->selectedPanel != lastScreen_) {
        lastScreen_ = panels->selectedPanel;
        if (options_.trace)
            std::printf("frame %lld: screen %s\n", static_cast<long long>(frame_),
                        PanelTypeName(lastScreen_));
    }

    // Read once, before either toggle, so a stretch that ends in this frame cannot be followed by
    // a new one in the same frame.
    const bool botPlays = botUntil_ >= 0;
    if (botPlays && now >= botUntil_) ToggleBot(false);
    if (!botPlays && bot_ && Chance(0.06f)) ToggleBot(true);
    if (botPlays && Chance(0.7f)) KeepBotPlaying();

    const bool focused = focusBackAt_ < 0;
    const bool typing = UISystem::Get().selected() && InputSystem::Get().textFocus();
    if (typing && Chance(6.0f)) Type();
    // Taps are rarest while the bot plays and fewer while typing, since a tap elsewhere could take
    // the focus from the field before much is typed.
    if (Chance(botPlays ? 0.15f : typing ? 0.6f : 2.5f)) Tap();
    if (Chance(BackRate())) Back();
    if (!botPlays && Chance(0.4f)) {
        const KeyCode key = kTapKeys[Pick(static_cast<int>(std::size(kTapKeys)))];
        InputSystem::Get().QueueKey(key, true);
        releases_.push_back(
            {frame_ + 1 + Pick(4), [key] { InputSystem::Get().QueueKey(key, false); }});
        Note(fmt::format("tap key {}", static_cast<int>(key)));
    }
    if (focused && Chance(0.05f)) LoseFocus();
    if (Chance(0.03f)) Resize();
    if (Chance(0.2f)) FailService();
    if (ServiceHub* hub = ServiceHub::Find(); hub && Chance(0.5f)) {
        // An advert card is closed only once it says it can be, and the note is made only when the
        // close succeeded.
        const auto card = hub->ads().ShowingCard();
        if (card && card->canClose && hub->ads().CloseCard()) Note("closed the advert");
    }
}

float Monkey::NextDelta() {
    // Mostly the game's 100 frames a second; now and then a slow or a quick frame.
    if (Pick(7) != 0) return kSceneFrame;
    // From 2 to 50 ms, drawn for about one frame in seven, so movement and timers are also tried
    // with uneven steps.
    return Uniform(0.002f, 0.05f);
}

// Needs the engine still alive and brokenFrame already set, as the file name carries it. Failing
// to take the picture does not fail the report: the reason goes where the path would stand.
void Monkey::Shoot(MonkeyResult& result) {
    RenderContext* context = OffscreenContext();
    if (!context) {
        result.screenshot = "(no GL context for a screenshot)";
        return;
    }
    std::error_code ignored;
    const std::filesystem::path dir = options_.shotDir.empty()
                                          ? std::filesystem::temp_directory_path(ignored)
                                          : std::filesystem::path(options_.shotDir);
    std::filesystem::create_directories(dir, ignored);
    const std::string path =
        (dir / fmt::format("monkey-seed{}-frame{}.png", result.seed, result.brokenFrame)).string();
    {
        Engine::DrawScope drawing(*engine_);
        context->renderer().Render(Screen::width(), Screen::height(), false);
    }
    result.screenshot =
        context->renderer().SaveScreenshot(path) ? path : "(the screenshot could not be saved)";
}

MonkeyResult Monkey::Run() {
    MonkeyResult result;
    result.seed = options_.seed;
    LogCapture log;
    engine_ = MakeGameEngine(options_.seed);
    if (!ReachGameScene(*engine_)) {
        result.error = "the game scene did not load";
        return result;
    }
    // Half a second of plain frames lets the scene settle before any input or check.
    engine_->RunFor(0.5f, kSceneFrame);
    // GameStatus is static and the handler holds `this`, so it has to be removed before this
    // object goes. Runs are counted by the Idle states announced and deaths by GameOver.
    statusHandle_ = BrickController::GameStatus.Add([this](GameState s) {
        if (s == GameState::GameOver) ++deaths_;
        if (s == GameState::Idle) ++runs_;
    });
    const double start = engine_->clock().unscaledTime;
    for (frame_ = 1; frame_ <= options_.frames; ++frame_) {
        // A reloaded scene has another director, so comparing it with the current instance catches
        // the change even when the old reference still resolves. If attaching fails, the frame is
        // still played, only without checks.
        if (!invariants_ || !director_ || director_.get() != Gameplay::Instance()) {
            invariants_.reset();
            AttachToScene();
        }
        dt_ = NextDelta();
        Act();
        // Comes after Act, so the checker sees the scene together with the input this frame will
        // meet.
        if (invariants_) invariants_->BeforeFrame();
        engine_->Step(dt_);
        // Warnings and errors join the history beside the inputs that led to them. Clearing
        // afterwards keeps a line from being noted again in the next frame.
        for (const LogCapture::Line& line : log.Lines())
            if (line.level != LogLevel::Info) Note("log: " + line.message);
        log.Clear();
        if (director_ && director_->controller) {
            const BrickController& brick = *director_->controller;
            bestScore_ = std::max(bestScore_, brick.CurrentScore);
            // Flight time grows only in the two states in which a run is moving, by unscaled time,
            // so pauses and countdowns are left out.
            if (brick._gameState == GameState::GameStart ||
                brick._gameState == GameState::GameResume)
                flight_ += engine_->clock().unscaledDeltaTime;
        }
        // The scene may have been left (a sign-out goes through the start-up scene).
        if (!invariants_ || !director_ || director_.get() != Gameplay::Instance()) continue;
        if (std::optional<BrokenInvariant> broken = invariants_->AfterFrame()) {
            result.broken = std::move(broken);
            result.brokenFrame = frame_;
            break;
        }
    }
    // A loop that runs out leaves frame_ one past the end: with 1000 frames it stands at 1001 and
    // is cut to 1000. After a break at frame 412 it stays 412.
    result.frames = std::min(frame_, options_.frames);
    result.gameSeconds = engine_->clock().unscaledTime - start;
    result.flightSeconds = flight_;
    result.runs = runs_;
    result.deaths = deaths_;
    result.bestScore = bestScore_;
    result.actions = actions_;
    // Taken before the engine is torn down, while the scene still stands as the broken rule found
    // it.
    if (result.broken) Shoot(result);
    result.recent.assign(recent_.begin(), recent_.end());
    BrickController::GameStatus.Remove(statusHandle_);
    // The checker refers to the engine, so it must go first.
    invariants_.reset();
    engine_.reset();
    return result;
}

}  // namespace

// Gives one line when the scene did not load or when all rules held. A broken rule gets the full
// account, and its replay command ends at the broken frame, so the repeat need not go further.
std::string MonkeyResult::Report() const {
    if (!error.empty()) return fmt::format("monkey seed {}: {}", seed, error);
    if (!broken)
        return fmt::format(
            "monkey seed {}: {} frames, {:.1f} s of play ({:.1f} s in flight), {} runs, {} deaths, "
            "best {}, {} actions: every invariant held",
            seed, frames, gameSeconds, flightSeconds, runs, deaths, bestScore, actions);
    std::string out = fmt::format(
        "monkey seed {}: \"{}\" broke in frame {} ({:.1f} s of play)\n  rule: {}\n  found: {}\n  "
        "replay: "
        "kolvant_monkey --seed {} --frames {}\n  screenshot: {}\n  before it:\n",
        seed, broken->name, brokenFrame, gameSeconds, broken->rule, broken->detail, seed,
        brokenFrame, screenshot);
    for (const std::string& line : recent) out += "    " + line + "\n";
    return out;
}

MonkeyResult RunMonkey(const MonkeyOptions& options) {
    return Monkey(options).Run();
}

}  // namespace kolvant::testing
