// Sign-in flows and the account's first record in the database.
#include <gtest/gtest.h>

#include "engine/prefs/player_prefs.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_builder.h"
#include "player/cloud_data.h"
#include "player/google_manager.h"
#include "player/login_manager.h"
#include "player_fixture.h"

namespace kolvant::testing {
namespace {

// Runs the sign-in flows against in-memory services and judges them by the scene they end in, the
// notices, the log and the record in the database. The fixture builds a login screen on top of the
// base start-up scene, and Start loads it and gives the local store a record. Guest sign-in begins
// by itself once the scene is up, so `guest`, stored preferences and injected failures must be set
// before Start. The other flows are started by hand and then need frames or simulated seconds to
// finish. The two table tests rebuild the whole fixture for each case.
class LoginTest : public PlayerTest {
public:  // the failure table drives the flows through a reference
    void SetUp() override {
        // The base BuildStartup reads this when scene 0 loads, so no GameLoader is made and Start
        // has to supply the record itself.
        withLoader = false;
        PlayerTest::SetUp();
    }
    // Runs on each load of scene 0, so a test that goes back to the login screen finds the new
    // fields, panels and components through the same members. The base part comes first because it
    // makes the store and the notice.
    void BuildStartup() override {
        PlayerTest::BuildStartup();
        GameObject::Create("CloudData").AddComponent<CloudData>();
        InputField* email = nullptr;
        InputField* pass = nullptr;
        // The bound pointers are null until the canvas is built, so nothing may use them before
        // Build() returns.
        ui::Canvas("Login")
            .Children({ui::InputField("E-mail").Bind(email), ui::InputField("Password").Bind(pass)})
            .Build();
        GameObject& first = GameObject::Create("FirstPanel");
        GameObject& second = GameObject::Create("SecondPanel");
        GameObject& object = GameObject::Create("Login");
        loginObject = &object;
        emailField = email;
        passField = pass;
        firstPanel = &first;
        secondPanel = &second;
        // Armed before LoginManager exists, so that its automatic guest sign-in meets the fault.
        // As the first row of the failure table shows, this fault is logged but raises no notice,
        // which leaves the notice list clean for the flow under test.
        if (!guest)
            hub->controls().Inject("auth.signInAnonymously", InjectedFailure::Fault, 2,
                                   "no guests");
        login = &object.AddComponent<LoginManager>();
        login->emailField = email;
        login->passField = pass;
        login->FirstPanel = &first;
        login->SecondPanel = &second;
        google = &object.AddComponent<GoogleManager>();
    }

    /// The start-up scene with the loader's record in the store; the game scene comes from
    /// the sign-in flows alone.
    void Start() {
        // Hides the base Start, which is not virtual, so the extra steps happen only when called
        // through LoginTest.
        PlayerTest::Start();
        // A store that already holds a record keeps it.
        if (db().DBPlayerData) return;
        Data data;
        data.UserData = {"Id_5", "Player_5", 0, 500};
        data.UserStats = {0, 0, 1};
        db().LoadPlayerDataInDB(data);
        // Ends the coroutines running on the store after the load; otherwise a test could reach
        // scene 1 without any sign-in.
        db().StopAllCoroutines();
    }

    /// The account's record as the database holds it (read as that account).
    nlohmann::json Record(const std::string& uid) {
        auto task = hub->database().Get({"Users", uid, "Data"});
        // Replies arrive only while frames run. The fixture sets a latency of two frames, so
        // twenty leave ample room.
        for (int i = 0; i < 20 && !task.IsCompleted(); ++i) Frames(1);
        return task.Result().Value();
    }
    void Type(const std::string& email, const std::string& password) {
        emailField->SetText(email);
        passField->SetText(password);
    }
    // Needs a finished sign-in, since there is no current user to take the value from before that.
    std::string GuestId() { return hub->auth().CurrentUser().value().UserId; }

