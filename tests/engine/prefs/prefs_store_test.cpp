// The store through the game's facade, on both back ends: typing, deletes, batches, and what
// happens when the back end refuses writes.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/prefs/memory_prefs_backend.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/prefs_store.h"
#include "engine/prefs/sqlite_prefs_backend.h"
#include "engine_fixture.h"
#include "temp_dir.h"

namespace kolvant {
namespace {

enum class BackendKind { Memory, Sqlite };

// Each TEST_P below runs once per back end, so behaviour that holds for only one of them fails
// here.
class PrefsStoreTest : public testing::EngineTest,
                       public ::testing::WithParamInterface<BackendKind> {
protected:
    void SetUp() override {
        // The base has to run first because both installs below need the engine it makes.
        EngineTest::SetUp();
        if (GetParam() == BackendKind::Memory)
            store = &PrefsStore::InstallInMemory(*engine);
        else
            store = &PrefsStore::Install(*engine, SqlitePrefsBackend::Open(dir / "prefs.db"));
    }
    // What the back end holds, past any batch or unsaved overlay of the store.
    std::optional<PrefsValue> Stored(const std::string& key) {
        PrefsStatus status;
        return store->backend().Get(key, status);
    }

    testing::TempDir dir;
    // Refers to the store that Install returned and does not own it.
    PrefsStore* store = nullptr;
};

TEST_P(PrefsStoreTest, EachTypeRoundTripsAndOtherTypesReadTheDefault) {
    PlayerPrefs::SetInt("Money", 500);
    PlayerPrefs::SetFloat("Vertical", 19.4f);
    PlayerPrefs::SetString("UserName", "Player_42");

    EXPECT_EQ(PlayerPrefs::GetInt("Money"), 500);
    EXPECT_EQ(PlayerPrefs::GetFloat("Vertical"), 19.4f);
    EXPECT_EQ(PlayerPrefs::GetString("UserName"), "Player_42");

    // Asked as any other type (or missing), each reads as the default.
    struct Case {
        const char* key;
        // Says which getter should find the stored value; the others must hand back the default
        // they were given.
        bool isInt, isFloat, isString;
    } cases[] = {{"Money", true, false, false},
                 {"Vertical", false, true, false},
                 {"UserName", false, false, true},
                 {"Missing", false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        if (!c.isInt) {
            // The defaults differ from the stored values and from zero or empty, so a getter that
            // converts or ignores its default is noticed.
            EXPECT_EQ(PlayerPrefs::GetInt(c.key, -7), -7);
        }
        if (!c.isFloat) {
            EXPECT_EQ(PlayerPrefs::GetFloat(c.key, 3.5f), 3.5f);
        }
        if (!c.isString) {
            EXPECT_EQ(PlayerPrefs::GetString(c.key, "none"), "none");
        }
        // HasKey does not look at the type: it is true even where two of the three getters fall
        // back.
        EXPECT_EQ(PlayerPrefs::HasKey(c.key), c.isInt || c.isFloat || c.isString);
    }

    // Writing another type replaces the value and its type.
    PlayerPrefs::SetString("Money", "lots");
    EXPECT_EQ(PlayerPrefs::GetInt("Money", 1), 1);
    EXPECT_EQ(PlayerPrefs::GetString("Money"), "lots");
}

TEST_P(PrefsStoreTest, DeleteKeyAndDeleteAll) {
    PlayerPrefs::SetInt("RateCount", 3);
    PlayerPrefs::SetInt("DismissCount", 1);
    PlayerPrefs::DeleteKey("RateCount");
    // Deleting a key that was never written must do nothing and leave the other keys alone.
    PlayerPrefs::DeleteKey("NeverWritten");
    EXPECT_FALSE(PlayerPrefs::HasKey("RateCount"));
    EXPECT_EQ(PlayerPrefs::GetInt("RateCount", 5), 5);
    EXPECT_TRUE(PlayerPrefs::HasKey("DismissCount"));

    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("DismissCount"));
    // Looks in the back end as well, since the facade could hide a key that is still stored.
    EXPECT_FALSE(Stored("DismissCount"));
    PlayerPrefs::SetInt("DismissCount", 2);
    EXPECT_EQ(PlayerPrefs::GetInt("DismissCount"), 2);
}

TEST_P(PrefsStoreTest, EverySetIsCommittedWhenItReturns) {
    PlayerPrefs::SetFloat("SlowMo", 0.5f);
    // No Save is called: the set has to reach the back end by itself.
    EXPECT_EQ(Stored("SlowMo"), PrefsValue(0.5f));
    PlayerPrefs::DeleteKey("SlowMo");
    EXPECT_FALSE(Stored("SlowMo"));
}

TEST_P(PrefsStoreTest, BatchIsVisibleAtOnceAndCommittedWhole) {
    PlayerPrefs::SetInt("NormalScore", 10);
    {
        // Writes inside a batch are held by the store and laid over the back end for reads. They
        // are committed together when the outermost batch ends.
        PlayerPrefs::Batch outer;
        PlayerPrefs::SetInt("NormalScore", 20);
        {
            PlayerPrefs::Batch inner;  // joins the outer batch
            PlayerPrefs::SetInt("ColorScore", 30);
            PlayerPrefs::DeleteKey("Tutorial");
        }
        // The inner batch has ended here, yet the back end still holds 10 and no ColorScore, so
        // closing an inner batch must not commit.
        EXPECT_EQ(PlayerPrefs::GetInt("NormalScore"), 20);
        EXPECT_EQ(PlayerPrefs::GetInt("ColorScore"), 30);
        EXPECT_EQ(Stored("NormalScore"), PrefsValue(10));
        EXPECT_FALSE(Stored("ColorScore"));
        EXPECT_FALSE(PlayerPrefs::Save()) << "a save inside a batch waits for its end";
    }
    EXPECT_EQ(Stored("NormalScore"), PrefsValue(20));
    EXPECT_EQ(Stored("ColorScore"), PrefsValue(30));
}

TEST_P(PrefsStoreTest, DeleteAllInsideBatchHidesOlderKeysUntilRewritten) {
    PlayerPrefs::SetInt("Money", 500);
    PlayerPrefs::SetInt("Vibrations", 1);
    {
        PlayerPrefs::Batch batch;
        // The clear is held back like any other write. Reads must act as if it had happened, while
        // Vibrations stays in the back end until the batch ends.
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("Money", 600);
        EXPECT_FALSE(PlayerPrefs::HasKey("Vibrations"));
        EXPECT_TRUE(Stored("Vibrations"));
    }
    EXPECT_FALSE(Stored("Vibrations"));
    // The clear has to be applied before the batch's own writes; in the other order the 600 would
    // be wiped too.
    EXPECT_EQ(Stored("Money"), PrefsValue(600));
}

TEST_P(PrefsStoreTest, BatchLeftByAnExceptionSavesNothing) {
    PlayerPrefs::SetInt("Money", 500);
    try {
        PlayerPrefs::Batch batch;
        PlayerPrefs::SetInt("Money", 900);
        {
            PlayerPrefs::Batch inner;
            PlayerPrefs::SetString("UserId", "Id_9");
            // Leaves both batches by unwinding, the inner one first. Neither may commit, and the
            // held values must go, so that Money reads 500 again and not 900.
            throw std::runtime_error("interrupted");
        }
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(PlayerPrefs::GetInt("Money"), 500);
    EXPECT_FALSE(PlayerPrefs::HasKey("UserId"));
    EXPECT_EQ(Stored("Money"), PrefsValue(500));
    EXPECT_TRUE(log.Contains("Preferences batch abandoned; none of its keys were saved"));
}

// The last argument names the instances, so a failure shows Memory or Sqlite in place of an index.
INSTANTIATE_TEST_SUITE_P(Backends, PrefsStoreTest,
                         ::testing::Values(BackendKind::Memory, BackendKind::Sqlite),
                         [](const auto& info) {
                             return info.param == BackendKind::Memory ? "Memory" : "Sqlite";
                         });

// A back end that refuses writes while `failing` is set, as a full disk would.
class FlakyBackend final : public PrefsBackend {
public:
    // The flag is a pointer and the inner back end is shared so that a test can switch failures on
    // and off and look at the saved values after the store has taken this object over.
    FlakyBackend(bool* failing, std::shared_ptr<MemoryPrefsBackend> inner)
        : failing_(failing), inner_(std::move(inner)) {}
    std::optional<PrefsValue> Get(const std::string& key, PrefsStatus& status) override {
        return inner_->Get(key, status);
    }
    PrefsStatus Apply(const PrefsChanges& changes) override {
        // Refuses the whole change set before touching the inner back end, so a failed commit
        // leaves nothing half written.
        if (*failing_) return PrefsStatus::Fail("disk full");
        return inner_->Apply(changes);
    }
    PrefsStatus Flush() override { return PrefsStatus::Ok(); }
    std::string Describe() const override { return "flaky"; }

private:
    bool* failing_;
    std::shared_ptr<MemoryPrefsBackend> inner_;
};

class PrefsStoreFailureTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PrefsStore::Install(*engine, std::make_unique<FlakyBackend>(&failing, disk));
    }
    const std::map<std::string, PrefsValue>& saved() const { return disk->values(); }

