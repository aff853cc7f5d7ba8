/*
 * Builds the leaderboard screen and the profile panel as trees of UI nodes, then wires them to the
 * components that run them. Each builder hands null pointers to the tree through Bind and reads
 * them once Build has returned, so the wiring must stay below the Build call. The component with
 * the logic goes on an object of its own under the canvas, and the buttons reach it through a Ref
 * tested at each click. When both screens are wanted the profile comes first, because the board
 * builder takes the UserProfile it returns.
 */
#include "social/social_screens.h"

#include <string>
#include <utility>

#include "engine/core/engine.h"
#include "engine/render/sprite.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_builder.h"
#include "run/palette.h"
#include "social/avatar_art.h"
#include "social/button_status.h"
#include "social/leaderboard_loader.h"
#include "social/leaderboard_manager.h"
#include "social/user_profile.h"

namespace kolvant {

namespace {

using ui::Theme;

constexpr Color kOwnRow = Color::FromBytes(0x24, 0x3A, 0x5C, 240);
// Both open over the menu, whose bright buttons and texts would show through the usual panel
// and muddle the rows: the board covers it whole, the profile dialog all but whole.
constexpr Color kBoardBacking = Theme::panel.WithAlpha(1);
constexpr Color kDialogBacking = Theme::panel.WithAlpha(0.98f);
// Shared by the rows and by the PlayerRow holder at the foot of the board, so the player's row
// fills its holder exactly. The places and widths inside BuildLeaderboardRow are worked out for
// 980 and have to be checked again when this changes.
constexpr float kRowWidth = 980;
constexpr float kRowHeight = 170;

// The alignment is captured by value, so the setter does not depend on this call's parameters. The
// std::move around the chain lets the finished node be moved into the return value instead of
// copied; the helpers below do the same.
ui::Node AlignedLabel(std::string text, float size, Color color, TextAlignment alignment) {
    return std::move(ui::Label(std::move(text), size, color).With<Text>([alignment](Text& t) {
        t.alignment = alignment;
    }));
}

ui::Node RoundButton(std::string name, std::string glyph) {
    return std::move(ui::Node(std::move(name))
                         .Size(150, 150)
                         .With<Image>([](Image& i) {
                             i.sprite = Sprite::Shape(SpriteShape::Circle);
                             i.color = Palette::card;
                         })
                         .With<Button>()
                         .Children({ui::Label(std::move(glyph), 72, Theme::text).Size(150, 150)}));
}

// A play button in the mode's accent on a row: the smallest touch target, so it fits between
// the name and the score.
ui::Node WatchButton() {
    return std::move(ui::Node("Watch")
                         .Size(120, 120)
                         .With<Image>([](Image& i) {
                             i.sprite = Sprite::Shape(SpriteShape::Circle);
                             i.color = Theme::accent;
                         })
                         .With<Button>()
                         .Children({ui::Label("\xE2\x96\xB6", 52, Theme::text)
                                        .Pos(6, 0)  // a triangle's weight sits left of its box
                                        .Size(120, 120)}));
}

// A mode's best run on the profile, in the mode's accent; shown only when one is kept.
ui::Node WatchBestButton(const std::string& mode, Color accent) {
    // Starts hidden; UserProfile::OnStatsUpdated shows it when RunWatch finds a kept run. The size
    // is given twice because the button sits in a HorizontalLayoutGroup: Preferred is the size it
    // asks of the group.
    return std::move(ui::Button("\xE2\x96\xB6 " + mode, accent)
                         .Size(400, Theme::buttonHeight)
                         .Preferred(400, Theme::buttonHeight)
                         .Active(false));
}

ui::Node Shade(std::string name) {
    // Stretched over its parent and 85 percent opaque, so what lies behind stays faintly visible
    // while the dialog in front stands out.
    return std::move(ui::Image(std::move(name), Palette::backdrop.WithAlpha(0.85f)).Stretch());
}

// The button starts in Palette::card, the same colour ButtonStatus holds for its disabled state,
// so a tab looks unselected until its status is applied. The index tells the tabs apart: 0 for
// NORMAL, 1 for COLOR.
ui::Node Tab(std::string label, int index, Color accent) {
    return std::move(ui::Button(std::move(label), Palette::card)
                         .Size(440, Theme::buttonHeight)
                         .With<ButtonStatus>([index, accent](ButtonStatus& s) {
                             s.ButtonIndex = index;
                             s.ButtonEnableColor = accent;
                             s.ButtonDisabledColor = Palette::card;
                             s.textEnableColor = Theme::text;
                             s.textDisabledColor = Theme::textDim;
                         }));
}

// A list panel: a scroll view over the area between the tabs and the player's row.
ui::Node RankingPanel(std::string name, GameObject*& panel, ScrollRect*& scroll) {
    // The anchors span the parent, so the size is a difference from it: 100 narrower and 830
    // lower. Half of 830 is 415, and the shift of -35 turns that into 450 free at the top and 380
    // at the bottom. The player's row is centred 250 above the bottom edge and 170 high, so it
    // ends at 335, 45 below the list. The Loading overlay repeats these numbers to cover the same
    // area; change both together.
    return std::move(ui::Empty(std::move(name))
                         .Anchors({0, 0}, {1, 1})
                         .Pos(0, -35)
                         .Size(-100, -830)
                         .BindObject(panel)
                         .Children({ui::ScrollView("Scroll", 20).Stretch().Bind(scroll)}));
}

// Three cards form a row: at x -290, 0 and 290 with a width of 270 they leave gaps of 20 and reach
// from -425 to 425, inside the dialog's 940. The title is not moved from, since it both names the
// panel and fills the label. The caller's pointer receives the number's Text, which UserProfile
// writes later.
ui::Node StatCard(std::string title, float x, Text*& value) {
    return std::move(ui::Panel(title + "Card", Palette::card, 28)
                         .Anchor({0.5f, 1})
                         .Pos(x, -1080)
                         .Size(270, 240)
                         .Children({
                             ui::Label(title, 34, Theme::textDim)
                                 .Pos(0, 60)
                                 .Size(250, 90)
                                 .With<Text>([](Text& t) { t.wordWrap = true; }),
                             ui::Label("0", 72, Theme::text).Pos(0, -40).Size(250, 100).Bind(value),
                         }));
}

}  // namespace

// A row has two faces: Entry, with rank, avatar, name and score, and LoadMore, a button over the
// same area that starts hidden. The rank number and the rank icon also share one spot. The name
// starts at 340 and is 330 wide, so it ends at 670; the score ends at 980 - 40 = 940 and is 260
// wide, so it begins at 680. That leaves 10 between them, so widening either one means moving the
// other.
LeaderboardCell& BuildLeaderboardRow(Transform* parent) {
    LeaderboardCell* cell = nullptr;
    GameObject* entry = nullptr;
    GameObject* more = nullptr;
    Text *rank = nullptr, *name = nullptr, *score = nullptr;
    Image *avatar = nullptr, *icon = nullptr;
    Button *moreButton = nullptr, *watchButton = nullptr;
    GameObject* watch = nullptr;
    ui::Panel("Row", Palette::card, 28)
        .Size(kRowWidth, kRowHeight)
        .Preferred(kRowWidth, kRowHeight)
        .With<LeaderboardCell>()
        .Bind(cell)
        .Children({
            ui::Empty("Entry").Stretch().BindObject(entry).Children({
                ui::Label("", 56, Theme::text)
                    .Anchor({0, 0.5f})
                    .Pos(95, 0)
                    .Size(150, 100)
                    .Bind(rank),
                ui::Image("RankIcon")
                    .Anchor({0, 0.5f})
                    .Pos(95, 0)
                    .Size(110, 110)
                    .Active(false)
                    .Bind(icon),
                ui::Image("Avatar")
                    .Anchor({0, 0.5f})
                    .Pos(250, 0)
                    .Size(130, 130)
                    .With<Image>([](Image& i) { i.sprite = Sprite::Shape(SpriteShape::Circle); })
                    .Bind(avatar),
                AlignedLabel("", 48, Theme::text, TextAlignment::Left)
                    .Anchor({0, 0.5f})
                    .Pivot({0, 0.5f})
                    .Pos(340, 0)
                    .Size(330, 80)  // clear of the score on the right
                    .Bind(name),
                AlignedLabel("", 38, Theme::textDim, TextAlignment::Right)
                    .Anchor({1, 0.5f})
                    .Pivot({1, 0.5f})
                    .Pos(-40, 0)
                    .Size(260, 130)
                    .Bind(score),
                // At the row's end when the board keeps the entry's run; the score and the
                // name make room for it then.
                WatchButton().Anchor({1, 0.5f}).Pos(-100, 0).Active(false).BindObject(watch).Bind(
                    watchButton),
            }),
            ui::Button("LOAD MORE", Theme::accent)
                .Stretch(10)
                .Active(false)
                .BindObject(more)
                .Bind(moreButton),
        })
        .Build(parent);
    // Names come from other players: shown as typed, never read as colour tags, and set
    // smaller rather than wrapped when long.
    name->richText = false;
    name->minFontSize = 24;
    cell->Entry = entry;
    cell->LoadMore = more;
    cell->Rank = rank;
    cell->Name = name;
    cell->Score = score;
    cell->ProfilePic = avatar;
    cell->RankIcon = icon;
    cell->Watch = watch;
    cell->watchRoom = {140, 130};
    // The handlers outlive this function, so they hold a Ref to the cell and test it before the
    // call. A click with no cell left does nothing.
    Ref<LeaderboardCell> self(cell);
    moreButton->onClick += [self] {
        if (self) self->LoadNewEntries();
    };
    watchButton->onClick += [self] {
        if (self) self->WatchEntry();
    };
    return *cell;
}

// Wraps the builder in a function, so a row made from the prefab comes out of BuildLeaderboardRow
// with its own pieces and click handlers, and a change there reaches the lists and the player's
// row alike.
Prefab<LeaderboardCell> LeaderboardRowPrefab() {
    return Prefab<LeaderboardCell>(
        [](Transform* parent) -> LeaderboardCell& { return BuildLeaderboardRow(parent); });
}

// Two sets of names meet here: the level list, tab and handlers belong to the NORMAL board, the
// streak ones to COLOR. The normal list is the one visible at the start, since StreakRanking is
// built inactive.
LeaderboardScreen BuildLeaderboardScreen(Transform& canvas, UserProfile* profile) {
    LeaderboardScreen s;
    Engine::BuildScope scope;
    GameObject *levelPanel = nullptr, *streakPanel = nullptr, *ownRow = nullptr,
               *closeButton = nullptr;
    ScrollRect *levelScroll = nullptr, *streakScroll = nullptr;
    Text* status = nullptr;

    // Bind writes into members of `s` and into locals of this function, so both must stay in place
    // until Build is done.
    s.root =
        &ui::Panel("Leaderboard", kBoardBacking, 0)
             .Stretch()
             .Children({
                 RoundButton("BackButton", "<").Anchor({0, 1}).Pos(130, -140).Bind(s.backButton),
                 ui::Label("LEADERBOARD", 80, Theme::text)
                     .Anchor({0.5f, 1})
                     .Pos(40, -140)
                     .Size(700, 140)
                     .With<Text>([](Text& t) { t.wordWrap = false; }),
                 Tab("NORMAL", 0, Theme::accent).Anchor({0.5f, 1}).Pos(-235, -330).Bind(s.levelTab),
                 Tab("COLOR", 1, Theme::accentColorMode)
                     .Anchor({0.5f, 1})
                     .Pos(235, -330)
                     .Bind(s.streakTab),
                 RankingPanel("LevelRanking", levelPanel, levelScroll),
                 RankingPanel("StreakRanking", streakPanel, streakScroll).Active(false),
                 ui::Empty("PlayerRow")
                     .Anchor({0.5f, 0})
                     .Pos(0, 250)
                     .Size(kRowWidth, kRowHeight)
                     .BindObject(ownRow),
                 ui::Empty("Loading")
                     .Anchors({0, 0}, {1, 1})
                     .Pos(0, -35)
                     .Size(-100, -830)
                     .Active(false)
                     .With<LeaderboardLoader>()
                     .Bind(s.loader)
                     .Children({
                         ui::Panel("Card", Palette::card).Stretch(),
                         ui::Label("Loading Legends..!!", 56, Theme::text)
                             .Pos(0, 120)
                             .Size(820, 300)
                             .Bind(status),
                         ui::Button("CLOSE", Theme::accent)
                             .Pos(0, -160)
                             .Size(460, Theme::buttonHeight)
                             .Active(false)
                             .BindObject(closeButton),
                     }),
             })
             .Build(&canvas);

    // The player's row is the same kind of row as in the lists, built into the empty holder at the
    // foot of the board. It needs a Build of its own because its parent exists only after the
    // first one.
    LeaderboardCell& own = BuildLeaderboardRow(&ownRow->transform());
    own.GetComponent<Image>()->color = kOwnRow;
    // Set before LoadMineDefaultEntry, so the cell already has the profile when it fills its first
    // entry.
    own.profile = profile;
    own.LoadMineDefaultEntry();

    // The loader is given its status text and its close button, which starts hidden. A click on
    // that button goes through UpdateLoadingPanel(false) instead of switching the overlay off
    // directly, so the loader takes part in its own closing.
    s.loader->statusText = status;
    s.loader->closeButton = closeButton;
    Ref<LeaderboardLoader> loader(s.loader);
    closeButton->GetComponent<Button>()->onClick += [loader] {
        if (loader) loader->UpdateLoadingPanel(false);
    };

    GameObject& managerObject = GameObject::Create("LeaderboardManager", &canvas);
    LeaderboardManager& m = managerObject.AddComponent<LeaderboardManager>();
    s.manager = &m;
    m.LCell = LeaderboardRowPrefab();
    m.LevelRankingPanel = levelPanel;
    m.StreakRankingPanel = streakPanel;
    m.LevelRankingScrollRect = levelScroll;
    m.StreakRankingScrollRect = streakScroll;
    // Rows belong under the scroll view's content, not under the scroll view itself, since the
    // content is the part that scrolls.
    m.LevelRankingParent = &levelScroll->content->transform();
    m.StreakRankingParent = &streakScroll->content->transform();
    m.PlayerInfo = &own;
    m.LoadingPanel = s.loader;
    m.userProfile = profile;

    Ref<LeaderboardManager> manager(&m);
    // Each list reports to a handler of its own, so the manager knows which board moved without
    // comparing scroll views. The Ref matters because the manager and the screen are separate
    // objects, and one may go before the other.
    levelScroll->onValueChanged += [manager](Vector2 p) {
        if (manager) manager->OnLevelScroll(p);
    };
    streakScroll->onValueChanged += [manager](Vector2 p) {
        if (manager) manager->OnStreakScroll(p);
    };
    s.levelTab->onClick += [manager] {
        if (manager) manager->OnLevelRankingLoad();
    };
    s.streakTab->onClick += [manager] {
        if (manager) manager->OnStreakRankingLoad();
    };
    return s;
}

// The picker is a hidden sibling of the dialog with a shade of its own, so it can be opened and
// closed while the dialog stays as it is. Views left null in `menu` are tolerated: the loop below
// tests the two images, and UserProfile tests its views before writing to them.
ProfileScreen BuildProfileScreen(Transform& canvas, const ProfileMenuViews& menu) {
    ProfileScreen s;
    Engine::BuildScope scope;
    GameObject* picker = nullptr;
    Image *mainPic = nullptr, *selection = nullptr;
    Text *normal = nullptr, *color = nullptr, *multiplier = nullptr;
    Button *prev = nullptr, *next = nullptr, *select = nullptr, *pickerClose = nullptr;
    Button *watchNormal = nullptr, *watchColor = nullptr;
    Text* watchLabel = nullptr;

    s.root =
        &ui::Empty("Profile")
             .Stretch()
             .Children({
                 Shade("Shade"),
                 ui::Panel("ProfileDialog", kDialogBacking)
                     .Size(940, 1860)
                     .BindObject(s.dialog)
                     .Children({
                         ui::Label("PROFILE", Theme::titleSize, Theme::text)
                             .Anchor({0.5f, 1})
                             .Pos(0, -120)
                             .Size(700, 140),
                         RoundButton("CloseButton", "\xC3\x97")
                             .Anchor({1, 1})
                             .Pos(-110, -110)
                             .Bind(s.closeButton),
                         ui::Node("Avatar")
                             .Anchor({0.5f, 1})
                             .Pos(0, -420)
                             .Size(320, 320)
                             .With<Image>()
                             .Bind(mainPic)
                             .With<Button>()
                             .Bind(s.avatarButton),
                         ui::Label("Tap the face to change it", 36, Theme::textDim)
                             .Anchor({0.5f, 1})
                             .Pos(0, -625)
                             .Size(800, 60),
                         ui::InputField("Your name")
                             .Anchor({0.5f, 1})
                             .Pos(0, -790)
                             .Size(720, Theme::buttonHeight)
                             .Bind(s.nameField),
                         StatCard("NORMAL BEST", -290, normal),
                         StatCard("COLOR BEST", 0, color),
                         StatCard("BEST MULTIPLIER", 290, multiplier),
                         // Each mode's kept best can be watched: a row of its own under the
                         // cards, its buttons centred whichever are shown.
                         ui::Label("", 36, Theme::textDim)
                             .Anchor({0.5f, 1})
                             .Pos(0, -1270)
                             .Size(800, 60)
                             .Bind(watchLabel),
                         ui::Empty("WatchRow")
                             .Anchor({0.5f, 1})
                             .Pos(0, -1390)
                             .Size(860, Theme::buttonHeight)
                             .With<HorizontalLayoutGroup>([](HorizontalLayoutGroup& g) {
                                 // Two buttons of 400 and this gap make 840, inside the row's 860,
                                 // so a wider button or gap needs a wider row.
                                 g.spacing = 40;
                                 g.childAlignment = TextAnchor::MiddleCenter;
                             })
                             .Children({
                                 WatchBestButton("NORMAL", Theme::accent).Bind(watchNormal),
                                 WatchBestButton("COLOR", Theme::accentColorMode).Bind(watchColor),
                             }),
                         ui::Button("SAVE", Theme::accent)
                             .Anchor({0.5f, 0})
                             .Pos(0, 150)
                             .Size(600, Theme::buttonHeight)
                             .Bind(s.saveButton),
                     }),
                 ui::Empty("AvatarPicker")
                     .Stretch()
                     .Active(false)
                     .BindObject(picker)
                     .Children({
                         Shade("Shade"),
                         ui::Panel("PickerDialog", Theme::panel.WithAlpha(1))
                             .Size(900, 1000)
                             .BindObject(s.pickerDialog)
                             .Children({
                                 ui::Label("CHOOSE AVATAR", 56, Theme::text)
                                     .Anchor({0.5f, 1})
                                     .Pos(0, -110)
                                     .Size(800, 120),
                                 RoundButton("CloseButton", "\xC3\x97")
                                     .Anchor({1, 1})
                                     .Pos(-100, -100)
                                     .Bind(pickerClose),
                                 ui::Image("Selection").Pos(0, 40).Size(380, 380).Bind(selection),
                                 RoundButton("Previous", "<").Pos(-340, 40).Bind(prev),
                                 RoundButton("Next", ">").Pos(340, 40).Bind(next),
                                 ui::Button("SELECT", Theme::accent)
                                     .Anchor({0.5f, 0})
                                     .Pos(0, 140)
                                     .Size(560, Theme::buttonHeight)
                                     .Bind(select),
                             }),
                     }),
             })
             .Build(&canvas);

    GameObject& profileObject = GameObject::Create("UserProfile", &canvas);
    UserProfile& p = profileObject.AddComponent<UserProfile>();
    s.profile = &p;
    // AvatarAt gives null while this list is empty, so it is filled here, ahead of the first
    // refresh.
    p.profilePics = GenerateAvatars();
    p.UserName = s.nameField;
    p.MainProfilePic = mainPic;
    p.MenuProfilePic = menu.MenuProfilePic;
    p.MenuButtonProfilePic = menu.MenuButtonProfilePic;
    p.SelectionPP = selection;
    p.profilePicPanel = picker;
    p.NormalScore = normal;
    p.ColorScore = color;
    p.Multiplier = multiplier;
    // UserProfile keeps the objects and not the buttons, since OnStatsUpdated shows and hides them
    // with SetActive.
    if (watchNormal) p.WatchNormal = &watchNormal->gameObject();
    if (watchColor) p.WatchColor = &watchColor->gameObject();
    p.WatchLabel = watchLabel;
    p.NormalScoreMM = menu.NormalScoreMM;
    p.ColorScoreMM = menu.ColorScoreMM;
    p.MenuMoney = menu.MenuMoney;
    // The menu's avatar circles become pictures.
    for (Image* image : {menu.MenuProfilePic, menu.MenuButtonProfilePic})
        if (image) image->color = Color::White();

    Ref<UserProfile> profile(&p);
    // Joins a button to one action on the profile and skips a null button. The Ref is copied and
    // the action moved into the handler, so nothing in it refers to this function's locals after
    // the return.
    auto on = [profile](Button* button, std::function<void(UserProfile&)> action) {
        if (!button) return;
        button->onClick += [profile, action = std::move(action)] {
            if (profile) action(*profile);
        };
    };
    // Closing leads back to the menu and saves nothing; SAVE is the button that calls
    // UpdateProfile. In the picker the arrows browse, SELECT puts the face on the dialog, and the
    // close button just hides the picker.
    on(s.closeButton, [](UserProfile& u) { u.OnDisableProfilePanel(); });
    on(s.saveButton, [](UserProfile& u) { u.UpdateProfile(); });
    on(s.avatarButton, [](UserProfile& u) { u.StatusProfilePicPanel(true); });
    on(prev, [](UserProfile& u) { u.ChangeProfilePicture(false); });
    on(next, [](UserProfile& u) { u.ChangeProfilePicture(true); });
    on(select, [](UserProfile& u) { u.SetProfilePicture(); });
    on(pickerClose, [](UserProfile& u) { u.OnDisableAvatarSelectionPanel(); });
    on(watchNormal, [](UserProfile& u) { u.WatchBest(GameMode::Normal); });
    on(watchColor, [](UserProfile& u) { u.WatchBest(GameMode::Color); });
    return s;
}

}  // namespace kolvant
