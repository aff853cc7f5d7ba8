// The server's API on loopback: the main paths a game takes, the operator's commands, and
// every refusal of bad input from one table, after which nothing has changed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/sessions.h"
#include "server/postgres_cluster.h"
#include "server/server_process.h"
#include "server/store_pool.h"

namespace kolvant::testing {
namespace {

using nlohmann::json;

// Starts a server for each test in a directory of its own and talks to it over HTTP. SetUp chooses
// the store and launches the server, Register supplies signed-in accounts, and Call sends their
// tokens and brings back status, parsed body and headers. Operator commands and the hand-made
// session reach the same database through server->db(), so they work on what the HTTP calls wrote.
// Steps within a test build on one another: tokens, scores and sign-outs from early calls decide
// what later ones must answer. The board key below is 64 characters long, and the table of bad
// input shows a short one such as "nope" being refused.
const std::string kBoard(64, 'b');

// Filled by Register from one answer. The tokens are copies, so they go stale when a test
// refreshes, signs out or deletes the account, and several tests rely on that.
struct Signed {
    std::string uid, access, refresh;
};

// Every case runs on both stores.
class ServerApiTest : public ::testing::TestWithParam<std::string> {
protected:
    // The directory name joins the process id and the test name, which for a parameterised test
    // ends in the store's name, as in ".../sqlite". That slash makes two levels, so
    // create_directories is needed. Removing the directory first clears leftovers from an earlier
    // process with the same id.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("kolvant-server-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string db;
        if (GetParam() == "postgresql") {
            std::string why;
            auto* cluster = PostgresCluster::Get(&why);
            // rfind with position 0 matches only at the start of the text, so just this one reason
            // skips the test. Any other failure to get a cluster falls through to the assertion.
            // Skipping returns from SetUp with server still null.
            if (!cluster && why.rfind("PostgreSQL is not installed", 0) == 0) GTEST_SKIP() << why;
            ASSERT_TRUE(cluster) << why;
            db = cluster->NewDatabase();
        }
        server = std::make_unique<ServerProcess>(dir, db);
        ASSERT_TRUE(server->Start()) << server->Log();
    }
    void TearDown() override {
        // The server object goes before the directory it works in; resetting a null pointer does
        // nothing.
        server.reset();  // (also when skipped)
        std::filesystem::remove_all(dir);
    }

    struct Answer {
        // Stays 0 when no response arrived, which no expected status equals.
        int status = 0;
        json body;
        httplib::Headers headers;
    };

    // Sends one request through a client made for it. An empty token leaves the Authorization
    // header out altogether. GET and DELETE drop the body, and a method not named in the chain is
    // sent as DELETE, so a misspelt one would delete.
    Answer Call(const std::string& method, const std::string& path, const std::string& body = "",
                const std::string& token = "") {
        auto client = server->Client();
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        httplib::Result r =
            method == "GET"     ? client.Get(path.c_str(), headers)
            : method == "POST"  ? client.Post(path.c_str(), headers, body, "application/json")
            : method == "PUT"   ? client.Put(path.c_str(), headers, body, "application/json")
            : method == "PATCH" ? client.Patch(path.c_str(), headers, body, "application/json")
                                : client.Delete(path.c_str(), headers);
        if (!r) return {};
        // With exceptions turned off, a body that is not JSON becomes a discarded value instead of
        // throwing, so the status can still be checked.
        return {r->status, json::parse(r->body, nullptr, false), r->headers};
    }

    // Uses EXPECT because ASSERT cannot return from a function with a result. If registration
    // fails, the missing fields are null and converting them to strings throws, which ends the
    // test there. The default password is repeated literally in the sign-in bodies and in the log
    // check, so change them together.
    Signed Register(const std::string& email, const std::string& password = "secret1") {
        auto a = Call("POST", "/v1/auth/register",
                      json{{"email", email}, {"password", password}}.dump());
        EXPECT_EQ(a.status, 200) << a.body;
        return {a.body["user"]["uid"], a.body["accessToken"], a.body["refreshToken"]};
    }

    std::string RecordPath(const Signed& s) { return "/v1/data/Users/" + s.uid + "/Data"; }

