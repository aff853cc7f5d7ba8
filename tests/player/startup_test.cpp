// Start-up and the game manager: new and stored players, the dependency check, the game
// scene's first frame, haptics.
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/prefs/memory_prefs_backend.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/prefs_store.h"
#include "player/cloud_data.h"
#include "player/login_manager.h"
#include "player_fixture.h"

namespace kolvant::testing {
namespace {

using StartupTest = PlayerTest;

// Follows a player with empty preferences through start-up into the game scene, and checks the
// record in memory and the stored keys separately, since either could be right without the other.
TEST_F(StartupTest, FirstStartCreatesAPlayerAndTheGameSceneClearsTheNewFlag) {
    // Switched off first, so that the later true can only come from start-up switching it on.
    hub->analytics().SetAnalyticsCollectionEnabled(false);
    StartToGame();
    ASSERT_EQ(ActiveScene(), 1);
    EXPECT_EQ(engine->targetFrameRate, 100);
    EXPECT_TRUE(hub->analytics().IsCollectionEnabled());

    // The clock starts at 1,700,000,000 s: both names carry 0 (the same digits).
    EXPECT_EQ(db().userId, "Id_0");
    EXPECT_EQ(db().userName, "Player_0");
    EXPECT_EQ(db().money, 500);
    EXPECT_EQ(db().NormalScore, 0);
    EXPECT_EQ(db().ColorScore, 0);
    EXPECT_EQ(db().Multiplier, 1);
    EXPECT_EQ(PlayerPrefs::GetString("UserId"), "Id_0");
    EXPECT_EQ(PlayerPrefs::GetString("UserName"), "Player_0");
    EXPECT_EQ(PlayerPrefs::GetInt("Money"), 500);
    EXPECT_EQ(PlayerPrefs::GetInt("Multiplier"), 1);
    // NewUser must be present and 0: the default of -1 would expose a key that was removed or
    // never written.
    EXPECT_EQ(PlayerPrefs::GetInt("NewUser", -1), 0);

    GameManager* manager = GameManager::Instance();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->UserId, "Id_0");
    EXPECT_EQ(manager->myPlayerData.GetPlayerName(), "Player_0");
    EXPECT_GE(profile->refreshes, 1);
    EXPECT_FALSE(versionCanvas->activeSelf());
    ASSERT_TRUE(DBManager::Instance()) << "the local store survives the scene change";
}

TEST_F(StartupTest, TheSceneLoadsOnlyAfterTheThreeSecondWaitAndOnlyOnce) {
    Start();
    // The two runs bracket the wait: 2.9 s is still short of it and 3.2 s in total is past it.
    engine->RunFor(2.9f, kFrame);
    EXPECT_EQ(ActiveScene(), 0);
    engine->RunFor(0.3f, kFrame);
    ASSERT_EQ(ActiveScene(), 1);
    // A Ref turns false when its object is destroyed, so a reload of the scene would show below. A
    // raw pointer could not tell.
    Ref<GameManager> manager = GameManager::Instance();

    // A later start-up flow (a sign-in, another load of the record) asks again: ignored.
    PlayerPrefs::SetString("UserName", "Kept");
    GameObject::Create("Loader 2").AddComponent<GameLoader>();
    // Longer than the three-second wait, so a second load would have happened by now if it had
    // been accepted.
    engine->RunFor(3.5f, kFrame);
    EXPECT_EQ(ActiveScene(), 1);
    EXPECT_TRUE(manager) << "the game scene was reloaded";
    EXPECT_EQ(db().userName, "Kept") << "the second start read the stored player";
    EXPECT_EQ(db().userId, "Id_0");
}

// A record with gaps is completed in memory only: the absent name, NormalScore and Multiplier get
// defaults, while the stored money and ColorScore are kept.
TEST_F(StartupTest, AStoredPlayerWithoutANameGetsOneThatIsNotWrittenBack) {
    PlayerPrefs::SetInt("NewUser", 0);
    PlayerPrefs::SetString("UserId", "Id_42");
    PlayerPrefs::SetInt("Money", 900);
    PlayerPrefs::SetInt("ColorScore", 12);
    engine->RunFor(5.0f, kFrame);  // the clock moves on: 1,700,000,005 s
    Start();
    Frames(5);
    EXPECT_EQ(db().userId, "Id_42");
    // 1,700,000,005 modulo 1,000,000 is 5. The five seconds were run before Start so that this
    // name differs from the Player_0 of an unmoved clock.
    EXPECT_EQ(db().userName, "Player_5");
    EXPECT_EQ(db().money, 900);
    EXPECT_EQ(db().ColorScore, 12);
    EXPECT_EQ(db().NormalScore, 0);
    EXPECT_EQ(db().Multiplier, 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("UserName"));
    EXPECT_FALSE(PlayerPrefs::HasKey("Multiplier"));
}

TEST_F(StartupTest, AStoreThatCannotUseItsFileSaysSoOnceAndKeepsTheRecordItRead) {
    auto memory = std::make_unique<MemoryPrefsBackend>(/*standsInForAFile=*/true);
    // Installed before the keys are written, because a later swap would leave them behind in the
    // replaced store.
    PrefsStore::Install(*engine, std::move(memory));
    PlayerPrefs::SetInt("NewUser", 0);
    PlayerPrefs::SetString("UserId", "Id_7");
    PlayerPrefs::SetInt("NormalScore", 3353);
    StartToGame();
    ASSERT_EQ(ActiveScene(), 1);
    EXPECT_EQ(db().NormalScore, 3353);
    // The exact one-element list checks both the text and that the notice is not repeated during
    // the scene change.
    EXPECT_EQ(notice->Errors(), std::vector<std::string>{GameLoader::ProgressNotSavedText});
    EXPECT_TRUE(notice->ShowsError()) << "still up when the game scene opens";
}

TEST_F(StartupTest, UpdateScreenShowsOnlyWhenTheStoreSaysOutOfDate) {
    struct Case {
        int update;  // -1: missing
        bool shown;
    };
    // An absent key counts as up to date, like 1; only a stored 0 shows the screen.
    for (Case c : {Case{-1, false}, Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.update);
        if (c.update < 0) {
            // The rows share one fixture, so the key must be removed explicitly to get the absent
            // state.
            PlayerPrefs::DeleteKey("Update");
        } else {
            PlayerPrefs::SetInt("Update", c.update);
        }
        // Loads the game scene directly, without the loader and its wait.
        engine->scenes().LoadSceneNow(1);
        EXPECT_EQ(versionCanvas->activeSelf(), c.shown);
    }
}

// Each row makes the dependency check fail in a different way. Start-up must then stay in scene 0,
// report once with a reason, and leave no record, no user id and no analytics behind.
TEST_F(StartupTest, UnusableServicesStopStartUpAndSayWhy) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", [this] { hub->dependencyStatus = DependencyStatus::UnavailableMissing; },
         "UnavailableMissing"},
        {"fault",
         [this] {
             hub->controls().Inject("app.checkDependencies", InjectedFailure::Fault, 3, "boom");
         },
         "boom"},
        {"cancel",
         [this] { hub->controls().Inject("app.checkDependencies", InjectedFailure::Cancel); },
         "cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Called after SetUp, because the hub is made anew for each row. The lambdas capture this
        // and so read the current hub, not the one from when the table was built.
        c.arrange();
        hub->analytics().SetAnalyticsCollectionEnabled(false);
        Start();
        int reports = 0;
        std::string reason;
        // Added only after Start, when the loader exists. That is early enough because the failure
        // is reported in a later frame.
        loader->StartupFailed.Add([&](const std::string& r) {
            ++reports;
            reason = r;
        });
        // Runs past the three-second wait, so scene 0 afterwards means the load was abandoned and
        // not merely still to come.
        engine->RunFor(4.0f, kFrame);
        EXPECT_EQ(ActiveScene(), 0);
        EXPECT_EQ(reports, 1);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_TRUE(loader->startupFailed);
        EXPECT_FALSE(db().DBPlayerData);
        EXPECT_FALSE(PlayerPrefs::HasKey("UserId"));
        EXPECT_FALSE(hub->analytics().IsCollectionEnabled());
    }
}

