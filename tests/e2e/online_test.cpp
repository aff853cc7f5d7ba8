// Two headless games against one kolvant-server on loopback: what one player uploads the
// other sees ranked, and each one's record is theirs alone.
#include "e2e_game.h"

namespace kolvant::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST_F(OnlineTest, TwoPlayersShareTheBoardAndKeepTheirRecordsToThemselves) {
    ASSERT_TRUE(server->Start()) << server->Log();
    // Both games are started before either is waited for, so they use the server at the same time.
    Game one(dir / "one", Url(), 1), two(dir / "two", Url(), 2);
    ASSERT_EQ(one.Wait(), 0) << one.Log();
    ASSERT_EQ(two.Wait(), 0) << two.Log();

    struct Player {
        std::string uid, token;
        int best = 0;
    };
    std::vector<Player> players;
    for (const Game* g : {&one, &two}) {
        const json stats = g->Stats();
        ASSERT_GE(stats["runs"].get<int>(), 1) << g->Log();  // reached the results
        // The session file holds the tokens, so its permissions must be exactly read and write for
        // the owner. The mask drops the file type bits from st_mode.
        struct stat st {};
        ASSERT_EQ(::stat(g->SessionFile().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const json session = g->Session();
        // The expected board score is the highest of the session: scores of 12, 40 and 7 would
        // give 40.
        const auto scores = stats["scores"].get<std::vector<int>>();
        players.push_back({session["uid"], session["accessToken"],
                           *std::max_element(scores.begin(), scores.end())});
        // Tokens are the player's secret: never in the log.
        EXPECT_EQ(g->Log().find(session["accessToken"].get<std::string>()), std::string::npos);
        EXPECT_EQ(g->Log().find(session["refreshToken"].get<std::string>()), std::string::npos);
    }
    // The ownership checks below mean something only if the server sees two different players.
    ASSERT_NE(players[0].uid, players[1].uid);

    for (size_t me = 0; me < 2; ++me) {
        const Player& p = players[me];
        // With two players, 1 - me is the index of the other one: 0 gives 1 and 1 gives 0.
        const Player& other = players[1 - me];
        // Both players read the same board with their own tokens, so the same two entries must
        // come back with the "mine" flags swapped.
        auto board = Get("/v1/boards/" + normalBoard + "/entries?take=10", p.token);
        ASSERT_TRUE(board && board->status == 200);
        const json entries = json::parse(board->body)["entries"];
        ASSERT_EQ(entries.size(), 2u) << entries.dump();
        for (const json& e : entries) {
            const bool mine = e["mine"];
            const Player& owner = mine ? p : other;
            EXPECT_EQ(e["score"], owner.best) << entries.dump();
            // Ranks start at 1 for the higher best. With p at 120 and other at 90, p's entry
            // compares 120 > 90 and expects 1, while the other's compares 90 > 120 and expects 2.
            EXPECT_EQ(e["rank"], owner.best > (mine ? other : p).best ? 1 : 2) << entries.dump();
        }

        // One record is asked for in three ways: its owner gets it, another signed-in player is
        // forbidden (403), and a request without a token is unauthenticated (401).
        const std::string record = "/v1/data/Users/" + p.uid + "/Data";
        auto own = Get(record, p.token);
        ASSERT_TRUE(own && own->status == 200);
        EXPECT_TRUE(json::parse(own->body)["value"].is_object()) << own->body;
        auto theirs = Get(record, other.token);
        ASSERT_TRUE(theirs);
        EXPECT_EQ(theirs->status, 403);
        auto nobody = Get(record, "");
        ASSERT_TRUE(nobody);
        EXPECT_EQ(nobody->status, 401);
    }

    // The next start is the same player, not a new guest.
    Game again(dir / "one", Url(), 3);
    // This game reuses the first one's folder, and with it session.json, but has seed 3 instead of
    // 1, so the matching uid can't be explained by an equal seed.
    ASSERT_EQ(again.Wait(), 0) << again.Log();
    EXPECT_EQ(again.Session()["uid"], players[0].uid);
}

TEST_F(OnlineTest, AServerDownAtTheStartIsReportedOnceAndTheGamePlaysOn) {
    ASSERT_TRUE(server->Start()) << server->Log();
    // Starting the server and then killing it yields a real port with nothing listening on it. The
    // address is taken while the server is still up.
    const std::string url = Url();
    server->Kill();
    Game game(dir / "game", url, 4);
    ASSERT_EQ(game.Wait(), 0) << game.Log();
    EXPECT_GE(game.Stats()["runs"].get<int>(), 1) << game.Log();
    // Exactly one: 0 would mean that the failure was swallowed, 2 or more that the log repeats it.
    EXPECT_EQ(CountLines(game.Log(), "SignInAnonymouslyAsync encountered an error"), 1)
        << game.Log();
    // No sign-in succeeded, so there must be no session for a later start to pick up.
    EXPECT_FALSE(fs::exists(game.SessionFile()));
}

TEST_F(OnlineTest, AServerKilledMidRunAndRestartedLeavesTheGamePlaying) {
    ASSERT_TRUE(server->Start()) << server->Log();
    // The running game keeps the address it was launched with, so the restarted server has to come
    // back on this same port.
    const int port = server->port();
    Game game(dir / "game", Url(), 5);
    // Once the player is signed in, the server dies and comes back on its port.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    // The session file is the sign that sign-in is done. The loop also ends at the time limit, and
    // the assertion after it tells the two cases apart.
    while (!fs::exists(game.SessionFile()) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(game.SessionFile())) << game.Log();
    server->Kill();
    // Leaves the server down for half a second while the game runs on, so the outage has some
    // length.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(server->Start(port)) << server->Log();
    ASSERT_EQ(game.Wait(), 0) << game.Log();
    EXPECT_GE(game.Stats()["runs"].get<int>(), 1) << game.Log();
    EXPECT_TRUE(fs::exists(game.SessionFile()));  // an outage is no reason to forget the player
}

// A server that answers every request but the health check wrongly, in one way.
enum class Fault { ServerError, Malformed, Slow };

// Runs an HTTP server inside the test process on a thread of its own. The constructor returns with
// the port known, and the destructor ends the thread.
class FaultyServer {
public:
    explicit FaultyServer(Fault fault) {
        // Registered before the catch-all patterns because handlers are tried in the order they
        // were added; otherwise ".*" would answer this path too.
        http_.Get("/health", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"status":"ok"})", "application/json");
        });
        // The fault is captured by value, since the handlers run long after the constructor's
        // parameter is gone.
        auto answer = [fault](const httplib::Request&, httplib::Response& res) {
            switch (fault) {
                case Fault::ServerError:
                    res.status = 500;
                    res.set_content("Internal Server Error", "text/plain");
                    return;
                case Fault::Malformed:
                    // The status stays at its default of 200 and the JSON breaks off in the
                    // middle, so the failure appears in parsing and not in the status.
                    res.set_content(R"({"user": {"uid": )", "application/json");
                    return;
                case Fault::Slow:
                    // Well past the game's read timeout, which the test sets to a second.
                    std::this_thread::sleep_for(std::chrono::seconds(3));
                    // A well-formed body, so that what goes wrong here is the delay: 3 seconds
                    // against a timeout of 1.
                    res.set_content("{}", "application/json");
                    return;
            }
        };
        // Handlers are registered per HTTP method, so the same answer is added for the methods one
        // by one.
        http_.Get(".*", answer);
        http_.Post(".*", answer);
        http_.Put(".*", answer);
        http_.Patch(".*", answer);
        http_.Delete(".*", answer);
        // Bound here and not in the thread, so that port_ is set before anyone can call Url().
        port_ = http_.bind_to_any_port("127.0.0.1");  // listening from here on
        thread_ = std::thread([this] { http_.listen_after_bind(); });
    }
    ~FaultyServer() {
        // Makes listen_after_bind() return; without it the join would wait forever. The join is
        // needed because destroying a joinable std::thread terminates the program.
        http_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
};

