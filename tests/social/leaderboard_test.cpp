// The boards: rows and the player's row, loads growing by five with reused rows, the load-more
// row, offline and failing loads, the overlay's timeout, submissions and the reset.
#include <fmt/format.h>

#include "engine/ui/button.h"
#include "run/run_record.h"
#include "run/run_tape.h"
#include "social/button_status.h"
#include "social_fixture.h"

namespace kolvant {
namespace {

using testing::SocialTest;

// Names the two board keys by the scores they hold. The Level tab loads the normal board and the
// Streak tab loads the color board.
class LeaderboardTest : public SocialTest {
protected:
    const std::string& normal() const { return settings.normalBoardKey; }
    const std::string& color() const { return settings.colorBoardKey; }
};

TEST_F(LeaderboardTest, RowShowsRankIconOrOrdinalNameScoreAndAvatar) {
    LeaderboardCell& cell = testing::BuildCell(nullptr);
    cell.profile = profile;
    struct Case {
        int rank;
        bool icon;
        const char* text;
    };
    // One cell goes through all the cases, so each update has to undo the one before: moving from
    // rank 3 to 4 must hide the icon and bring the text back. 11 and 112 take "th" despite their
    // last digits, while 22 takes "nd".
    for (Case c :
         {Case{1, true, "1st"}, Case{2, true, "2nd"}, Case{3, true, "3rd"}, Case{4, false, "4th"},
          Case{11, false, "11th"}, Case{22, false, "22nd"}, Case{112, false, "112th"}}) {
        LeaderboardEntry e;
        e.Username = "Bob";
        e.Rank = c.rank;
        e.Score = 77;
        e.Extra = "5";
        cell.UpdateLeaderboardCell(e, LeaderboardType::Color);
        SCOPED_TRACE(c.rank);
        EXPECT_EQ(cell.RankIcon->gameObject().activeSelf(), c.icon);
        EXPECT_EQ(cell.Rank->gameObject().activeSelf(), !c.icon);
        if (c.icon) {
            EXPECT_EQ(cell.RankIcon->sprite, rankIcons[static_cast<size_t>(c.rank - 1)]);
        }
        // The ordinal is written even for the top three, where the icon hides it.
        EXPECT_EQ(cell.Rank->text, c.text);
        EXPECT_EQ(cell.Name->text, "Bob");
        EXPECT_EQ(cell.Score->text, "Best Score \n77");
        // Extra carries the avatar index as text, so "5" picks avatars[5].
        EXPECT_EQ(cell.ProfilePic->sprite, avatars[5]);
        EXPECT_EQ(cell.LType, LeaderboardType::Color);
        EXPECT_TRUE(cell.Entry->activeSelf());
        EXPECT_FALSE(cell.LoadMore->activeSelf());
    }

    LeaderboardEntry mine;
    mine.Username = "Alice";
    mine.Rank = 9;
    mine.isMine = true;
    cell.UpdateLeaderboardCell(mine, LeaderboardType::Normal);
    EXPECT_EQ(cell.Name->text, "Alice (YOU)");

    // The default row replaces the rank 9 just shown. The entry before it had an empty Extra, so
    // avatar 3 has to come from the profile and not from what the row held.
    cell.LoadMineDefaultEntry();
    EXPECT_EQ(cell.Rank->text, "N/A");
    EXPECT_EQ(cell.Score->text, "Best Score");
    EXPECT_EQ(cell.Name->text, "Alice (YOU)");
    EXPECT_EQ(cell.ProfilePic->sprite, avatars[3]);
    EXPECT_TRUE(cell.Rank->gameObject().activeSelf());
    EXPECT_FALSE(cell.RankIcon->gameObject().activeSelf());
}

TEST_F(LeaderboardTest, AvatarTextFromTheBoardOutsideTheListShowsAvatarZero) {
    const std::pair<const char*, int> cases[] = {
        {"0", 0},
        {"13", 13},
        {"7", 7},
        {"14", 0},
        {"-1", 0},
        {"", 0},
        {"abc", 0},
        {" 3", 0},
        {"3x", 0},
        {"+3", 0},
        {"99999999999999", 0},
    };
    // With 14 avatars the valid indexes are 0 to 13, and the whole text must be plain digits.
    // Signs, spaces, trailing letters and numbers too large for an int are rejected as a whole,
    // and 14 becomes 0 instead of being clamped to 13.
    for (auto [extra, expected] : cases) EXPECT_EQ(ParseAvatarIndex(extra, 14), expected) << extra;

    LeaderboardCell& cell = testing::BuildCell(nullptr);
    cell.profile = profile;
    LeaderboardEntry e;
    e.Rank = 5;
    e.Extra = "42";
    cell.UpdateLeaderboardCell(e, LeaderboardType::Normal);
    // The same fallback seen through a row: 42 is a well-formed number but lies past the end of
    // the list.
    EXPECT_EQ(cell.ProfilePic->sprite, avatars[0]);
}

TEST_F(LeaderboardTest, LoadsGrowByFiveReuseRowsAndEndWithALoadMoreRow) {
    SeedBoard(normal(), 12);
    boards->OnLevelRankingLoad();
    EXPECT_TRUE(loader->gameObject().activeSelf());
    EXPECT_EQ(loader->statusText->text, "Loading Legends..!!");
    Settle();

    Transform* parent = boards->LevelRankingParent.get();
    auto rows = Rows(parent);
    ASSERT_EQ(rows.size(), 6u);  // top 5 and the load-more row (12 entries >= 5 rows)
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[static_cast<size_t>(i)]->Name->text, fmt::format("Player{}", i));
    EXPECT_FALSE(rows[5]->Entry->activeSelf());
    EXPECT_TRUE(rows[5]->LoadMore->activeSelf());
    // levelEntries holds the size of the next request: 5 were asked for, so it now stands at 10.
    // The other tab keeps its own number.
    EXPECT_EQ(boards->levelEntries, 10);
    EXPECT_EQ(boards->streakEntries, 5);
    EXPECT_FALSE(loader->gameObject().activeSelf());
    // The rows are in and the overlay is gone, but isLoading stays set for a while and holds back
    // loads started by scrolling.
    EXPECT_TRUE(boards->isLoading);
    // The player has no entry yet: the own row shows the default.
    EXPECT_EQ(boards->PlayerInfo->Rank->text, "N/A");

