// A best comes with its run's record and reaches a board only when the server's own headless
// replay of it gets there.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <thread>

#include "backend/sessions.h"
#include "engine/physics/physics_world.h"
#include "run/record_bounds.h"
#include "run/run_tape.h"
#include "scenes/scene_game.h"
#include "server/api.h"
#include "server/replay_routes.h"
#include "server/run_verifier.h"

namespace kolvant {
namespace {

namespace fs = std::filesystem;

// One bot run is recorded at first use and shared; the cases send its encoded bytes, or altered
// copies, to VerifyRun directly and then over HTTP. VerifiedBoardTest runs the API and the replay
// routes on a thread of this process, over a SQLite file, with this board marked as taking
// verified entries only. VerifyLimitsTest reuses that set-up through the Configure hook, which is
// called before the replay routes are installed. Refusals are checked along with their effect on
// the board: a refused record must leave nothing to fetch.
const std::string kBoard(64, 'b');

// One run the bot played (with its revives), recorded once for every case.
const RunRecord& BotRun() {
    // The static is filled once, by whichever case asks first, and later calls return the same
    // record. Callers get a const reference, so a case that needs a variant copies it.
    static const RunRecord record = [] {
        SceneOptions scenes;
        scenes.autoplay = true;
        auto engine = testing::MakeGameEngine(21, scenes);
        PhysicsWorld::Get();
        RunTape& tape = RunTape::Install();
        // Stops at the first finished run. The cap of 60000 frames keeps a bot that never finishes
        // from hanging the tests.
        for (int i = 0; i < 60000 && tape.recordedRuns() == 0; ++i)
            engine->Step(testing::kSceneFrame);
        return tape.lastRecord();
    }();
    return record;
}

// Works on its own copy, so the shared run stays as recorded. `which` counts taps from 1, and
// other events do not advance the count because && tests the kind first. With 15, the fifteenth
// tap has its value swapped between 0 and 1; with fewer taps than that the record comes back
// unchanged.
RunRecord WithTapFlipped(RunRecord r, size_t which) {
    size_t taps = 0;
    for (RunFrame& f : r.frames)
        for (RunEvent& e : f.events)
            if (e.kind == RunEventKind::Tap && ++taps == which) e.value = 1 - e.value;
    return r;
}

TEST(RunVerifierTest, OnlyTheRecordsOwnRunIsAccepted) {
    const RunRecord& run = BotRun();
    // A run that scored nothing would make the claims below prove little.
    ASSERT_GT(run.score, 0);
    // Each copy differs from the good run in one field, so its refusal can have only that cause.
    RunRecord otherVersion = run;
    otherVersion.version = "0.0.1-older";
    RunRecord tinyStep = run;
    tinyStep.clock.fixedDeltaTime = 1e-6f;
    RunRecord endless = run;
    endless.steps = 1'000'000'000;
    struct Case {
        const char* what;
        std::string bytes;
        int64_t claimed;
        int status;
    };
    // The status tells the refusals apart: 400 for bytes that are no record or hold an impossible
    // value, 409 for a record of another version, 422 for one whose replay does not bear out the
    // claim, 413 for size. The last case is one byte over the bound, the smallest size that must
    // be refused.
    const Case cases[] = {
        {"as played", EncodeRunRecord(run), run.score, 200},
        {"one tap changed", EncodeRunRecord(WithTapFlipped(run, 15)), run.score, 422},
        {"another version", EncodeRunRecord(otherVersion), run.score, 409},
        {"a higher score claimed", EncodeRunRecord(run), run.score + 1, 422},
        {"not a record", "a best of 99999", 99999, 400},
        {"a fixed step no run has", EncodeRunRecord(tinyStep), run.score, 400},
        {"more steps than its frames hold", EncodeRunRecord(endless), run.score, 422},
        {"larger than a record can be", std::string(kMaxOutsideRecordBytes + 1, 'k'), 0, 413},
    };
    for (const Case& c : cases) {
        const server::RunVerdict v = server::VerifyRun(c.bytes, c.claimed);
        EXPECT_EQ(v.status, c.status) << c.what << ": " << v.message;
        // Checked for the accepted record too: a verdict carries a message whatever its status.
        EXPECT_FALSE(v.message.empty()) << c.what;
    }
}

class VerifiedBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test process: the cases run side by side under ctest.
        dir = fs::temp_directory_path() /
              ("kolvant_verified_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        std::string error;
        pool = server::StorePool::Open("sqlite:" + (dir / "server.db").string(), 2, &error);
        ASSERT_TRUE(pool) << error;
        server::ApiOptions options;
        // The same key goes to both sets of routes, since a token issued by the auth routes has to
        // be accepted by the replay routes.
        options.signingKey = std::string(backend::Sessions::KeySize, 'k');
        options.hashCost = backend::HashCost::Minimum;
        options.verifiedOnlyBoards = {kBoard};
        server::InstallApi(http, *pool, options);
        server::ReplayRouteOptions replay;
        replay.signingKey = options.signingKey;
        // Called once the key is set and before the routes are installed, so an override changes
        // options that still take effect.
        Configure(replay);
        server::InstallReplayRoutes(http, *pool, replay);
        // The port is bound before the thread starts, so it is known here and a client that
        // connects early waits in the queue instead of being refused.
        port = http.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { http.listen_after_bind(); });
    }
    void TearDown() override {
        // The order matters: stop() ends the listening loop, join waits for it, and only then may
        // the pool go, since the routes were given a reference to it. The folder goes last because
        // the database file lies in it. The joinable test covers a SetUp that failed before
        // starting the thread.
        http.stop();
        if (thread.joinable()) thread.join();
        pool.reset();
        fs::remove_all(dir);
    }
    virtual void Configure(server::ReplayRouteOptions&) {}
    // Empty on any failure; callers assert on that before using the token.
    std::string GuestToken(httplib::Client& client) {
        auto guest = client.Post("/v1/auth/guest", "", "application/json");
        if (!guest || guest->status != 200) return {};
        return nlohmann::json::parse(guest->body)["accessToken"];
    }
    httplib::Client Client() {
        httplib::Client client("127.0.0.1", port);
        // A replay takes its while, the longer on a loaded machine.
        client.set_read_timeout(600, 0);
        return client;
    }

