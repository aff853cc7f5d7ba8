/*
 * Builds the settings dialog, its pages and the rating prompt as node trees, then connects the
 * finished views to the components that run them. Buttons are described before those components
 * exist, so their actions go through shared holders that WireSettings fills. Bound pointers get
 * their values during Build, which is why wiring sits in Then callbacks and the sign-in box is
 * added after Build. A build scope keeps the new components asleep meanwhile, so they wake with
 * their fields set. BuildSettingsForGame puts the parts into the game's canvas and hands the
 * shared ones to the panel manager and gameplay.
 */
#include "settings/settings_screens.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_builder.h"
#include "feedback/audio_manager.h"
#include "player/google_manager.h"
#include "player/startup_screens.h"
#include "run/gameplay.h"
#include "run/palette.h"
#include "settings/accessibility_setting.h"
#include "settings/account_page.h"
#include "settings/answer_bubble.h"
#include "settings/colour_patterns.h"
#include "settings/permissions.h"
#include "settings/quality_setting.h"
#include "settings/rate_us.h"
#include "settings/settings.h"
#include "settings/settings_icons.h"
#include "settings/share_game.h"
#include "ui/bubble_popup.h"
#include "ui/game_screens.h"
#include "ui/on_button_sfx.h"
#include "ui/panel_manager.h"
#include "ui/panel_pop_up.h"
#include "ui/panel_slide.h"
#include "ui/warning.h"

