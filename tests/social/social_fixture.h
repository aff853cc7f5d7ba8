// A small game scene for the boards and the profile panel: the player's record, the game
// manager, the profile panel with 14 avatars, the leaderboard screen with its rows and overlay,
// and recording stand-ins for the notice box, the screen flow and the pop-ups.
#pragma once

#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "player/db_manager.h"
#include "player/game_manager.h"
#include "player/player_links.h"
#include "services/services_fixture.h"
#include "social/leaderboard_cell.h"
#include "social/leaderboard_loader.h"
#include "social/leaderboard_manager.h"
#include "social/social_links.h"
#include "social/user_profile.h"
#include "support/fake_notice.h"

namespace kolvant::testing {

// Keeps every requested state in order and switches nothing, so a test can compare the whole
// sequence, such as exactly {"Menu"} after the profile panel is closed once.
class FakeScreens : public Behaviour, public ScreenFlow {
public:
    std::vector<std::string> states;
    void SetCanvasState(const std::string& state) override { states.push_back(state); }
};

/// Closes at once, as a pop-up whose animation has ended would.
class FakePopUp : public Behaviour, public PopUpPanel {
public:
    // Counts Disable calls alone; opening leaves it unchanged.
    int closes = 0;
    void PopUp(Callback onPoped) override {
        // An empty callback is skipped. The flag passed on is true for opening and false for
        // closing.
        if (onPoped) onPoped(true);
    }
    void Disable(Callback onDisabled) override {
        // Counted before the callback runs, so code inside the callback already sees this closing.
        ++closes;
        if (onDisabled) onDisabled(false);
    }
};

inline Text& AddText(Transform* parent, const std::string& name) {
    return GameObject::Create(name, parent).AddComponent<Text>();
}

// Entry and LoadMore are siblings under the row, so either can be shown while the other is hidden.
// The cell's profile link is left for the caller to set, as BuildBoards does for the player's own
// row.
inline LeaderboardCell& BuildCell(Transform* parent) {
    GameObject& row = GameObject::Create("Row", parent);
    auto& cell = row.AddComponent<LeaderboardCell>();
    GameObject& entry = GameObject::Create("Entry", &row.transform());
    cell.Entry = &entry;
    cell.Rank = &AddText(&entry.transform(), "Rank");
    cell.Name = &AddText(&entry.transform(), "Name");
    cell.Score = &AddText(&entry.transform(), "Score");
    cell.ProfilePic = &GameObject::Create("Avatar", &entry.transform()).AddComponent<Image>();
    cell.RankIcon = &GameObject::Create("RankIcon", &entry.transform()).AddComponent<Image>();
    GameObject& more = GameObject::Create("LoadMore", &row.transform());
    more.SetActive(false);
    cell.LoadMore = &more;
    auto* self = &cell;
    // Goes through the button's own event, so a test can press it as a player would instead of
    // calling the cell directly.
    more.AddComponent<Button>().onClick += [self] { self->LoadNewEntries(); };
    return cell;
}

class SocialTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        PrefsStore::InstallInMemory(*engine);
        // One frame of latency, here and on the hub, keeps a chain of requests well within the 20
        // frames that Settle runs by default.
        settings.latencyFrames = 1;
        hub->controls().SetLatencyFrames(1);

        notice = &GameObject::Create("Notice").AddComponent<FakeNotice>();
        NoticeBox::SetCurrent(notice);
        screens = &GameObject::Create("Screens").AddComponent<FakeScreens>();
        ScreenFlow::SetCurrent(screens);

        db = &GameObject::Create("DB").AddComponent<DBManager>();
        // As the loader hands it over; an unloaded record is never stored.
        db->LoadPlayerDataInDB({});
        // Stops any coroutine still running on the record holder, so none can change the values
        // written on the next line in a later frame.
        db->StopAllCoroutines();
        // The tests rely on these values: avatar 3, name Alice, Normal best 40, Color best 25 and
        // multiplier 7.
        db->UpdatePlayerData("Id_123", 3, "Alice", 500, 40, 25, 7);

        for (int i = 0; i < UserProfile::AvatarCount; ++i) {
            // Each avatar gets its own third argument, from 0.00 for index 0 to 0.13 for index 13,
            // so a test can tell from the sprite which index is shown.
            avatars.push_back(Sprite::Shape(SpriteShape::Circle, 0.01f * static_cast<float>(i)));
        }
        for (int i = 0; i < 3; ++i) rankIcons.push_back(Sprite::Shape(SpriteShape::Ring));

        // Needs the avatars filled above, and must come before BuildBoards, which links the boards
        // to this profile.
        BuildProfile();
        BuildBoards();

