// The back-end core on a SQLite file: upgrades of older files, the user data rule, boards and
// their runs' records, sessions, the sign-in throttle and publishing the remote configuration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "backend/accounts.h"
#include "backend/boards.h"
#include "backend/config_document.h"
#include "backend/run_records.h"
#include "backend/schema.h"
#include "backend/sessions.h"
#include "backend/sqlite_store.h"
#include "backend/user_data.h"

namespace kolvant::backend {
namespace {

// Gives each test a SQLite file in a folder of its own, named after the process and the test, so
// that parallel runs do not meet. The file is on disk because some tests close it and open it
// again.
class BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("kolvant-backend-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process numbers are used again in time, so a folder left by a killed run may bear the
        // same name. Emptying it first means that each test starts without a database.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "back.db").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Opens the file and brings its schema up to date; a missing file becomes a new database. The
    // caller owns the store and must keep it alive while the objects built on it are in use. A
    // failed migration is reported with EXPECT, since ASSERT cannot be used in a function that
    // returns a value.
    std::unique_ptr<SqliteStore> Open() {
        auto store = std::make_unique<SqliteStore>(path, SqliteStore::Durability::Full);
        std::string error;
        EXPECT_TRUE(Migrate(*store, &error)) << error;
        return store;
    }

    std::filesystem::path dir;
    std::string path;
};

// Builds a file in the older layout by hand, one JSON tree for all users and a bare leaderboard
// table, then checks that opening it carries the contents over.
TEST_F(BackendTest, AnOlderGamesFileKeepsEveryUsersRecordAndMigratesOnce) {
    {
        // Opened directly, not through Open(), so no migration touches the file yet. The enclosing
        // block closes this store before Open() reads the same file.
        SqliteStore old(path);
        ASSERT_TRUE(
            old.Exec("CREATE TABLE database_tree (id INTEGER PRIMARY KEY CHECK (id = 1), tree TEXT "
                     "NOT NULL)"));
        ASSERT_TRUE(old.Exec(
            "INSERT INTO database_tree VALUES(1, ?)",
            {std::string(R"({"Users":{"a":{"Data":{"Money":5}},"b":{"x":[1,2]}},"Other":1})")}));
        ASSERT_TRUE(
            old.Exec("CREATE TABLE leaderboard_entries (board TEXT NOT NULL, player TEXT NOT NULL, "
                     "username TEXT NOT NULL, score INTEGER NOT NULL, extra TEXT NOT NULL, "
                     "updated REAL NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY (board, player))"));
        // The scores are 0, 10 and 20 for p0, p1 and p2, with rising sequence numbers, so p0 must
        // come out third once the table is migrated.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(old.Exec(
                "INSERT INTO leaderboard_entries VALUES(?, ?, 'n', ?, '1', 0, ?)",
                {std::string(64, 'e'), "p" + std::to_string(i), int64_t(10 * i), int64_t(i + 1)}));
    }
    auto store = Open();
    UserData data(*store);
    // Both users of the single tree must be found under their own paths, whatever the type of
    // value: a number for one and an array for the other.
    EXPECT_EQ(data.ValueAt({"Users", "a", "Data", "Money"}), 5);
    EXPECT_EQ(data.ValueAt({"Users", "b", "x"}), nlohmann::json::array({1, 2}));
    EXPECT_EQ(Boards(*store).Personal(std::string(64, 'e'), "p0").value().rank, 3);
    // Closes the file first, so that the second Open() is a true restart on what was stored.
    store.reset();
    store = Open();  // a second start runs nothing again
    auto rows = store->Query("SELECT COUNT(*), MAX(version) FROM schema_version");
    ASSERT_TRUE(rows);
    // The table holds one row per version. At version 3 the count and the highest number are both
    // 3; a step recorded a second time would make the count 4 and the two would part.
    EXPECT_EQ(Store::AsInt((*rows)[0][0]), SchemaVersion());
    EXPECT_EQ(Store::AsInt((*rows)[0][1]), SchemaVersion());
}

