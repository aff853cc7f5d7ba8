// The player's record: keyed accessors, the local store's writes, resets and new bests.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "engine/prefs/memory_prefs_backend.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/prefs_store.h"
#include "engine/prefs/sqlite_prefs_backend.h"
#include "player/pref_keys.h"
#include "player_fixture.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"

namespace kolvant::testing {
namespace {

// Checks the player's record from its accessors down to the file on disk. The store keeps the same
// values in three places, its own fields, a shared map and the preferences, and RecordTest
// compares them after loads, updates, resets and finished runs, starting from one fixed record.
// Two tests look below the preferences: one counts the transactions that reach a recording back
// end, the other kills a writing process and reads what it left behind. The last test checks the
// list of preference keys.
TEST(MyPlayerDataTest, MissingEntriesAndMissingMapGiveTheDefaults) {
    // The first record has no map at all and the second an empty one; both must read alike. Only
    // the user id reports that it is absent, while the other accessors fall back to "Error" or 0.
    for (MyPlayerData record : {MyPlayerData(), MyPlayerData(std::make_shared<PlayerDataMap>())}) {
        EXPECT_FALSE(record.GetUserId().has_value());
        EXPECT_EQ(record.GetPlayerName(), "Error");
        EXPECT_EQ(record.GetProfileIndex(), 0);
        EXPECT_EQ(record.GetMoney(), 0);
        EXPECT_EQ(record.GetNormalScore(), 0);
        EXPECT_EQ(record.GetColorScore(), 0);
        EXPECT_EQ(record.GetMultiplier(), 0);
    }
}

class RecordTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // Has to be set before Start, which builds the scene and reads it. With no loader, the
        // record below is the only one the store receives.
        withLoader = false;
        Start();
        Data data;
        data.UserData = {"Id_7", "Ann", 3, 500};
        data.UserStats = {40, 25, 6};
        db().LoadPlayerDataInDB(data);
    }

    /// Values that no write of the record would produce, to see which keys were written again.
    void MarkStoredRecordStale() {
        // Goes straight to the preferences and leaves the store's fields and map alone, so the
        // next write by the store still carries the true values.
        PlayerPrefs::SetString("UserId", "stale");
        PlayerPrefs::SetInt("ProfilePic", -9);
        PlayerPrefs::SetString("UserName", "stale");
        PlayerPrefs::SetInt("Money", -9);
        PlayerPrefs::SetInt("NormalScore", -9);
        PlayerPrefs::SetInt("ColorScore", -9);
        PlayerPrefs::SetInt("Multiplier", -9);
    }
    // Takes its values in the order of UpdatePlayerData, so one argument list serves both. It
    // looks at the preferences only; fields and map need their own checks.
    void ExpectStoredRecord(const std::string& id, int pic, const std::string& name, int money,
                            int normal, int color, int multi) {
        EXPECT_EQ(PlayerPrefs::GetString("UserId"), id);
        EXPECT_EQ(PlayerPrefs::GetInt("ProfilePic"), pic);
        EXPECT_EQ(PlayerPrefs::GetString("UserName"), name);
        EXPECT_EQ(PlayerPrefs::GetInt("Money"), money);
        EXPECT_EQ(PlayerPrefs::GetInt("NormalScore"), normal);
        EXPECT_EQ(PlayerPrefs::GetInt("ColorScore"), color);
        EXPECT_EQ(PlayerPrefs::GetInt("Multiplier"), multi);
    }
};

TEST_F(RecordTest, LoadBuildsTheKeyedRecordOnTheSharedMapWithoutWritingPreferences) {
    ASSERT_TRUE(db().DBPlayerData);
    const MyPlayerData& record = *db().DBPlayerData;
    EXPECT_EQ(record.data, db().PlayerData) << "the record must share the store's map";
    EXPECT_EQ(record.GetUserId(), "Id_7");
    EXPECT_EQ(record.GetPlayerName(), "Ann");
    EXPECT_EQ(record.GetProfileIndex(), 3);
    EXPECT_EQ(record.GetMoney(), 500);
    EXPECT_EQ(record.GetNormalScore(), 40);
    EXPECT_EQ(record.GetColorScore(), 25);
    EXPECT_EQ(record.GetMultiplier(), 6);
    // The map's keys are not the preference keys.
    EXPECT_EQ(db().PlayerData->at("Profile").Value, "3");
    EXPECT_EQ(db().PlayerData->at("PlayerUserName").Value, "Ann");
    // The map holds text, so the 500 that was loaded is kept as "500" and GetMoney turns it back
    // into a number.
    EXPECT_EQ(db().PlayerData->at("PlayerCoins").Value, "500");
    EXPECT_EQ(db().PlayerData->count("ProfilePic"), 0u);
    // Loading fills only memory. The preferences receive the record with the first update, so a
    // test can tell from them whether an update took place.
    EXPECT_FALSE(PlayerPrefs::HasKey("UserId"));
    EXPECT_FALSE(PlayerPrefs::HasKey("ProfilePic"));
}

