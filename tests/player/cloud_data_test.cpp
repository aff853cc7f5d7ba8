// The database copy of the record: reads, writes, partial updates, the connection watch and
// the messaging log.
#include <gtest/gtest.h>

#include "engine/prefs/player_prefs.h"
#include "player/cloud_data.h"
#include "player_fixture.h"

namespace kolvant::testing {
namespace {

// Drives CloudData through the services of the fixture's hub and checks what reaches the database,
// what the player is told and what is logged. Every CloudDataTest starts signed in, with the
// database initialised and the reference set to the user's own uid; a test may then swap the
// reference, inject a fault or go offline. Results arrive by callback, so tests run a few frames
// before they look.
class CloudDataTest : public PlayerTest {
protected:
    void SetUp() override {
        // Cleared ahead of the base SetUp and Start, so that both already find it false.
        withLoader = false;
        PlayerTest::SetUp();
        Start();
        cloud = &GameObject::Create("CloudData").AddComponent<CloudData>();
        // Comes before the reference is taken, because the reference is built from this uid.
        uid = Ok(hub->auth().SignInAnonymouslyAsync()).User.UserId;
        cloud->InitializeDatabase();
        cloud->GetUserDataReference(uid);
    }
    // Reads through the hub and not through CloudData, so a fault in the code under test can't
    // hide itself. Gives null while nothing is stored for the user.
    nlohmann::json Stored() { return Ok(hub->database().Get({"Users", uid, "Data"})).Value(); }

