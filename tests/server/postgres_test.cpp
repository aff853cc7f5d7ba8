// PostgreSQL: migrations from an empty database, and two servers on one database answering
// the same player alike.
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "backend/schema.h"
#include "server/postgres_cluster.h"
#include "server/server_process.h"
#include "server/store_pool.h"

namespace kolvant::testing {
namespace {

using nlohmann::json;

// Two openers meet on one fresh database: first two StorePool threads racing to migrate it, then
// two server processes serving the same player. The fixture borrows the program-wide cluster and
// makes a folder per case, which the servers use for their key and log. Each case calls
// NewDatabase itself, so nothing one case writes can be seen by the other. What is compared is
// what comes back through each opener, since the database is the state they share.
class PostgresTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        cluster = PostgresCluster::Get(&why);
        // rfind from position 0 is a prefix test. Only a missing installation skips the case; a
        // cluster that is installed but will not start goes on to the assertion and fails.
        if (!cluster && why.rfind("PostgreSQL is not installed", 0) == 0) GTEST_SKIP() << why;
        ASSERT_TRUE(cluster) << why;
        // The process id and the case name keep folders apart when cases run side by side. It is
        // cleared first because process ids are reused and an old key or log could remain.
        dir = std::filesystem::temp_directory_path() /
              ("kolvant-pg-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Borrowed: the static pointer inside Get owns the cluster until the program ends, so TearDown
    // leaves it running.
    PostgresCluster* cluster = nullptr;
    std::filesystem::path dir;
};

TEST_F(PostgresTest, MigrationsRunForwardFromAnEmptyDatabaseOnceWhoeverStartsFirst) {
    const std::string db = cluster->NewDatabase();
    std::string errors[2];
    bool opened[2] = {false, false};
    std::thread starts[2];
    // Each thread writes only its own slot of errors and opened, so no lock is needed; the slots
    // are read only after both joins.
    for (int i = 0; i < 2; ++i)
        starts[i] = std::thread(
            [&, i] { opened[i] = server::StorePool::Open(db, 1, &errors[i]) != nullptr; });
    for (auto& t : starts) t.join();
    ASSERT_TRUE(opened[0]) << errors[0];
    ASSERT_TRUE(opened[1]) << errors[1];

    std::string error;
    // A third open finds the schema already in place. Had both racing threads recorded their
    // migrations, the row count below would exceed SchemaVersion().
    auto pool = server::StorePool::Open(db, 1, &error);
    ASSERT_TRUE(pool) << error;
    auto store = pool->Acquire();
    auto versions = store->Query("SELECT version FROM schema_version ORDER BY version");
    ASSERT_TRUE(versions);
    ASSERT_EQ(versions->size(), static_cast<size_t>(backend::SchemaVersion()));
    // Versions count from 1 without gaps: row 0 holds 1, row 1 holds 2. Together with the size
    // check this rules out duplicates and skipped steps.
    for (size_t i = 0; i < versions->size(); ++i)
        EXPECT_EQ(backend::Store::AsInt((*versions)[i][0]), int64_t(i + 1));
    for (const char* table :
         {"auth_users", "analytics_events", "leaderboard_entries", "user_records", "remote_config",
          "messaging_tokens", "sessions", "sign_in_failures"})
        EXPECT_TRUE(store->Query(std::string("SELECT COUNT(*) FROM ") + table))
            << table << ": " << store->LastError();
}

TEST_F(PostgresTest, TwoServersOnOneDatabaseAnswerThePlayerAlike) {
    const std::string db = cluster->NewDatabase();
    ServerProcess a(dir, db), b(dir, db);  // one folder: they share the signing key
    ASSERT_TRUE(a.Start()) << a.Log();
    ASSERT_TRUE(b.Start()) << b.Log();
    // Status 0 stands for no HTTP answer, so it can never equal an expected status. Parsing does
    // not throw: a body that is not JSON becomes a discarded value.
    auto call = [](ServerProcess& s, const std::string& method, const std::string& path,
                   const std::string& body, const std::string& token) {
        auto client = s.Client();
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        auto r = method == "GET"   ? client.Get(path.c_str(), headers)
                 : method == "PUT" ? client.Put(path.c_str(), headers, body, "application/json")
                                   : client.Post(path.c_str(), headers, body, "application/json");
        return r ? std::make_pair(r->status, json::parse(r->body, nullptr, false))
                 : std::make_pair(0, json());
    };

    auto me = call(a, "POST", "/v1/auth/register",
                   R"({"email":"me@example.org","password":"secret1"})", "")
                  .second;
    // If registration failed, these fields are absent and the conversion to a string throws, which
    // ends the case here.
    const std::string token = me["accessToken"], uid = me["user"]["uid"];
    const std::string record = "/v1/data/Users/" + uid + "/Data";
    ASSERT_EQ(call(a, "PUT", record, R"({"Money":500,"NormalScore":12})", token).first, 200);
    EXPECT_EQ(call(b, "GET", record, "", token).second["value"],
              json::parse(R"({"Money":500,"NormalScore":12})"));
    EXPECT_EQ(call(b, "POST", "/v1/auth/sign-in",
                   R"({"email":"me@example.org","password":"secret1"})", "")
                  .first,
              200);

    const std::string board = "/v1/boards/" + std::string(64, 'c');
    std::vector<std::string> tokens = {token};
    for (int i = 0; i < 4; ++i)
        tokens.push_back(call(b, "POST", "/v1/auth/guest", "", "").second["accessToken"]);
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Even entries go through a, odd ones through b. The five scores are 0, 10, 20, 0, 10, so
        // both ties (0 with 3, 1 with 4) are between entries sent through different servers, and
        // the two must still agree on the order.
        ServerProcess& via = i % 2 ? b : a;
        const json entry = {
            {"username", "p" + std::to_string(i)}, {"score", 10 * (i % 3)}, {"extra", "1"}};
        ASSERT_EQ(call(via, "POST", board + "/entries", entry.dump(), tokens[i]).first, 200);
    }
    auto topA = call(a, "GET", board + "/entries", "", token).second;
    auto topB = call(b, "GET", board + "/entries", "", token).second;
    // The size is checked first, because two equal error answers would also pass the comparison.
    ASSERT_EQ(topA["entries"].size(), tokens.size());
    EXPECT_EQ(topA, topB);
    for (const auto& t : tokens)
        EXPECT_EQ(call(a, "GET", board + "/me", "", t).second,
                  call(b, "GET", board + "/me", "", t).second);

    // Signing out through one server signs out of both.
    ASSERT_EQ(call(a, "POST", "/v1/auth/sign-out", "", token).first, 200);
    EXPECT_EQ(call(b, "GET", record, "", token).first, 401);
}

}  // namespace
}  // namespace kolvant::testing