// Takes the folder and helpers from OnlineTest. The server created by its SetUp isn't started
// here, and the game is pointed at a FaultyServer instead.
class FaultyServerTest : public OnlineTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(FaultyServerTest, IsReportedOnceAndTheGamePlaysOn) {
    // The game's own settings with a short read timeout.
    const fs::path config = dir / "config";
    fs::create_directories(config);
    for (const char* name : {"kolvant.json", "remote_config.template.json"})
        fs::copy_file(fs::path(KOLVANT_SETTINGS_FILE).parent_path() / name, config / name);
    json settings = ReadJson(config / "kolvant.json");
    settings["backend"]["readTimeoutSeconds"] = 1;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the game starts. The copy is edited, not the original settings.
    std::ofstream(config / "kolvant.json") << settings.dump(2);

    // Declared before the game so that it is destroyed after it: a game still running at an early
    // exit is killed while its server is up.
    FaultyServer faulty(GetParam());
    Game game(dir / "game", faulty.Url(), 6, {"--config-dir", config.string()});
    ASSERT_EQ(game.Wait(), 0) << game.Log();
    // Played and lost a run at least: the bot's runs are as long as it is lucky.
    EXPECT_GE(game.Stats()["deaths"].get<int>(), 1) << game.Log();
    // The three faults must come out as the same single message, whether the status, the body or
    // the time was wrong.
    EXPECT_EQ(CountLines(game.Log(), "SignInAnonymouslyAsync encountered an error"), 1)
        << game.Log();
    EXPECT_FALSE(fs::exists(game.SessionFile()));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultyServerTest,
                         ::testing::Values(Fault::ServerError, Fault::Malformed, Fault::Slow),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             // The returned text becomes part of the test's name, and through
                             // SetUp of its folder too, so the names must differ and use only
                             // letters, digits and underscores.
                             switch (info.param) {
                                 case Fault::ServerError:
                                     return "ServerError";
                                 case Fault::Malformed:
                                     return "Malformed";
                                 case Fault::Slow:
                                     return "Slow";
                             }
                             return "Unknown";
                         });

}  // namespace
}  // namespace kolvant::e2e
