// A server killed while uploads are in flight has lost none it acknowledged, and starts
// again on the same file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend/sqlite_store.h"
#include "server/server_process.h"

namespace kolvant::testing {
namespace {

// Four guests upload from their own threads while the server is killed and restarted over five
// rounds on one directory. Two counters bracket the truth: next rises before an upload is sent,
// acknowledged only after a 200 comes back. The stored rows must lie between them, since an upload
// cut off by the kill may or may not have been written. The database is read directly after the
// last kill, while no server is running.
TEST(ServerDurabilityTest, KilledMidUploadKeepsEveryAcknowledgedUpload) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kolvant-server-kill-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ServerProcess server(dir);
    constexpr int kPlayers = 4, kRounds = 5, kAcksPerRound = 12;

    std::vector<std::string> tokens;
    ASSERT_TRUE(server.Start()) << server.Log();
    for (int p = 0; p < kPlayers; ++p) {
        auto r = server.Client().Post("/v1/auth/guest");
        ASSERT_TRUE(r && r->status == 200) << server.Log();
        // Issued once and used in every round, so the sessions have to outlive the kills as well.
        tokens.push_back(nlohmann::json::parse(r->body)["accessToken"]);
    }

    std::atomic<int64_t> acknowledged{0};
    std::atomic<int64_t> next{0};
    for (int round = 0; round < kRounds; ++round) {
        if (round > 0) {
            ASSERT_TRUE(server.Start()) << "round " << round << "\n" << server.Log();
        }
        // Counts on from earlier rounds, so each round must add at least 12 acknowledgements of
        // its own, 60 in all.
        const int64_t goal = acknowledged.load() + kAcksPerRound;
        std::atomic<bool> stop{false};
        std::vector<std::thread> players;
        for (int p = 0; p < kPlayers; ++p) {
            players.emplace_back([&, p] {
                auto client = server.Client();
                httplib::Headers auth = {{"Authorization", "Bearer " + tokens[p]}};
                while (!stop) {
                    // Every upload goes to a board of its own, so stored rows count uploads.
                    char board[65];
                    // Pads the number to 64 hex digits, which with the final null fills the 65
                    // bytes; upload 10 gets a key ending in "0a".
                    std::snprintf(board, sizeof board, "%064llx",
                                  static_cast<unsigned long long>(next++));
                    auto r = client.Post((std::string("/v1/boards/") + board + "/entries").c_str(),
                                         auth, R"({"username":"p","score":1,"extra":"0"})",
                                         "application/json");
                    if (!r) break;  // the server is gone
                    if (r->status == 200) ++acknowledged;
                }
            });
        }
        // Kill once this round's uploads are under way (bounded: a stuck server fails the test).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (acknowledged.load() < goal && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The kill comes before stop is set, so the players are still uploading when it strikes.
        server.Kill();
        stop = true;
        for (auto& t : players) t.join();
        ASSERT_GE(acknowledged.load(), goal) << "round " << round << " made no progress\n"
                                             << server.Log();
    }

    backend::SqliteStore store((dir / "server.db").string());
    auto rows = store.Query("SELECT COUNT(*) FROM leaderboard_entries");
    ASSERT_TRUE(rows);
    // With 60 acknowledged and 63 begun, for example, 60 to 63 rows pass; 59 would mean a lost
    // upload and 64 one stored twice.
    EXPECT_GE(backend::Store::AsInt((*rows)[0][0]), acknowledged.load());
    EXPECT_LE(backend::Store::AsInt((*rows)[0][0]), next.load());
    ASSERT_TRUE(server.Start()) << server.Log();
    EXPECT_EQ(server.Client().Get("/health")->status, 200);
    server.Kill();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kolvant::testing