// A user may read and write below "Users/<own uid>" and nowhere else. Other users, callers who are
// not signed in, and the "Users" node itself are refused.
TEST_F(BackendTest, EachUserReachesOnlyItsOwnRecord) {
    auto store = Open();
    UserData data(*store);
    ASSERT_TRUE(data.Set("a", {"Users", "a", "Data"}, {{"Money", 1}}).ok());
    struct Case {
        std::optional<std::string> uid;
        DataPath path;
        int code;  // 0: allowed
    } cases[] = {
        {"a", {"Users", "a", "Data"}, 0},
        {"b", {"Users", "a", "Data"}, static_cast<int>(DatabaseError::PermissionDenied)},
        {std::nullopt, {"Users", "a"}, static_cast<int>(DatabaseError::PermissionDenied)},
        {"a", {"Users"}, static_cast<int>(DatabaseError::PermissionDenied)},
        {"a", {"Users", "a", "x.y"}, static_cast<int>(DatabaseError::InvalidPath)},
    };
    // Reads and writes follow one rule, so each case expects the same code from both. Success is
    // turned into 0 so that a single comparison covers either outcome. The allowed write replaces
    // the record under "Data" with 7.
    for (const auto& c : cases) {
        auto read = data.Get(c.uid, c.path);
        auto write = data.Set(c.uid, c.path, 7);
        EXPECT_EQ(read.ok() ? 0 : read.error().code, c.code) << c.path.back();
        EXPECT_EQ(write.ok() ? 0 : write.error().code, c.code) << c.path.back();
    }
    // One bad write in an update leaves the others unwritten.
    auto mixed = data.Update("b", {{{"Users", "b", "ok"}, 1}, {{"Users", "a", "steal"}, 1}});
    // The first path belongs to "b" and would be accepted alone; the second belongs to "a". The
    // whole update is refused, so the null below shows that the good half was not stored either.
    EXPECT_FALSE(mixed.ok());
    EXPECT_TRUE(data.ValueAt({"Users", "b"}).is_null());
    // Removing the last value removes the row.
    ASSERT_TRUE(data.Set("a", {"Users", "a"}, nullptr).ok());
    // "a" was the only user with a stored record, as the writes tried by others were refused, so
    // the table must now be empty.
    EXPECT_EQ(Store::AsInt((*store->Query("SELECT COUNT(*) FROM user_records"))[0][0]), 0);
}

// Stored text that cannot be used reads as an empty record. The first write sets the old text
// aside in a second table before replacing it, and the owner of the UserData is told once.
TEST_F(BackendTest, ADamagedRecordIsKeptBeforeAWriteReplacesItAndSaidOnce) {
    const struct {
        const char* name;
        std::string stored;
    } cases[] = {
        {"cut short", R"({"Data":{"NormalScore":3353,"Money":5)"},
        {"not JSON", std::string("\x01\xff garbage")},
        {"a key this store never writes", R"({"Data":{"a.b":1}})"},
        {"too deep to read", std::string(2000, '[') + std::string(2000, ']')},
    };
    // Each kind of damage gets a new database, so the single kept row and the single report below
    // belong to the case at hand. The previous store was destroyed at the end of its turn, before
    // the file is removed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        auto store = Open();
        // Written straight to the table, since UserData itself would not store such text.
        ASSERT_TRUE(store->Exec("INSERT INTO user_records(uid, tree) VALUES('u', ?)", {c.stored}));
        std::vector<std::string> reports;
        // Collects each report, so that both their number and the user they name can be checked.
        UserData data(*store, [&](const std::string& uid, const std::string& why) {
            reports.push_back(uid + ": " + why);
        });
        EXPECT_TRUE(data.Get("u", {"Users", "u"}).value().is_null()) << "reads as empty";
        ASSERT_TRUE(data.Set("u", {"Users", "u", "Data", "Money"}, 7).ok());
        // The second write finds a sound record. It must not set anything aside again or repeat
        // the report, which the two counts of 1 below confirm.
        ASSERT_TRUE(data.Set("u", {"Users", "u", "Data", "Coins"}, 8).ok());
        // Only the two new values are there. Nothing is rescued from the damaged text, not even
        // the readable score in the one that was cut short.
        EXPECT_EQ(data.Get("u", {"Users", "u", "Data"}).value(),
                  nlohmann::json({{"Money", 7}, {"Coins", 8}}));
        auto kept = store->Query("SELECT uid, tree FROM damaged_user_records");
        ASSERT_TRUE(kept);
        ASSERT_EQ(kept->size(), 1u);
        EXPECT_EQ(Store::AsText((*kept)[0][0]), "u");
        // Compared as a plain condition, so a failure prints the short message and not the stored
        // text, which may hold control bytes or 4000 brackets.
        EXPECT_TRUE(Store::AsText((*kept)[0][1]) == c.stored) << "kept as it was";
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].rfind("u: ", 0), 0u) << reports[0];
    }
}