TEST_F(RecordTest, UpdateWritesPreferencesFieldsAndRecordTogether) {
    db().UpdatePlayerData("Id_8", 13, "Bo", 7, 1, 2, 3);
    ExpectStoredRecord("Id_8", 13, "Bo", 7, 1, 2, 3);
    EXPECT_EQ(db().userId, "Id_8");
    EXPECT_EQ(db().profilePictureIndex, 13);
    EXPECT_EQ(db().Multiplier, 3);
    EXPECT_EQ(db().DBPlayerData->GetPlayerName(), "Bo");
    EXPECT_EQ(db().DBPlayerData->GetMultiplier(), 3);
}

// A recording back end: shows how the store's writes reach the disk.
class CountingBackend final : public PrefsBackend {
public:
    std::vector<PrefsChanges> applied;
    std::optional<PrefsValue> Get(const std::string& key, PrefsStatus& status) override {
        return inner.Get(key, status);
    }
    PrefsStatus Apply(const PrefsChanges& changes) override {
        // One call to Apply is one transaction, so the length of this list is the number of
        // commits.
        applied.push_back(changes);
        // Passing the changes on keeps later reads truthful, since Get answers from the same inner
        // back end.
        return inner.Apply(changes);
    }
    PrefsStatus Flush() override { return PrefsStatus::Ok(); }
    std::string Describe() const override { return "counting"; }
    MemoryPrefsBackend inner;
};

TEST_F(RecordTest, TheSevenKeysOfOneUpdateReachTheDiskAsOneTransaction) {
    auto owned = std::make_unique<CountingBackend>();
    // Ownership moves to the preferences store on the next line, so this plain pointer is the only
    // way left to look at the counts, and it is valid only while that store keeps the back end.
    CountingBackend* backend = owned.get();
    PrefsStore::Install(*engine, std::move(owned));

    db().UpdatePlayerData("Id_8", 1, "Bo", 7, 1, 2, 3);
    ASSERT_EQ(backend->applied.size(), 1u)
        << "a kill between two commits would leave half a record";
    const auto& entries = backend->applied[0].entries;
    for (const char* key :
         {"UserId", "ProfilePic", "UserName", "Money", "NormalScore", "ColorScore", "Multiplier"})
        EXPECT_EQ(entries.count(key), 1u) << key;

    // Cleared so that the reset is counted without the update before it.
    backend->applied.clear();
    db().ResetData();
    EXPECT_EQ(backend->applied.size(), 1u);
}

// A store writing records n = 1, 2, ... until it is killed; reports each n once stored.
[[noreturn]] void StoreRecordsForever(const std::string& dataDir, int reportFd) {
    EngineOptions options;
    options.dataDir = dataDir;
    Engine engine(options);
    DBManager& store = GameObject::Create("DBManager").AddComponent<DBManager>();
    // As the loader hands it over; an unloaded record is never stored.
    store.LoadPlayerDataInDB({});
    store.StopAllCoroutines();
    // Carries on from the stored number because the directory outlives each round: if a kill left
    // Money at 41, the next child begins with 42. Every other value follows from n, so n = 20
    // gives picture 6, scores 40 and 60 and multiplier 21, and a mixture of two records can be
    // recognised.
    for (int32_t n = PlayerPrefs::GetInt("Money", 0) + 1;; ++n) {
        store.UpdatePlayerData("Id_" + std::to_string(n), n % 14, "Player_" + std::to_string(n), n,
                               n * 2, n * 3, n % 50 + 1);
        // Sent only after the update has returned, so a number that arrives stands for a stored
        // record. A failed or short write ends the process with _exit, which runs no destructors
        // or exit handlers.
        if (::write(reportFd, &n, sizeof n) != sizeof n) ::_exit(3);
    }
}

