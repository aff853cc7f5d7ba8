// The leaderboard service: ranking, one entry per player, bounds, persistence.
#include "services_fixture.h"

namespace kolvant {
namespace {

using testing::ServicesTest;

// Ranks are checked first as plain text, then boards are driven through the service hub on a real
// store. Uploads go in under the local player, and queries read them back by page, by count and as
// the personal entry, also after a restart. Uploads overlapping in flight must each keep their own
// texts, and input out of bounds must end in a faulted task with a message.
TEST(LeaderboardEntryTest, RanksTakeTheirEnglishOrdinalSuffix) {
    // 11, 12 and 13 take "th" in spite of their last digit, and so do 111 and 112, while 101 goes
    // back to "st".
    const std::pair<int, const char*> cases[] = {
        {1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},   {11, "11th"},
        {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"}, {23, "23rd"},
        {111, "111th"}, {112, "112th"}, {101, "101st"}, {0, "0th"},
    };
    for (auto [rank, text] : cases) {
        LeaderboardEntry e;
        e.Rank = rank;
        EXPECT_EQ(e.RankSuffix(), text);
    }
}

TEST_F(ServicesTest, BoardsRankKeepTheLatestUploadAndPersist) {
    auto& lb = hub->leaderboards();
    const std::string board = settings.normalBoardKey;
    // These rows go straight into the table because the service uploads only as the local player.
    // The last value is the upload order, 1 and 2.
    auto& store = hub->store();
    // Two other players' entries, as other devices would have uploaded them.
    for (auto [player, name, score, seq] :
         {std::tuple{"p1", "Ann", 50, 1}, std::tuple{"p2", "Bob", 30, 2}})
        store.Exec("INSERT INTO leaderboard_entries VALUES(?, ?, ?, ?, '3', 0, ?)",
                   {board, std::string(player), std::string(name), int64_t(score), int64_t(seq)});

    Ok(lb.UploadNewEntry(board, "Me", 40, "5"));
    // The lower score wins because it is later. The board becomes 50, 30, 10 with this player
    // third; keeping the best score of 40 would have made the rank 2.
    Ok(lb.UploadNewEntry(board, "Me", 10, "7"));  // the latest upload replaces the first
    Ok(lb.UploadNewEntry(settings.colorBoardKey, "Me", 99, "7"));

    Restart();
    // The service is taken from the hub again, as the reference from before the restart must not
    // be used.
    auto& again = hub->leaderboards();
    auto top = Ok(again.GetEntries(board, {0, 5, LeaderboardTimePeriod::AllTime, ""}));
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].Username, "Ann");
    EXPECT_EQ(top[2].Username, "Me");
    EXPECT_EQ(top[2].Score, 10);
    EXPECT_EQ(top[2].Extra, "7");
    EXPECT_EQ(top[2].Rank, 3);
    EXPECT_TRUE(top[2].IsMine());
    EXPECT_FALSE(top[0].IsMine());

    // Skipping one and taking one gives rank 2, so ranks count from the top of the board and not
    // from the start of the page.
    auto page = Ok(again.GetEntries(board, {1, 1, LeaderboardTimePeriod::AllTime, ""}));
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].Rank, 2);
    EXPECT_EQ(Ok(again.GetEntryCount(board)), 3);
    EXPECT_EQ(Ok(again.GetPersonalEntry(board)).Rank, 3);

    EXPECT_TRUE(Ok(again.DeleteEntry(board)));
    EXPECT_EQ(Ok(again.GetEntryCount(board)), 2);
    // Having no entry is not an error: the task succeeds with rank 0.
    const auto none = Ok(again.GetPersonalEntry(board));
    EXPECT_EQ(none.Rank, 0);
    EXPECT_EQ(Ok(again.GetEntryCount(settings.colorBoardKey)), 1);  // the other board is untouched
}