// The real start-up scene has both flows: when only the loader's check fails, the guest
// sign-in still ends at the game scene, which must not play (and store) an empty record.
class StartupWithSignInTest : public PlayerTest {
protected:
    // Puts the sign-in flow beside the loader. Both ask for the dependency check, and the loader
    // must come first to receive the single injected failure.
    void BuildStartup() override {
        PlayerTest::BuildStartup();
        GameObject::Create("CloudData").AddComponent<CloudData>();
        GameObject::Create("Login").AddComponent<LoginManager>();
    }
};

TEST_F(StartupWithSignInTest, AFailedCheckNeverReplacesTheStoredRecord) {
    for (InjectedFailure kind :
         {InjectedFailure::Fault, InjectedFailure::Cancel, InjectedFailure::NeverAnswer}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TearDown();
        SetUp();
        log.Clear();
        // Stored before Start. NewUser 0 marks an existing player, so any default or zero found
        // later would mean the record was overwritten.
        PlayerPrefs::SetInt("NewUser", 0);
        PlayerPrefs::SetString("UserId", "Id_7");
        PlayerPrefs::SetString("UserName", "Kept");
        PlayerPrefs::SetInt("NormalScore", 3353);
        PlayerPrefs::SetInt("ColorScore", 7777);
        PlayerPrefs::SetInt("Money", 500);
        // Once: the loader asks first and fails, the sign-in's own check passes.
        hub->controls().Inject("app.checkDependencies", kind, 3, "boom");
        Start();
        // A check that never answers fails only once its time limit has run out, hence the longer
        // run. For the other kinds 6 s is already past the wait before a scene load.
        engine->RunFor(kind == InjectedFailure::NeverAnswer ? 22.0f : 6.0f, kFrame);
        EXPECT_EQ(ActiveScene(), 0) << "the game scene loaded without the record";
        // Tests the Ref before it is followed, as the loader might have been destroyed with its
        // scene.
        ASSERT_TRUE(loader && loader->startupFailed);
        EXPECT_TRUE(hub->auth().CurrentUser()) << "the sign-in went through";

        // Whatever asks for a change of the unloaded record, nothing is written.
        db().SetUserStat(78, UserStatsKey::NormalScore);
        db().UpdatePlayerData("", 0, "", 0, 78, 0, 1);
        db().ResetData();
        // Had one of the three calls above got through, 78, a zero or an empty name would stand
        // here instead of the stored values.
        EXPECT_EQ(PlayerPrefs::GetInt("NormalScore"), 3353);
        EXPECT_EQ(PlayerPrefs::GetInt("ColorScore"), 7777);
        EXPECT_EQ(PlayerPrefs::GetInt("Money"), 500);
        EXPECT_EQ(PlayerPrefs::GetString("UserName"), "Kept");
        // Three changes were refused but the message appears once, so it is given for the first
        // only.
        EXPECT_EQ(log.Count("The player's record was not loaded; changes to it are not stored"), 1);
    }
}