TEST(RecordKillTest, AKilledStoreLeavesOneWholeRecord) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kolvant-player-kill-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // The fixed seed gives the same series of delays on every run, though where each kill lands
    // still depends on timing.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> killAfterUs(0, 3000);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // Does not return, so the child never runs the rest of the test or the code after it.
            StoreRecordsForever(dir.string(), fds[1]);
        }
        ::close(fds[1]);
        int32_t n = 0;
        // Waits for the first stored record, which keeps the child's start-up out of the kill
        // delay and guarantees that Money exists. As the parent has closed its own writing end, a
        // child that dies early makes this read return 0 and fail instead of blocking.
        ASSERT_EQ(::read(fds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs(rng)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(fds[0]);

        auto backend = SqlitePrefsBackend::Open(dir / "prefs.db");
        PrefsStatus status;
        auto money = backend->Get("Money", status);
        ASSERT_TRUE(money && std::holds_alternative<int32_t>(*money));
        // Used as the reference for the other six keys. It may be larger than the n read from the
        // pipe, because the child went on writing until it was killed.
        const int32_t m = std::get<int32_t>(*money);
        // A missing key or one of another type gives "?" here and -1 in `number`. A whole record
        // can hold neither, so such a key fails the comparison below.
        auto text = [&](const char* key) {
            auto v = backend->Get(key, status);
            return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "?";
        };
        auto number = [&](const char* key) {
            auto v = backend->Get(key, status);
            return v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : -1;
        };
        ASSERT_EQ(text("UserId"), "Id_" + std::to_string(m));
        ASSERT_EQ(text("UserName"), "Player_" + std::to_string(m));
        ASSERT_EQ(number("ProfilePic"), m % 14);
        ASSERT_EQ(number("NormalScore"), m * 2);
        ASSERT_EQ(number("ColorScore"), m * 3);
        ASSERT_EQ(number("Multiplier"), m % 50 + 1);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(RecordTest, ResetClearsOnlyTheResultsAndAsksForNewBoardEntries) {
    PlayerPrefs::SetInt("Tutorial", 1);
    // Scene 1 supplies the game manager and connects the profile panel to the store, which lives
    // on from scene 0 with its record.
    engine->scenes().LoadSceneNow(1);  // with a game manager and a profile panel
    ASSERT_TRUE(GameManager::Instance());
    // Building the scene may already have refreshed the panel, so only the difference is checked.
    const int refreshes = profile->refreshes;
    GameManager::Instance()->LogOutUser(true);

    EXPECT_TRUE(log.Contains("Data Reset !!"));
    EXPECT_EQ(profile->resets, 1);
    EXPECT_EQ(profile->refreshes, refreshes + 1);
    // The default of -1 separates a key that was written as 0 from one that is missing.
    EXPECT_EQ(PlayerPrefs::GetInt("NormalScore", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("ColorScore", -1), 0);
    // The multiplier starts again at 1, not at 0 like the scores.
    EXPECT_EQ(PlayerPrefs::GetInt("Multiplier", -1), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Tutorial", -1), 0);
    const MyPlayerData& record = GameManager::Instance()->myPlayerData;
    EXPECT_EQ(record.GetPlayerName(), "Ann");
    EXPECT_EQ(record.GetProfileIndex(), 3);
    EXPECT_EQ(record.GetMoney(), 500);
    EXPECT_EQ(record.GetNormalScore(), 0);
    EXPECT_EQ(record.GetColorScore(), 0);
    EXPECT_EQ(record.GetMultiplier(), 1);
    // Sign-out behaves the same.
    db().UpdatePlayerData("Id_7", 3, "Ann", 500, 9, 9, 9);
    GameManager::Instance()->LogOutUser(false);
    EXPECT_EQ(db().NormalScore, 0);
    EXPECT_EQ(db().userName, "Ann");
    EXPECT_EQ(db().profilePictureIndex, 3);
}

TEST_F(RecordTest, RunResultsReachTheRecordOnlyAsNewBests) {
    // Stored: Normal 40, Color 25, multiplier 6.
    struct Case {
        const char* what;
        GameMode mode;
        int score, multiplier;
        int submits;  // updates through the profile panel
        int normal, color, multi;
    };
    // A score must beat the stored one, while a multiplier need only equal it. Color 26 beats 25
    // but multiplier 5 is below 6, so one update follows; Normal 40 only equals 40, so none does;
    // multiplier 6 equals 6 and counts although the values stay the same; 41 and 9 are both new
    // bests and give two.
    const Case cases[] = {
        {"only the Color best beaten", GameMode::Color, 26, 5, 1, 40, 26, 6},
        {"equal score, lower multiplier", GameMode::Normal, 40, 5, 0, 40, 25, 6},
        {"equal multiplier still stores", GameMode::Normal, 10, 6, 1, 40, 25, 6},
        {"Normal best and multiplier", GameMode::Normal, 41, 9, 2, 41, 25, 9},
    };
    engine->scenes().LoadSceneNow(1);
    Gameplay& director = GameObject::Create("Gameplay").AddComponent<Gameplay>();
    BrickController& brick = GameObject::Create("Brick").AddComponent<BrickController>();
    // A run's result comes from two objects: the score from the director and the multiplier from
    // its brick controller.
    director.controller = &brick;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().UpdatePlayerData("Id_7", 3, "Ann", 500, 40, 25, 6);
        // Must follow the reset of the record above, which writes the same keys. The values found
        // afterwards then come from ShowEndResult.
        MarkStoredRecordStale();
        profile->submits = 0;
        director.gameMode = c.mode;
        director.CurrentScore = c.score;
        brick.bestMultiplier = c.multiplier;
        director.ShowEndResult();
        EXPECT_EQ(profile->submits, c.submits);
        if (c.submits > 0) {
            // A single new best rewrites the whole record, so even the name and the money must
            // have replaced their stale values.
            ExpectStoredRecord("Id_7", 3, "Ann", 500, c.normal, c.color, c.multi);
        } else {
            EXPECT_EQ(PlayerPrefs::GetString("UserName"), "stale") << "nothing may be written";
        }
        EXPECT_EQ(db().NormalScore, c.normal);
        EXPECT_EQ(db().ColorScore, c.color);
        EXPECT_EQ(db().Multiplier, c.multi);
    }
}

TEST_F(RecordTest, WithoutAProfilePanelNewBestsStillReachTheRecord) {
    ASSERT_EQ(PlayerRecords::Current(), static_cast<PlayerRecords*>(&db()));
    EXPECT_EQ(PlayerRecords::Current()->StoredBest(UserStatsKey::ColorScore), 25);
    // Scene 0 never connects a panel, so this update has to reach the field and the preferences
    // without one.
    PlayerRecords::Current()->UpdateUserStats(30, UserStatsKey::ColorScore);
    EXPECT_EQ(db().ColorScore, 30);
    EXPECT_EQ(PlayerPrefs::GetInt("ColorScore"), 30);
}

TEST_F(RecordTest, ASecondStoreRemovesItselfAndTheFirstKeepsItsData) {
    DBManager* first = &db();
    GameObject::Create("DBManager 2").AddComponent<DBManager>();
    // Gives the removal of the second store a frame to take effect before the stores are counted.
    Frames(1);
    EXPECT_EQ(DBManager::Instance(), first);
    EXPECT_EQ(db().userName, "Ann");
    EXPECT_EQ(GameObject::FindObjectsOfType<DBManager>().size(), 1u);
}

TEST(PrefKeysTest, EveryKeyIsListedOnceWithATypeThatFitsItsDefault) {
    std::set<std::string_view> seen;
    for (const PrefKey& k : AllPrefKeys()) {
        // insert reports false for a key that is already in the set, which is how a duplicate
        // shows.
        EXPECT_TRUE(seen.insert(k.key).second) << k.key;
        if (k.defaultValue) {
            // Works in both directions: a float default needs the Float type, and any other
            // default needs a different type. Keys without a default are left out.
            EXPECT_EQ(std::holds_alternative<float>(*k.defaultValue), k.type == PrefType::Float)
                << k.key;
        }
    }
}

}  // namespace
}  // namespace kolvant::testing