    bool guest = true;  // false: the automatic guest sign-in fails, leaving the screen idle
    Ref<GameObject> loginObject, firstPanel, secondPanel;
    Ref<InputField> emailField, passField;
    Ref<LoginManager> login;
    Ref<GoogleManager> google;
};

TEST_F(LoginTest, AGuestWithoutARecordGetsAFirstRecordThenTheGameScene) {
    Start();
    Frames(30);
    ASSERT_EQ(ActiveScene(), 1);
    EXPECT_TRUE(log.Contains("Login Success"));
    EXPECT_TRUE(log.Contains("Snap Shot Does not Exist"));
    // The same count is expected when the record already exists, so it does not depend on the
    // save.
    EXPECT_EQ(log.Count("Reading User Data"), 2u);
    EXPECT_TRUE(log.Contains("Saved User Data on DB"));

    const std::string uid = GuestId();
    EXPECT_TRUE(log.Contains("Guest Id: " + uid));
    EXPECT_EQ(PlayerPrefs::GetString("UserId"), uid);
    // No name was in the preferences, so the flow made one up. The next test stores a name first
    // and sees it kept.
    EXPECT_EQ(PlayerPrefs::GetString("UserName"), "Player_1700000000");
    EXPECT_EQ(PlayerPrefs::GetString("Provider"), "Guest");
    EXPECT_EQ(db().userName, "Player_5") << "the working record is not changed by sign-in";

    const nlohmann::json record = Record(uid);
    EXPECT_EQ(record["UserData"]["uid"], uid);
    EXPECT_EQ(record["UserData"]["UserName"], "Player_1700000000");
    EXPECT_EQ(record["UserData"]["ProfilePicIndex"], 0);
    EXPECT_EQ(record["UserData"]["Money"], 0);
    EXPECT_EQ(record["UserStats"]["NormalScore"], 1);
    EXPECT_EQ(record["UserStats"]["ColorScore"], 0);
    EXPECT_EQ(record["UserStats"]["Multiplier"], 0);
}

TEST_F(LoginTest, TheGuestFlowKeepsTheNameThePlayerHas) {
    // Set before Start because the guest flow runs without being asked once the scene is loaded.
    PlayerPrefs::SetString("UserName", "Bob");
    Start();
    Frames(30);
    ASSERT_EQ(ActiveScene(), 1);
    EXPECT_EQ(PlayerPrefs::GetString("UserName"), "Bob");
    EXPECT_EQ(Record(GuestId())["UserData"]["UserName"], "Bob");
}

TEST_F(LoginTest, AGuestWithARecordIsReadTwiceAndNeverWritten) {
    // Signing in ahead of the flow gives the account id under which the record must lie. The
    // flow's own guest sign-in has to come back to this account, or it would find no record.
    const std::string uid = Ok(hub->auth().SignInAnonymouslyAsync()).User.UserId;
    // Deliberately partial, without any UserStats: the final comparison would fail if the flow
    // filled in or rewrote anything.
    const nlohmann::json stored = {{"UserData", {{"uid", uid}, {"UserName", "Old"}}}};
    Ok(hub->database().Set({"Users", uid, "Data"}, stored));
    Start();
    Frames(30);
    ASSERT_EQ(ActiveScene(), 1);
    EXPECT_TRUE(log.Contains("Snap Shot Exist"));
    EXPECT_EQ(log.Count("Reading User Data"), 2u);
    EXPECT_FALSE(log.Contains("Saved User Data on DB"));
    EXPECT_EQ(Record(uid), stored);
}

TEST_F(LoginTest, RegistrationSignsInAtOnceAndTheRecordCarriesTheAccountAndThePlayersName) {
    guest = false;
    Start();
    Frames(5);
    Type("ann@example.com", "correct horse");
    login->RegisterEmail();
    // Checked before any frame has run, so the first notice must come from within RegisterEmail
    // itself.
    EXPECT_EQ(notice->calls.back().text, "Loading...");
    Frames(10);
    ASSERT_GE(notice->calls.size(), 2u);
    EXPECT_EQ(notice->calls[1].text, "Loading...Please Wait!");
    EXPECT_FALSE(notice->calls[1].closeB);
    Frames(30);
    ASSERT_EQ(ActiveScene(), 1);
    const std::string uid = hub->auth().CurrentUser().value().UserId;
    const nlohmann::json record = Record(uid);
    EXPECT_EQ(record["UserData"]["uid"], uid);
    // The name is the one Start put in the working record. The guest flow differs: with no stored
    // preference it makes up a new name.
    EXPECT_EQ(record["UserData"]["UserName"], "Player_5");
    EXPECT_TRUE(notice->Errors().empty());
}

TEST_F(LoginTest, EmailFlowsShowTheServicesReasonAsTheirMessage) {
    guest = false;
    Start();
    Frames(5);
    // Registers the account that later rows need: one row tries to register it again, and others
    // sign in to it with a wrong or an empty password.
    Type("ann@example.com", "correct horse");
    login->RegisterEmail();
    Frames(60);
    // Leaves the account in place but nobody signed in. Reloading scene 0 then builds a new login
    // screen, and BuildStartup arms the guest fault again, so the screen stays idle.
    hub->auth().SignOut();
    engine->scenes().LoadSceneNow(0);  // back on the login screen
    Frames(5);
    notice->calls.clear();

    struct Case {
        bool registering;
        const char* email;
        const char* password;
        const char* message;
    };
    // The same input can give different messages in the two flows: "not-an-address" ends in the
    // general "Register Failed!" when registering but in "Invalid Email" when signing in. No row
    // succeeds, so all of them can share one screen and the scene stays 0.
    const Case cases[] = {
        {true, "ann@example.com", "another one", "Email Already In Use"},
        {true, "bo@example.com", "abc", "Weak Password"},
        {true, "", "correct horse", "Missing Email"},
        {true, "not-an-address", "correct horse", "Register Failed!"},
        {false, "cy@example.com", "correct horse", "Account does not exist"},
        {false, "ann@example.com", "wrong one", "Wrong Password"},
        {false, "not-an-address", "correct horse", "Invalid Email"},
        {false, "ann@example.com", "", "Missing Password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        notice->calls.clear();
        Type(c.email, c.password);
        c.registering ? login->RegisterEmail() : login->LoginEmail();
        Frames(10);
        // Comparing the whole list also proves that the error was shown once and not followed by
        // another.
        EXPECT_EQ(notice->Errors(), std::vector<std::string>{c.message});
        EXPECT_EQ(ActiveScene(), 0);
    }
    // The last row is a sign-in, yet its warning speaks of registering: both e-mail flows log with
    // this wording.
    EXPECT_NE(log.Messages(LogLevel::Warning).back().find("Failed to register task with"),
              std::string::npos);
}

TEST_F(LoginTest, RegisteringWithAnEmptyPasswordFieldNeverAsksTheService) {
    guest = false;
    Start();
    Frames(5);
    // A failure armed for the service would be used up by any request.
    hub->controls().Inject("auth.createUser", InjectedFailure::Fault, 8, "armed");
    Type("ann@example.com", "");
    login->RegisterEmail();
    Frames(10);
    // The exclamation mark tells the two sources apart. This text comes from a check made before
    // any request, while the service's own reason in the table above reads "Missing Password".
    EXPECT_EQ(notice->Errors(), std::vector<std::string>{"Missing Password!"});
    EXPECT_EQ(notice->calls.size(), 1u) << "no progress notice either";
    ServiceControls::Injection left;
    EXPECT_TRUE(hub->controls().TakeInjection("auth.createUser", left));
}

TEST_F(LoginTest, PanelsSwitchBothWays) {
    guest = false;
    Start();
    Frames(5);
    // Each call sets both panels, so one can never be left showing beside the other.
    login->Login_Register(true);
    EXPECT_FALSE(firstPanel->activeSelf());
    EXPECT_TRUE(secondPanel->activeSelf());
    login->Login_Register(false);
    EXPECT_TRUE(firstPanel->activeSelf());
    EXPECT_FALSE(secondPanel->activeSelf());
}

TEST_F(LoginTest, GoogleSignInHandsTheTokenOverAfterASecondAndReachesTheGame) {
    guest = false;
    Start();
    Frames(5);
    google->OnSignIn();
    // Enough frames for the provider to answer; the one-second wait before the hand-over starts
    // from there.
    Frames(4);
    EXPECT_TRUE(log.Contains("Received Google Token"));
    EXPECT_EQ(notice->calls.back().text, "Loading...Please Wait!");
    engine->RunFor(0.9f, kFrame);
    EXPECT_FALSE(hub->auth().CurrentUser()) << "the hand-over waits one second";
    // Brings the total to about 1.4 seconds: the hand-over falls due at one second, and the rest
    // is for the credential sign-in, the database and the scene change.
    engine->RunFor(0.5f, kFrame);
    ASSERT_EQ(ActiveScene(), 1);
    const AuthUser user = hub->auth().CurrentUser().value();
    EXPECT_TRUE(log.Contains("User signed in successfully: Ann (" + user.UserId + ")"));
    // The provider's account is called Ann, but the record takes the player's name from the
    // working record.
    EXPECT_EQ(Record(user.UserId)["UserData"]["UserName"], "Player_5");
}

TEST_F(LoginTest, ThirdPartyTokensAndProvidersThatCannotSignIn) {
    guest = false;
    Start();
    Frames(5);
    // An unknown provider is only logged. The player sees no notice, not even a progress one.
    login->ThirdPartyLogin("token", "Twitter");
    EXPECT_TRUE(log.Contains("Unsupported provider type: Twitter"));
    EXPECT_TRUE(notice->calls.empty());

    login->ThirdPartyLogin("", "Google");
    EXPECT_EQ(notice->Errors(), std::vector<std::string>{"Missing Third party access token"});
    EXPECT_EQ(log.Messages(LogLevel::Error).back(), "Missing Third party access token");

    // Games sign-in asks for no ID token, so the hand-over has none.
    notice->calls.clear();
    google->OnGamesSignIn();
    // Longer than the one-second hand-over, so the missing token has been reported by the time of
    // the check.
    engine->RunFor(1.5f, kFrame);
    EXPECT_EQ(notice->Errors(), std::vector<std::string>{"Missing Third party access token"});

    notice->calls.clear();
    // A token that is present but not genuine passes the empty check and is refused later, which
    // gives the general message instead of the one about a missing token.
    login->ThirdPartyLogin("forged.token.text", "Google");
    Frames(10);
    EXPECT_EQ(notice->Errors(), std::vector<std::string>{"Login Failed.."});
    EXPECT_EQ(ActiveScene(), 0);
}

// Each injected failure reports once and stops the flow before the game scene.
TEST_F(LoginTest, EveryInjectedFailureReportsOnceAndStopsItsFlow) {
    struct Case {
        const char* operation;
        InjectedFailure kind;
        int code;
        std::function<void(LoginTest&)> act;  // empty: the automatic guest flow
        const char* notice;                   // "" for none
        const char* log;
    };
    auto email = [](LoginTest& t) {
        t.Type("ann@example.com", "correct horse");
        t.login->LoginEmail();
    };
    auto reg = [](LoginTest& t) {
        t.Type("ann@example.com", "correct horse");
        t.login->RegisterEmail();
    };
    auto googleIn = [](LoginTest& t) { t.google->OnSignIn(); };
    // The code picks the message where a flow has a specific one: 12 gives "Wrong Password" at
    // sign-in and 8 gives "Email Already In Use" at registration. Cancelled requests carry no such
    // reason and fall back to the flow's general text. Cancelling at the provider is the one row
    // that expects neither a notice nor a log line.
    const Case cases[] = {
        {"auth.signInAnonymously",
         InjectedFailure::Fault,
         2,
         {},
         "",
         "SignInAnonymouslyAsync encountered an error: Injected failure"},
        {"auth.signInAnonymously",
         InjectedFailure::Cancel,
         0,
         {},
         "",
         "SignInAnonymouslyAsync encountered an error: Cancelled"},
        {"database.get",
         InjectedFailure::Fault,
         2,
         {},
         "Failed To Read Data",
         "Failed to add data"},
        {"database.get",
         InjectedFailure::Cancel,
         0,
         {},
         "Failed To Read Data",
         "Failed to add data"},
        {"database.set",
         InjectedFailure::Fault,
         1,
         {},
         "Failed To Save Data",
         "Faulted: (1) Injected failure"},
        {"database.set",
         InjectedFailure::Cancel,
         0,
         {},
         "Failed To Save Data",
         "Faulted: Cancelled"},
        {"auth.signInWithEmail", InjectedFailure::Fault, 12, email, "Wrong Password",
         "Failed to register task with (12) Injected failure"},
        {"auth.signInWithEmail", InjectedFailure::Cancel, 0, email, "Login Failed!",
         "Failed to register task with Cancelled"},
        {"auth.createUser", InjectedFailure::Fault, 8, reg, "Email Already In Use",
         "Failed to register task with (8) Injected failure"},
        {"auth.createUser", InjectedFailure::Cancel, 0, reg, "Register Failed!",
         "Failed to register task with Cancelled"},
        {"provider.signIn", InjectedFailure::Fault, 0, googleIn, "Login Failed..",
         "Got Unexpected Exception?!?Injected failure"},
        {"provider.signIn", InjectedFailure::Cancel, 0, googleIn, "", ""},
        {"auth.signInWithCredential", InjectedFailure::Fault, 3, googleIn, "Login Failed..",
         "SignInWithCredentialAsync encountered an error: (3) Injected failure"},
        {"auth.signInWithCredential", InjectedFailure::Cancel, 0, googleIn, "Login Failed..",
         "SignInWithCredentialAsync was canceled."},
        {"messaging.getToken", InjectedFailure::Fault, 4, nullptr, "Failed To Load User Card",
         "Faulted: (4) Injected failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) +
                     (c.kind == InjectedFailure::Cancel ? " cancel" : " fault"));
        // The framework has already called SetUp once and will call TearDown once more at the end,
        // so each round tears down first and the calls stay paired. Every case thus gets its own
        // engine, accounts and database.
        TearDown();
        guest = !c.act;
        SetUp();
        // Drops what the set-up logged, so the counts below belong to this case alone.
        log.Clear();
        // A failed messaging token is reported like the others but does not hold up the flow, so
        // that row alone expects scene 1.
        const bool blocksTheGame = std::string(c.operation) != "messaging.getToken";
        // Must precede Start, as the rows without an action fail inside the automatic guest flow.
        hub->controls().Inject(c.operation, c.kind, c.code);
        Start();
        Frames(5);
        if (c.act) c.act(*this);
        // Covers the one-second Google hand-over as well as the requests that follow it.
        engine->RunFor(2.0f, kFrame);
        if (*c.notice) {
            EXPECT_EQ(notice->Errors(), std::vector<std::string>{c.notice});
        } else {
            EXPECT_TRUE(notice->Errors().empty());
        }
        if (*c.log) {
            EXPECT_EQ(log.Count(c.log), 1u) << ::testing::PrintToString(log.Messages());
        }
        EXPECT_EQ(ActiveScene(), blocksTheGame ? 0 : 1);
    }
}

TEST_F(LoginTest, ARequestThatNeverAnswersTimesOutOnceAndStopsItsFlow) {
    struct Case {
        const char* operation;
        std::function<void(LoginTest&)> act;  // empty: the automatic guest flow
        const char* notice;
        const char* log;
    };
    auto email = [](LoginTest& t) {
        t.Type("ann@example.com", "correct horse");
        t.login->LoginEmail();
    };
    auto reg = [](LoginTest& t) {
        t.Type("ann@example.com", "correct horse");
        t.login->RegisterEmail();
    };
    auto googleIn = [](LoginTest& t) { t.google->OnSignIn(); };
    const std::string timedOut = "(-408) The request timed out after 20 seconds";
    // The time-out has no specific message in any flow, so each shows its general one. The log
    // column is a prefix to which the time-out text is added, except for database.get, whose line
    // is already complete.
    const Case cases[] = {
        {"auth.signInWithEmail", email, "Login Failed!", "Failed to register task with "},
        {"auth.createUser", reg, "Register Failed!", "Failed to register task with "},
        {"auth.signInWithCredential", googleIn, "Login Failed..",
         "SignInWithCredentialAsync encountered an error: "},
        {"database.set", {}, "Failed To Save Data", "Faulted: "},
        {"database.get", {}, "Failed To Read Data", "Failed to add data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        TearDown();
        guest = !c.act;
        SetUp();
        log.Clear();
        hub->controls().Inject(c.operation, InjectedFailure::NeverAnswer);
        Start();
        Frames(5);
        if (c.act) c.act(*this);
        engine->RunFor(19.0f, kFrame);
        EXPECT_TRUE(notice->Errors().empty()) << "still waiting before the deadline";
        // Reaches 22 seconds after the action. The Google flow needs this margin: its request goes
        // out only after the one-second hand-over, so its 20-second limit ends a little past 21.
        engine->RunFor(3.0f, kFrame);
        EXPECT_EQ(notice->Errors(), std::vector<std::string>{c.notice});
        EXPECT_TRUE(notice->ShowsError()) << "the busy notice gave way to the error";
        const std::string line =
            std::string(c.log) + (std::string(c.operation) == "database.get" ? "" : timedOut);
        EXPECT_EQ(log.Count(line), 1u) << ::testing::PrintToString(log.Messages());
        // Longer than another full time-out, so a second attempt would show up as a second error
        // or as a change of scene.
        engine->RunFor(30.0f, kFrame);
        EXPECT_EQ(notice->Errors().size(), 1u) << "reported once, never retried";
        EXPECT_EQ(ActiveScene(), 0);
    }
}

}  // namespace
}  // namespace kolvant::testing