    fs::path dir;
    std::unique_ptr<server::StorePool> pool;
    httplib::Server http;
    std::thread thread;
    int port = 0;
};

TEST_F(VerifiedBoardTest, OnlyARecordMayBeLargerThanARequest) {
    httplib::Client client = Client();
    const std::string token = GuestToken(client);
    ASSERT_FALSE(token.empty());
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    // 100 KiB lies between the two bounds: more than an ordinary request may carry, less than a
    // record may. The same bytes go to both routes, so only the route can explain the different
    // answers.
    const std::string large(100 * 1024, 'k');
    auto record = client.Post("/v1/boards/" + kBoard + "/verified-entries?username=a&score=1", auth,
                              large, "application/octet-stream");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, 400) << "read whole, then found not to be a record";
    // This board would answer a bare score with 403; 413 shows that the size is refused first.
    auto other = client.Post("/v1/boards/" + kBoard + "/entries", auth, large, "application/json");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 413);
}

TEST_F(VerifiedBoardTest, ABoardTakesReplayedBestsAndGivesTheirRecordsBack) {
    const RunRecord& run = BotRun();
    auto client = Client();
    auto guest = client.Post("/v1/auth/guest", "", "application/json");
    ASSERT_TRUE(guest);
    ASSERT_EQ(guest->status, 200) << guest->body;
    const std::string token = nlohmann::json::parse(guest->body)["accessToken"];
    const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
    const std::string score = std::to_string(run.score);
    // The score in the query is the claim that the replay has to reach.
    const std::string query = "?username=Ann&extra=3&score=" + score;

    // A bare score is refused by a board that verifies.
    auto bare = client.Post(
        "/v1/boards/" + kBoard + "/entries", auth,
        nlohmann::json{{"username", "Ann"}, {"extra", "3"}, {"score", run.score}}.dump(),
        "application/json");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 403);

    // The claim stays the true score while one tap differs, so the refusal must come from
    // replaying the record.
    const std::string altered = EncodeRunRecord(WithTapFlipped(run, 15));
    auto refused = client.Post("/v1/boards/" + kBoard + "/verified-entries" + query, auth, altered,
                               "application/octet-stream");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422) << refused->body;
    auto none = client.Get("/v1/boards/" + kBoard + "/records?username=Ann");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404);

    const std::string bytes = EncodeRunRecord(run);
    auto taken = client.Post("/v1/boards/" + kBoard + "/verified-entries" + query, auth, bytes,
                             "application/octet-stream");
    ASSERT_TRUE(taken);
    ASSERT_EQ(taken->status, 200) << taken->body;
    auto entries = client.Get("/v1/boards/" + kBoard + "/entries?take=10");
    ASSERT_TRUE(entries);
    const auto list = nlohmann::json::parse(entries->body)["entries"];
    // One entry only: neither the bare score nor the altered record left anything behind.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["score"], run.score);
    auto fetched = client.Get("/v1/boards/" + kBoard + "/records?username=Ann");
    ASSERT_TRUE(fetched);
    ASSERT_EQ(fetched->status, 200);
    // The record comes back byte for byte, so whoever fetches it can replay the same run.
    EXPECT_EQ(fetched->body, bytes);
}

