/*
 * Builds the game scene's screens as trees of UI nodes and returns structs of pointers into them.
 * Each builder describes a tree in which Bind names the pointers to fill, then calls Build to
 * create the objects; wiring that needs the live objects comes after that. BuildGameScreens ties
 * it together: it runs the other builders in stacking order, hides what must not show at first,
 * and fills the panel manager's list and the back key markers. Click handlers look up shared
 * services and panels at the press, so a screen can be built before they exist.
 */
#include "ui/game_screens.h"

#include <string>
#include <utility>

#include "engine/core/engine.h"
#include "engine/render/animator.h"
#include "engine/render/sprite.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"
#include "feedback/kolvanter.h"
#include "run/palette.h"
#include "run/static_strings.h"
#include "services/device.h"
#include "services/services.h"
#include "ui/back_key_close.h"
#include "ui/light_angle_shadow.h"
#include "ui/name_animate.h"
#include "ui/notice_panel.h"
#include "ui/on_button_sfx.h"
#include "ui/panel_manager.h"
#include "ui/panel_pop_up.h"
#include "ui/warning.h"

namespace kolvant {

namespace {

using ui::Theme;

// The engine's UI theme repeats these colours of the palette for its controls: the mode accents
// are the pools' colours.
static_assert(Theme::accent == Palette::skyBlue && Theme::accentColorMode == Palette::orange);
// These checks run at compile time, so changing a colour in only one of the two places stops the
// build.
static_assert(Theme::panel == Palette::panel && Theme::textDim == Palette::dimText);

constexpr Color kCoin = Palette::yellow;
constexpr Color kDanger = Palette::vermillion;
constexpr float kRoundButton = 150;
// Opaque enough that the accent colour keeps 4.5:1 over the brightest wall behind the card.
constexpr float kScoreCardAlpha = 0.86f;
// The idle brick waits at this height of the screen (with its shield ring about 200 units
// tall); the mode buttons hang below it so the brick waits in the clear between them and the
// player card, whatever the screen's aspect.
constexpr float kBrickRestHeight = 0.4f;
constexpr Color kDailyAccent = Color::FromBytes(0x4C, 0xC4, 0x8A);

// Looks at direct children only and returns the first Text among them, or null if there is none.
// BuildMainMenu uses it to reach the labels that ui::Button makes itself.
Text* LabelOf(Button& b) {
    for (GameObject* child : b.gameObject().Children())
        if (Text* t = child->GetComponent<Text>()) return t;
    return nullptr;
}

// Given to With<Text> as the setup step of both large title labels, so the word and its shadow
// copy each stay on one line.
void NoWrap(Text& t) {
    t.wordWrap = false;
}

// The title's animations: a still idle whose end counts towards the next hop, and the hop.
void SetUpTitleAnimations(Animator& animator, Kolvanter& logo) {
    // Both height keys are 0, so this clip only lets 1.2 seconds pass.
    AnimationClip idle;
    idle.name = "Idle";
    idle.length = 1.2f;
    idle.loop = true;
    idle.tracks.push_back({"", AnimatedProperty::PositionY, {{0, 0}, {1.2f, 0}}});
    // The event stands at 1.2, the full length of the clip, so it comes at the end of an idle
    // pass. The lambda keeps the logo by reference, which needs the Kolvanter to live as long as
    // the animator; BuildMainMenu puts both on the same object.
    idle.events.push_back({1.2f, [&logo] { logo.SwitchPosition(); }});
    AnimationClip jump;
    jump.name = "Jump";
    jump.length = 0.6f;
    // The hop dips to -10 at 0.1 s, peaks at 70 at 0.3 s and is back at 0 by 0.5 s. The scale
    // squashes to 0.9 in the dip, stretches to 1.06 at the peak and squashes to 0.94 on landing;
    // the last 0.1 s is there to bring it back to 1.
    jump.tracks.push_back(
        {"", AnimatedProperty::PositionY, {{0, 0}, {0.1f, -10}, {0.3f, 70}, {0.5f, 0}, {0.6f, 0}}});
    jump.tracks.push_back({"",
                           AnimatedProperty::ScaleY,
                           {{0, 1}, {0.1f, 0.9f}, {0.3f, 1.06f}, {0.5f, 0.94f}, {0.6f, 1}}});
    animator.AddState(std::move(idle));
    animator.AddState(std::move(jump));
    animator.AddTrigger("Jump", "Jump");
}

// Every button clicks.
ui::Node Clicky(ui::Node node) {
    // Builder calls work on the node in place, so moving the result of the chain hands the node on
    // without a copy.
    return std::move(node.With<OnButtonSFX>());
}

ui::Node Circle(std::string name, Color color, float size) {
    return std::move(ui::Image(std::move(name), color).Size(size, size).With<Image>([](Image& i) {
        i.sprite = Sprite::Shape(SpriteShape::Circle);
    }));
}

// A round icon button: a circle face with a glyph or a child drawing.
ui::Node RoundButton(std::string name, Color face) {
    // Fixes only the size, face and click sound. The caller anchors the button, gives it its
    // action and adds the icon as a child, which draws over the face.
    return Clicky(std::move(ui::Node(std::move(name))
                                .Size(kRoundButton, kRoundButton)
                                .With<Image>([face](Image& i) {
                                    i.sprite = Sprite::Shape(SpriteShape::Circle);
                                    i.color = face;
                                })
                                .With<Button>()));
}

// The leaderboard icon: three bars of a podium.
ui::Node PodiumIcon() {
    // Anchor and pivot both have y 0, so the bars stand on the bottom edge and their heights alone
    // make the steps: 78 in the middle, 50 on the left, 36 on the right. Bars 26 wide set 30 apart
    // leave a gap of 4.
    return std::move(ui::Empty("Podium").Size(90, 80).Children({
        ui::Image("Second", Theme::text, 6)
            .Anchor({0.5f, 0})
            .Pivot({0.5f, 0})
            .Pos(-30, 0)
            .Size(26, 50),
        ui::Image("First", Theme::text, 6)
            .Anchor({0.5f, 0})
            .Pivot({0.5f, 0})
            .Pos(0, 0)
            .Size(26, 78),
        ui::Image("Third", Theme::text, 6)
            .Anchor({0.5f, 0})
            .Pivot({0.5f, 0})
            .Pos(30, 0)
            .Size(26, 36),
    }));
}

// The settings icon: three slider lines with knobs.
ui::Node SlidersIcon() {
    ui::Node icon = ui::Empty("Sliders").Size(86, 80);
    // Entry i of both arrays describes one line: its height and how far its knob is moved
    // sideways. A knob must stay within the line's half length of 43; the furthest one, at 20 with
    // a radius of 12, reaches 32.
    const float ys[] = {28, 0, -28};
    const float knobs[] = {-18, 20, -4};
    for (int i = 0; i < 3; ++i) {
        icon.Child(ui::Image("Line", Theme::text, 4).Pos(0, ys[i]).Size(86, 8));
        // Added after its line so that the knob draws on top of it.
        icon.Child(Circle("Knob", Theme::text, 24).Pos(knobs[i], ys[i]));
    }
    return icon;
}

ui::Node PauseIcon() {
    // Bars 18 wide, centred 15 to either side of the middle, leave a gap of 12 between them.
    return std::move(ui::Empty("Bars").Size(60, 64).Children({
        ui::Image("Left", Theme::text, 5).Pos(-15, 0).Size(18, 64),
        ui::Image("Right", Theme::text, 5).Pos(15, 0).Size(18, 64),
    }));
}

ui::Node Dialog(std::string name, float width, float height) {
    return std::move(
        ui::Panel(std::move(name)).Size(width, height).With<PanelPopUp>([](PanelPopUp& p) {
            // The two scales differ in width and height only; z is 1 in both.
            p.OriginalScale = {0, 0, 1};
            p.NewScale = {1, 1, 1};
        }));
}

// A full-screen shade behind a dialog, which also keeps touches from the screens beneath.
ui::Node Shade(std::string name) {
    // At alpha 0.85 the screen beneath stays faintly visible. Callers add the dialog box as a
    // child, so it draws above the shade.
    return std::move(ui::Image(std::move(name), Palette::backdrop.WithAlpha(0.85f)).Stretch());
}

}  // namespace

// Reads the actions only while building: each click handler copies the function it needs, so the
// MenuActions may be gone by the time a button is pressed. An empty function makes its button do
// nothing, except for profile and settings, which then switch the manager's screen state.
MainMenuScreen BuildMainMenu(Transform& canvas, const MenuActions& actions) {
    MainMenuScreen m;
    // Makes the click handler for one mode value: 0 for NORMAL and 1 for COLOR below.
    auto mode = [setMode = actions.setGameplayMode](int value) {
        return [setMode, value] {
            if (setMode) setMode(value);
        };
    };
    auto state = [](std::function<void()> given, const char* name) -> std::function<void()> {
        if (given) return given;
        // The manager is looked up at the press because BuildGameScreens adds it only after the
        // menu is built. The name is kept as a bare pointer, so callers must pass a string that
        // outlives the button, as the literals below do.
        return [name] {
            if (PanelManager* manager = PanelManager::Instance()) manager->SetCanvasState(name);
        };
    };
    const std::function<void()> leaderboard = actions.openLeaderboard;
    RectTransform* titleShadow = nullptr;

    // Siblings draw in the order listed, so the title's accent copy comes before the plain one and
    // shows from behind it, 10 units lower. In the player card the coin, 44 wide and centred at
    // 262, starts at 240 in line with the name and ends at 284, short of the amount at 300. The
    // mode buttons step down by 240 from the brick's height, at -286, -526 and -766, and each best
    // score sits 110 below its button, so move a button and its score together.
    ui::Node root = ui::Empty("MainMenu").Stretch();
    root.Children({
        // Top bar: the player's button on the left, leaderboard and settings on the right.
        RoundButton("ProfileButton", Palette::card)
            .Anchor({0, 1})
            .Pos(130, -140)
            .OnClick(state(actions.openProfile, "Profile"))
            .Children({Circle("Avatar", Theme::accent, 120).Bind(m.MenuButtonProfilePic)})
            .Bind(m.profileButton),
        RoundButton("SettingsButton", Palette::card)
            .Anchor({1, 1})
            .Pos(-130, -140)
            .OnClick(state(actions.openSettings, "Settings"))
            .Children({SlidersIcon()})
            .Bind(m.settingsButton),
        RoundButton("LeaderboardButton", Palette::card)
            .Anchor({1, 1})
            .Pos(-310, -140)
            .OnClick([leaderboard] {
                if (leaderboard) leaderboard();
            })
            .Children({PodiumIcon()})
            .Bind(m.leaderboardButton),

        // The title logo.
        ui::Empty("TitleLogo")
            .Anchor({0.5f, 1})
            .Pos(0, -620)
            .Size(1000, 360)
            .BindObject(m.titleLogo)
            .With<NameAnimate>()
            .Bind(m.titleSweep)
            .With<Animator>()
            .With<Kolvanter>([](Kolvanter& logo) {
                // Animator must stay before Kolvanter in the chain, because this setup uses the
                // animator it finds without a null check.
                Animator* animator = logo.GetComponent<Animator>();
                logo.animator = animator;
                SetUpTitleAnimations(*animator, logo);
            })
            .Bind(m.logo)
            .Children({
                ui::Label("KOLVANT", 170, Theme::accent.WithAlpha(0.55f))
                    .Pos(0, -10)
                    .Size(1000, 240)
                    .With<Text>(NoWrap)
                    .Bind(titleShadow),
                ui::Label("KOLVANT", 170, Theme::text).Size(1000, 240).With<Text>(NoWrap),
                ui::Label("CLIMB  \xC2\xB7  DODGE  \xC2\xB7  SCORE", 40, Theme::textDim)
                    .Pos(0, -150)
                    .Size(900, 60),
            }),

        // The player card: avatar, name and coins.
        ui::Panel("PlayerCard", Palette::card)
            .Anchor({0.5f, 1})
            .Pos(0, -1040)
            .Size(860, 220)
            .Children({
                Circle("Avatar", Theme::accent, 160)
                    .Anchor({0, 0.5f})
                    .Pos(120, 0)
                    .Bind(m.MenuProfilePic),
                ui::Label("Player", Theme::labelSize, Theme::text)
                    .Anchor({0, 0.5f})
                    .Pivot({0, 0.5f})
                    .Pos(240, 36)
                    .Size(420, 64)
                    .With<Text>([](Text& t) { t.alignment = TextAlignment::Left; })
                    .Bind(m.playerName),
                Circle("Coin", kCoin, 44).Anchor({0, 0.5f}).Pos(262, -38),
                ui::Label("0", Theme::labelSize, kCoin)
                    .Anchor({0, 0.5f})
                    .Pivot({0, 0.5f})
                    .Pos(300, -38)
                    .Size(360, 64)
                    .With<Text>([](Text& t) { t.alignment = TextAlignment::Left; })
                    .Bind(m.MenuMoney),
            }),

        // The two modes, each with its best score, below the waiting brick.
        Clicky(ui::Button("NORMAL", Theme::accent))
            .Anchor({0.5f, kBrickRestHeight})
            .Pos(0, -286)
            .Size(760, Theme::buttonHeight)
            .OnClick(mode(0))
            .Bind(m.normalButton),
        ui::Label("Best : 0", Theme::labelSize, Theme::textDim)
            .Anchor({0.5f, kBrickRestHeight})
            .Pos(0, -396)
            .Size(760, 64)
            .Bind(m.NormalScoreMM),
        Clicky(ui::Button("COLOR", Theme::accentColorMode))
            .Anchor({0.5f, kBrickRestHeight})
            .Pos(0, -526)
            .Size(760, Theme::buttonHeight)
            .OnClick(mode(1))
            .Bind(m.colorButton),
        ui::Label("Best : 0", Theme::labelSize, Theme::textDim)
            .Anchor({0.5f, kBrickRestHeight})
            .Pos(0, -636)
            .Size(760, 64)
            .Bind(m.ColorScoreMM),
        // Today's course, the same for everyone.
        Clicky(ui::Button("DAILY", kDailyAccent))
            .Anchor({0.5f, kBrickRestHeight})
            .Pos(0, -766)
            .Size(760, 120)
            .OnClick([start = actions.startDaily] {
                if (start) start();
            })
            .Bind(m.dailyButton),

        ui::Label("Tap left or right to jump", 40, Theme::textDim)
            .Anchor({0.5f, 0})
            .Pos(0, 56)
            .Size(900, 60),
    });
    // Bind was given the fields of this local struct, so the tree has to be built before the
    // return, and everything below that reads those fields has to come after this call.
    m.root = &root.Build(&canvas);
    // Added only now because it joins two parts that exist once the tree is built: the NameAnimate
    // on the logo and the accent copy of the title.
    auto& light = m.titleLogo->AddComponent<LightAngleShadow>();
    light.source = m.titleSweep;
    light.shadow = titleShadow;
    // The labels are made inside ui::Button, so their size is changed afterwards. A missing button
    // or label is skipped.
    for (Button* b : {m.normalButton, m.colorButton})
        if (Text* t = b ? LabelOf(*b) : nullptr) t->fontSize = 72;
    if (Text* t = m.dailyButton ? LabelOf(*m.dailyButton) : nullptr) t->fontSize = 60;
    return m;
}

// Builds two separate roots so that the manager can list the score half and the multiplier half as
// panels of their own. The multiplier is built second and so draws over the score card, which
// belongs to the first half.
GameHud BuildGameHud(Transform& canvas, std::function<void()> onPause) {
    GameHud h;
    // One height serves the white label, its coloured copy and the mask's resting offset, and it
    // is returned so that code moving the mask can use the same value.
    h.maskHeight = 120;
    // The card spans 80 to 420 below the top edge. The score takes 90 to 290 of that and the
    // multiplier 290 to 410, so moving or resizing one of the three means checking the other two.
    // The card is no raycast target, so touches on it pass to what lies beneath.
    ui::Node top = ui::Empty("GameHud").Stretch().Children({
        // The score and the multiplier stand on a dark card, so they read over any wall, piece
        // or lava that passes behind them.
        ui::Panel("ScoreCard", Palette::backdrop.WithAlpha(kScoreCardAlpha), 56)
            .Anchor({0.5f, 1})
            .Pos(0, -250)
            .Size(480, 340)
            .With<Image>([](Image& i) { i.raycastTarget = false; })
            .BindObject(h.scoreCard),
        ui::Label("0", 150, Theme::text)
            .Anchor({0.5f, 1})
            .Pos(0, -190)
            .Size(700, 200)
            .Bind(h.scoreLabel),
        RoundButton("PauseButton", Palette::card)
            .Anchor({1, 1})
            .Pos(-130, -140)
            .OnClick([onPause = std::move(onPause)] {
                if (onPause) onPause();
            })
            .Children({PauseIcon()})
            .Bind(h.pauseButton),
    });
    // The label is drawn twice: white beneath, and a coloured copy inside the mask above it.
    ui::Node multiplier =
        ui::Empty("MultiplierHud")
            .Stretch()
            .Children({
                ui::Empty("Multiplier")
                    .Anchor({0.5f, 1})
                    .Pos(0, -350)
                    .Size(400, h.maskHeight)
                    .Children({
                        ui::Label("x1", 96, Theme::text).Stretch().Bind(h.bottomCount),
                        ui::Mask("Mask").Stretch().Bind(h.Mask).Children({
                            ui::Label("x1", 96, Theme::accentColorMode)
                                .Anchor({0.5f, 0})
                                .Pivot({0.5f, 0})
                                .Size(400, h.maskHeight)
                                .Bind(h.TopCount),
                        }),
                    }),
            });
    h.top = &top.Build(&canvas);
    // The mask starts with its top edge pulled down by its full height of 120, which leaves it 0
    // high and the coloured copy hidden. That copy hangs from the mask's bottom edge at a fixed
    // size, so moving the top edge changes how much of it shows but not where it stands, and it
    // keeps covering the white label exactly.
    h.multiplier = &multiplier.Build(&canvas);
    // Resting: an empty mask.
    if (h.Mask) h.Mask->SetOffsetMax({0, -h.maskHeight});
    return h;
}

// Wires only NO here. YES is handed to the Warning without a click handler, and the prompt text
// goes with it.
QuitDialog BuildQuitDialog(Transform& canvas) {
    QuitDialog q;
    Text* prompt = nullptr;
    ui::Node root = Shade("QuitDialog")
                        .Children({
                            Dialog("Box", 900, 640)
                                .Bind(q.popUp)
                                .Children({
                                    ui::Label(StaticStrings::QuitGame, 60, Theme::text)
                                        .Anchor({0.5f, 1})
                                        .Pos(0, -190)
                                        .Size(780, 240)
                                        .Bind(prompt),
                                    Clicky(ui::Button("NO", Theme::track))
                                        .Anchor({0.5f, 0})
                                        .Pos(-200, 130)
                                        .Size(340, 150)
                                        .Bind(q.no),
                                    Clicky(ui::Button("YES", kDanger))
                                        .Anchor({0.5f, 0})
                                        .Pos(200, 130)
                                        .Size(340, 150)
                                        .Bind(q.yes),
                                }),
                        });
    // Set before Build so the dialog is created hidden; the Warning is then added and given its
    // fields while the dialog is still inactive.
    root.Active(false);
    q.root = &root.Build(&canvas);
    q.warning = &q.root->AddComponent<Warning>();
    q.warning->Prompt = prompt;
    q.warning->Yes = q.yes;
    q.warning->warningPanel = q.popUp;
    Warning* warning = q.warning;
    // Attached after the build because it needs the Warning, which did not exist when the button
    // was described. The raw pointer holds because the Warning sits on the dialog's root, above
    // the button.
    if (q.no) q.no->onClick.Add([warning] { warning->ClickedNo(); });
    return q;
}

// UPDATE is the only control, with no way to close the screen, and BuildGameScreens gives it a
// back marker that does nothing.
UpdateScreen BuildUpdateScreen(Transform& canvas) {
    UpdateScreen u;
    ui::Node root = ui::Image("UpdateRequired", Palette::backdrop.WithAlpha(0.96f))
                        .Stretch()
                        .Children({
                            ui::Panel("Box").Size(920, 900).Children({
                                ui::Label("Update required", 80, Theme::text)
                                    .Anchor({0.5f, 1})
                                    .Pos(0, -150)
                                    .Size(820, 120),
                                ui::Label("A new version is out.\nUpdate to keep playing.",
                                          Theme::labelSize, Theme::textDim)
                                    .Anchor({0.5f, 1})
                                    .Pos(0, -370)
                                    .Size(820, 220),
                                Clicky(ui::Button("UPDATE", Theme::accent))
                                    .Anchor({0.5f, 0})
                                    .Pos(0, 150)
                                    .Size(600, 160)
                                    .OnClick([] {
                                        // The hub is looked up at the press; without one the press
                                        // does nothing.
                                        if (ServiceHub* hub = ServiceHub::Find())
                                            hub->device().OpenURL(StaticStrings::RateUs);
                                    })
                                    .Bind(u.updateButton),
                            }),
                        });
    root.Active(false);
    u.root = &root.Build(&canvas);
    return u;
}

NoticePanel* BuildNoticeBox() {
    // A box that already exists is returned as it is, so building the scene again does not stack a
    // second one.
    if (NoticePanel* live = NoticePanel::Instance()) return live;
    NoticePanel* notice = nullptr;
    GameObject* close = nullptr;
    GameObject* update = nullptr;
    Transform* box = nullptr;
    Text* text = nullptr;
    // The callbacks below fill and read the locals above by reference, which works because Build
    // runs them before this function returns. CLOSE and UPDATE stand in exactly the same place, so
    // only one of them may be shown at a time.
    ui::Canvas("NoticeCanvas")
        .With<Canvas>([](Canvas& c) { c.sortingOrder = 100; })
        .Children({
            Shade("Notice").With<NoticePanel>().Bind(notice).Children({
                ui::Panel("Box")
                    .Size(900, 560)
                    .Then([&box](GameObject& o) { box = &o.transform(); })
                    .Children({
                        ui::Label("", 56, Theme::text)
                            .Anchor({0.5f, 1})
                            .Pos(0, -200)
                            .Size(800, 260)
                            .Bind(text),
                        Clicky(ui::Button("CLOSE", Theme::track))
                            .Anchor({0.5f, 0})
                            .Pos(0, 110)
                            .Size(420, 150)
                            .BindObject(close)
                            .OnClick([] {
                                if (NoticePanel* n = NoticePanel::Instance()) n->ClosePanel();
                            }),
                        Clicky(ui::Button("UPDATE", Theme::accent))
                            .Anchor({0.5f, 0})
                            .Pos(0, 110)
                            .Size(420, 150)
                            .BindObject(update)
                            .OnClick([] {
                                if (NoticePanel* n = NoticePanel::Instance())
                                    n->TakeToUpdateAppLink();
                            }),
                    }),
            }),
        })
        .Then([&](GameObject&) {
            // An error closes on the back key as with its button; a busy notice only takes it.
            CloseOnBack(notice->gameObject(), [] {
                if (NoticePanel* n = NoticePanel::Instance(); n && n->ShowsError()) n->ClosePanel();
            });
            // Wired before the tree wakes, so the box starts hidden with both buttons.
            notice->CloseButton = close;
            notice->UpdateButton = update;
            // Only the inner box is handed over for animation; the shade is the notice's own
            // object and stays outside it.
            notice->animatedPanel = box;
            notice->NoticeText = text;
        })
        .Build();
    return notice;
}

GameScreens BuildGameScreens(const MenuActions& actions, std::function<void()> onPause) {
    GameScreens s;
    // Has to be a named local, so that it lasts until the function returns and spans every build
    // and all the wiring below.
    Engine::BuildScope scope;
    s.canvas = &ui::Canvas("ScreensCanvas").Build();
    Transform& c = s.canvas->transform();
    s.menu = BuildMainMenu(c, actions);
    auto standIn = [&c](const char* name) {
        return &ui::Empty(name).Stretch().Active(false).Build(&c);
    };
    GameObject* profile = standIn("Profile");
    GameObject* settings = standIn("Settings");
    GameObject* leaderboard = standIn("Leaderboard");
    s.hud = BuildGameHud(c, std::move(onPause));
    // BuildGameHud leaves both halves active, so they are hidden here; of the listed panels only
    // the menu then starts shown.
    s.hud.top->SetActive(false);
    s.hud.multiplier->SetActive(false);
    s.quit = BuildQuitDialog(c);
    s.update = BuildUpdateScreen(c);
    s.manager = &s.canvas->AddComponent<PanelManager>();
    s.manager->_panels = {s.menu.root, profile, settings, leaderboard, s.hud.top, s.hud.multiplier};
    s.manager->QuitPanel = s.quit.warning;
    // A second press hides the quit question at once; the update screen cannot be left.
    Ref<GameObject> quit(s.quit.root);
    // Hides the dialog directly, where the NO button goes through the Warning. The Ref is tested
    // first, so nothing happens if the object is gone.
    CloseOnBack(*s.quit.root, [quit] {
        if (quit) quit->SetActive(false);
    });
    // The typed empty function selects the handler overload. Back then finds neither handler nor
    // button and does nothing, while Topmost still returns this marker.
    CloseOnBack(*s.update.root, std::function<void()>());
    // Not a child of the screens' canvas, so its place in this order does not affect what it
    // covers; its sorting order does.
    s.notice = BuildNoticeBox();
    return s;
}

}  // namespace kolvant
