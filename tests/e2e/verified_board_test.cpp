// A game's best reaches a board that takes only scores its record replays to: the game sends
// the record along, the server replays it, and the record fetched back replays to the score.
#include "e2e_game.h"

namespace kolvant::e2e {
namespace {

TEST_F(OnlineTest, ABestLandsOnAVerifiedBoardAndItsRecordReplaysToIt) {
    ASSERT_TRUE(server->Start(0, {"--verified-board", normalBoard})) << server->Log();
    // Three runs: the best is a later run of the session, sent with its record.
    Game game(dir / "game", Url(), 7);
    ASSERT_EQ(game.Wait(), 0) << game.Log();
    const json stats = game.Stats();
    ASSERT_GE(stats["runs"].get<int>(), 1) << game.Log();
    const auto scores = stats["scores"].get<std::vector<int>>();
    const int best = *std::max_element(scores.begin(), scores.end());
    ASSERT_GT(best, 0) << stats.dump();
    // The board refuses plain uploads: an entry there came through the replay.
    EXPECT_EQ(CountLines(game.Log(), "only verified scores"), 0) << game.Log();
    EXPECT_EQ(CountLines(game.Log(), "(422)"), 0) << game.Log();

    const std::string token = game.Session()["accessToken"];
    auto board = Get("/v1/boards/" + normalBoard + "/entries?take=10", token);
    ASSERT_TRUE(board && board->status == 200);
    const json entries = json::parse(board->body)["entries"];
    ASSERT_EQ(entries.size(), 1u) << entries.dump() << game.Log();
    EXPECT_EQ(entries[0]["score"], best);
    EXPECT_TRUE(entries[0]["mine"].get<bool>());

    const std::string name = entries[0]["username"];
    httplib::Params query{{"username", name}};
    auto fetched =
        Get(httplib::append_query_params("/v1/boards/" + normalBoard + "/records", query), "");
    ASSERT_TRUE(fetched);
    ASSERT_EQ(fetched->status, 200) << fetched->body;
    const fs::path record = dir / "fetched.kvrun";
    std::ofstream(record, std::ios::binary) << fetched->body;
    // The very record the game kept for its best.
    EXPECT_TRUE(fetched->body == ReadText(game.DataDir() / "replays" / "best_normal.kvrun"));

    const fs::path replayStats = dir / "replay.json";
    const auto replayed = testing::RunCommand({KOLVANT_BINARY, "--replay", record.string(),
                                               "--headless", "--stats", replayStats.string()});
    EXPECT_EQ(replayed.exitCode, 0) << replayed.out;
    const json again = ReadJson(replayStats);
    EXPECT_EQ(again["scores"], json::array({best})) << again.dump();
    EXPECT_EQ(again["divergedAtStep"], -1);

    // What a best's upload costs: the record's size for its length of play, and the server's
    // replay on the way.
    const double seconds = again["simulatedSeconds"].get<double>();
    auto client = server->Client();
    httplib::Headers auth{{"Authorization", "Bearer " + token}};
    httplib::Params upload{{"username", name}, {"extra", "0"}, {"score", std::to_string(best)}};
    const auto start = std::chrono::steady_clock::now();
    auto resent = client.Post(
        httplib::append_query_params("/v1/boards/" + normalBoard + "/verified-entries", upload),
        auth, fetched->body, "application/octet-stream");
    const double roundTrip =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(resent);
    EXPECT_EQ(resent->status, 200) << resent->body;
    std::printf(
        "record: %zu bytes for %.1f s of play (%.0f bytes a minute); upload round trip "
        "%.3f s\n",
        fetched->body.size(), seconds, fetched->body.size() * 60.0 / seconds, roundTrip);
}

}  // namespace
}  // namespace kolvant::e2e