// One check a minute: the second is refused with when to come back, and taken once that time
// has passed on the limits' clock.
class VerifyLimitsTest : public VerifiedBoardTest {
protected:
    // Runs inside the base SetUp. The clock lambda reads a member of this fixture, which is sound
    // because TearDown joins the server thread before the fixture is destroyed.
    void Configure(server::ReplayRouteOptions& replay) override {
        replay.limits.perAccountPerMinute = 1;
        replay.limitsClock = [this] { return now.load(); };
    }
    // Atomic because the case moves it while server threads read it. It moves only when the case
    // says so, so the time a real replay takes does not count towards the limit.
    std::atomic<double> now{5000.0};
};

TEST_F(VerifyLimitsTest, ARefusedPlayerIsToldWhenAndTakenThen) {
    const RunRecord& run = BotRun();
    auto client = Client();
    const std::string token = GuestToken(client);
    ASSERT_FALSE(token.empty());
    const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
    const std::string path =
        "/v1/boards/" + kBoard +
        "/verified-entries?username=Ann&extra=3&score=" + std::to_string(run.score);
    const std::string bytes = EncodeRunRecord(run);

    // A damaged record is cheap to turn away, but it was a check all the same.
    auto damaged = client.Post(path, auth, "not a record", "application/octet-stream");
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->status, 400);
    // This record is good, so the refusal can only come from the allowance the damaged one used
    // up.
    auto refused = client.Post(path, auth, bytes, "application/octet-stream");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429) << refused->body;
    ASSERT_TRUE(refused->has_header("Retry-After"));
    const int wait = std::stoi(refused->get_header_value("Retry-After"));
    EXPECT_GE(wait, 1);
    EXPECT_LE(wait, 60);
    auto none = client.Get("/v1/boards/" + kBoard + "/records?username=Ann");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404);

    // Moves on by exactly the wait that was given: after an answer of 60 the clock reads 5060. The
    // promised moment itself must already be late enough.
    now = now.load() + wait;
    auto taken = client.Post(path, auth, bytes, "application/octet-stream");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, 200) << taken->body;
}

}  // namespace
}  // namespace kolvant