    std::filesystem::path dir;
    std::unique_ptr<ServerProcess> server;
};

TEST_P(ServerApiTest, APlayersSessionRecordAndBoardsFromSignInToDeletion) {
    EXPECT_EQ(Call("GET", "/health").status, 200);
    auto guest = Call("POST", "/v1/auth/guest");
    ASSERT_EQ(guest.status, 200);
    EXPECT_TRUE(guest.body["user"]["anonymous"].get<bool>());

    Signed me = Register("Me@Example.org");
    auto again =
        Call("POST", "/v1/auth/sign-in", R"({"email":"me@example.org","password":"secret1"})");
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["user"]["uid"], me.uid);

    ASSERT_EQ(
        Call("PUT", RecordPath(me), R"({"UserData":{"Money":500},"NormalScore":3})", me.access)
            .status,
        200);
    // A PATCH key with a slash is a path into the record. Money goes from 500 to 450 inside
    // UserData, ColorScore is added, and NormalScore keeps its 3 because the patch does not name
    // it.
    ASSERT_EQ(
        Call("PATCH", RecordPath(me), R"({"UserData/Money":450,"ColorScore":7})", me.access).status,
        200);
    auto record = Call("GET", RecordPath(me), "", me.access);
    EXPECT_EQ(record.body["value"],
              json::parse(R"({"UserData":{"Money":450},"NormalScore":3,"ColorScore":7})"));

    Signed rival = Register("rival@example.org");
    const std::string entries = "/v1/boards/" + kBoard + "/entries";
    ASSERT_EQ(
        Call("POST", entries, R"({"username":"me","score":40,"extra":"2"})", me.access).status,
        200);
    ASSERT_EQ(Call("POST", entries, R"({"username":"rival","score":90,"extra":"5"})", rival.access)
                  .status,
              200);
    // Entries come highest score first, so 90 stands before 40. The token decides which entry is
    // marked as mine, here the second.
    auto top = Call("GET", entries + "?take=10", "", me.access);
    ASSERT_EQ(top.body["entries"].size(), 2u);
    EXPECT_EQ(top.body["entries"][0]["username"], "rival");
    EXPECT_TRUE(top.body["entries"][1]["mine"].get<bool>());
    auto mine = Call("GET", "/v1/boards/" + kBoard + "/me", "", me.access);
    EXPECT_EQ(mine.body["rank"], 2);
    // The count is read without a token, unlike the rank above, which needs to know who asks.
    EXPECT_EQ(Call("GET", "/v1/boards/" + kBoard + "/count").body["count"], 2);

    // The operator's view of the same board, one object a line.
    auto printed = RunServerCommand({"board", kBoard, "--db", server->db()});
    EXPECT_EQ(printed.exitCode, 0);
    // The whole output is compared, so an extra line would fail. The order in which the keys are
    // written here does not matter, since json sorts them when dumped.
    EXPECT_EQ(
        printed.out,
        json({{"rank", 1}, {"username", "rival"}, {"score", 90}, {"extra", "5"}}).dump() + "\n" +
            json({{"rank", 2}, {"username", "me"}, {"score", 40}, {"extra", "2"}}).dump() + "\n");

    // A restart keeps everyone signed in; a refresh rotates the tokens.
    ASSERT_EQ(server->Stop(), 0);
    ASSERT_TRUE(server->Start());
    // This token was issued before the restart.
    EXPECT_EQ(Call("GET", RecordPath(me), "", me.access).status, 200);
    auto refreshed = Call("POST", "/v1/auth/refresh", json{{"refreshToken", me.refresh}}.dump());
    ASSERT_EQ(refreshed.status, 200);
    // The first refresh used up the old refresh token, so presenting it a second time is refused.
    EXPECT_EQ(Call("POST", "/v1/auth/refresh", json{{"refreshToken", me.refresh}}.dump()).status,
              401);

    // Deleting the account signs it out everywhere and takes its entry off the board.
    ASSERT_EQ(Call("DELETE", "/v1/account", "", me.access).status, 200);
    // Uses the token from the refresh, not the one that made the deletion, to show that the
    // account's other sessions ended too.
    EXPECT_EQ(Call("GET", RecordPath(me), "", refreshed.body["accessToken"]).status, 401);
    // Only the rival's entry is left of the two.
    EXPECT_EQ(Call("GET", "/v1/boards/" + kBoard + "/count").body["count"], 1);
    EXPECT_EQ(Call("POST", "/v1/auth/sign-in", R"({"email":"me@example.org","password":"secret1"})")
                  .body["error"]["code"],
              14);