TEST_F(ServicesTest, UploadsInFlightTogetherLandWithTheirOwnTexts) {
    auto& lb = hub->leaderboards();
    const std::string boards[] = {settings.normalBoardKey, settings.colorBoardKey};
    // More at once than a game over sends, one of them failed by going offline for it.
    std::vector<Task<bool>> sent;
    for (int i = 0; i < 7; ++i) {
        // Only upload 4 is sent while offline. The switch is back on before any result is awaited,
        // so an upload's fate is settled when it is sent.
        hub->controls().SetOffline(i == 4);
        sent.push_back(lb.UploadNewEntry(boards[i % 2], "Player number " + std::to_string(i),
                                         100 + i, std::to_string(i)));
    }
    hub->controls().SetOffline(false);
    for (size_t i = 0; i < sent.size(); ++i) {
        Await(sent[i]);
        EXPECT_EQ(sent[i].IsCompletedSuccessfully(), i != 4) << i;
    }
    // Even numbers go to the normal board and odd ones to the colour board, so the last uploads
    // are 6 and 5, with scores 106 and 105.
    const std::pair<int, const char*> last[] = {{6, "Player number 6"}, {5, "Player number 5"}};
    for (int b = 0; b < 2; ++b) {
        const LeaderboardEntry mine = Ok(lb.GetPersonalEntry(boards[b]));
        EXPECT_EQ(mine.Username, last[b].second);
        EXPECT_EQ(mine.Score, 100 + last[b].first);
        EXPECT_EQ(mine.Extra, std::to_string(last[b].first));
    }
    // And again, in the room the first ones left.
    Ok(lb.UploadNewEntry(boards[0], "Al", 7, "1"));
    const LeaderboardEntry again = Ok(lb.GetPersonalEntry(boards[0]));
    EXPECT_EQ(again.Username, "Al");
    EXPECT_EQ(again.Extra, "1");
    EXPECT_EQ(lb.PlayerIdentity(), hub->store().GetMeta("leaderboard.player").value_or(""));
}

TEST_F(ServicesTest, BadUploadsAreErrors) {
    auto& lb = hub->leaderboards();
    const std::string key = settings.normalBoardKey;
    struct Case {
        std::string key, name, extra;
        int64_t score;
    };
    // Each row breaks one rule: a malformed key, an empty name, 65 characters, a control
    // character, invalid UTF-8, an extra of 101 characters, and a score one past the 32-bit
    // maximum. The score is passed as 64 bits so that it arrives unwrapped.
    const Case cases[] = {
        {"not-a-key", "Me", "0", 1},
        {key, "", "0", 1},
        {key, std::string(65, 'a'), "0", 1},
        {key, "Me\n", "0", 1},
        {key, "\xff\xfe", "0", 1},
        {key, "Me", std::string(101, 'x'), 1},
        {key, "Me", "0", int64_t(INT32_MAX) + 1},
    };
    for (const auto& c : cases) {
        auto t = lb.UploadNewEntry(c.key, c.name, c.score, c.extra);
        Await(t);
        EXPECT_TRUE(t.IsFaulted()) << c.name;
        EXPECT_FALSE(t.Error().message.empty());
    }
    EXPECT_TRUE(
        Ok(lb.UploadNewEntry(key, std::string(64, 'a'), INT32_MAX, "")));  // the bounds hold
    EXPECT_TRUE(Ok(lb.UploadNewEntry(key, "Zoë", 1, "13")));
    // A negative number of entries to skip is refused, not taken as zero.
    auto query = lb.GetEntries(key, {-1, 5, LeaderboardTimePeriod::AllTime, ""});
    Await(query);
    EXPECT_TRUE(query.IsFaulted());

    hub->controls().SetOffline(true);
    std::string error;
    lb.GetEntryCount(key).Then([](const int&) {},
                               [&](const ServiceError& e) { error = e.message; });
    // The error arrives only as frames run, and the callback writes to a local, so the frames must
    // pass before the check.
    Frames(5);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kolvant
