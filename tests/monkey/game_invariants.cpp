/*
 * Watches a running game frame by frame and reports the first rule it breaks, with a text giving
 * the values seen. Attach finds the scene's parts and must succeed first; then BeforeFrame is
 * called ahead of a frame and AfterFrame behind it, which walks the Rules table and calls each
 * selected check. A check returns an empty string when its rule holds. Several compare with what
 * earlier frames left behind (piece positions, the last score, resting rectangles), and HeldFor
 * gives a mismatch that may be passing, such as during an animation, time to clear before it
 * counts.
 */
#include "monkey/game_invariants.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <type_traits>

#include <fmt/format.h>

#include "ads/watch_ad.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/camera.h"
#include "engine/render/text.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/ui_system.h"
#include "feedback/critical_jump.h"
#include "feedback/end_panel.h"
#include "feedback/in_game_setting.h"
#include "feedback/resume_timer.h"
#include "feedback/rising_wall.h"
#include "feedback/trail_multiplier.h"
#include "player/game_manager.h"
#include "run/brick_controller.h"
#include "run/camera_rig.h"
#include "run/gameplay.h"
#include "run/movement.h"
#include "run/platform.h"
#include "run/platform_manager.h"
#include "run/static_strings.h"
#include "scenes/scene_game.h"
#include "ui/back_key_close.h"
#include "ui/notice_panel.h"
#include "ui/panel_manager.h"
#include "ui/warning.h"