// The rows show the edges of the rule: the fraction is dropped (654,321.9 gives 654321), there is
// no zero padding (a remainder of 7 gives Id_7), an exact million gives 0, and 5,000,000,007 is
// beyond 32 bits yet still gives 7.
TEST(GenerateUniqueNameTest, ClockSecondsModuloAMillion) {
    struct Case {
        double clock;
        const char* id;
    };
    for (Case c : {Case{1'700'000'123.0, "Id_123"}, Case{1'700'654'321.9, "Id_654321"},
                   Case{1'701'000'000.0, "Id_0"}, Case{5'000'000'007.0, "Id_7"}}) {
        EngineOptions options;
        options.wallClockStart = c.clock;
        // The clock's start is an engine option, so each row needs its own engine. It is destroyed
        // at the end of the row, before the next one is created.
        Engine engine(options);
        EXPECT_EQ(GameLoader::GenerateUniqueName("Id_"), c.id);
    }
}

TEST_F(StartupTest, VibrateFollowsTheTypeAndIsSilentWhenSwitchedOff) {
    engine->scenes().LoadSceneNow(1);
    HapticPlayer* haptics = HapticPlayer::Current();
    ASSERT_EQ(haptics, static_cast<HapticPlayer*>(GameManager::Instance()))
        << "the brick reaches the game manager's haptics";
    // The last value lies outside the named types and must be ignored: five calls give four
    // entries below.
    const HapticType all[] = {HapticType::Light, HapticType::Medium, HapticType::Heavy,
                              HapticType::Long, static_cast<HapticType>(9)};

    // The silent half goes first because the history accumulates; afterwards the list could not be
    // empty.
    GameManager::Instance()->canVibrate = false;
    for (HapticType t : all) haptics->Vibrate(t);
    EXPECT_TRUE(hub->device().History().haptics.empty());

    GameManager::Instance()->canVibrate = true;
    for (HapticType t : all) haptics->Vibrate(t);
    EXPECT_EQ(hub->device().History().haptics,
              (std::vector<std::string>{"light", "medium", "heavy", "vibrate"}));
}

TEST_F(StartupTest, ASecondGameManagerDestroysItselfAndChangesNothing) {
    engine->scenes().LoadSceneNow(1);
    GameManager* first = GameManager::Instance();
    // The first manager has already cleared this flag on entering the scene. Setting it to 1 again
    // makes it a detector: a second manager that ran the same steps would put it back to 0.
    PlayerPrefs::SetInt("NewUser", 1);
    auto& second = GameObject::Create("GameManager 2").AddComponent<GameManager>();
    // Taken while the object still exists, so that it can report the destruction after the next
    // frame.
    Ref<GameManager> secondRef(&second);
    Frames(1);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(GameManager::Instance(), first);
    EXPECT_EQ(PlayerPrefs::GetInt("NewUser"), 1);
}

}  // namespace
}  // namespace kolvant::testing