// A rank is a place on the full board. Filters and paging choose which entries are returned but do
// not number them anew.
TEST_F(BackendTest, RanksCountTheWholeBoardWhateverTheFilter) {
    auto store = Open();
    Boards boards(*store);
    const std::string key(64, 'a');
    const double now = 1'700'000'000;
    // Uploaded ten days earlier (86400 seconds each), so the entry falls outside Today while still
    // holding first place with 50.
    ASSERT_TRUE(boards.Upload(key, "p1", "old", 50, "1", now - 10 * 86400).ok());
    ASSERT_TRUE(boards.Upload(key, "p2", "first", 30, "2", now).ok());
    ASSERT_TRUE(
        boards.Upload(key, "p3", "second", 30, "3", now).ok());  // later: below at equal score
    // The two entries of today keep ranks 2 and 3, because p1 still counts above them. A page size
    // of 0 sets no limit here: both entries come back.
    auto today = boards.Entries(key, "p3", {0, 0, TimePeriod::Today, ""}, now);
    ASSERT_TRUE(today.ok());
    ASSERT_EQ(today.value().size(), 2u);
    EXPECT_EQ(today.value()[0].rank, 2);
    EXPECT_EQ(today.value()[1].rank, 3);
    EXPECT_TRUE(today.value()[1].mine);
    // Skips one entry and takes one, which gives the second of the three, p2.
    auto page = boards.Entries(key, "p3", {1, 1, TimePeriod::AllTime, ""}, now);
    ASSERT_EQ(page.value().size(), 1u);
    EXPECT_EQ(page.value()[0].username, "first");
    EXPECT_EQ(page.value()[0].rank, 2);
    EXPECT_EQ(boards.Personal(key, "p3").value().rank, 3);
    // Rank 0 means the player has no entry; real ranks start at 1.
    EXPECT_EQ(boards.Personal(key, "nobody").value().rank, 0);
    // A new upload replaces the entry and takes its place among equals anew.
    ASSERT_TRUE(boards.Upload(key, "p2", "first", 30, "2", now).ok());
    // The score is unchanged at 30, but the upload is now the later of the two, so p2 drops behind
    // p3, from 2 to 3.
    EXPECT_EQ(boards.Personal(key, "p2").value().rank, 3);
    // Rows changed by hand (as tools and fixtures do) keep the ranks right too.
    ASSERT_TRUE(store->Exec("DELETE FROM leaderboard_entries WHERE player = 'p1'"));
    ASSERT_TRUE(store->Exec(
        "INSERT INTO leaderboard_entries VALUES(?, 'p4', 'top', 99, '1', 0, 100)", {key}));
    // With p1 gone, the scores are now 99 for p4, 30 for p2 and 10 for p3, giving ranks 1, 2 and
    // 3. The delete, the insert and the update all went around Boards, so its ranks must not rest
    // on its own calls alone.
    ASSERT_TRUE(store->Exec("UPDATE leaderboard_entries SET score = 10 WHERE player = 'p3'"));
    EXPECT_EQ(boards.Personal(key, "p4").value().rank, 1);
    EXPECT_EQ(boards.Personal(key, "p2").value().rank, 2);
    EXPECT_EQ(boards.Personal(key, "p3").value().rank, 3);
}