    Ref<CloudData> cloud;
    std::string uid;
};

TEST(CloudRecordJson, FirstRecordIsCompactInDeclarationOrder) {
    Data first;
    first.UserData = {"u1", "Ann", 0, 0};
    first.UserStats = {1, 0, 0};
    // The whole text is compared, so a changed key order or an added space fails as well.
    EXPECT_EQ(ToJson(first),
              R"({"UserData":{"uid":"u1","UserName":"Ann","ProfilePicIndex":0,"Money":0},)"
              R"("UserStats":{"NormalScore":1,"ColorScore":0,"Multiplier":0}})");
    // The byte 0xff never occurs in valid UTF-8, and a strict JSON writer throws on it. ToJson
    // must still return text that keeps the readable part.
    first.UserData.UserName = "bad\xff";  // typed names may not be valid UTF-8
    EXPECT_NE(ToJson(first).find("bad"), std::string::npos);
}

TEST_F(CloudDataTest, ReadsFollowTheSyncedReferenceNotTheGivenId) {
    cloud->SaveAllUserData(uid, "Ann", 4, {});
    Frames(5);
    EXPECT_EQ(Stored()["UserData"]["ProfilePicIndex"], 4);
    std::optional<DataSnapshot> read;
    // The id given here doesn't choose the record: the reference taken in SetUp does, so Ann's
    // data comes back.
    cloud->ReadUserData("someone-else", [&](const DataSnapshot& s) { read = s; });
    Frames(5);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Child("UserData/UserName").Value(), "Ann");
}

TEST_F(CloudDataTest, AnIdThatLooksLikeAPathCannotReachAnotherLocation) {
    // The slashes would lead deeper into the tree if the id were joined into a path. Both calls
    // below pass the good uid, so their failure comes from this reference alone.
    cloud->GetUserDataReference(uid + "/Data/UserStats");
    bool called = false;
    cloud->ReadUserData(uid, [&](const DataSnapshot&) { called = true; });
    cloud->SaveAllUserData(uid, "Ann", 0, [&](bool) { called = true; });
    Frames(5);
    // On this failure the callbacks stay silent; the save doesn't even report false. A caller
    // learns of it from the notice.
    EXPECT_FALSE(called);
    EXPECT_EQ(notice->Errors(),
              (std::vector<std::string>{"Failed To Read Data", "Failed To Save Data"}));
    EXPECT_EQ(PlayerPrefs::GetString("Data"), "Failed");
    EXPECT_TRUE(Stored().is_null());
}

TEST_F(CloudDataTest, PartialUpdatesMergeTheirPartOrReportTheirFailure) {
    cloud->SaveAllUserData(uid, "Ann", 0, {});
    Frames(5);
    // One partial write, run twice: once to succeed, once with a fault injected into the database
    // operation it is expected to use.
    struct Case {
        const char* what;
        std::function<void(CloudData::DoneCallback)> call;
        const char* operation;
        const char* failureNotice;
    };
    const Case cases[] = {
        {"profile", [this](auto done) { cloud->SaveUserProfileData(uid, "Bo", 7, done); },
         "database.set", "Failed To Save Data"},
        {"stats",
         [this](auto done) {
             cloud->UpdateUserStats({{"ColorScore", 12}}, done);
         },
         "database.update", "Failed To Load User Card"},
        {"power-ups",
         [this](auto done) {
             cloud->UpdateUserPowerups({{"Magnet", 2}}, done);
         },
         "database.update", "Failed To Load User Card"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notice->calls.clear();
        int done = 0;
        // Adds 1 for a success and 0 for a failure. The failing call below therefore leaves the
        // count at 1, whether its callback gets false or isn't called.
        c.call([&](bool ok) { done += ok; });
        Frames(5);
        EXPECT_EQ(done, 1);
        ASSERT_FALSE(notice->calls.empty());
        EXPECT_FALSE(notice->calls.back().panel) << "success closes the notice";

        // Emptied again so that Errors() below holds this failure alone.
        notice->calls.clear();
        // The code 2 and the text "no" come back in the log line counted at the end, once for each
        // of the three cases.
        hub->controls().Inject(c.operation, InjectedFailure::Fault, 2, "no");
        c.call([&](bool ok) { done += ok; });
        Frames(5);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(notice->Errors(), std::vector<std::string>{c.failureNotice});
    }
    const nlohmann::json stored = Stored();
    // The profile write changed the name and the picture to Bo and 7, while uid and Money still
    // match the first save.
    EXPECT_EQ(
        stored["UserData"],
        (nlohmann::json{{"uid", uid}, {"UserName", "Bo"}, {"ProfilePicIndex", 7}, {"Money", 0}}));
    EXPECT_EQ(stored["UserStats"]["ColorScore"], 12);
    // The 1 comes from the first save: updating ColorScore to 12 left its neighbour alone.
    EXPECT_EQ(stored["UserStats"]["NormalScore"], 1);
    EXPECT_EQ(stored["UserPowers"]["Magnet"], 2);
    EXPECT_EQ(log.Count("Faulted: (2) no"), 3u);
}

TEST_F(CloudDataTest, TheConnectionWatchFollowsTheDatabaseAndRetakesTheRoot) {
    // The answer is what is known at the moment of the call, and no frame has yet brought the
    // connection news.
    EXPECT_FALSE(cloud->CheckDatabaseStatus());
    Frames(5);
    EXPECT_TRUE(cloud->isConnectedToDatabase);
    EXPECT_TRUE(log.Contains("Database connected"));
    // Counted once connected, so the comparison below sees just the one initialisation that the
    // loss of connection causes.
    const size_t inits = log.Count("Database connection initialized");
    hub->controls().SetOffline(true);
    Frames(5);
    EXPECT_FALSE(cloud->isConnectedToDatabase);
    EXPECT_TRUE(log.Contains("Database disconnected"));
    EXPECT_EQ(log.Count("Database connection initialized"), inits + 1);
    EXPECT_FALSE(cloud->CheckDatabaseStatus());
}

TEST_F(CloudDataTest, MessagingIsLoggedWithoutTheWholeToken) {
    const std::string token = Ok(hub->messaging().GetTokenAsync());
    // With six characters or fewer, the shortened form would itself contain the whole token and
    // the last check could not hold.
    ASSERT_GT(token.size(), 6u);
    PushMessage message;
    message.From = "operator";
    hub->messaging().Deliver(message);
    Frames(10);
    EXPECT_TRUE(log.Contains("Received a new message from: operator"));
    EXPECT_TRUE(log.Contains(token.substr(0, 6) + "..."));
    for (const std::string& line : log.Messages())
        EXPECT_EQ(line.find(token), std::string::npos) << line;
}

}  // namespace
}  // namespace kolvant::testing