namespace kolvant {

namespace {

using ui::Theme;

constexpr Color kDanger = Palette::vermillion;
constexpr Color kSwitchOn = Palette::bluishGreen;
constexpr float kDialogWidth = 980;
// Leaves room below the grid: the wide button's centre lies 1920 down and its lower edge 1990, so
// 175 remain for the version line and the bubble, whose top edge is at 155.
constexpr float kDialogHeight = 2165;
constexpr float kGridButtonText = 46;
// Has to match the number of GridButton calls in SettingsDialog, since WideGridButton takes its
// row from it: 12 buttons fill rows 0 to 5 and the wide one goes to row 6.
constexpr int kGridButtons = 12;
// The answer bubble sits at the dialog's foot, over the version line.
constexpr Vector2 kBubbleAt{0, 95};
constexpr Vector2 kBubbleSize{880, 120};

// Looks at direct children only and returns the first text found, or null, so callers test the
// result before they use it.
Text* LabelOf(GameObject& o) {
    for (GameObject* child : o.Children())
        if (Text* t = child->GetComponent<Text>()) return t;
    return nullptr;
}

ui::Node Clicky(ui::Node node) {
    // The std::move lets the node at the end of the chain be moved into the result instead of
    // copied; the helpers below return theirs in the same way.
    return std::move(node.With<OnButtonSFX>());
}

// A full-screen shade behind a dialog, which also keeps touches from the screens beneath.
ui::Node Shade(std::string name) {
    return std::move(ui::Image(std::move(name), Palette::backdrop.WithAlpha(0.85f)).Stretch());
}

// The settings dialogs open over the menu, whose bright buttons would show through a
// see-through panel: they are all but opaque.
ui::Node Dialog(std::string name, float width, float height) {
    return std::move(ui::Panel(std::move(name), Theme::panel.WithAlpha(0.98f))
                         .Size(width, height)
                         .With<PanelPopUp>([](PanelPopUp& p) {
                             // The box grows from nothing to full size in x and y; z stays at 1
                             // throughout, as the dialog is flat.
                             p.OriginalScale = {0, 0, 1};
                             p.NewScale = {1, 1, 1};
                         }));
}

ui::Node Title(std::string text) {
    return std::move(ui::Label(std::move(text), Theme::titleSize, Theme::text)
                         .Anchor({0.5f, 1})
                         .Pos(0, -120)
                         .Size(760, 130));
}

// The round close button in a dialog's top right corner.
ui::Node CloseButton(Button*& out, std::function<void()> onClick) {
    // Bind(out) writes to the caller's pointer when the tree is built, not when this returns. The
    // pointer has to outlive Build, and it must not be read before then.
    return std::move(Clicky(ui::Button("X", Palette::card))
                         .Anchor({1, 1})
                         .Pos(-100, -110)
                         .Size(130, 130)
                         .OnClick(std::move(onClick))
                         .Bind(out));
}

// With the pivot on the left edge, x is where the text begins, so a change of width moves the
// right end alone.
ui::Node LeftLabel(std::string text, float x, float y, float width) {
    return std::move(ui::Label(std::move(text), Theme::labelSize, Theme::text)
                         .Anchor({0.5f, 1})
                         .Pivot({0, 0.5f})
                         .Pos(x, y)
                         .Size(width, 80)
                         .With<Text>([](Text& t) { t.alignment = TextAlignment::Left; }));
}

// The image has no picture yet. WireSettings sets the music and sound ones, and Settings::Start
// picks the vibration one through UpdateVibration.
ui::Node Icon(std::string name, float x, float y) {
    return std::move(
        ui::Image(std::move(name), Theme::text).Anchor({0.5f, 1}).Pos(x, y).Size(96, 96));
}

// One button of the dialog's two-column grid.
ui::Node GridButton(std::string label, Color color, int index, Button*& out,
                    std::function<void()> onClick) {
    // Even indices go left and odd ones right, and the whole-number division gives the row: index
    // 9 lands right in row 4, at y -930 - 660 = -1590. Two buttons with the same index would cover
    // each other.
    const float x = index % 2 == 0 ? -225.0f : 225.0f;
    const float y = -930.0f - 165.0f * static_cast<float>(index / 2);
    return std::move(Clicky(ui::Button(std::move(label), color))
                         .Anchor({0.5f, 1})
                         .Pos(x, y)
                         .Size(420, 140)
                         .OnClick(std::move(onClick))
                         .Then([](GameObject& o) {
                             // The label is a child of the button, so its size can be set only
                             // once the button has been built, in Then.
                             if (Text* t = LabelOf(o)) t->fontSize = kGridButtonText;
                         })
                         .Bind(out));
}

// The wide button under the grid, across both columns.
ui::Node WideGridButton(std::string label, Color color, Button*& out,
                        std::function<void()> onClick) {
    // Row 6 gives y -930 - 990 = -1920. The width of 870 spans both columns exactly, from -225 -
    // 210 to 225 + 210.
    const float y = -930.0f - 165.0f * static_cast<float>(kGridButtons / 2);
    return std::move(Clicky(ui::Button(std::move(label), color))
                         .Anchor({0.5f, 1})
                         .Pos(0, y)
                         .Size(870, 140)
                         .OnClick(std::move(onClick))
                         .Then([](GameObject& o) {
                             if (Text* t = LabelOf(o)) t->fontSize = kGridButtonText;
                         })
                         .Bind(out));
}

// One switch of the accessibility page: its name, a line saying what it does, the switch.
ui::Node SwitchRow(std::string name, std::string hint, int index, Toggle*& out,
                   std::function<void(bool)> onChange) {
    // Rows are 230 apart and 200 high. The fourth, index 3, is centred at -1020 and ends at -1120,
    // which leaves 100 in the page's 1220 high box; a fifth row would need a taller one.
    const float y = -330.0f - 230.0f * static_cast<float>(index);
    ui::Node row("Row");
    row.Anchor({0.5f, 1}).Pos(0, y).Size(880, 200);
    row.Children({
        ui::Label(std::move(name), Theme::labelSize, Theme::text)
            .Anchor({0, 0.5f})
            .Pivot({0, 0.5f})
            .Pos(10, 35)
            .Size(640, 80)
            .With<Text>([](Text& t) { t.alignment = TextAlignment::Left; }),
        ui::Label(std::move(hint), 34, Theme::textDim)
            .Anchor({0, 0.5f})
            .Pivot({0, 0.5f})
            .Pos(10, -40)
            .Size(640, 64)
            .With<Text>([](Text& t) { t.alignment = TextAlignment::Left; }),
        ui::Toggle(false).Anchor({1, 0.5f}).Pos(-110, 0).OnToggle(std::move(onChange)).Bind(out),
    });
    return row;
}

// The accessibility page: four switches that hold at once.
ui::Node AccessibilityPage(SettingsScreen& s, PanelPopUp*& popUp,
                           std::shared_ptr<Ref<AccessibilitySetting>> page) {
    // Makes a switch handler out of a member function. It looks the component up through the
    // holder when the switch is moved, because the holder is still empty while the rows are being
    // described.
    auto on = [page](void (AccessibilitySetting::*f)(bool)) {
        return [page, f](bool value) {
            if (AccessibilitySetting* a = page->get()) (a->*f)(value);
        };
    };
    ui::Node root = Shade("Accessibility");
    root.Active(false)
        .BindObject(s.accessibility)
        .With<AccessibilitySetting>()
        .Bind(s.accessibilitySetting);
    root.Child(Dialog("Box", kDialogWidth, 1220)
                   .Bind(popUp)
                   .Children({
                       // Clear of the close button: the long word is set smaller, not wrapped.
                       Title("ACCESSIBILITY").Size(600, 130).With<Text>([](Text& t) {
                           // The close button's left edge is 490 - 100 - 65 = 325 right of centre.
                           // At 600 wide the title ends at 300, clear of it, where the usual 760
                           // would reach 380.
                           t.minFontSize = 56;
                       }),
                       CloseButton(s.accessibilityClose,
                                   [page] {
                                       if (AccessibilitySetting* a = page->get())
                                           a->OpenPage(false);
                                   }),
                       SwitchRow("Colour patterns", "A shape for each colour", 0, s.patternsToggle,
                                 on(&AccessibilitySetting::UpdateColourPatterns)),
                       SwitchRow("Calm effects", "No shake, fringes or warp", 1, s.calmToggle,
                                 on(&AccessibilitySetting::UpdateCalmEffects)),
                       SwitchRow("Larger text", "Bigger menus and scores", 2, s.largeTextToggle,
                                 on(&AccessibilitySetting::UpdateLargeText)),
                       SwitchRow("VSync", "Frames wait for the display", 3, s.vsyncToggle,
                                 on(&AccessibilitySetting::UpdateVSync)),
                   }));
    // `s` and `popUp` are captured by reference because their pointers are still null when this
    // callback is made; by the time it runs, the children have been built and bound.
    root.Then([&s, page, &popUp](GameObject&) {
        AccessibilitySetting& a = *s.accessibilitySetting;
        a.patternsToggle = s.patternsToggle;
        a.calmToggle = s.calmToggle;
        a.largeTextToggle = s.largeTextToggle;
        a.vsyncToggle = s.vsyncToggle;
        a.popup = popUp;
        *page = s.accessibilitySetting;
    });
    return root;
}

// A page over the dialog: a shade, a pop-up box with a title, a body text and a close button.
ui::Node Page(std::string name, std::string title, std::string body, float height,
              PanelPopUp*& popUp, Button*& close, std::function<void()> onClose) {
    // The shade is the page's root, so switching it on or off shows or hides the box and the touch
    // blocking together. It starts off and waits for its button.
    ui::Node page = Shade(std::move(name));
    page.Active(false);
    // The body hangs from its top edge at 240 and is 320 shorter than the box, so 80 stay free at
    // the foot: a 1500 high page gives text from 240 to 1420.
    page.Child(Dialog("Box", kDialogWidth, height)
                   .Bind(popUp)
                   .Children({
                       Title(std::move(title)),
                       CloseButton(close, std::move(onClose)),
                       ui::Label(std::move(body), Theme::labelSize, Theme::textDim)
                           .Anchor({0.5f, 1})
                           .Pivot({0.5f, 1})
                           .Pos(0, -240)
                           .Size(840, height - 320),
                   }));
    return page;
}

// The answer bubble grows out of a point; its line is clipped to it as it opens. Taps go through
// it to the buttons beneath.
ui::Node AnswerBubbleNode(GameObject*& bubble, Text*& text) {
    return std::move(ui::Mask("AnswerBubble")
                         .Anchor({0.5f, 0})
                         .Pos(kBubbleAt.x, kBubbleAt.y)
                         .Size(0, 0)
                         .Active(false)
                         .With<BubblePopup>([](BubblePopup& b) {
                             // The mask starts with no size, and this is what it opens to. The
                             // line inside has a fixed box of 840 by 80, so its words do not wrap
                             // anew while the mask widens.
                             b.targetPosition = kBubbleAt;
                             b.targetSize = kBubbleSize;
                         })
                         .BindObject(bubble)
                         .Children({
                             ui::Panel("Fill", Theme::accent, kBubbleSize.y / 2)
                                 .Stretch()
                                 .With<Image>([](Image& i) { i.raycastTarget = false; }),
                             ui::Label("", Theme::labelSize, Palette::backdrop)
                                 .Size(kBubbleSize.x - 40, 80)
                                 .Bind(text),
                         }));
}

// Shown in a single label whose height follows from the page height given in BuildSettingsScreen;
// longer wording may need a larger number there.
const char* const kAboutText =
    "Keep your brick climbing.\n\n"
    "Tap the left or right half of the screen to throw it up and to that side, through the gap "
    "of every row. Each row passed scores and raises your multiplier, up to x50.\n\n"
    "Brush past an edge and time slows down while your shield charges; a full shield gives "
    "seven seconds of stronger jumps.\n\n"
    "In Color mode, catch an orb to take its colour: only walls of your colour let you "
    "through, and the lava rises whenever you stall.";

const char* const kCreditsText =
    "Game design, code, art and sound\nThe Kolvant team\n\n"
    "Every picture, icon, sound and tune is made by the game's own code.\n\n"
    "Thank you for playing!";

// What the settings dialog's builders hand each other: the views the components are wired to,
// and the components its buttons reach, filled once they exist (the buttons are built first).
// The shared refs stay because each page's buttons are laid out by helpers that take their
// action with them, ahead of the components those actions call.
struct SettingsParts {
    // These plain pointers serve the build alone. WireSettings and BuildAccountSignIn pass on what
    // the components need, and the struct ends with BuildSettingsScreen.
    Image* musicImage = nullptr;
    Image* soundImage = nullptr;
    Image* vibrationIcon = nullptr;
    Image* vibrationTrack = nullptr;
    Image* vibrationKnob = nullptr;
    PanelPopUp* aboutPopUp = nullptr;
    PanelPopUp* creditsPopUp = nullptr;
    PanelPopUp* accountPopUp = nullptr;
    PanelPopUp* accessPopUp = nullptr;
    Text* accountText = nullptr;
    GameObject* accountDialog = nullptr;
    GameObject* bubble = nullptr;
    Text* bubbleText = nullptr;
    // A holder shared with the button actions: they copy the shared_ptr, so a Ref stored in it
    // later reaches them all. A bare Ref would have been copied while still empty.
    std::shared_ptr<Ref<Settings>> settings = std::make_shared<Ref<Settings>>();
    std::shared_ptr<Ref<ShareGame>> share = std::make_shared<Ref<ShareGame>>();
    std::shared_ptr<Ref<AccountPage>> account = std::make_shared<Ref<AccountPage>>();
    std::shared_ptr<Ref<AccessibilitySetting>> access =
        std::make_shared<Ref<AccessibilitySetting>>();
    // Starting slider positions when there is no AudioManager to ask.
    float music = 0.4f;
    float sound = 1.0f;