// A record is tied to board, player and score together. It answers while the player's entry still
// has that score, and stops as soon as the entry is replaced by a bare one or deleted.
TEST_F(BackendTest, ARunsRecordAnswersForItsEntryOnlyWhileTheEntryHoldsItsScore) {
    auto store = Open();
    const std::string board(64, 'e');
    Boards boards(*store);
    RunRecords records(*store);
    // Two players of one name, each with the record of the run behind its entry.
    ASSERT_TRUE(boards.Upload(board, "p1", "Ann", 50, "0", 1));
    ASSERT_TRUE(records.Keep(board, "p1", "Ann", 50, "run of 50"));
    ASSERT_TRUE(boards.Upload(board, "p2", "Ann", 40, "0", 2));
    ASSERT_TRUE(records.Keep(board, "p2", "Ann", 40, "run of 40"));
    ASSERT_TRUE(boards.Upload(board, "p3", "Bob", 45, "0", 3));
    // Turns the result into plain text: the record, "none" when the search worked but found
    // nothing, or "error" when the search itself failed. That keeps a failed query from passing
    // for a missing record.
    auto Find = [&](const std::string& name, std::optional<int64_t> score) {
        auto found = records.Find(board, name, score);
        EXPECT_TRUE(found);
        return found ? found.value().value_or("none") : "error";
    };
    // Entries come by falling score: Ann with 50, Bob with 45, then the other Ann with 40. The
    // flags below are checked in that order.
    auto entries = boards.Entries(board, "p1", {}, 4);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries.value().size(), 3u);
    EXPECT_TRUE(entries.value()[0].hasRecord);
    EXPECT_FALSE(entries.value()[1].hasRecord) << "Bob uploaded a bare score";
    EXPECT_TRUE(entries.value()[2].hasRecord);
    // A name alone finds the record of the best entry that has one. Adding the score picks between
    // players who share a name.
    EXPECT_EQ(Find("Ann", std::nullopt), "run of 50");
    EXPECT_EQ(Find("Ann", 40), "run of 40");
    EXPECT_EQ(Find("Bob", std::nullopt), "none");

    // A later bare score is not that run's: the record no longer answers for the entry.
    ASSERT_TRUE(boards.Upload(board, "p1", "Ann", 60, "0", 5));
    EXPECT_FALSE(boards.Personal(board, "p1").value().hasRecord);
    EXPECT_EQ(Find("Ann", 60), "none");
    // The Ann with 60 ranks higher but has no record any more, so the search by name moves on to
    // the other Ann.
    EXPECT_EQ(Find("Ann", std::nullopt), "run of 40");
    // A deleted entry takes its record along.
    ASSERT_TRUE(boards.Delete(board, "p2"));
    // The same player returns with the same score, which would match the old record had it
    // survived. "none" therefore shows that the delete removed it and did not merely hide it.
    ASSERT_TRUE(boards.Upload(board, "p2", "Ann", 40, "0", 6));
    EXPECT_EQ(Find("Ann", 40), "none");
}

// An access token must be unaltered, made with this key, within its lifetime and not revoked. Each
// refusal is checked by its code, 401.
TEST_F(BackendTest, SessionsRefuseForgedExpiredAndRevokedTokens) {
    auto store = Open();
    const std::string key(Sessions::KeySize, 'k');
    Sessions sessions(*store, key);
    const double now = 1'700'000'000;
    auto opened = sessions.Open("u1", now);
    ASSERT_TRUE(opened.ok());
    const auto tokens = opened.value();
    EXPECT_EQ(sessions.Authenticate(tokens.accessToken, now).value().uid, "u1");

    std::string forged = tokens.accessToken;
    // Changes one character inside the token. The choice between A and B makes sure that the new
    // character differs from the old one.
    forged[forged.size() / 3] = forged[forged.size() / 3] == 'A' ? 'B' : 'A';
    // Shares the store and differs only in its key, so a refusal here can come only from the key.
    Sessions otherKey(*store, std::string(Sessions::KeySize, 'x'));
    EXPECT_EQ(sessions.Authenticate(forged, now).error().code, 401);
    EXPECT_EQ(sessions.Authenticate("", now).error().code, 401);
    EXPECT_EQ(otherKey.Authenticate(tokens.accessToken, now).error().code, 401);
    EXPECT_EQ(
        sessions.Authenticate(tokens.accessToken, now + Sessions::AccessLifetime + 1).error().code,
        401);

    // A refresh rotates the refresh token; the old one no longer works.
    auto refreshed = sessions.Refresh(tokens.refreshToken, now + 60);
    ASSERT_TRUE(refreshed.ok());
    // The used refresh token is turned away one second later. Each may be spent once, and the
    // caller must keep the new one.
    EXPECT_EQ(sessions.Refresh(tokens.refreshToken, now + 61).error().code, 401);
    // The table must hold a hash and not the token itself, so the token's text may not appear in
    // any stored value.
    auto hashes = store->Query("SELECT refresh_hash FROM sessions");
    for (auto& r : *hashes)
        EXPECT_EQ(Store::AsText(r[0]).find(refreshed.value().refreshToken), std::string::npos);

    ASSERT_TRUE(sessions.RevokeAll("u1").ok());
    // This token was issued two seconds earlier, so revoking takes effect at once and does not
    // wait for the access token to run out.
    EXPECT_EQ(sessions.Authenticate(refreshed.value().accessToken, now + 62).error().code, 401);
    EXPECT_EQ(sessions.Refresh(refreshed.value().refreshToken, now + 62).error().code, 401);
}