    // Writes are refused from the start; tests clear the flag when the disk should recover.
    bool failing = true;
    std::shared_ptr<MemoryPrefsBackend> disk = std::make_shared<MemoryPrefsBackend>();
};

TEST_F(PrefsStoreFailureTest, RefusedWritesStayReadableAndSaveRetriesThem) {
    PlayerPrefs::SetInt("Money", 500);
    PlayerPrefs::DeleteKey("Tutorial");
    {
        PlayerPrefs::Batch batch;
        PlayerPrefs::SetInt("NormalScore", 12);
        PlayerPrefs::SetInt("ColorScore", 4);
    }
    EXPECT_EQ(PlayerPrefs::GetInt("Money"), 500);
    EXPECT_EQ(PlayerPrefs::GetInt("NormalScore"), 12);
    // Three commits were refused by now: the set, the delete and the batch. They share one error
    // line.
    EXPECT_EQ(log.Messages(LogLevel::Error).size(), 1u) << "one line for a run of failures";
    EXPECT_FALSE(PlayerPrefs::Save()) << "a failed save is not reported as success";
    EXPECT_TRUE(saved().empty());

    failing = false;
    EXPECT_TRUE(PlayerPrefs::Save());
    // Money and the two scores. The delete of Tutorial was retried as well but leaves no entry.
    EXPECT_EQ(saved().size(), 3u);
    EXPECT_EQ(saved().at("ColorScore"), PrefsValue(4));
    EXPECT_TRUE(log.Contains("Preferences are being saved again"));
}

TEST_F(PrefsStoreFailureTest, NewerCommittedValueWinsOverAnOlderUnsavedOne) {
    PlayerPrefs::SetInt("Money", 1);
    failing = false;
    // This commit succeeds while the older value 1 is still waiting. The waiting value must be
    // dropped, or a later save would put 1 back over 2.
    PlayerPrefs::SetInt("Money", 2);
    PlayerPrefs::SetInt("Other", 3);
    failing = true;
    // Refused, so 4 is readable through the facade while the back end keeps 3.
    PlayerPrefs::SetInt("Other", 4);
    EXPECT_EQ(saved().at("Money"), PrefsValue(2));
    EXPECT_EQ(saved().at("Other"), PrefsValue(3));
    EXPECT_EQ(PlayerPrefs::GetInt("Other"), 4);

    failing = false;
    PlayerPrefs::SetInt("Money", 5);  // commits alone; the unsaved key waits for a save
    EXPECT_EQ(saved().at("Other"), PrefsValue(3));
    // Destroying the engine writes the waiting 4 for Other and must not bring back an older Money.
    // The fixture shares the disk, so its values can still be read afterwards.
    engine.reset();  // shutting down saves what is left
    EXPECT_EQ(saved().at("Money"), PrefsValue(5));
    EXPECT_EQ(saved().at("Other"), PrefsValue(4));
}

// Records what each commit carried, to see that kept room does not carry writes over.
class RecordingBackend final : public PrefsBackend {
public:
    explicit RecordingBackend(std::vector<PrefsChanges>* commits) : commits_(commits) {}
    std::optional<PrefsValue> Get(const std::string& key, PrefsStatus& status) override {
        return inner_.Get(key, status);
    }
    PrefsStatus Apply(const PrefsChanges& changes) override {
        // Keeps a copy of the change set, so what the store does with its own one later cannot
        // alter the record.
        commits_->push_back(changes);
        return inner_.Apply(changes);
    }
    PrefsStatus Flush() override { return PrefsStatus::Ok(); }
    std::string Describe() const override { return "recording"; }

private:
    std::vector<PrefsChanges>* commits_;
    MemoryPrefsBackend inner_;
};

using PrefsCommitTest = testing::EngineTest;

TEST_F(PrefsCommitTest, EachCommitCarriesItsOwnWritesOnly) {
    std::vector<PrefsChanges> commits;
    PrefsStore::Install(*engine, std::make_unique<RecordingBackend>(&commits));
    // Long enough to need its own heap storage, so text left behind in reused entries would show
    // in a later commit.
    const std::string longName = "A name longer than any short string";
    {
        PlayerPrefs::Batch batch;
        PlayerPrefs::SetString("UserName", longName);
        PlayerPrefs::SetInt("NormalScore", 12);
        PlayerPrefs::DeleteKey("Tutorial");
        // A second write to the same key in one batch replaces the first, so the commit holds one
        // NormalScore entry with 13.
        PlayerPrefs::SetInt("NormalScore", 13);
    }
    PlayerPrefs::SetInt("Money", 5);
    {
        PlayerPrefs::Batch batch;
        PlayerPrefs::SetString("UserId", "Id_1");
    }
    PlayerPrefs::DeleteKey("UserName");
    PlayerPrefs::SetString("UserName", "Bo");

    using Entries = std::map<std::string, std::optional<PrefsValue>>;
    // One entry per commit, in order, with nullopt standing for a delete. The third has UserId
    // alone: nothing from the first batch may come along.
    const std::vector<Entries> expected = {
        {{"NormalScore", PrefsValue(13)}, {"Tutorial", std::nullopt}, {"UserName", longName}},
        {{"Money", PrefsValue(5)}},
        {{"UserId", PrefsValue(std::string("Id_1"))}},
        {{"UserName", std::nullopt}},
        {{"UserName", PrefsValue(std::string("Bo"))}},
    };
    // Stops the test on a wrong count, since the loop indexes both lists by the same number.
    ASSERT_EQ(commits.size(), expected.size());
    for (size_t i = 0; i < commits.size(); ++i) {
        // No test step called DeleteAll, so no commit may ask for a clear.
        EXPECT_FALSE(commits[i].clearFirst) << "commit " << i;
        EXPECT_EQ(commits[i].entries, expected[i]) << "commit " << i;
    }
    EXPECT_EQ(PlayerPrefs::GetString("UserName"), "Bo");
    EXPECT_EQ(PlayerPrefs::GetInt("NormalScore"), 13);
}

}  // namespace
}  // namespace kolvant