    // Captures the holder and not this struct, since buttons go on being pressed long after the
    // struct is gone. A press before the holder is filled, or after the Settings object is
    // destroyed, does nothing.
    std::function<void()> Call(void (Settings::*f)()) const {
        return [settings = settings, f] {
            if (Settings* st = settings->get()) (st->*f)();
        };
    }
    std::function<void()> CallBool(void (Settings::*f)(bool), bool value) const {
        return [settings = settings, f, value] {
            if (Settings* st = settings->get()) (st->*f)(value);
        };
    }
};

// The main page: volumes, vibration, graphics and the grid of buttons.
ui::Node SettingsDialog(SettingsScreen& s, SettingsParts& p) {
    return std::move(
        Dialog("Dialog", kDialogWidth, kDialogHeight)
            .Bind(s.dialog)
            .Children({
                Title("SETTINGS"),
                CloseButton(s.closeButton, p.Call(&Settings::CloseSettingsMenu)),

                Icon("MusicIcon", -380, -290).Bind(p.musicImage),
                ui::Slider(0, 1, p.music)
                    .Anchor({0.5f, 1})
                    .Pos(60, -290)
                    .Size(620, 120)
                    .Bind(s.musicSlider),
                Icon("SoundIcon", -380, -440).Bind(p.soundImage),
                ui::Slider(0, 1, p.sound)
                    .Anchor({0.5f, 1})
                    .Pos(60, -440)
                    .Size(620, 120)
                    .Bind(s.soundSlider),

                Icon("VibrationIcon", -380, -590).Bind(p.vibrationIcon),
                LeftLabel("Vibration", -290, -590, 400),
                ui::Toggle(true)
                    .Anchor({0.5f, 1})
                    .Pos(300, -590)
                    .Then([&p](GameObject& o) {
                        // The settings move and colour the knob themselves.
                        Toggle* t = o.GetComponent<Toggle>();
                        // Takes the knob and the mark away from the toggle, which would otherwise
                        // place them itself and compete with UpdateVibration over the same
                        // objects.
                        t->knob.reset();
                        t->graphic.reset();
                        // The parts are looked up by the names the toggle is built with. If one is
                        // not found its pointer stays null, and UpdateVibration skips that part of
                        // the drawing.
                        if (Transform* lit = o.transform().Find("Background")) {
                            p.vibrationTrack = lit->gameObject().GetComponent<Image>();
                            // The knob's place and the track's colour already tell on from off, so
                            // the check mark is hidden.
                            if (Transform* mark = lit->Find("Checkmark"))
                                mark->gameObject().SetActive(false);
                            if (Transform* knob = lit->Find("Knob"))
                                p.vibrationKnob = knob->gameObject().GetComponent<Image>();
                        }
                    })
                    .Bind(s.vibrationToggle),

                // Ends where the slider starts, so a larger text cannot run into it.
                LeftLabel("Graphics", -430, -740, 265),
                ui::Slider(0, 2, 2, true)
                    .Anchor({0.5f, 1})
                    .Pos(60, -740)
                    .Size(440, 120)
                    .Bind(s.qualitySlider)
                    .Then([&s](GameObject& o) {
                        // The fill lies two levels down and has no binding of its own, so it is
                        // fetched by name once the slider exists; WireSettings then passes it to
                        // the QualitySetting.
                        if (Transform* fill = o.transform().Find("Fill Area"))
                            if (Transform* f = fill->Find("Fill"))
                                s.qualityFill = f->gameObject().GetComponent<Image>();
                    }),
                ui::Label("H", 60, Theme::text)
                    .Anchor({0.5f, 1})
                    .Pos(370, -740)
                    .Size(110, 100)
                    .Bind(s.qualityText),

                GridButton("LEADERBOARD", Theme::accent, 0, s.leaderboardButton,
                           p.CallBool(&Settings::OpenLeaderboardPanel, true)),
                GridButton("RATE US", Theme::accent, 1, s.rateButton, p.Call(&Settings::RateUs)),
                GridButton("SHARE", Theme::accent, 2, s.shareButton,
                           [share = p.share] {
                               // Sharing belongs to another component than Settings, so Call does
                               // not fit; the action goes through that component's own holder, as
                               // the account and accessibility buttons do.
                               if (ShareGame* g = share->get()) g->Share();
                           }),
                GridButton("MORE GAMES", Theme::accent, 3, s.moreGamesButton,
                           p.Call(&Settings::MoreGames)),
                GridButton("ACCOUNT", Theme::accentColorMode, 4, s.accountButton,
                           [account = p.account] {
                               if (AccountPage* a = account->get()) a->OpenPage(true);
                           }),
                GridButton("NOTIFICATIONS", Theme::track, 5, s.notificationsButton,
                           p.Call(&Settings::RequestAndroidPermission)),
                GridButton("CREDITS", Theme::track, 6, s.creditsButton,
                           p.CallBool(&Settings::OpenCredits, true)),
                GridButton("ABOUT", Theme::track, 7, s.aboutButton,
                           p.CallBool(&Settings::OpenAboutGame, true)),
                GridButton("PRIVACY", Theme::track, 8, s.privacyButton,
                           p.Call(&Settings::OpenPrivacyPolicy)),
                GridButton("LANGUAGE", Theme::track, 9, s.languageButton,
                           p.Call(&Settings::UpdateLanguage)),
                GridButton("SIGN OUT", kDanger, 10, s.signOutButton,
                           p.Call(&Settings::SignOutUser)),
                GridButton("RESET DATA", kDanger, 11, s.resetButton,
                           p.Call(&Settings::DeleteUserAcount)),
                WideGridButton("ACCESSIBILITY", Theme::accent, s.accessibilityButton,
                               [access = p.access] {
                                   if (AccessibilitySetting* a = access->get()) a->OpenPage(true);
                               }),

                ui::Label("Version: ", Theme::labelSize, Theme::textDim)
                    .Anchor({0.5f, 0})
                    .Pos(0, 90)
                    .Size(800, 70)
                    .Bind(s.version),
                AnswerBubbleNode(p.bubble, p.bubbleText),
            }));
}

ui::Node AccountDialog(SettingsScreen& s, SettingsParts& p) {
    // The page's components sit on the shade while the box holds just the title, close button and
    // account line. The sign-in controls come later, because BuildLoginScreen needs the finished
    // box's transform; until then the lower part is empty.
    return std::move(Shade("Account")
                         .Active(false)
                         .BindObject(s.account)
                         .With<AccountPage>()
                         .Bind(s.accountPage)
                         .With<AccountLogin>()
                         .With<GoogleManager>()
                         .Child(Dialog("Box", kDialogWidth, 1500)
                                    .Bind(p.accountPopUp)
                                    .BindObject(p.accountDialog)
                                    .Children({
                                        Title("ACCOUNT"),
                                        CloseButton(s.accountClose,
                                                    [account = p.account] {
                                                        if (AccountPage* a = account->get())
                                                            a->OpenPage(false);
                                                    }),
                                        ui::Label("", Theme::labelSize, Theme::textDim)
                                            .Anchor({0.5f, 1})
                                            .Pos(0, -250)
                                            .Size(840, 80)
                                            .Bind(p.accountText),
                                    })));
}

// Wired before the tree wakes: the settings read their version line in Awake.
void WireSettings(SettingsScreen& s, SettingsParts& p, const SettingsScreenLinks& links) {
    // Runs as the root's last step, when the pointers bound in the dialog and its pages are
    // filled. The holders are filled at the end, which brings the buttons described earlier to
    // life.
    Settings& st = *s.settings;
    st.musicSlider = s.musicSlider;
    st.soundSlider = s.soundSlider;
    st.musicImage = p.musicImage;
    // The lists keep the order SetIcon counts on, audible first and muted second.
    st.MusicIcons = MusicIconSprites();
    st.soundImage = p.soundImage;
    st.SoundIcons = SoundIconSprites();
    st.vibrationToggle = s.vibrationToggle;
    // The field takes the switch's knob, not the icon next to it: UpdateVibration moves this image
    // between x 50 and -50, which would drag the wrong picture about if the two were swapped.
    st.vibrationImage = p.vibrationKnob;
    st.vibrationBckImage = p.vibrationTrack;
    st.vibrationIcon = p.vibrationIcon;
    st.vibrationIconSprites = VibrationIconSprites();
    // On comes first and off second, the same order as the vibration sprites, because
    // UpdateVibration uses one index for both lists.
    st.statusColor = {kSwitchOn, Theme::track};
    // The main box's own pop-up, which CloseSettingsMenu shrinks before it asks for the menu.
    st.settings = s.dialog;
    st.AboutGame = s.about;
    st.AboutGamePanelPopup = p.aboutPopUp;
    st.Credits = s.credits;
    st.CreditsPanel = p.creditsPopUp;
    st.LeaderboardPanel = links.leaderboardPanel;
    st.LeaderboardSlider = links.leaderboardSlider;
    st.gameVersion = s.version;
    s.answer->bubble = p.bubble;
    s.answer->answerText = p.bubbleText;
    st.answerBubble = s.answer;
    // Settings and ShareGame speak through the same bubble, so the dialog has one place for
    // answers.
    s.share->answerBubble = s.answer;
    // The listeners run on a change of value, so the first picture has to be chosen here. The 0.01
    // limit must stay equal to kMutedBelow in settings.cpp, or an icon could switch at the first
    // touch without crossing it.
    if (p.musicImage) p.musicImage->sprite = MusicIconSprites()[p.music < 0.01f ? 1 : 0];
    if (p.soundImage) p.soundImage->sprite = SoundIconSprites()[p.sound < 0.01f ? 1 : 0];
    // AccountDialog adds the login component without binding it, so it is fetched from the page's
    // object.
    s.accountPage->login = s.account->GetComponent<AccountLogin>();
    s.accountPage->accountText = p.accountText;
    s.accountPage->popup = p.accountPopUp;
    // The link is optional; without it the graphics slider is drawn but moves nothing. The lights,
    // materials and volume of the QualitySetting are not this dialog's and stay as they are.
    if (QualitySetting* q = links.quality) {
        q->qualitySlider = s.qualitySlider;
        q->qualityText = s.qualityText;
        q->sliderFillImage = s.qualityFill;
    }
    *p.settings = s.settings;
    *p.share = s.share;
    *p.account = s.accountPage;
}

// The sign-in box of the account page and the confirmation of signing out or resetting.
void BuildAccountSignIn(SettingsScreen& s, SettingsParts& p, const SettingsScreenLinks& links) {
    // A GoogleManager handed in by the caller wins over the one on the account page, so a scene
    // that has its own keeps using it for signing in here.
    GoogleManager* google = links.google ? links.google : s.account->GetComponent<GoogleManager>();
    LoginScreen login = BuildLoginScreen(p.accountDialog->transform(),
                                         *s.account->GetComponent<AccountLogin>(), google);
    s.accountGoogle = login.googleButton;
    // The login box sits under the account line.
    if (login.root)
        login.root->GetComponent<RectTransform>()->SetAnchors({0.5f, 0.38f}, {0.5f, 0.38f});

    // One yes-or-no dialog serves both signing out and resetting; Settings gives it the text and
    // the action through UpdatePrompt each time. It can be wired this late because Settings uses
    // it only when a button is pressed.
    QuitDialog confirm = BuildQuitDialog(s.root->transform());
    s.warning = confirm.warning;
    s.warningYes = confirm.yes;
    s.warningNo = confirm.no;
    s.settings->WarningPanel = s.warning;
}

}  // namespace

SettingsScreen BuildSettingsScreen(Transform& canvas, const SettingsScreenLinks& links) {
    SettingsScreen s;
    // Lives until the function returns, so everything below, the sign-in box included, is in place
    // before the components wake. Ending it earlier would let Settings run Awake with its fields
    // unset.
    Engine::BuildScope scope;
    SettingsParts p;
    // Starts the sliders at the volumes in force. Otherwise they would stand at the defaults, and
    // the first touch would make the sound jump.
    if (const AudioManager* audio = AudioManager::Instance()) {
        p.music = audio->MusicVolume;
        p.sound = audio->SoundVolume;
    }
    ui::Node root = Shade("Settings");
    root.Active(false);
    // Bind catches the component added just before it, so the pairs of With and Bind have to stay
    // together in this order.
    root.With<Settings>()
        .Bind(s.settings)
        .With<ShareGame>()
        .Bind(s.share)
        .With<AnswerBubble>()
        .Bind(s.answer);
    // The dialog goes in first and the pages after it, because later siblings draw over earlier
    // ones and the pages have to cover the dialog.
    root.Child(SettingsDialog(s, p));
    root.Child(Page("AboutGame", "ABOUT", kAboutText, 1500, p.aboutPopUp, s.aboutClose,
                    p.CallBool(&Settings::OpenAboutGame, false))
                   .BindObject(s.about));
    root.Child(Page("Credits", "CREDITS", kCreditsText, 1100, p.creditsPopUp, s.creditsClose,
                    p.CallBool(&Settings::OpenCredits, false))
                   .BindObject(s.credits));
    root.Child(AccessibilityPage(s, p.accessPopUp, p.access));
    root.Child(AccountDialog(s, p));
    // Added after the children so that it finds their pointers filled. Capturing by reference
    // works because Build runs it within this function.
    root.Then([&](GameObject&) { WireSettings(s, p, links); });
    s.root = &root.Build(&canvas);
    // Has to follow Build: it hangs new parts on the finished account box and on the root, which
    // did not exist before.
    BuildAccountSignIn(s, p, links);
    return s;
}

RatePromptScreen BuildRatePrompt(Transform& canvas) {
    RatePromptScreen r;
    Engine::BuildScope scope;
    // A stop on the way: Bind fills it during Build, and the root's Then copies it into the RateUs
    // component, which keeps it after this local is gone.
    PanelPopUp* popUp = nullptr;
    ui::Node root = Shade("RateUs");
    // Built closed; RateUs::ShowRatePanel switches this object on when the count has reached 0.
    root.Active(false);
    root.With<RateUs>().Bind(r.rateUs);
    root.Child(Dialog("Box", 900, 720)
                   .Bind(popUp)
                   .Children({
                       ui::Label("Enjoying Kolvant?", 80, Theme::text)
                           .Anchor({0.5f, 1})
                           .Pos(0, -140)
                           .Size(820, 120),
                       ui::Label("A rating on the store helps the game reach more climbers.",
                                 Theme::labelSize, Theme::textDim)
                           .Anchor({0.5f, 1})
                           .Pos(0, -300)
                           .Size(780, 160),
                       Clicky(ui::Button("LATER", Theme::track))
                           .Anchor({0.5f, 0})
                           .Pos(-200, 130)
                           .Size(340, 150)
                           .Bind(r.laterButton),
                       Clicky(ui::Button("RATE", Theme::accent))
                           .Anchor({0.5f, 0})
                           .Pos(200, 130)
                           .Size(340, 150)
                           .Bind(r.rateButton),
                   }));
    root.Then([&](GameObject&) { r.rateUs->popup = popUp; });
    r.root = &root.Build(&canvas);
    // Wired while the build scope still holds the buttons' sounds asleep, so each button's own
    // action comes before its click sound, as for buttons given their action when built.
    Ref<RateUs> rate = r.rateUs;
    // The action holds its own Ref, not the local `r`, which is gone once this function has
    // returned; the test covers a prompt destroyed before its button.
    if (r.laterButton)
        r.laterButton->onClick += [rate] {
            if (rate) rate->DisableRateUs();
        };
    if (r.rateButton)
        r.rateButton->onClick += [rate] {
            if (rate) rate->OpenRateUs();
        };
    return r;
}

SettingsInGame BuildSettingsForGame(Transform& canvas, PanelManager& panels, Gameplay* gameplay,
                                    const SettingsScreenLinks& links, AudioSource* lava) {
    // The place among the panel manager's screens that the dialog is put in; it has to agree with
    // the manager's own numbering.
    constexpr size_t kSettingsPanel = 2;
    SettingsInGame g;
    g.settings = BuildSettingsScreen(canvas, links);
    // May be null in a scene without lava, which UpdateSoundVolume allows for.
    g.settings.settings->lavaRise = lava;
    panels.PlaceScreen(kSettingsPanel, *g.settings.root);
    // The boards open over the dialog.
    if (GameObject* board = links.leaderboardPanel; board && board->transform().parent() == &canvas)
        board->transform().SetAsLastSibling();
    g.rate = BuildRatePrompt(canvas);
    // The panel manager and gameplay get the same RateUs, so the count lowered through one is the
    // count the other finds. Gameplay is optional, and a canvas without it still gets the prompt.
    panels.ratePanel = g.rate.rateUs;
    if (gameplay) gameplay->ratePanel = g.rate.rateUs;
    // Given an object of its own rather than a place on the settings dialog, which is built
    // inactive.
    g.permissions = &GameObject::Create("Permissions").AddComponent<Permissions>();
    // The stored accessibility switches hold from the first frame, the dialog unopened.
    AccessibilitySetting::LoadStored();
    g.patterns = &GameObject::Create("ColourPatterns").AddComponent<ColourPatterns>();
    // Dialogs draw above every screen.
    g.rate.root->transform().SetAsLastSibling();
    return g;
}

}  // namespace kolvant