    rows[5]->LoadMore->GetComponent<Button>()->Press();
    Settle();
    auto again = Rows(parent);
    ASSERT_EQ(again.size(), 11u);
    // Compares pointers, so rows must be the same objects and not equal copies. Row 5, the
    // load-more row a moment ago, now has to show the sixth player, and a new row at index 10
    // takes over its former part.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(again[i], rows[i]) << "row " << i << " reused";
    EXPECT_TRUE(again[5]->Entry->activeSelf());
    EXPECT_EQ(again[9]->Name->text, "Player9");
    EXPECT_TRUE(again[10]->LoadMore->activeSelf());
    EXPECT_EQ(boards->levelEntries, 15);

    // isLoading clears 3 seconds after the entries arrived.
    Frames(250);
    // The tests run 100 frames to the second, so 250 frames are 2.5 seconds and the flag must
    // still be set. The 60 that follow bring it to 3.1 seconds.
    EXPECT_TRUE(boards->isLoading);
    Frames(60);
    EXPECT_FALSE(boards->isLoading);
}

TEST_F(LeaderboardTest, BoardWithExactlyAsManyEntriesAsRowsStillGetsALoadMoreRow) {
    SeedBoard(color(), 5);
    boards->OnStreakRankingLoad();
    Settle();
    auto rows = Rows(boards->StreakRankingParent.get());
    // Five entries against five rows is enough, because the comparison is "at least". A board that
    // is already shown in full therefore still ends with the load-more row.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_TRUE(rows[5]->LoadMore->activeSelf());
    EXPECT_FALSE(boards->LevelRankingPanel->activeSelf());
    EXPECT_TRUE(boards->StreakRankingPanel->activeSelf());

    // Fewer entries than rows: the surplus rows are hidden, none is destroyed.
    hub->store().Exec("DELETE FROM leaderboard_entries WHERE player IN ('p3', 'p4')", {});
    // The rows were deleted behind the board's back, so the list changes with the next load.
    // Load() works on the tab that is open, here Streak.
    boards->Load();
    Settle();
    auto after = Rows(boards->StreakRankingParent.get());
    ASSERT_EQ(after.size(), 6u);
    // The three entries left are fewer than the six rows in the list, so rows 3 to 5 are switched
    // off, including the one that offered to load more.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(after[i]->gameObject().activeSelf(), i < 3) << i;
}

TEST_F(LeaderboardTest, PlayersOwnEntryFillsTheirRow) {
    SeedBoard(normal(), 3, 100);
    // The two flags choose the normal and the color board. The submission has to settle before the
    // load, or the player's own entry would not be there to find.
    boards->Submit(true, true);
    Settle();
    boards->OnLevelRankingLoad();
    Settle();
    EXPECT_EQ(boards->PlayerInfo->Rank->text, "4th");  // 40 sits behind 100, 99 and 98
    EXPECT_EQ(boards->PlayerInfo->Name->text, "Alice (YOU)");
    EXPECT_EQ(boards->PlayerInfo->ProfilePic->sprite, avatars[3]);
    auto rows = Rows(boards->LevelRankingParent.get());
    ASSERT_EQ(rows.size(), 5u);  // 4 entries and the load-more row (count 4 >= 4 rows)
    EXPECT_EQ(rows[3]->Name->text, "Alice (YOU)");
}

TEST_F(LeaderboardTest, OfflineTabShowsTheOfflineTextAndLeavesTheListAlone) {
    SeedBoard(normal(), 7);
    boards->OnLevelRankingLoad();
    Settle();
    // Keeps the row pointers, and the name is copied as a string, so the checks below can tell a
    // rebuilt list from one that was merely refilled.
    const auto before = Rows(boards->LevelRankingParent.get());
    const std::string firstName = before[0]->Name->text;

    hub->controls().SetOffline(true);
    boards->OnLevelRankingLoad();
    Settle();
    EXPECT_EQ(loader->statusText->text, "You're Offline.\n Please Reconnect !");
    EXPECT_TRUE(loader->gameObject().activeSelf());
    // No request is under way that could close the overlay later, so the player needs the button
    // to leave it.
    EXPECT_TRUE(closeButton->activeSelf());
    EXPECT_FALSE(loader->isFetching);
    EXPECT_EQ(Rows(boards->LevelRankingParent.get()), before);
    EXPECT_EQ(before[0]->Name->text, firstName);
    EXPECT_EQ(boards->levelEntries, 10);  // nothing was requested
}

// A load asks for the entries and for the player's own entry, and both may fail. The second case
// checks that two failures still give a single logged error and a single message.
TEST_F(LeaderboardTest, AFailedLoadShowsTheRetryTextOnceAndScrollingMayLoadAgain) {
    struct Case {
        const char* what;
        std::vector<const char*> failing;
    };
    const Case cases[] = {
        {"the entries", {"leaderboard.entries"}},
        {"the entries and the own entry", {"leaderboard.entries", "leaderboard.personal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is compared as a whole further down, so messages of the previous case must be
        // gone.
        log.Clear();
        for (const char* op : c.failing)
            hub->controls().Inject(op, InjectedFailure::Fault, 503, "Board down");
        boards->OnLevelRankingLoad();
        Settle();
        EXPECT_EQ(loader->statusText->text, "Something went wrong!\nPlease try again later.");
        EXPECT_TRUE(closeButton->activeSelf());
        EXPECT_EQ(log.Messages(LogLevel::Error), std::vector<std::string>{"(503) Board down"});
        // 400 frames are four seconds, past the three after which isLoading clears. Were it to
        // stay set after a failure, scrolling could not start another load.
        Frames(400);
        EXPECT_FALSE(boards->isLoading) << "the board is not left loading";
    }
}

TEST_F(LeaderboardTest, OverlayTimesOutAfterTenSecondsAndALateAnswerStillShows) {
    SeedBoard(normal(), 2);
    boards->OnLevelRankingLoad();
    // The internet check is on its way already; the board answers only after 15 seconds.
    hub->controls().SetLatencyFrames(1500);
    // 9.9 seconds, just short of the timeout, so the overlay must still be fetching and its close
    // button hidden.
    Frames(990);
    hub->controls().SetLatencyFrames(1);
    EXPECT_TRUE(loader->isFetching);
    EXPECT_FALSE(closeButton->activeSelf());
    // Brings the total to 1010 frames, just past the limit of ten seconds. The board's answer is
    // still on its way.
    Frames(20);
    EXPECT_FALSE(loader->isFetching);
    EXPECT_EQ(loader->statusText->text, "Something went wrong!\nPlease try again.");
    EXPECT_TRUE(closeButton->activeSelf());
    EXPECT_TRUE(loader->gameObject().activeSelf());

    // At 1610 frames the answer due after 1500 has arrived. It fills the list with two entries and
    // the load-more row, and also clears away the timeout message and the close button.
    Frames(600);
    EXPECT_EQ(Rows(boards->LevelRankingParent.get()).size(), 3u);
    EXPECT_FALSE(loader->gameObject().activeSelf());
    EXPECT_FALSE(closeButton->activeSelf());
}

// isFetching guards the overlay: while it is set, a second start changes neither the text nor the
// running timeout. Hiding the overlay clears it, which is why the last start is accepted.
TEST_F(LeaderboardTest, OverlayIgnoresAStartWhileFetchingAndHidingResetsIt) {
    loader->StartLoading("A");
    loader->StartLoading("B");
    EXPECT_EQ(loader->statusText->text, "A");
    loader->UpdateLoadingPanel(false);
    EXPECT_FALSE(loader->isFetching);
    EXPECT_FALSE(closeButton->activeSelf());
    // Eleven seconds exceed the ten of the timeout, so a timer left running would have replaced
    // the text "A".
    Frames(1100);  // the stopped timeout never fires
    EXPECT_EQ(loader->statusText->text, "A");
    loader->StartLoading("B");
    EXPECT_EQ(loader->statusText->text, "B");
}

TEST_F(LeaderboardTest, ScrollingToTheEndLoadsOnlyWhenMovingDownAndNotLoading) {
    GameObject& view = GameObject::Create("View", &boards->LevelRankingPanel->transform());
    auto& scroll = view.AddComponent<ScrollRect>();
    boards->LevelRankingScrollRect = &scroll;
    SeedBoard(normal(), 20);

    // No content to scroll: the view reads as at its end, so only the velocity and isLoading
    // decide.
    scroll.SetVelocity({0, 50});
    boards->OnLevelScroll({0, 0});
    Settle();
    EXPECT_EQ(boards->levelEntries, 5);

    scroll.SetVelocity({0, -50});
    boards->OnLevelScroll({0, 0});
    Settle();
    EXPECT_EQ(boards->levelEntries, 10);
    // Position and velocity still ask for a load, but the one before set isLoading and its three
    // seconds are not over, so the size stays at 10.
    boards->OnLevelScroll({0, 0});  // still loading
    Settle();
    EXPECT_EQ(boards->levelEntries, 10);
}

TEST_F(LeaderboardTest, LateAnswerOfTheOtherTabFillsItsOwnList) {
    SeedBoard(normal(), 3);
    SeedBoard(color(), 2, 500);
    hub->controls().SetLatencyFrames(8);
    boards->OnLevelRankingLoad();
    // At a latency of 8 frames the Level load is still unanswered when the tab changes. Its answer
    // must be matched to the board it was asked for, not to the tab open when it arrives.
    Frames(3);
    boards->OnStreakRankingLoad();
    Settle(60);
    auto level = Rows(boards->LevelRankingParent.get());
    auto streak = Rows(boards->StreakRankingParent.get());
    ASSERT_EQ(level.size(), 4u);  // with the load-more row
    ASSERT_EQ(streak.size(), 3u);
    // The boards are seeded from different top scores, 1000 and 500, so a mixed-up answer would
    // show in the first row.
    EXPECT_EQ(level[0]->Score->text, "Best Score \n1000");
    EXPECT_EQ(level[0]->LType, LeaderboardType::Normal);
    EXPECT_EQ(streak[0]->Score->text, "Best Score \n500");
    EXPECT_EQ(streak[0]->LType, LeaderboardType::Color);
    // Both numbers grow by one step of five from 5, so neither answer was counted for the other
    // tab.
    EXPECT_EQ(boards->levelEntries, 10);
    EXPECT_EQ(boards->streakEntries, 10);
}

TEST_F(LeaderboardTest, SubmitSendsTheRecordWhenOnlineAndNothingWhenOffline) {
    hub->controls().SetOffline(true);
    boards->Submit(true, true);
    Settle();
    hub->controls().SetOffline(false);
    EXPECT_TRUE(Board(normal()).empty());
    EXPECT_TRUE(Board(color()).empty());

    boards->Submit(true, false);
    db->NormalScore = 55;  // read after the internet check, not when asked
    Settle();
    auto n = Board(normal());
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].Username, "Alice");
    EXPECT_EQ(n[0].Score, 55);
    EXPECT_EQ(n[0].Extra, "3");
    // The color board was asked for in the offline call alone, so its emptiness also shows that a
    // submission dropped offline is not kept and sent later.
    EXPECT_TRUE(Board(color()).empty());
}

TEST_F(LeaderboardTest, ABestRefusedForItsRecordGoesUpWithoutItAndOtherFailuresDoNot) {
    RunTape::Install().folder = (dir / "replays").string();
    std::filesystem::create_directories(dir / "replays");
    const struct {
        // The status the first upload is made to fail with. 409, 413 and 422 refuse the record,
        // and the score is then sent again without it; 500 ends the submission.
        int code;
        bool onBoard;
    } cases[] = {{409, true}, {413, true}, {422, true}, {500, false}};
    int score = 60;
    for (const auto& c : cases) {
        // The kept best of the stored score goes up with its record.
        RunRecord kept;
        kept.version = engine->options().version;
        kept.screenWidth = 540;
        kept.screenHeight = 1170;
        // A new score for each case, 61 to 64, shows which upload reached the board. The record
        // carries the same number as the stored score, since it has to belong to the best being
        // submitted.
        kept.score = db->NormalScore = ++score;
        kept.frames.push_back({0.01f, {}});
        std::string error;
        ASSERT_TRUE(SaveRunRecord(
            (dir / "replays" / RunTape::BestFileName(GameMode::Normal)).string(), kept, error))
            << error;
        hub->controls().Inject("leaderboard.upload", InjectedFailure::Fault, c.code);
        boards->Submit(true, false);
        Settle();
        auto n = Board(normal());
        // In the last case the board still holds 63 from the case before while the score is 64, so
        // the comparison fails as expected.
        EXPECT_EQ(!n.empty() && n[0].Score == score, c.onBoard) << c.code;
    }
}

TEST_F(LeaderboardTest, ResetDeletesBothEntriesThenSubmitsTheResetScores) {
    boards->Submit(true, true);
    Settle();
    ASSERT_EQ(Board(color())[0].Score, 25);

    // Logging out sets the scores to 0 and replaces the board entries. A 0 in place of the earlier
    // 25 shows that the old entry was deleted first and not kept as the better score.
    game->LogOutUser(false);
    Settle();
    auto n = Board(normal());
    auto c = Board(color());
    ASSERT_EQ(n.size(), 1u);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(n[0].Score, 0);
    EXPECT_EQ(c[0].Score, 0);
    EXPECT_EQ(c[0].Username, "Alice");
    EXPECT_EQ(c[0].Extra, "3");

    // A failed deletion of the Color entry submits nothing and shows the retry text.
    db->UpdatePlayerData("Id_123", 3, "Alice", 500, 9, 9, 1);
    hub->controls().Inject("leaderboard.delete", InjectedFailure::Fault, 500, "No delete", 2);
    boards->DeleteEntry();
    Settle();
    // The player data was changed just before, so a submission made in spite of the failed
    // deletion would have replaced this 0.
    EXPECT_EQ(Board(color())[0].Score, 0);
    EXPECT_EQ(loader->statusText->text, "Something went wrong!\nPlease try again later.");
}

TEST_F(LeaderboardTest, TabButtonsTakeTheirColoursFromTheOpenTab) {
    const Color on(1, 0, 0, 1), off(0, 0, 1, 1), textOn(1, 1, 0, 1), textOff(0, 1, 0, 1);
    auto make = [&](int index, bool forGameplay) -> ButtonStatus& {
        GameObject& o = GameObject::Create("Tab");
        // Kept inactive while it is put together, so the component wakes with its index, colours,
        // image, button and label in place.
        o.SetActive(false);
        o.AddComponent<Image>();
        o.AddComponent<Button>();
        testing::AddText(&o.transform(), "Label");
        auto& b = o.AddComponent<ButtonStatus>();
        b.ButtonIndex = index;
        b.ForGameplay = forGameplay;
        b.ButtonEnableColor = on;
        b.ButtonDisabledColor = off;
        b.textEnableColor = textOn;
        b.textDisabledColor = textOff;
        o.SetActive(true);
        return b;
    };
    ButtonStatus& level = make(0, false);
    ButtonStatus& streak = make(1, false);
    ButtonStatus& gameplay = make(0, true);
    // A colour outside the on and off pair, so a tab change that wrongly reached this button would
    // be visible even though it shares index 0 with the Level tab.
    gameplay.buttonImage->color = Color(0.3f, 0.3f, 0.3f, 1);

    boards->OnStreakRankingLoad();
    EXPECT_EQ(level.buttonImage->color, off);
    EXPECT_EQ(level.textRef->color, textOff);
    EXPECT_EQ(streak.buttonImage->color, on);
    EXPECT_EQ(streak.textRef->color, textOn);
    EXPECT_EQ(gameplay.buttonImage->color, Color(0.3f, 0.3f, 0.3f, 1));

    // Sent directly to one button: false blocks pressing it and gives its label the disabled
    // colour. The later tab change still recolours the image.
    level.OnGetStatusEvent(false);
    EXPECT_FALSE(level.buttonRef->interactable());
    EXPECT_EQ(level.textRef->color, textOff);

    streak.gameObject().SetActive(false);  // stops listening
    boards->OnLevelRankingLoad();
    // Opening the Level tab would turn this button to its off colour. It keeps the on colour from
    // before because it was deactivated first.
    EXPECT_EQ(streak.buttonImage->color, on);
    EXPECT_EQ(level.buttonImage->color, on);
}

}  // namespace
}  // namespace kolvant