        GameObject& gm = GameObject::Create("GameManager");
        // Kept inactive until the last link is set, so the manager becomes active with its
        // profile, boards and medals already in place.
        gm.SetActive(false);
        game = &gm.AddComponent<GameManager>();
        game->userProfile = profile;
        db->profilePanel = profile;
        game->leaderboardManager = boards;
        game->RankIcons = rankIcons;
        gm.SetActive(true);
        Frames(1);
    }

    void TearDown() override {
        // Let every request in flight end: a task still pending when the engine goes keeps
        // its continuations (and what they hold) alive.
        hub->controls().SetLatencyFrames(1);
        Frames(40);
        NoticeBox::SetCurrent(nullptr);
        ScreenFlow::SetCurrent(nullptr);
        ServicesTest::TearDown();
    }

    void BuildProfile() {
        GameObject& o = GameObject::Create("Profile");
        profile = &o.AddComponent<UserProfile>();
        profile->profilePics = avatars;
        profile->UserName = &GameObject::Create("Name", &o.transform()).AddComponent<InputField>();
        auto image = [&](const char* name) {
            return &GameObject::Create(name, &o.transform()).AddComponent<Image>();
        };
        profile->MainProfilePic = image("Main");
        profile->MenuProfilePic = image("Menu");
        profile->MenuButtonProfilePic = image("MenuButton");
        profile->SelectionPP = image("Selection");
        picker = &GameObject::Create("Picker", &o.transform());
        picker->SetActive(false);
        profile->profilePicPanel = picker;
        // The panel and the picker get separate pop-ups, so their closes counters tell which of
        // the two was closed.
        panelPopUp = &o.AddComponent<FakePopUp>();
        pickerPopUp = &picker->AddComponent<FakePopUp>();
        profile->ProfilePanelPopup = panelPopUp;
        profile->AvatarSelectionPopup = pickerPopUp;
        // These three texts hold the bare number, such as "40"; the MM pair below holds the menu
        // form, "Best : 40".
        profile->NormalScore = &AddText(&o.transform(), "Normal");
        profile->ColorScore = &AddText(&o.transform(), "Color");
        profile->Multiplier = &AddText(&o.transform(), "Multiplier");
        profile->NormalScoreMM = &AddText(&o.transform(), "NormalMM");
        profile->ColorScoreMM = &AddText(&o.transform(), "ColorMM");
    }

    void BuildBoards() {
        GameObject& o = GameObject::Create("Leaderboards");
        boards = &o.AddComponent<LeaderboardManager>();
        boards->userProfile = profile;
        // New rows are made by running BuildCell under the list's parent, so each one has the full
        // set of children and a wired load-more button.
        boards->LCell = Prefab<LeaderboardCell>(
            [](Transform* parent) -> LeaderboardCell& { return BuildCell(parent); });
        boards->LevelRankingPanel = &GameObject::Create("LevelPanel", &o.transform());
        boards->StreakRankingPanel = &GameObject::Create("StreakPanel", &o.transform());
        // Rows have a parent of their own inside each panel, so its child count is the number of
        // rows and hiding the panel hides them together.
        boards->LevelRankingParent =
            &GameObject::Create("LevelRows", &boards->LevelRankingPanel->transform()).transform();
        boards->StreakRankingParent =
            &GameObject::Create("StreakRows", &boards->StreakRankingPanel->transform()).transform();
        // Built like a list row but placed outside both lists, so Rows never returns it.
        boards->PlayerInfo = &BuildCell(&o.transform());
        boards->PlayerInfo->profile = profile;
        GameObject& overlay = GameObject::Create("Overlay", &o.transform());
        loader = &overlay.AddComponent<LeaderboardLoader>();
        loader->statusText = &AddText(&overlay.transform(), "Status");
        closeButton = &GameObject::Create("Close", &overlay.transform());
        closeButton->SetActive(false);
        loader->closeButton = closeButton;
        boards->LoadingPanel = loader;
        overlay.SetActive(false);
    }

    /// Other players' entries on a board, best first from `topScore` down by one.
    void SeedBoard(const std::string& board, int count, int topScore = 1000) {
        for (int i = 0; i < count; ++i) {
            // With count 3 and the default top score, p0, p1 and p2 get 1000, 999 and 998. The
            // avatar index is stored as text and wraps after 13, so p14 has "0" again.
            hub->store().Exec("INSERT INTO leaderboard_entries VALUES(?, ?, ?, ?, ?, 0, ?)",
                              {board, fmt::format("p{}", i), fmt::format("Player{}", i),
                               int64_t(topScore - i), std::to_string(i % 14), int64_t(i + 1)});
        }
    }

    // Reads the entries back through the leaderboard service, not from the rows on screen, so it
    // shows what was stored even when no list is open.
    std::vector<LeaderboardEntry> Board(const std::string& key) {
        return Ok(hub->leaderboards().GetEntries(key, {0, 0, LeaderboardTimePeriod::AllTime, ""}));
    }

    // Returns the cells in list order. A load-more row is a cell too, so the size can be one more
    // than the number of entries.
    std::vector<LeaderboardCell*> Rows(Transform* parent) {
        std::vector<LeaderboardCell*> rows;
        for (int i = 0; i < parent->childCount(); ++i)
            rows.push_back(parent->GetChild(i)->gameObject().GetComponent<LeaderboardCell>());
        return rows;
    }

    void Settle(int frames = 20) { Frames(frames); }

    // Plain pointers into the scene, set in SetUp and not to be used after TearDown.
    FakeNotice* notice = nullptr;
    FakeScreens* screens = nullptr;
    DBManager* db = nullptr;
    GameManager* game = nullptr;
    UserProfile* profile = nullptr;
    LeaderboardManager* boards = nullptr;
    LeaderboardLoader* loader = nullptr;
    GameObject* closeButton = nullptr;
    GameObject* picker = nullptr;
    FakePopUp* panelPopUp = nullptr;
    FakePopUp* pickerPopUp = nullptr;
    std::vector<SpritePtr> avatars;
    std::vector<SpritePtr> rankIcons;
};

}  // namespace kolvant::testing