    // The log names requests and statuses, never a password or token.
    const std::string log = server->Log();
    // The only successful sign-in came before the restart, so the log has to span both runs.
    // Finding it also shows that the log holds request lines, without which the search for secrets
    // below would prove little.
    EXPECT_NE(log.find("POST /v1/auth/sign-in 200"), std::string::npos) << log;
    for (const std::string& secret : {std::string("secret1"), me.access, me.refresh, rival.access})
        EXPECT_EQ(log.find(secret), std::string::npos);
}

TEST_P(ServerApiTest, OnlyACheckedConfigurationIsPublished) {
    // Nothing has been published yet.
    EXPECT_EQ(Call("GET", "/v1/config").status, 404);
    const auto good = dir / "good.json", bad = dir / "bad.json";
    // Each temporary stream closes its file at the end of the statement, so the text is on disk
    // before the command reads it.
    std::ofstream(good) << R"({"Game_Data":{"Version":"1.2","AdInterval":6,"liveInterval":3}})";
    std::ofstream(bad) << R"({"Game_Data":{"Version":"1.3","AdInterval":"six"}})";
    EXPECT_EQ(RunServerCommand({"publish", good.string(), "--db", server->db()}).exitCode, 0);
    EXPECT_EQ(RunServerCommand({"publish", bad.string(), "--db", server->db()}).exitCode, 1);
    auto config = Call("GET", "/v1/config");
    ASSERT_EQ(config.status, 200);
    // The parameter's value is a string that itself contains JSON, hence the second parse. Version
    // 1.2 and not 1.3 shows that the refused file left the published one in place.
    auto data = json::parse(config.body["parameters"]["Game_Data"].get<std::string>());
    EXPECT_EQ(data["Version"], "1.2");
    EXPECT_EQ(data["AdInterval"], 6);
}