namespace kolvant::testing {

namespace {

// Counts the layouts of a row: the director lays a row out while it is inactive and then
// activates it, so every layout is one enabling.
class LayoutCounter final : public Behaviour {
public:
    int64_t layouts = 0;

protected:
    void OnEnable() override { ++layouts; }
};

// The unscaled length of a side piece; RowsWhole multiplies it by the piece's x scale to find the
// end that faces the gap.
constexpr float kPieceLength = PlatformManager::WallWidth;
constexpr float kTolerance = 0.02f;

bool Open(const GameObject* object) {
    return object && object->activeInHierarchy();
}

const char* StateName(GameState s) {
    switch (s) {
        case GameState::Idle:
            return "Idle";
        case GameState::GameStart:
            return "GameStart";
        case GameState::GamePaused:
            return "GamePaused";
        case GameState::GameTimer:
            return "GameTimer";
        case GameState::GameResume:
            return "GameResume";
        case GameState::GameRestart:
            return "GameRestart";
        case GameState::GameOver:
            return "GameOver";
    }
    return "?";
}

// GamePaused and GameTimer are not in play, so the brick's body is expected to be held in them;
// ScreenMatchesState adds GameTimer on its own.
bool InPlay(GameState s) {
    return s == GameState::GameStart || s == GameState::GameResume;
}

// Builds the path from the root down by putting each parent's name in front, such as
// HUD/Panel/Close, so that equal names in different places can be told apart.
std::string Where(const GameObject& o) {
    std::string path = o.name();
    for (const GameObject* p = o.Parent(); p; p = p->Parent()) path = p->name() + "/" + path;
    return path;
}

// ---- the table of references the scenes set ----

template <class T>
bool Expired(const Ref<T>& ref) {
    // Asks for expiry and not for null, since a field may be left empty on purpose.
    return ref.expired();
}
template <class I>
bool Expired(const Link<I>& link) {
    return link.expired();
}
template <class T>
bool Expired(const std::vector<Ref<T>>& refs) {
    return std::any_of(refs.begin(), refs.end(), [](const Ref<T>& r) { return r.expired(); });
}

// One entry of the table. The std::function hides the component class, so checks for different
// classes fit into one vector.
struct RefCheck {
    const char* type;
    // Names the first field of a live instance that holds a destroyed object, or "".
    std::function<std::string()> firstExpired;
};

// Pairs names and member pointers by position, so both lists need the same order and length: a
// name left out shifts the later reports, and too few names make names[i] read past the end. The
// lambda copies names and members, so the check stays usable after this call returns.
template <class C, class... M>
RefCheck Fields(const char* type, std::vector<const char*> names, M C::*... members) {
    return {
        type, [type, names, members...]() -> std::string {
            for (C* c : GameObject::FindObjectsOfType<C>(true)) {
                size_t i = 0;
                // The fold visits the members in order and advances i for each, while the first
                // expired one fixes the name; after that found is no longer empty and Expired is
                // not asked again.
                std::string found;
                ((found.empty() && Expired(c->*members) ? (void)(found = names[i]) : (void)0, ++i),
                 ...);
                if (!found.empty())
                    return fmt::format("{}::{} on {} holds a destroyed object", type, found,
                                       Where(c->gameObject()));
            }
            return {};
        }};
}

// Built on the first call and kept for the program's life. A field that isn't listed here isn't
// checked, so a new reference in one of these components needs both its name and its member
// pointer added at the same position.
const std::vector<RefCheck>& RefTable() {
    static const std::vector<RefCheck> table = {
        Fields<Gameplay>("Gameplay",
                         {"scoreDisplay", "controller", "PooledPlatformParent", "virtualCamera",
                          "vCamTransposer", "endPanel", "ratePanel", "adPanel", "timerPanel",
                          "mainCamera", "PostProcess", "gameName", "pooledPlatforms"},
                         &Gameplay::scoreDisplay, &Gameplay::controller,
                         &Gameplay::PooledPlatformParent, &Gameplay::virtualCamera,
                         &Gameplay::vCamTransposer, &Gameplay::endPanel, &Gameplay::ratePanel,
                         &Gameplay::adPanel, &Gameplay::timerPanel, &Gameplay::mainCamera,
                         &Gameplay::PostProcess, &Gameplay::gameName, &Gameplay::pooledPlatforms),
        Fields<BrickController>(
            "BrickController",
            {"_rigidbody2D", "camShake", "NormalHTP", "ColorHTP", "Tips", "_spriteRenderer",
             "TrailMultiplier", "normalDieParticles", "colorDieParticles", "Settings", "shield",
             "lavaWall"},
            &BrickController::_rigidbody2D, &BrickController::camShake, &BrickController::NormalHTP,
            &BrickController::ColorHTP, &BrickController::Tips, &BrickController::_spriteRenderer,
            &BrickController::TrailMultiplier, &BrickController::normalDieParticles,
            &BrickController::colorDieParticles, &BrickController::Settings,
            &BrickController::shield, &BrickController::lavaWall),
        Fields<PlatformManager>(
            "PlatformManager",
            {"GapPlatform", "ColorPlatform", "ScorePlatformNormal", "LeftWall", "RightWall",
             "ColorWall", "Orb1", "Orb2", "MovingPlatform", "MovingOrb_1", "MovingOrb_2"},
            &PlatformManager::GapPlatform, &PlatformManager::ColorPlatform,
            &PlatformManager::ScorePlatformNormal, &PlatformManager::LeftWall,
            &PlatformManager::RightWall, &PlatformManager::ColorWall, &PlatformManager::Orb1,
            &PlatformManager::Orb2, &PlatformManager::MovingPlatform, &PlatformManager::MovingOrb_1,
            &PlatformManager::MovingOrb_2),
        Fields<Platform>(
            "Platform",
            {"spriteRenderer", "otherOrb", "colorWall", "boxCollider", "rigidBody", "movement",
             "colorBorder", "colorAlert", "grabMe", "brickBody", "slowMo", "shadowCaster"},
            &Platform::spriteRenderer, &Platform::otherOrb, &Platform::colorWall,
            &Platform::boxCollider, &Platform::rigidBody, &Platform::movement,
            &Platform::colorBorder, &Platform::colorAlert, &Platform::grabMe, &Platform::brickBody,
            &Platform::slowMo, &Platform::shadowCaster),
        Fields<Movement>("Movement", {"platform"}, &Movement::platform),
        Fields<PanelManager>(
            "PanelManager", {"_panels", "QuitPanel", "ExitPanel", "cameraReset", "ratePanel"},
            &PanelManager::_panels, &PanelManager::QuitPanel, &PanelManager::ExitPanel,
            &PanelManager::cameraReset, &PanelManager::ratePanel),
        Fields<InGameSetting>(
            "InGameSetting",
            {"brick",
             "shield",
             "lavaWall",
             "endPanel",
             "watchAdPanel",
             "resumeTimer",
             "gameManager",
             "popupPanel",
             "settingPanel",
             "soundPage",
             "jumpPage",
             "slidersGroup",
             "musicSlider",
             "soundSlider",
             "verticalSlider",
             "horizontalSlider",
             "slowMotionSlider",
             "vibrationToggle",
             "verticalText",
             "horizontalText",
             "slowMotionText",
             "musicIcon",
             "soundIcon",
             "vibrationKnob",
             "vibrationKnobImage",
             "vibrationIcon",
             "vibrationBackground"},
            &InGameSetting::brick, &InGameSetting::shield, &InGameSetting::lavaWall,
            &InGameSetting::endPanel, &InGameSetting::watchAdPanel, &InGameSetting::resumeTimer,
            &InGameSetting::gameManager, &InGameSetting::popupPanel, &InGameSetting::settingPanel,
            &InGameSetting::soundPage, &InGameSetting::jumpPage, &InGameSetting::slidersGroup,
            &InGameSetting::musicSlider, &InGameSetting::soundSlider,
            &InGameSetting::verticalSlider, &InGameSetting::horizontalSlider,
            &InGameSetting::slowMotionSlider, &InGameSetting::vibrationToggle,
            &InGameSetting::verticalText, &InGameSetting::horizontalText,
            &InGameSetting::slowMotionText, &InGameSetting::musicIcon, &InGameSetting::soundIcon,
            &InGameSetting::vibrationKnob, &InGameSetting::vibrationKnobImage,
            &InGameSetting::vibrationIcon, &InGameSetting::vibrationBackground),
        Fields<WatchAd>(
            "WatchAd",
            {"gameplay", "adsManager", "PanelPopUp", "TimerPanel", "TimerCountDown", "TimerBar"},
            &WatchAd::gameplay, &WatchAd::adsManager, &WatchAd::PanelPopUp, &WatchAd::TimerPanel,
            &WatchAd::TimerCountDown, &WatchAd::TimerBar),
        Fields<EndPanel>("EndPanel",
                         {"endPanel", "GameModeType", "CurrentScore", "BestScore", "BestStreak",
                          "popup", "lavaWall", "gameName", "fireworks", "gameplay"},
                         &EndPanel::endPanel, &EndPanel::GameModeType, &EndPanel::CurrentScore,
                         &EndPanel::BestScore, &EndPanel::BestStreak, &EndPanel::popup,
                         &EndPanel::lavaWall, &EndPanel::gameName, &EndPanel::fireworks,
                         &EndPanel::gameplay),
        Fields<NoticePanel>("NoticePanel",
                            {"CloseButton", "UpdateButton", "animatedPanel", "NoticeText"},
                            &NoticePanel::CloseButton, &NoticePanel::UpdateButton,
                            &NoticePanel::animatedPanel, &NoticePanel::NoticeText),
        Fields<CriticalJump>("CriticalJump", {"spriteRenderer", "BrickController", "ShieldSprite"},
                             &CriticalJump::spriteRenderer, &CriticalJump::BrickController,
                             &CriticalJump::ShieldSprite),
        Fields<ResumeTimer>("ResumeTimer", {"brick", "timerText", "TimerPanel", "TimerBar"},
                            &ResumeTimer::brick, &ResumeTimer::timerText, &ResumeTimer::TimerPanel,
                            &ResumeTimer::TimerBar),
        Fields<RisingWall>("RisingWall",
                           {"wallSprite", "lavaWaveSprite", "lavaWave", "lavaAudioSource"},
                           &RisingWall::wallSprite, &RisingWall::lavaWaveSprite,
                           &RisingWall::lavaWave, &RisingWall::lavaAudioSource),
        Fields<TrailMultiplier>(
            "TrailMultiplier",
            {"trail", "_trailRenderer", "sparklePS", "scaler", "bottomCount", "TopCount", "Mask"},
            &TrailMultiplier::trail, &TrailMultiplier::_trailRenderer, &TrailMultiplier::sparklePS,
            &TrailMultiplier::scaler, &TrailMultiplier::bottomCount, &TrailMultiplier::TopCount,
            &TrailMultiplier::Mask),
        Fields<GameManager>("GameManager",
                            {"userProfile", "leaderboardManager", "fireWorks", "VersionCanvas"},
                            &GameManager::userProfile, &GameManager::leaderboardManager,
                            &GameManager::fireWorks, &GameManager::VersionCanvas),
        Fields<FollowCamera>("FollowCamera", {"Follow", "outputCamera"}, &FollowCamera::Follow,
                             &FollowCamera::outputCamera),
        Fields<Warning>("Warning", {"Prompt"}, &Warning::Prompt),
        Fields<BackKeyClose>("BackKeyClose", {"closeButton"}, &BackKeyClose::closeButton),
    };
    return table;
}

}  // namespace

// The order sets which rule is reported when several break in one frame, and it also has RowsWhole
// read the row memory before PiecesStill updates it. The name doubles as the key that Checked
// compares with the selection.
const std::vector<GameInvariants::Rule>& GameInvariants::Rules() {
    static const std::vector<Rule> rules = {
        {"one modal panel",
         "At most one of the run's panels (pause, revive offer, results) is open, and no button of "
         "a "
         "dialog or screen beneath the topmost one can be pressed through it.",
         &GameInvariants::OneModalPanel},
        {"screen matches state",
         "What is on screen is the panel manager's state: Menu shows the menu and not the run's "
         "HUD, Game "
         "the HUD and no menu or screen, Profile, Settings and Leaderboard their screen; a run in "
         "play is "
         "on the Game screen (within an animation's time).",
         &GameInvariants::ScreenMatchesState},
        {"rows whole",
         "In a run every laid-out row is whole: its side pieces and score trigger at the row's "
         "height, a "
         "side piece not struck by the shield present and, once slid in, at its place, with the "
         "gap "
         "between them in the play column and the score trigger in the gap.",
         &GameInvariants::RowsWhole},
        {"pieces still",
         "No piece of a row moves unless its mover or its slide drives it, its row is laid out "
         "again, "
         "the window changed shape or the shielded brick struck it.",
         &GameInvariants::PiecesStill},
        {"brick agrees with director",
         "The brick's state agrees with the run director's: the same score, revives left within 0 "
         "to "
         "2, a falling body only in play, and the revive offer and the results only over a dead "
         "brick "
         "(within an animation's time).",
         &GameInvariants::BrickAgreesWithDirector},
        {"score and multiplier",
         "Within a run the score only grows (a new run starts it at 0) and the multiplier stays "
         "within "
         "1 to 50, never above the run's best.",
         &GameInvariants::ScoreAndMultiplier},
        {"time scale",
         "Time runs at scale 1, with the physics step at 0.02 s times the scale, unless the "
         "shield's "
         "slow motion runs or the pause panel is open.",
         &GameInvariants::TimeScale},
        {"notice not stuck",
         "No notice box stays open with a progress text (no close button) for longer than a "
         "request "
         "can take.",
         &GameInvariants::NoticeNotStuck},
        {"text keys stay in the field",
         "While a text field has the keyboard focus no key reaches the game: no key or back key "
         "reads "
         "as pressed and no tap key taps.",
         &GameInvariants::TextKeysStayInField},
        {"drawn on the canvas",
         "Every visible graphic of the UI that has come to rest lies on its canvas (after the "
         "masks "
         "that clip it).",
         &GameInvariants::DrawnOnCanvas},
        {"refs resolve",
         "Every Ref and Link the scenes' components hold resolves or was left empty on purpose: "
         "none "
         "holds a destroyed object.",
         &GameInvariants::RefsResolve},
    };
    return rules;
}

GameInvariants::GameInvariants(Engine& engine) : engine_(engine) {}

// The event is static and can outlive this object, and the handler captures this, so it must be
// removed here.
GameInvariants::~GameInvariants() {
    BrickController::GameStatus.Remove(statusHandle_);
}

// Looks up the game scene's parts and returns false if one is missing, in which case some of the
// fields may already be set. Call it once the scene is built and before the first AfterFrame,
// which reads these fields.
bool GameInvariants::Attach() {
    director_ = Gameplay::Instance();
    panels_ = PanelManager::Instance();
    notice_ = NoticePanel::Instance();
    pause_ = GameObject::FindObjectOfType<InGameSetting>(true);
    offer_ = GameObject::FindObjectOfType<WatchAd>(true);
    results_ = GameObject::FindObjectOfType<EndPanel>(true);
    shield_ = GameObject::FindObjectOfType<CriticalJump>(true);
    if (!director_ || !panels_ || !notice_ || !pause_ || !offer_ || !results_ || !shield_)
        return false;
    brick_ = director_->controller;
    if (!brick_) return false;
    rows_ = director_->pooledPlatforms;
    for (const Ref<PlatformManager>& row : rows_) {
        if (!row) continue;
        auto& counter = row->gameObject().AddComponent<LayoutCounter>();
        // Enabled already: this layout counts as the first.
        counter.layouts = row->gameObject().activeInHierarchy() ? 1 : 0;
    }
    // The aspect and the score start from the present values, so the first frame isn't mistaken
    // for a window change or a fall of the score.
    if (const Camera* camera = Camera::main()) aspect_ = camera->aspect();
    lastScore_ = brick_->CurrentScore;
    // Removing the old handler first leaves one subscription when Attach is called again.
    BrickController::GameStatus.Remove(statusHandle_);
    statusHandle_ = BrickController::GameStatus.Add([this](GameState s) {
        // Idle marks a new run. The flag stays set until AfterFrame has run the checks, which lets
        // the score drop to 0 in that frame.
        if (s == GameState::Idle) runStarted_ = true;
    });
    return true;
}

// Unscaled time, so the grace periods are as long in slow motion as at normal speed.
double GameInvariants::Now() const {
    return engine_.clock().unscaledTime;
}

// Tells for how many seconds a condition has held without a break. The first true call stores the
// time and returns 0, later ones return the difference, and a false one forgets the start: true at
// 10.0 and 10.5 gives 0 and 0.5, and after a false call the count starts at 0 again. A check must
// therefore reach this with false as well as true, and separate conditions need separate keys.
double GameInvariants::HeldFor(const char* key, bool condition) {
    if (!condition) {
        since_.erase(key);
        return 0;
    }
    auto [it, fresh] = since_.try_emplace(key, Now());
    return fresh ? 0 : Now() - it->second;
}

bool GameInvariants::Checked(const char* name) const {
    return only_.empty() || std::find(only_.begin(), only_.end(), name) != only_.end();
}

void GameInvariants::BeforeFrame() {
    // Taken before the frame, since the frame may itself give or drop the focus;
    // TextKeysStayInField judges the keys by the state the frame began with.
    textFocusBefore_ = InputSystem::Get().textFocus();
}

std::optional<BrokenInvariant> GameInvariants::AfterFrame() {
    ++frames_;
    // The checks dereference these, so the frame ends here with a report of its own and no check
    // runs.
    if (!director_ || !brick_ || !panels_)
        return BrokenInvariant{"refs resolve", "", "the game scene is gone"};
    const Camera* camera = Camera::main();
    const float aspect = camera ? camera->aspect() : 0;
    // True for the one frame in which the aspect differs from the last, which lets PiecesStill
    // accept pieces being placed anew for the new shape.
    aspectChanged_ = aspect != aspect_;
    aspect_ = aspect;
    std::optional<BrokenInvariant> broken;
    for (const Rule& rule : Rules()) {
        if (!Checked(rule.name)) continue;
        // Every check runs every frame, so each keeps its memory of the last one.
        std::string detail = (this->*rule.check)();
        if (!detail.empty() && !broken) broken = BrokenInvariant{rule.name, rule.words, detail};
    }
    runStarted_ = false;
    return broken;
}

// ---- the rules ----

std::string GameInvariants::OneModalPanel() {
    const bool paused = Open(&pause_->gameObject());
    const bool offer = Open(&offer_->gameObject());
    const bool results = Open(results_->endPanel.get());
    // Two open panels are reported at once, without a grace period.
    if (int(paused) + int(offer) + int(results) > 1)
        return fmt::format("open at once: pause {}, revive offer {}, results {}", paused, offer,
                           results);

    // The topmost dialog or screen must keep the pointer from everything beneath it, once its
    // opening or closing animation has had its time.
    BackKeyClose* top = BackKeyClose::Topmost();
    std::string through;
    // The buttons are tested on one frame in five; pressable_ carries the answer over the four
    // between.
    if (top && frames_ % 5 == 0) {
        UISystem& ui = UISystem::Get();
        for (Button* button : GameObject::FindObjectsOfType<Button>()) {
            // Buttons that belong to the topmost dialog itself may be pressed, so the search is
            // for one whose nearest BackKeyClose is another or none.
            if (!button->IsInteractable() ||
                button->gameObject().GetComponentInParent<BackKeyClose>() == top)
                continue;
            const RectTransform* rect = RectTransform::Of(button->gameObject());
            const Canvas* canvas = rect ? rect->canvas() : nullptr;
            if (!canvas) continue;
            // Casts at the button's centre and asks which handler would take the press from the
            // graphic found there. If that is the button itself, nothing above it caught the
            // pointer. A covered centre counts as covered, whatever the button's edges do.
            Graphic* hit = ui.RaycastTop(canvas->CanvasToScreen(rect->CanvasRect().center()));
            if (hit && FindHandler(&hit->gameObject(), &PointerHandler::HandlesPress) == button) {
                through = fmt::format("{} can be pressed under {}", Where(button->gameObject()),
                                      Where(top->gameObject()));
                break;
            }
        }
    } else if (top) {
        // Between samples the last answer is repeated while the clock runs. An empty text would
        // make HeldFor forget its start, so the time would begin again at each sample instead of
        // adding up to the grace period.
        if (auto it = since_.find("modal"); it != since_.end()) through = pressable_;
    }
    pressable_ = through;
    const double held = HeldFor("modal", !through.empty());
    if (held <= kAnimationGrace) return {};
    return fmt::format("{} for {:.2f} s", through, held);
}

std::string GameInvariants::ScreenMatchesState() {
    const auto& p = panels_->_panels;
    // Slots 0 to 3 are the menu, profile, settings and leaderboard, 4 and 5 the two parts of the
    // HUD. A slot that is out of range or empty counts as not shown.
    auto shown = [&p](size_t i) { return i < p.size() && p[i] && p[i]->activeSelf(); };
    std::string wrong;
    switch (panels_->selectedPanel) {
        case PanelTypes::Game:
            if (shown(0) || !shown(4) || !shown(5) || shown(1) || shown(2) || shown(3))
                wrong = "Game without the HUD alone";
            break;
        case PanelTypes::Menu:
            if (!shown(0) || shown(4) || shown(5)) wrong = "Menu without the menu alone";
            break;
        case PanelTypes::Profile:
            wrong = shown(1) ? "" : "Profile without its screen";
            break;
        case PanelTypes::Settings:
            wrong = shown(2) ? "" : "Settings without its screen";
            break;
        case PanelTypes::Leaderboard:
            wrong = shown(3) ? "" : "Leaderboard without its screen";
            break;
        default:
            break;
    }
    // Looked at when the panels themselves agree. GameTimer counts too, as the brick then also
    // belongs on the Game screen.
    const GameState state = brick_->_gameState;
    if (wrong.empty() && (InPlay(state) || state == GameState::GameTimer) &&
        panels_->selectedPanel != PanelTypes::Game)
        wrong = fmt::format("the brick is in {} on screen {}", StateName(state),
                            PanelTypeName(panels_->selectedPanel));
    // One key serves the whole rule: passing straight from one mismatch to another keeps the clock
    // running, and the report names the latest.
    const double held = HeldFor("screen", !wrong.empty());
    if (held <= kAnimationGrace) return {};
    return fmt::format("{} (panels menu {} profile {} settings {} board {} hud {}/{}) for {:.2f} s",
                       wrong, shown(0), shown(1), shown(2), shown(3), shown(4), shown(5), held);
}

std::string GameInvariants::RowsWhole() {
    if (panels_->selectedPanel != PanelTypes::Game || !director_->mainCamera) return {};
    // Half the width of the play column, which spans -column to column around x = 0.
    const float column = director_->GetScreenWidthPos(0.0f);
    for (const Ref<PlatformManager>& rowRef : rows_) {
        PlatformManager* row = rowRef.get();
        if (!row || !row->gameObject().activeInHierarchy()) continue;
        // PiecesStill fills this memory and runs after this check, so the marks read here come
        // from an earlier frame; a row not seen before gets a new entry.
        const RowMemory& memory = rowMemory_[row->GetInstanceID()];
        const float y = row->transform().position().y;
        const std::string name = fmt::format("row at {:.1f}", y);
        if (!Open(row->GapPlatform.get())) return name + ": its gap carrier is inactive";
        const Transform& carrier = row->GapPlatform->transform();
        if (std::fabs(carrier.position().y - y) > kTolerance)
            return fmt::format("{}: its gap carrier is at height {:.3f}", name,
                               carrier.position().y);

        struct Side {
            const char* name;
            Platform* piece;
            float sign;  // the inner end lies this way from the pivot
        };
        float inner[2] = {0, 0};
        bool placed[2] = {false, false};
        const Side sides[2] = {{"left", row->LeftWall.get(), 1.0f},
                               {"right", row->RightWall.get(), -1.0f}};
        for (int i = 0; i < 2; ++i) {
            Platform* piece = sides[i].piece;
            if (!piece) return fmt::format("{}: no {} piece", name, sides[i].name);
            auto it = memory.pieces.find(piece->GetInstanceID());
            // collided tells of the present and the memory of an earlier hit in the same layout. A
            // struck piece may be anywhere or gone, so it is left out, and with it the gap check.
            const bool struck = piece->collided || (it != memory.pieces.end() && it->second.struck);
            if (struck) continue;
            if (!piece->gameObject().activeSelf())
                return fmt::format("{}: its {} piece is gone", name, sides[i].name);
            const Vector3 at = piece->transform().position();
            if (std::fabs(at.y - y) > kTolerance)
                return fmt::format("{}: its {} piece is at height {:.3f}", name, sides[i].name,
                                   at.y);
            // Still sliding in: its x isn't final yet, and placed stays false so the gap isn't
            // measured from it.
            if (!piece->doneAnimation) continue;
            if (std::fabs(piece->transform().localPosition().x - piece->targetXPosition) >
                kTolerance)
                return fmt::format("{}: its {} piece stands at {:.3f} in the row, not at {:.3f}",
                                   name, sides[i].name, piece->transform().localPosition().x,
                                   piece->targetXPosition);
            // The inner end is the pivot moved towards the gap by the scaled length. With a length
            // of 10, a left piece at -8 with scale 0.5 ends at -3, and a right piece at 7 with the
            // same scale ends at 2, leaving a gap of 5 around -0.5.
            inner[i] = at.x + sides[i].sign * kPieceLength * piece->transform().localScale().x;
            placed[i] = true;
        }
        if (placed[0] && placed[1]) {
            const float gapWidth = inner[1] - inner[0];
            const float centre = (inner[0] + inner[1]) / 2;
            if (gapWidth <= 0)
                return fmt::format("{}: the side pieces overlap by {:.3f}", name, -gapWidth);
            if (std::fabs(centre) > column + kTolerance)
                return fmt::format("{}: the gap's centre {:.3f} is outside the column ±{:.3f}",
                                   name, centre, column);
            // A gap wider than the column cannot fit inside it, so the edges are tested for
            // narrower ones. With column 3, a gap from -4 to -1 has its centre inside at -2.5 but
            // fails here.
            if (gapWidth < 2 * column &&
                (inner[0] < -column - kTolerance || inner[1] > column + kTolerance))
                return fmt::format("{}: the gap {:.3f}..{:.3f} leaves the column ±{:.3f}", name,
                                   inner[0], inner[1], column);
            if (Open(row->ScorePlatformNormal.get())) {
                const Vector3 score = row->ScorePlatformNormal->transform().position();
                if (score.x < inner[0] - kTolerance || score.x > inner[1] + kTolerance ||
                    std::fabs(score.y - y) > kTolerance)
                    return fmt::format(
                        "{}: the score trigger at ({:.3f}, {:.3f}) is not in the gap "
                        "{:.3f}..{:.3f}",
                        name, score.x, score.y, inner[0], inner[1]);
            }
        }
    }
    return {};
}

std::string GameInvariants::PiecesStill() {
    // Holds the first finding while the loops go on, so the memory of the remaining rows and
    // pieces is still brought up to date for the next frame.
    std::string found;
    for (const Ref<PlatformManager>& rowRef : rows_) {
        PlatformManager* row = rowRef.get();
        if (!row) continue;
        const auto* counter = row->gameObject().GetComponent<LayoutCounter>();
        RowMemory& memory = rowMemory_[row->GetInstanceID()];
        const bool active = row->gameObject().activeInHierarchy();
        const int64_t layouts = counter ? counter->layouts : 0;
        const float y = row->transform().position().y;
        // The counter rises when the row is enabled, so an equal count on an active row means that
        // the pieces should still be where they were last seen. Otherwise their memory, struck
        // marks included, is dropped and this frame starts it afresh.
        const bool sameLayout = active && memory.layouts == layouts;
        if (!sameLayout) memory.pieces.clear();
        if (sameLayout && std::fabs(memory.y - y) > 1e-4f && found.empty())
            found = fmt::format("row at {:.2f} moved to {:.2f}", memory.y, y);
        // An inactive row stores -1, which no count equals, so its next activation is taken as a
        // new layout.
        memory.layouts = active ? layouts : -1;
        memory.y = y;
        if (!active) continue;

        // A mover excuses movement while it is enabled, switched on and its own platform has
        // finished sliding in.
        auto driven = [](const Movement* mover) {
            return mover && mover->isActiveAndEnabled() && mover->Move && mover->platform &&
                   mover->platform->doneAnimation;
        };
        struct Piece {
            Platform* piece;
            bool moverDrives;
        };
        Platform* score =
            row->ScorePlatformNormal ? row->ScorePlatformNormal->GetComponent<Platform>() : nullptr;
        // The carrier's mover takes both side pieces and the score trigger along; the orbs have
        // movers of their own, and the colour wall has none that excuses it.
        const bool carrierMoves = driven(row->MovingPlatform.get());
        const Piece pieces[] = {
            {row->LeftWall.get(), carrierMoves},
            {row->RightWall.get(), carrierMoves},
            {score, carrierMoves},
            {row->ColorWall.get(), false},
            {row->Orb1.get(), driven(row->Orb1 ? row->Orb1->movement.get() : nullptr)},
            {row->Orb2.get(), driven(row->Orb2 ? row->Orb2->movement.get() : nullptr)},
        };
        for (const Piece& p : pieces) {
            if (!p.piece) continue;
            PieceMemory& seen = memory.pieces[p.piece->GetInstanceID()];
            // An entry still in this blank state has no earlier position to compare with, so a
            // piece's first frame after a layout is recorded and not judged.
            const bool fresh = seen.position == Vector3(0, 0, 0) && !seen.tweening && !seen.struck;
            const Vector3 now = p.piece->transform().position();
            const bool tweening = Tweens::IsTweening(&p.piece->transform());
            seen.struck = seen.struck || p.piece->collided;
            const bool moved = !fresh && glm::length(now - seen.position) > 1e-4f;
            // A mover accounts for sideways motion; it does not excuse a change of height.
            const bool sideways = std::fabs(now.y - seen.position.y) <= 1e-4f;
            // The previous frame's tween counts as well, because a slide's last step and its end
            // can fall in the same frame.
            const bool allowed = seen.struck || aspectChanged_ || tweening || seen.tweening ||
                                 !p.piece->gameObject().activeInHierarchy() ||
                                 (p.moverDrives && sideways);
            if (moved && !allowed && found.empty())
                found = fmt::format(
                    "{} of the row at {:.1f} moved from ({:.3f}, {:.3f}) to ({:.3f}, {:.3f})",
                    p.piece->gameObject().name(), y, seen.position.x, seen.position.y, now.x,
                    now.y);
            seen.position = now;
            seen.tweening = tweening;
        }
    }
    return found;
}

// The score, the revives and the body must match in the same frame. The panel conditions go
// through HeldFor, as a panel may take an animation's time to open or close after the state has
// changed.
std::string GameInvariants::BrickAgreesWithDirector() {
    const BrickController& brick = *brick_;
    if (brick.CurrentScore != director_->CurrentScore)
        return fmt::format("the brick's score {} is not the director's {}", brick.CurrentScore,
                           director_->CurrentScore);
    if (director_->currentLives < 0 || director_->currentLives > StaticStrings::lifeInterval)
        return fmt::format("{} revives left", director_->currentLives);
    const bool falling =
        brick._rigidbody2D && brick._rigidbody2D->bodyType() == RigidbodyType2D::Dynamic;
    // The menu holds the brick where the run left it; only a run on screen must match.
    if (falling != InPlay(brick._gameState) &&
        (falling || panels_->selectedPanel == PanelTypes::Game))
        return fmt::format("the brick is in {} with a {} body", StateName(brick._gameState),
                           falling ? "falling" : "held");
    // Later tests overwrite earlier ones, so the text names the last mismatch found.
    std::string wrong;
    const bool dead = brick._gameState == GameState::GameOver;
    if (Open(&offer_->gameObject()) && !dead) wrong = "the revive offer is open over a live brick";
    if (Open(results_->endPanel.get()) && !dead) wrong = "the results are open over a live brick";
    if (pause_->paused && brick._gameState != GameState::GamePaused &&
        brick._gameState != GameState::Idle)
        wrong = "the pause panel is open over a brick in play";
    const double held = HeldFor("brick", !wrong.empty());
    if (held <= kAnimationGrace) return {};
    return fmt::format("{} (the brick is in {}) for {:.2f} s", wrong, StateName(brick._gameState),
                       held);
}

// The tests form one chain, so one finding is reported and the multiplier comes first. Within a
// run a score going from 12 to 9 is a fall; in the frame that heard Idle that comparison is
// skipped and the score must be 0.
std::string GameInvariants::ScoreAndMultiplier() {
    const BrickController& brick = *brick_;
    std::string found;
    if (brick.Multiplier < 1 || brick.Multiplier > StaticStrings::MaxMultiplier)
        found = fmt::format("the multiplier is {}", brick.Multiplier);
    else if (brick.Multiplier > brick.bestMultiplier)
        found = fmt::format("the multiplier {} is above the run's best {}", brick.Multiplier,
                            brick.bestMultiplier);
    else if (!runStarted_ && brick.CurrentScore < lastScore_)
        found = fmt::format("the score fell from {} to {} within a run", lastScore_,
                            brick.CurrentScore);
    else if (runStarted_ && brick.CurrentScore != 0)
        found = fmt::format("a new run starts at {}", brick.CurrentScore);
    // Updated whatever was found, so that one fall is reported in one frame and not again in the
    // next.
    lastScore_ = brick.CurrentScore;
    return found;
}

std::string GameInvariants::TimeScale() {
    const Clock& clock = engine_.clock();
    // An active shield excuses a changed scale as slow motion does. Neither excuses the physics
    // step below: at scale 0.4 it must be 0.008 s.
    const bool slowed = shield_->isInSlowMo || shield_->shieldActive;
    if (std::fabs(clock.fixedDeltaTime - 0.02f * clock.timeScale) > 1e-5f)
        return fmt::format("the physics step is {:.5f} s at time scale {:.3f}",
                           clock.fixedDeltaTime, clock.timeScale);
    if (std::fabs(clock.timeScale - 1.0f) <= 1e-5f || slowed || pause_->paused) return {};
    return fmt::format("time scale {:.3f} with no slow motion and no pause (the brick is in {})",
                       clock.timeScale, StateName(brick_->_gameState));
}

std::string GameInvariants::NoticeNotStuck() {
    // A box that is open without showing an error is taken as waiting for an answer, and is timed
    // against requestTime and not against the animation grace.
    const bool busy = notice_->gameObject().activeSelf() && !notice_->ShowsError();
    const double held = HeldFor("notice", busy);
    if (held <= requestTime) return {};
    return fmt::format("\"{}\" has been shown for {:.1f} s",
                       notice_->NoticeText ? notice_->NoticeText->text : "", held);
}

std::string GameInvariants::TextKeysStayInField() {
    if (!textFocusBefore_) return {};
    for (int k = 1; k < static_cast<int>(KeyCode::Count); ++k)
        if (Input::GetKeyDown(static_cast<KeyCode>(k)))
            return fmt::format("key {} reached the game while a field had the focus", k);
    for (int i = 0; i < Input::touchCount(); ++i) {
        const Touch& t = Input::GetTouch(i);
        // Finger ids of -2 and below are taken as taps made by keys. Touches with other ids are
        // passed over, since a finger may still touch the screen while a field has the focus.
        if (t.phase == TouchPhase::Began && t.fingerId <= -2)
            return "a tap key tapped while a field had the focus";
    }
    return {};
}

// Samples the visible graphics and reports one that has rested outside its canvas. What is skipped
// along the way (nearly transparent, tiny, empty text, clipped away by a mask) gets no entry, so
// its rest starts anew when it reappears.
std::string GameInvariants::DrawnOnCanvas() {
    // Each tenth frame: a graphic is at rest once it kept its rectangle for an animation's time
    // (a slide from off the canvas to off it keeps it too).
    if (frames_ % 10 != 0) return {};
    // A new map for each sample, moved into resting_ at the end: graphics that were destroyed or
    // hidden drop out because nothing copies them over.
    std::map<int64_t, Resting> now;
    std::string found;
    for (Graphic* g : GameObject::FindObjectsOfType<Graphic>()) {
        if (!g->isActiveAndEnabled() || g->DrawColor().a <= 0.02f) continue;
        const RectTransform& rt = g->rectTransform();
        const Canvas* canvas = rt.canvas();
        if (!canvas) continue;
        Rect rect = rt.CanvasRect();
        if (rect.width <= 0.5f || rect.height <= 0.5f) continue;
        if (const Text* text = dynamic_cast<const Text*>(g); text && text->text.empty()) continue;
        Rect clip;
        if (RectMask::ClipFor(g->gameObject(), clip)) {
            // What remains after the clip is what is seen, so a list row scrolled out of its mask
            // is not reported.
            rect = Rect::Intersect(rect, clip);
            if (rect.width <= 0.5f || rect.height <= 0.5f) continue;
        }
        Resting& r = now[g->GetInstanceID()];
        r.rect = rect;
        auto before = resting_.find(g->GetInstanceID());
        // Counts samples in a row with exactly the same rectangle; the first sight or a change
        // sets it to 0.
        r.still =
            before != resting_.end() && before->second.rect == rect ? before->second.still + 1 : 0;
        const Vector2 size = canvas->size();
        const float slack = 2.0f;
        const bool inside = rect.x >= -slack && rect.y >= -slack &&
                            rect.x + rect.width <= size.x + slack &&
                            rect.y + rect.height <= size.y + slack;
        // still counts samples ten frames apart, so the product is in seconds: with frames of 0.02
        // s, 6 unchanged samples make 1.2 s.
        if (!inside && r.still * 10 * kSceneFrame > kAnimationGrace && found.empty())
            found = fmt::format(
                "{} rests at ({:.0f}, {:.0f}) {:.0f}x{:.0f} on a {:.0f}x{:.0f} canvas",
                Where(g->gameObject()), rect.x, rect.y, rect.width, rect.height, size.x, size.y);
    }
    resting_ = std::move(now);
    return found;
}

std::string GameInvariants::RefsResolve() {
    // The check searches the scene for each listed class, so it runs on one frame in 25; a
    // reference that expires in between is found at the next turn if it is still held.
    if (frames_ % 25 != 0) return {};
    for (const RefCheck& check : RefTable()) {
        std::string found = check.firstExpired();
        if (!found.empty()) return found;
    }
    return {};
}

}  // namespace kolvant::testing
