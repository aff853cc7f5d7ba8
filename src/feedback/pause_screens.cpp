/*
 * Builds the in-run panels as trees of ui nodes, then wires up the components those trees create.
 * Build makes the objects under the canvas and fills the variables given to Bind and BindObject,
 * so the wiring that reads them comes after it. BuildPausePanels runs the builders in turn and
 * passes one PausePanels through them. The pause panel comes first; the countdown and the end
 * panel are linked to it once they exist, and the tuning button, whose click calls the pause
 * panel, comes last. What a click leads to is left to InGameSetting and EndPanel.
 */
#include "feedback/pause_screens.h"

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_builder.h"
#include "feedback/critical_jump.h"
#include "feedback/end_panel.h"
#include "feedback/feedback_links.h"
#include "feedback/fireworks.h"
#include "feedback/focus_pause.h"
#include "feedback/in_game_setting.h"
#include "feedback/resume_timer.h"
#include "feedback/rising_wall.h"
#include "run/brick_controller.h"
#include "run/palette.h"
#include "run/static_strings.h"

namespace kolvant {

namespace {

using ui::Theme;

// Four fifths opaque, so what lies behind a panel still shows faintly through.
constexpr Color kBackdrop = Palette::backdrop.WithAlpha(0.8f);
constexpr float kDialogWidth = 900;
// 120 less than the dialog's width, which leaves 60 on either side of a centred row.
constexpr float kRowWidth = 780;
constexpr float kBarWidth = 700;

// Serves as the root of the pause and end panels. The dialog is added as its child, so hiding the
// root hides the shade and the dialog together.
ui::Node Shade(std::string name) {
    return std::move(ui::Image(std::move(name), kBackdrop).Stretch());
}

// Hangs from the parent's top centre, so y is negative to move down, as with the -130 on the pause
// pages.
ui::Node Title(std::string text, float y) {
    return std::move(ui::Label(std::move(text), Theme::titleSize)
                         .Anchor({0.5f, 1})
                         .Pos(0, y)
                         .Size(kRowWidth, 140));
}

// The letters start at the left of the box, but x places the box by its anchor at the parent's top
// centre. With a centred pivot, the Vibration label at x -40 and width 400 spans -240 to 160,
// clear of its 96-wide icon, which ends at -282.
ui::Node LeftLabel(std::string text, float x, float y, float width, Color color = Theme::text) {
    return std::move(ui::Label(std::move(text), Theme::labelSize, color)
                         .Anchor({0.5f, 1})
                         .Pos(x, y)
                         .Size(width, 80)
                         .Then([](GameObject& o) {
                             if (Text* t = o.GetComponent<Text>())
                                 t->alignment = TextAlignment::Left;
                         }));
}

// A tuning row: the caption above, the slider with its value at the right.
ui::Node TuningRow(std::string name, std::string caption, float y, float min, float max,
                   float value, Ref<Slider>& slider, Ref<Text>& label) {
    // The slider and label parameters are filled when the tree is built, so the caller's variables
    // must live until then. With centred pivots the slider covers -390 to 210 and the value 210 to
    // 390, which uses up the 780 of the row without overlap; widening one means narrowing the
    // other. The caption's Anchor and Pos replace those LeftLabel has just set.
    return std::move(ui::Empty(std::move(name))
                         .Anchor({0.5f, 1})
                         .Pos(0, y)
                         .Size(kRowWidth, 220)
                         .Children({
                             LeftLabel(std::move(caption), 0, 0, kRowWidth, Theme::textDim)
                                 .Anchor({0.5f, 1})
                                 .Pos(0, -40),
                             ui::Slider(min, max, value)
                                 .Anchor({0.5f, 0})
                                 .Pos(-90, 70)
                                 .Size(600, 120)
                                 .Bind(slider),
                             ui::Label("", 56, Theme::accent)
                                 .Anchor({0.5f, 0})
                                 .Pos(300, 70)
                                 .Size(180, 100)
                                 .Bind(label),
                         }));
}

ui::Node Icon(std::string name, float x, float y) {
    // No sprite is set here. The caller binds the Image so that a picture can be put on it after
    // the build.
    return std::move(
        ui::Image(std::move(name), Theme::text).Anchor({0.5f, 1}).Pos(x, y).Size(96, 96));
}

// The pause panel with its sound and jump pages; the brick's pause link is set here.
InGameSetting& BuildPauseDialog(Transform& canvas, const PausePanelsSetup& setup,
                                PausePanels& out) {
    // The tree below keeps references to these locals and fills them by the time Build returns, so
    // they must stay in scope until then. Afterwards they are copied into the panel.
    InGameSetting* pause = nullptr;
    GameObject* soundPage = nullptr;
    GameObject* jumpPage = nullptr;
    GameObject* slidersGroup = nullptr;
    Ref<Slider> music, sound, vertical, horizontal, slowMo;
    Ref<Text> verticalText, horizontalText, slowMoText;
    Ref<Image> musicIcon, soundIcon, vibrationIcon, vibrationTrack, vibrationKnob;
    Toggle* vibrationToggle = nullptr;
    // Starting positions of the two sliders on their 0 to 1 range. They are not applied to an
    // audio source here.
    const float musicVolume = 0.4f, soundVolume = 1.0f;

    ui::Node pauseRoot = Shade("PausePanel");
    // The root and both pages start inactive, and the pages are handed to InGameSetting as objects
    // it can switch on. The RESUME and MENU buttons are children of the dialog and not of a page,
    // so they are there whichever page is showing.
    pauseRoot.Active(false).With<InGameSetting>().Bind(pause);
    pauseRoot.Child(
        ui::Panel("Dialog")
            .Size(kDialogWidth, 1400)
            .BindObject(out.pauseDialog)
            .Children({
                ui::Empty("SoundPage")
                    .Stretch()
                    .Active(false)
                    .BindObject(soundPage)
                    .Children({
                        Title("PAUSED", -130),
                        Icon("MusicIcon", -330, -340).Bind(musicIcon),
                        ui::Slider(0, 1, musicVolume)
                            .Anchor({0.5f, 1})
                            .Pos(80, -340)
                            .Size(560, 120)
                            .Bind(music),
                        Icon("SoundIcon", -330, -500).Bind(soundIcon),
                        ui::Slider(0, 1, soundVolume)
                            .Anchor({0.5f, 1})
                            .Pos(80, -500)
                            .Size(560, 120)
                            .Bind(sound),
                        Icon("VibrationIcon", -330, -660).Bind(vibrationIcon),
                        LeftLabel("Vibration", -40, -660, 400),
                        ui::Toggle(true)
                            .Anchor({0.5f, 1})
                            .Pos(260, -660)
                            .Then([&vibrationTrack, &vibrationKnob](GameObject& o) {
                                // The panel moves and colours the knob itself.
                                Toggle* t = o.GetComponent<Toggle>();
                                // Dropping both references keeps the Toggle from driving the same
                                // images that the panel drives.
                                t->knob.reset();
                                t->graphic.reset();
                                // The parts are found by name, so this depends on ui::Toggle
                                // calling them Background, Checkmark and Knob, with the last two
                                // under the first. A part that is not found leaves its Ref empty,
                                // and the knob's transform is then not set further down.
                                if (Transform* track = o.transform().Find("Background")) {
                                    vibrationTrack = track->gameObject().GetComponent<Image>();
                                    if (Transform* mark = track->Find("Checkmark"))
                                        mark->gameObject().SetActive(false);
                                    if (Transform* knob = track->Find("Knob"))
                                        vibrationKnob = knob->gameObject().GetComponent<Image>();
                                }
                            })
                            .Bind(vibrationToggle),
                    }),
                ui::Empty("JumpPage")
                    .Stretch()
                    .Active(false)
                    .BindObject(jumpPage)
                    .Children({
                        Title("JUMP", -130),
                        ui::Empty("Sliders")
                            .Stretch()
                            .BindObject(slidersGroup)
                            .Children({
                                TuningRow(
                                    "Vertical", "Jump height", -320, StaticStrings::minVerticalJump,
                                    StaticStrings::maxVerticalJump,
                                    StaticStrings::DefaultVerticalJump, vertical, verticalText),
                                TuningRow("Horizontal", "Jump width", -550,
                                          StaticStrings::minHorizontalJump,
                                          StaticStrings::maxHorizontalJump,
                                          StaticStrings::DefaultHorizontalJump, horizontal,
                                          horizontalText),
                                TuningRow("SlowMo", "Slow motion", -780, StaticStrings::minSlowTime,
                                          StaticStrings::maxSlowTime, StaticStrings::DefaultSlowMo,
                                          slowMo, slowMoText),
                            }),
                    }),
                ui::Button("RESUME")
                    .Anchor({0.5f, 0})
                    .Pos(0, 300)
                    .Size(700, Theme::buttonHeight)
                    .Bind(out.resumeButton),
                ui::Button("MENU", Theme::track)
                    .Anchor({0.5f, 0})
                    .Pos(0, 120)
                    .Size(700, Theme::buttonHeight)
                    .Bind(out.exitButton),
            }));
    // The wiring below reads what this call fills, and pause is dereferenced without a check, so
    // none of it can move above this line.
    pauseRoot.Build(&canvas);

    pause->brick = setup.brick;
    pause->shield = setup.shield;
    pause->lavaWall = setup.lava;
    // The component sits on the panel's root, so the object it shows and hides is its own, the one
    // that starts inactive.
    pause->settingPanel = &pause->gameObject();
    pause->soundPage = soundPage;
    pause->jumpPage = jumpPage;
    pause->slidersGroup = slidersGroup;
    pause->musicSlider = music;
    pause->soundSlider = sound;
    pause->verticalSlider = vertical;
    pause->horizontalSlider = horizontal;
    pause->slowMotionSlider = slowMo;
    pause->vibrationToggle = vibrationToggle;
    pause->verticalText = verticalText;
    pause->horizontalText = horizontalText;
    pause->slowMotionText = slowMoText;
    pause->musicIcon = musicIcon;
    pause->musicSprites = setup.musicIcons;
    pause->soundIcon = soundIcon;
    pause->soundSprites = setup.soundIcons;
    pause->vibrationIcon = vibrationIcon;
    pause->vibrationIcons = setup.vibrationIcons;
    pause->vibrationBackground = vibrationTrack;
    pause->statusColors = {Theme::accent, Theme::track};
    pause->vibrationKnobImage = vibrationKnob;
    // One knob is stored twice, as an Image to colour and as a Transform to move. The second is
    // reached through the first, hence the check.
    if (vibrationKnob) pause->vibrationKnob = &vibrationKnob->transform();
    // Index 0 is the audible picture, which fits the starting volumes of 0.4 and 1. The lists may
    // be empty, and then the icon gets no sprite here.
    if (!setup.musicIcons.empty() && musicIcon) musicIcon->sprite = setup.musicIcons[0];
    if (!setup.soundIcons.empty() && soundIcon) soundIcon->sprite = setup.soundIcons[0];
    // The buttons are wired once the panel they call exists; nothing else listens to them.
    Ref<InGameSetting> settings = pause;
    // The handler outlives this function, so it holds its own copy of the Ref and not the local
    // pointer. The Ref is tested at the click, which makes a click do nothing when it is empty.
    if (out.resumeButton)
        out.resumeButton->onClick += [settings] {
            if (settings) settings->PanelStatus(0);
        };
    if (out.exitButton)
        out.exitButton->onClick += [settings] {
            if (settings) settings->ExitMatch();
        };
    out.settings = pause;
    // The link runs both ways: the panel was given the brick above, and the brick is given the
    // panel here. With a null brick neither side has the other.
    if (setup.brick) setup.brick->Settings = pause;
    // Leaving the game mid-run opens the panel; the listener sits on the canvas, which stays
    // active while the panel is hidden.
    canvas.gameObject().AddComponent<FocusPause>().pausePanel = pause;

    return *pause;
}

// The countdown: its component stays active so it hears the brick while the number is hidden.
void BuildResumeTimer(Transform& canvas, const PausePanelsSetup& setup, PausePanels& out) {
    GameObject* timerPanel = nullptr;
    Ref<Image> bar;
    ui::Empty("ResumeTimer")
        .Stretch()
        .With<ResumeTimer>()
        .Bind(out.timer)
        .Children({
            ui::Empty("TimerPanel")
                .Stretch()
                .Active(false)
                .BindObject(timerPanel)
                .Children({
                    // Above the brick's resting place, so the number never hides it.
                    ui::Label("3", 240, Theme::accent)
                        .Pos(0, 520)
                        .Size(500, 320)
                        .Bind(out.timerText),
                    ui::Image("BarTrack", Theme::track, 18).Pos(0, 300).Size(kBarWidth, 36),
                    ui::Image("Bar", Theme::accent, 18)
                        .Pos(0, 300)
                        .Size(kBarWidth, 36)
                        .With<Image>([](Image& i) {
                            // A horizontal fill from the left lets ResumeTimer drain the bar by
                            // setting the fill to the time left over the total. With 1.5 of 3
                            // seconds left the fill is 0.5, so the right half empties and leaves
                            // the track, which has the same place and size, to mark the full
                            // length.
                            i.type = ImageType::Filled;
                            i.fillMethod = FillMethod::Horizontal;
                            i.fillOrigin = FillOrigin::Left;
                        })
                        .Bind(bar),
                }),
        })
        .Build(&canvas);
    // The timer resumes play through this brick. If it is null, the countdown still runs to zero
    // and hides its panel, but no state change follows. The number's animated text is not linked
    // here; the label goes out as timerText for that.
    out.timer->brick = setup.brick;
    out.timer->TimerPanel = timerPanel;
    out.timer->TimerBar = bar;
}

// The results, with their ways to play again or back to the menu.
void BuildEndPanel(Transform& canvas, const PausePanelsSetup& setup, PausePanels& out) {
    Ref<Text> title;
    Stats* rows[3] = {nullptr, nullptr, nullptr};
    GameObject* endRoot = nullptr;
    ui::Node endNode = Shade("EndPanel");
    // Both the component and its root object are bound, because EndPanel is also given the object
    // to show and hide.
    endNode.Active(false).With<EndPanel>().Bind(out.end).BindObject(endRoot);
    // Returns one result row still unbuilt, so that the caller can bind its Stats to an entry of
    // rows. The rows are placed 150 apart and are 130 high, which leaves a gap of 20.
    auto stat = [](std::string name, float y) {
        return std::move(ui::Empty(std::move(name))
                             .Anchor({0.5f, 1})
                             .Pos(0, y)
                             .Size(kRowWidth, 130)
                             .With<Stats>()
                             .Then([](GameObject& o) {
                                 // The caption on the left, the value on the right.
                                 auto& row = *o.GetComponent<Stats>();
                                 // This relies on the children being built and having named
                                 // themselves by the time it runs, although it stands before
                                 // Children in the chain. Caption is matched by name and a Text
                                 // under another name is taken as the value, so a third Text added
                                 // to the row would compete for row.value.
                                 for (GameObject* child : o.Children()) {
                                     Text* t = child->GetComponent<Text>();
                                     if (!t) continue;
                                     if (child->name() == "Caption")
                                         row.caption = t;
                                     else
                                         row.value = t;
                                 }
                             })
                             .Children({
                                 ui::Label("", Theme::labelSize, Theme::textDim)
                                     .Anchor({0, 0.5f})
                                     .Pivot({0, 0.5f})
                                     .Size(520, 90)
                                     .Then([](GameObject& o) {
                                         // The row's own step above looks for this exact name, so
                                         // the two must change together. Caption and value are
                                         // pinned to opposite edges by matching anchor and pivot,
                                         // and their widths of 520 and 260 add up to the row's
                                         // 780, so they meet without overlapping.
                                         o.SetName("Caption");
                                         if (Text* t = o.GetComponent<Text>())
                                             t->alignment = TextAlignment::Left;
                                     }),
                                 ui::Label("0", 72, Theme::text)
                                     .Anchor({1, 0.5f})
                                     .Pivot({1, 0.5f})
                                     .Size(260, 100)
                                     .Then([](GameObject& o) {
                                         o.SetName("Value");
                                         if (Text* t = o.GetComponent<Text>())
                                             t->alignment = TextAlignment::Right;
                                     }),
                             }));
    };
    // The title and rows are placed from the dialog's top and the buttons from its bottom.
    // Changing the height of 1130 therefore moves the two groups apart or together but keeps the
    // spacing inside each.
    endNode.Child(ui::Panel("Dialog")
                      .Size(kDialogWidth, 1130)
                      .BindObject(out.endDialog)
                      .Children({
                          Title("NORMAL MODE", -80).Bind(title),
                          ui::Image("Rule", Theme::track, 3)
                              .Anchor({0.5f, 1})
                              .Pos(0, -200)
                              .Size(kRowWidth, 6),
                          stat("CurrentScore", -300).Bind(rows[0]),
                          stat("BestScore", -450).Bind(rows[1]),
                          stat("BestStreak", -600).Bind(rows[2]),
                          ui::Button("PLAY AGAIN")
                              .Anchor({0.5f, 0})
                              .Pos(0, 300)
                              .Size(700, Theme::buttonHeight)
                              .Bind(out.playAgainButton),
                          ui::Button("MENU", Theme::track)
                              .Anchor({0.5f, 0})
                              .Pos(0, 120)
                              .Size(700, Theme::buttonHeight)
                              .Bind(out.menuButton),
                      }));
    // Fills out.end, endRoot, the title and the rows. The next line dereferences out.end
    // unchecked, so the order matters.
    endNode.Build(&canvas);
    EndPanel& results = *out.end;
    results.endPanel = endRoot;
    results.GameModeType = title;
    results.CurrentScore = rows[0];
    results.BestScore = rows[1];
    results.BestStreak = rows[2];
    // The lava and the fireworks may be null in the setup and are passed on as they come.
    results.lavaWall = setup.lava;
    results.fireworks = setup.fireworks;
    // As on the pause panel, the buttons are wired once the panel exists.
    Ref<EndPanel> end = &results;
    // Wires one button, with restart telling the two ways out apart: true for PLAY AGAIN, false
    // for MENU. Both captures are copies, because the handler is still in use after this function
    // and its locals are gone.
    auto close = [end](Button* button, bool restart) {
        if (button)
            button->onClick += [end, restart] {
                if (end) end->AnimateClosePanel(restart);
            };
    };
    close(out.playAgainButton, true);
    close(out.menuButton, false);
}

// The jump page's own way in, beside the HUD's pause button.
void BuildTuneButton(Transform& hud, InGameSetting& pause, PausePanels& out) {
    // Here the click can be given before Build, unlike on the other panels, because the pause
    // panel it calls has already been built. The icon is made of plain shapes: three bars 28
    // apart, with a knob on each at a different x, so that they read as sliders.
    Ref<InGameSetting> settings = &pause;
    ui::Button("", Theme::panel)
        .Anchor({0, 1})
        .Pos(130, -140)
        .Size(150, 150)
        .OnClick([settings] {
            if (settings) settings->PanelStatus(1);
        })
        .Children({
            ui::Image("Line", Theme::text, 4).Pos(0, 28).Size(86, 8),
            ui::Image("Line", Theme::text, 4).Pos(0, 0).Size(86, 8),
            ui::Image("Line", Theme::text, 4).Pos(0, -28).Size(86, 8),
            ui::Image("Knob", Theme::text, 12).Pos(-18, 28).Size(24, 24),
            ui::Image("Knob", Theme::text, 12).Pos(20, 0).Size(24, 24),
            ui::Image("Knob", Theme::text, 12).Pos(-4, -28).Size(24, 24),
        })
        .Bind(out.tuneButton)
        .Build(&hud);
}

}  // namespace

PausePanels BuildPausePanels(Transform& canvas, const PausePanelsSetup& setup) {
    PausePanels out;
    // Must come first, since the later steps link to the panel it returns. The reference stays
    // good after the call because the component lives in the scene and not in this function.
    InGameSetting& pause = BuildPauseDialog(canvas, setup, out);
    BuildResumeTimer(canvas, setup, out);
    // The timer does not exist while the pause dialog is being built, so this link, like the one
    // to the end panel below, can be made only after its own builder has run.
    pause.resumeTimer = out.timer;
    BuildEndPanel(canvas, setup, out);
    pause.endPanel = out.end;
    // Without a HUD no tuning button is made and out.tuneButton stays null, so a caller must check
    // it before use.
    if (setup.hud) BuildTuneButton(*setup.hud, pause, out);
    return out;
}

}  // namespace kolvant