TEST_P(ServerApiTest, BadInputGetsItsStatusAndChangesNothing) {
    Signed me = Register("me@example.org");
    Signed other = Register("other@example.org");
    const std::string entries = "/v1/boards/" + kBoard + "/entries";
    ASSERT_EQ(Call("PUT", RecordPath(me), R"({"Money":1})", me.access).status, 200);
    ASSERT_EQ(Call("POST", entries, R"({"username":"me","score":5,"extra":"1"})", me.access).status,
              200);
    // Turns other.access into the revoked token of the table below.
    ASSERT_EQ(Call("POST", "/v1/auth/sign-out", "", other.access).status, 200);

    // A session that expired an hour ago, signed with the server's own key.
    std::string expired;
    {
        // Binary mode hands the key to Sessions byte for byte.
        std::ifstream keyFile(dir / "kolvant-server.key", std::ios::binary);
        std::string key(std::istreambuf_iterator<char>(keyFile), {});
        std::string error;
        auto pool = kolvant::server::StorePool::Open(server->db(), 1, &error);
        ASSERT_TRUE(pool) << error;
        auto store = pool->Acquire();
        expired = backend::Sessions(*store, key).Open(me.uid, 1'000'000).value().accessToken;
    }
    std::string forged = me.access;
    // Changes one character a third of the way in and keeps the length. An 'A' becomes 'B' and
    // anything else becomes 'A', so the result always differs from the real token.
    forged[forged.size() / 3] = forged[forged.size() / 3] == 'A' ? 'B' : 'A';
    std::string deep;
    // A hundred nested arrays are well-formed JSON, so only the depth can be the reason for
    // refusal.
    for (int i = 0; i < 100; ++i) deep += "[";
    for (int i = 0; i < 100; ++i) deep += "]";

    struct Case {
        const char* what;
        std::string method, path, body, token;
        int status;
        int code;  // the error's own code; 0: not checked
    } cases[] = {
        {"body over the limit", "PUT", RecordPath(me), "\"" + std::string(70 * 1024, 'x') + "\"",
         me.access, 413, 0},
        {"malformed JSON", "PUT", RecordPath(me), R"({"Money":)", me.access, 400, 0},
        {"JSON too deep", "PUT", RecordPath(me), deep, me.access, 400, 0},
        {"key the database refuses", "PUT", RecordPath(me), R"({"a.b":1})", me.access, 400, 3},
        {"name too long", "POST", entries,
         json{{"username", std::string(65, 'n')}, {"score", 9}, {"extra", "1"}}.dump(), me.access,
         400, 400},
        {"extra too long", "POST", entries,
         json{{"username", "me"}, {"score", 9}, {"extra", std::string(101, 'e')}}.dump(), me.access,
         400, 400},
        {"score beyond 32 bits", "POST", entries,
         R"({"username":"me","score":4294967296,"extra":"1"})", me.access, 400, 0},
        {"board key malformed", "POST", "/v1/boards/nope/entries",
         R"({"username":"me","score":9,"extra":"1"})", me.access, 400, 400},
        {"another user's record", "PUT", RecordPath(other), R"({"Money":9})", me.access, 403, 1},
        {"another user's record read", "GET", RecordPath(other), "", me.access, 403, 1},
        {"no token", "PUT", RecordPath(me), R"({"Money":9})", "", 401, 0},
        {"forged token", "PUT", RecordPath(me), R"({"Money":9})", forged, 401, 0},
        {"expired token", "PUT", RecordPath(me), R"({"Money":9})", expired, 401, 0},
        {"revoked token", "PUT", RecordPath(other), R"({"Money":9})", other.access, 401, 0},
        {"upload without a session", "POST", entries, R"({"username":"x","score":99,"extra":"1"})",
         "", 401, 0},
        {"e-mail malformed", "POST", "/v1/auth/register",
         R"({"email":"nope","password":"secret1"})", "", 400, 11},
        {"password weak", "POST", "/v1/auth/register",
         R"({"email":"new@example.org","password":"123"})", "", 400, 23},
        {"e-mail in use", "POST", "/v1/auth/register",
         R"({"email":"ME@example.org","password":"secret1"})", "", 400, 8},
        {"e-mail missing", "POST", "/v1/auth/sign-in", R"({"email":"","password":"secret1"})", "",
         400, 37},
        {"password missing", "POST", "/v1/auth/sign-in",
         R"({"email":"me@example.org","password":""})", "", 400, 38},
        {"unknown account", "POST", "/v1/auth/sign-in",
         R"({"email":"who@example.org","password":"secret1"})", "", 400, 14},
        {"wrong password", "POST", "/v1/auth/sign-in",
         R"({"email":"me@example.org","password":"wrong!"})", "", 400, 12},
        {"refresh token forged", "POST", "/v1/auth/refresh", R"({"refreshToken":"abc.def"})", "",
         401, 0},
    };
    // Rows run in order against one server, and failed checks do not stop the loop. Repeated wrong
    // passwords end in 429 for the whole address, so adding many sign-in rows could change the
    // status of later ones.
    for (const auto& c : cases) {
        auto a = Call(c.method, c.path, c.body, c.token);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body;
        if (c.code != 0) {
            EXPECT_EQ(a.body["error"]["code"], c.code) << c.what;
        }
    }
    EXPECT_EQ(Call("GET", RecordPath(me), "", me.access).body["value"],
              json::parse(R"({"Money":1})"));
    auto top = Call("GET", entries);
    ASSERT_EQ(top.body["entries"].size(), 1u);
    EXPECT_EQ(top.body["entries"][0]["score"], 5);
    // The table tried this address with a weak password; registering it now succeeds only if that
    // attempt left no account behind.
    EXPECT_EQ(
        Call("POST", "/v1/auth/register", R"({"email":"new@example.org","password":"secret1"})")
            .status,
        200);
}

TEST_P(ServerApiTest, RepeatedWrongPasswordsWaitLongerEachTime) {
    Register("me@example.org");
    const std::string wrong = R"({"email":"me@example.org","password":"wrong!"})";
    int refusedAt = 0;
    // Stops at the first 429 and keeps the number of that attempt; 0 after ten tries means none
    // was held back.
    for (int i = 1; i <= 10 && refusedAt == 0; ++i)
        if (Call("POST", "/v1/auth/sign-in", wrong).status == 429) refusedAt = i;
    // Also requires the first wrong password to get an ordinary refusal, so one slip does not lock
    // a player out.
    ASSERT_GT(refusedAt, 1);
    auto refused =
        Call("POST", "/v1/auth/sign-in", R"({"email":"me@example.org","password":"secret1"})");
    EXPECT_EQ(refused.status, 429);  // even the right password waits its turn
    EXPECT_TRUE(refused.headers.count("Retry-After"));
    // The same address trying another account is held back too.
    EXPECT_EQ(
        Call("POST", "/v1/auth/sign-in", R"({"email":"else@example.org","password":"secret1"})")
            .status,
        429);
}

// The store's name becomes the test's suffix, so it may hold only letters, digits and underscores.
// It also ends up in the directory name made by SetUp.
INSTANTIATE_TEST_SUITE_P(Stores, ServerApiTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kolvant::testing