// Failures are counted per key. The first few cost nothing, then each further one lengthens the
// wait up to a limit.
TEST_F(BackendTest, RepeatedFailuresWaitLongerEachTime) {
    auto store = Open();
    SignInThrottle throttle(*store);
    const double now = 1000;
    // Stops one short of the free number: if it were 5, four failures would be recorded here, and
    // the one after the check would start the first wait.
    for (int i = 0; i < SignInThrottle::FreeFailures - 1; ++i) throttle.Failed("email:a@b.c", now);
    EXPECT_EQ(throttle.RetryAfter("email:a@b.c", now), 0);
    throttle.Failed("email:a@b.c", now);
    const double first = throttle.RetryAfter("email:a@b.c", now);
    throttle.Failed("email:a@b.c", now);
    const double second = throttle.RetryAfter("email:a@b.c", now);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    // Another address has no failures of its own and must not wait.
    EXPECT_EQ(throttle.RetryAfter("email:other@b.c", now), 0);
    // The wait never exceeds MaxDelay, so one second beyond it a new attempt is allowed whatever
    // the count.
    EXPECT_EQ(throttle.RetryAfter("email:a@b.c", now + SignInThrottle::MaxDelay + 1), 0);
    // Success clears the count. The check uses the same `now` at which a wait was still running,
    // so it is not the passing of time that ends it.
    throttle.Succeeded("email:a@b.c");
    EXPECT_EQ(throttle.RetryAfter("email:a@b.c", now), 0);
}

// Publishing first reads the document as the game would. A refused one gets code 400 and leaves
// the current document in place.
TEST_F(BackendTest, OnlyADocumentTheGameReadsIsPublished) {
    auto store = Open();
    PublishedConfig config(*store);
    // "Game_Data" holds JSON as text inside the outer JSON, so it is read in two steps and either
    // one can fail.
    const std::string good = R"({"Game_Data":"{\"Version\":\"1.0\",\"AdInterval\":4}"})";
    ASSERT_TRUE(config.Publish(good, 1).ok());
    // In order: an array at the top, a document cut short, one without "Game_Data", a word where a
    // number belongs, a number that is too large, and inner text that is an array and not an
    // object.
    for (const std::string& bad :
         {std::string("[1]"), std::string("{"), std::string(R"({"Other":1})"),
          std::string(R"({"Game_Data":"{\"AdInterval\":\"four\"}"})"),
          std::string(R"({"Game_Data":{"liveInterval":99999999999}})"),
          std::string(R"({"Game_Data":"[]"})")}) {
        auto published = config.Publish(bad, 2);
        EXPECT_FALSE(published.ok()) << bad;
        EXPECT_EQ(published.ok() ? 0 : published.error().code, 400);
    }
    // The text comes back exactly as it was published, with none of the six refused documents in
    // its place.
    EXPECT_EQ(config.Current(), good);
}

// Deleting an account also removes its user record, sessions and run records, and frees neither
// data nor sign-in for later use under that uid.
TEST_F(BackendTest, DeletingAnAccountRemovesWhatBelongsToIt) {
    auto store = Open();
    Accounts accounts(*store, HashCost::Minimum);
    // Created with capitals and tried again in small letters below: the two spellings count as one
    // address, so the second account is refused.
    auto account = accounts.CreateWithPassword("A@B.example", "secret1", 1);
    ASSERT_TRUE(account.ok());
    EXPECT_EQ(accounts.CreateWithPassword("a@b.example", "secret1", 1).error().code,
              static_cast<int>(AuthError::EmailAlreadyInUse));
    const std::string uid = account.value().uid;
    // This line and the next two put something for the account into each of the three tables
    // counted at the end.
    UserData(*store).Set(uid, {"Users", uid, "x"}, 1);
    Sessions(*store, std::string(32, 'k')).Open(uid, 1);
    ASSERT_TRUE(RunRecords(*store).Keep(std::string(64, 'e'), uid, "A", 5, "run"));
    ASSERT_TRUE(accounts.Delete(uid));
    EXPECT_FALSE(accounts.Find(uid));
    // The right password is given, so the refusal comes from the missing account and not from a
    // failed password check.
    EXPECT_EQ(accounts.SignInWithPassword("a@b.example", "secret1").error().code,
              static_cast<int>(AuthError::UserNotFound));
    // Whole tables are counted without naming the user. That works because this account is the
    // only one that ever owned a row in them.
    for (const char* table : {"user_records", "sessions", "run_records"})
        EXPECT_EQ(Store::AsInt((*store->Query(std::string("SELECT COUNT(*) FROM ") + table))[0][0]),
                  0)
            << table;
}

}  // namespace
}  // namespace kolvant::backend
