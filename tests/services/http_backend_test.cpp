// The services on the game's server: a real kolvant-server on loopback, reached through the
// same interfaces the game uses.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "backend/identity_tokens.h"

#include "backends_fixture.h"
#include "server/server_process.h"
#include "services_fixture.h"

namespace kolvant {
namespace {

// Runs the game's services against a real server process on loopback and checks both sides: what
// the hub answers and what the server logged or replies to a direct request. SetUp starts the
// server, points the settings at it and restarts the hub. Answers come in real time, so Wait steps
// frames until a task ends, and Done and Fails build on it for the two outcomes. The server may
// listen on a different port after each start, so backendBaseUrl must be set again and the hub
// restarted whenever the server is.
class HttpBackendTest : public testing::ServicesTest {
protected:
    void SetUp() override {
        // The base comes first because the server lives in its directory. The final Restart() is
        // what makes the hub take up the changed settings.
        ServicesTest::SetUp();
        server = std::make_unique<testing::ServerProcess>(dir);
        ASSERT_TRUE(server->Start()) << server->Log();
        settings.backend = "http";
        settings.backendBaseUrl = "http://127.0.0.1:" + std::to_string(server->port());
        Restart();
    }
    void TearDown() override {
        // The engine goes first, while its server is still there to talk to, and the base comes
        // last since the directory is its own.
        engine.reset();
        server.reset();
        ServicesTest::TearDown();
    }

    /// Steps frames until the task ends; the server answers in real time, so this waits.
    template <class T>
    const Task<T>& Wait(const Task<T>& task) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // A steady clock keeps the 60 second limit free of changes to the system time. The task
        // moves on with the frames, and the short sleep leaves the processor to the server. On a
        // timeout the test is marked as failed but goes on with the unfinished task.
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < limit) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(task.IsCompleted());
        return task;
    }
    // For calls that must succeed: waits, reports the task's own error text if it failed, and
    // hands out the result by value.
    template <class T>
    T Done(const Task<T>& task) {
        Wait(task);
        EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.Error().ToString();
        return task.Result();
    }
    // For auth calls that must fail: waits and gives the error's code as an int, to be compared
    // with a cast AuthError.
    int Fails(const Task<AuthResult>& task) {
        Wait(task);
        EXPECT_TRUE(task.IsFaulted());
        return task.Error().code;
    }

    /// The server again, with `extra` options, and the game's hub pointed at it.
    void RestartServer(std::vector<std::string> extra) {
        // The hub is taken down before its server is killed, so no request of the old one runs
        // into the gap. The new port is known only after Start, hence the address is set after it
        // and before Restart().
        engine.reset();
        server->Kill();
        ASSERT_TRUE(server->Start(0, std::move(extra))) << server->Log();
        settings.backendBaseUrl = "http://127.0.0.1:" + std::to_string(server->port());
        Restart();
    }
    std::filesystem::path SessionFile() const { return dir / "session.json"; }
    // Parsing with exceptions off gives a discarded value instead of throwing when the file is
    // missing or is not JSON.
    nlohmann::json KeptSession() const {
        std::ifstream in(SessionFile());
        return nlohmann::json::parse(in, nullptr, false);
    }
    // Asks the server directly, past the hub, so the game's own session does not notice. Anything
    // but "GET" is sent as a POST with an empty object. No answer at all gives 0, which no
    // expected status equals.
    int Status(const char* method, const std::string& path, const std::string& token) {
        auto client = server->Client();
        httplib::Headers headers{{"Authorization", "Bearer " + token}};
        auto res = std::string(method) == "GET"
                       ? client.Get(path, headers)
                       : client.Post(path, headers, "{}", "application/json");
        return res ? res->status : 0;
    }

    std::unique_ptr<testing::ServerProcess> server;
};

TEST_F(HttpBackendTest, ProbeGuestAndEmailSignInGoToTheServer) {
    auto& web = hub->web();
    EXPECT_EQ(web.ProbeUrl(), settings.backendBaseUrl + "/health");
    const WebResponse probe = Done(web.Get(web.ProbeUrl(), 5));
    EXPECT_TRUE(probe.Succeeded()) << probe.error;
    EXPECT_NE(probe.body.find("ok"), std::string::npos);

    auto& auth = hub->auth();
    int changes = 0;
    auth.StateChanged += [&] { ++changes; };
    const AuthUser guest = Done(auth.SignInAnonymouslyAsync()).User;
    EXPECT_TRUE(guest.IsAnonymous);
    EXPECT_FALSE(guest.UserId.empty());
    EXPECT_EQ(Done(auth.SignInAnonymouslyAsync()).User.UserId, guest.UserId);  // still that guest
    EXPECT_EQ(changes, 1);

    const AuthUser created =
        Done(auth.CreateUserWithEmailAndPasswordAsync("net@kolvant.local", "secret1")).User;
    EXPECT_FALSE(created.IsAnonymous);
    EXPECT_EQ(created.Email, "net@kolvant.local");
    EXPECT_NE(created.UserId, guest.UserId);
    EXPECT_EQ(auth.CurrentUser()->UserId, created.UserId);
    auth.SignOut();
    EXPECT_FALSE(auth.CurrentUser());
    // Three in all: the guest's sign-in, the new account and the sign-out. Asking for the guest a
    // second time changed nothing and raised no event.
    EXPECT_EQ(changes, 3);

    EXPECT_EQ(
        Done(auth.SignInWithEmailAndPasswordAsync("NET@kolvant.local", "secret1")).User.UserId,
        created.UserId);
    struct Case {
        bool create;
        const char* email;
        const char* password;
        AuthError code;
    };
    // A selection of the codes, here to see that they survive the trip from the server. The
    // created account is signed in while these run, which is what the check after the loop relies
    // on.
    const Case cases[] = {
        {true, "net@kolvant.local", "another1", AuthError::EmailAlreadyInUse},
        {true, "not-an-email", "secret1", AuthError::InvalidEmail},
        {true, "new@kolvant.local", "12345", AuthError::WeakPassword},
        {false, "net@kolvant.local", "wrong-one", AuthError::WrongPassword},
        {false, "nobody@kolvant.local", "secret1", AuthError::UserNotFound},
    };
    for (const auto& c : cases) {
        auto task = c.create ? auth.CreateUserWithEmailAndPasswordAsync(c.email, c.password)
                             : auth.SignInWithEmailAndPasswordAsync(c.email, c.password);
        EXPECT_EQ(Fails(task), static_cast<int>(c.code)) << c.email << " / " << c.password;
    }
    EXPECT_EQ(auth.CurrentUser()->UserId, created.UserId);  // a failed attempt keeps the session
}

TEST_F(HttpBackendTest, NoServerIsANetworkErrorAndOfflineSendsNothing) {
    // The server is running at this point, so the failure comes from the switch alone.
    hub->controls().SetOffline(true);
    EXPECT_EQ(Fails(hub->auth().SignInAnonymouslyAsync()),
              static_cast<int>(AuthError::NetworkRequestFailed));
    hub->controls().SetOffline(false);

    server->Kill();
    // A web request to a dead server still completes as a task; the failure is in the response's
    // result. The sign-in below reports the same condition as a faulted task instead.
    const WebResponse probe = Done(hub->web().Get(hub->web().ProbeUrl(), 5));
    EXPECT_EQ(probe.result, WebResult::ConnectionError);
    auto task = hub->auth().SignInAnonymouslyAsync();
    EXPECT_EQ(Fails(task), static_cast<int>(AuthError::NetworkRequestFailed));
    ASSERT_EQ(task.Error().inner.size(), 1u);  // the underlying reason travels along for the log
    EXPECT_FALSE(hub->auth().CurrentUser());

    // A later request of the player's (nothing is retried) gets through once it is back;
    // the restarted server listens on another port, hence the restart here.
    ASSERT_TRUE(server->Start()) << server->Log();
    settings.backendBaseUrl = "http://127.0.0.1:" + std::to_string(server->port());
    Restart();
    EXPECT_TRUE(Done(hub->auth().SignInAnonymouslyAsync()).User.IsAnonymous);
}

TEST_F(HttpBackendTest, EachPlayersRecordAndTheSharedBoardLiveOnTheServer) {
    auto& auth = hub->auth();
    auto& db = hub->database();
    auto& boards = hub->leaderboards();
    const std::string board = settings.normalBoardKey;
    const AuthUser first = Done(auth.SignInAnonymouslyAsync()).User;
    EXPECT_EQ(boards.PlayerIdentity(), first.UserId);
    const auto record = db.GetReference("Users/" + first.UserId + "/record");

    std::vector<nlohmann::json> seen;
    record.AddValueChanged([&](const ValueChangedEventArgs& e) {
        EXPECT_FALSE(e.DatabaseError);
        seen.push_back(e.Snapshot.Value());
    });
    // Each read steps frames until it is answered, which gives the listener time to get its first
    // event. Nothing may be written before that, or the initial null would be missed. After 200
    // tries the loop gives up and the count below fails.
    for (int i = 0; i < 200 && seen.empty(); ++i)
        Wait(record.Child("best").GetValueAsync());  // the first read
    Done(record.SetValueAsync({{"best", 10}}));
    // A key with a slash reaches into a child: "runs/first" becomes {"runs":{"first":3}} beside
    // the new best of 12.
    Done(record.UpdateChildrenAsync({{"best", 12}, {"runs/first", 3}}));
    EXPECT_EQ(Done(record.GetValueAsync()).Value(),
              (nlohmann::json{{"best", 12}, {"runs", {{"first", 3}}}}));
    // The same bounded wait, now for the events of the two writes: {"best":10} and then the merged
    // record.
    for (int i = 0; i < 200 && seen.size() < 3; ++i) Wait(record.Child("best").GetValueAsync());
    ASSERT_EQ(seen.size(), 3u);  // nothing, then each write
    EXPECT_TRUE(seen[0].is_null());
    EXPECT_EQ(seen[2]["best"], 12);
    EXPECT_TRUE(Done(boards.UploadNewEntry(board, "first", 100, "{}")));

    auth.SignOut();
    const AuthUser second = Done(auth.SignInAnonymouslyAsync()).User;
    ASSERT_NE(second.UserId, first.UserId);
    // The reference still names the first player's path, but the request now goes out as the
    // second player, so the rule must refuse it.
    auto denied = Wait(record.GetValueAsync());
    ASSERT_TRUE(denied.IsFaulted());
    EXPECT_EQ(denied.Error().code, static_cast<int>(DatabaseError::PermissionDenied));
    EXPECT_TRUE(Done(boards.UploadNewEntry(board, "second", 250, "{\"c\":1}")));

    const auto entries = Done(boards.GetEntries(board, {}));
    // The higher score leads: 250 has rank 1 and 100 rank 2. IsMine follows the player signed in
    // now, not whoever uploaded first.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Username, "second");
    EXPECT_EQ(entries[0].Rank, 1);
    EXPECT_TRUE(entries[0].IsMine());
    EXPECT_EQ(entries[0].Extra, "{\"c\":1}");
    EXPECT_EQ(entries[1].Username, "first");
    EXPECT_EQ(entries[1].Rank, 2);
    EXPECT_FALSE(entries[1].IsMine());
    LeaderboardSearchQuery byName;
    byName.Username = "first";
    const auto filtered = Done(boards.GetEntries(board, byName));
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0].Rank, 2);  // ranked on the whole board
    EXPECT_EQ(Done(boards.GetPersonalEntry(board)).Score, 250);
    EXPECT_EQ(Done(boards.GetEntryCount(board)), 2);
    EXPECT_TRUE(Done(boards.DeleteEntry(board)));
    // Having no entry is not an error: the task succeeds with rank 0. The first player's entry is
    // untouched, so the count goes from 2 to 1.
    EXPECT_EQ(Done(boards.GetPersonalEntry(board)).Rank, 0);
    EXPECT_EQ(Done(boards.GetEntryCount(board)), 1);

    auth.SignOut();
    auto refused = Wait(boards.UploadNewEntry(board, "nobody", 1, "{}"));
    ASSERT_TRUE(refused.IsFaulted());
    // Leaderboard calls carry the HTTP status itself as their code, unlike the auth calls, whose
    // codes are AuthError values.
    EXPECT_EQ(refused.Error().code, 401);
}

TEST_F(HttpBackendTest, TheSessionOutlivesARestartIsRenewedAndEndsWithSignOutOrDeletion) {
    // Long enough that no request of the test meets a token that ran out on its way, however
    // loaded the machine; renewal starts at three quarters of it.
    RestartServer({"--access-lifetime", "4"});
    const AuthUser guest = Done(hub->auth().SignInAnonymouslyAsync()).User;
    struct stat st {};
    ASSERT_EQ(::stat(SessionFile().c_str(), &st), 0);
    // The mask leaves just the permission bits; 0600 means the owner alone may read or write the
    // file that holds the tokens.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The next start is the same account, asked of the server once.
    Restart();
    // Looked up before any sign-in call, so the user comes from the session file.
    ASSERT_TRUE(hub->auth().CurrentUser());
    EXPECT_EQ(hub->auth().CurrentUser()->UserId, guest.UserId);
    EXPECT_EQ(Done(hub->auth().SignInAnonymouslyAsync()).User.UserId, guest.UserId);

    // Past its lifetime the access token is traded for a new one before the request goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    // Renewal is due at three quarters of 4 seconds, which is 3.0. The pause of 3.2 seconds lies
    // past that but short of 4, so the next request should find a token that is due for renewal
    // though not yet run out.
    const std::vector<std::string> own = {"Users", guest.UserId, "Data"};
    Done(hub->database().Get(own));
    EXPECT_NE(server->Log().find("POST /v1/auth/refresh 200"), std::string::npos);
    const std::string renewed = KeptSession()["accessToken"];

    // Signing out revokes it on the server and forgets it here, even once the access token
    // has run out.
    const std::string oldRefresh = KeptSession()["refreshToken"];
    // Longer than the whole lifetime of 4 seconds, so the access token is certainly out of date
    // when SignOut is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(4200));
    hub->auth().SignOut();
    // The local session is gone as soon as SignOut returns; the server hears of it later, while
    // frames are stepped. That is why the file is checked at once and the log is polled.
    EXPECT_FALSE(std::filesystem::exists(SessionFile()));
    Done(hub->auth().SignInAnonymouslyAsync());
    // The text ends in a space, so the loop stops at a logged sign-out with any status. The two
    // checks after it then tell a 200 from a 401.
    for (int i = 0; i < 2000 && server->Log().find("POST /v1/auth/sign-out ") == std::string::npos;
         ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(server->Log().find("POST /v1/auth/sign-out 200"), std::string::npos);
    EXPECT_EQ(server->Log().find("POST /v1/auth/sign-out 401"), std::string::npos);
    {
        // Offers the old refresh token to the server directly, to prove that it was revoked there
        // and not merely deleted on the device.
        auto client = server->Client();
        auto res =
            client.Post("/v1/auth/refresh", nlohmann::json{{"refreshToken", oldRefresh}}.dump(),
                        "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401);
    }

    // Ended elsewhere (here: revoked behind the game's back), the session is refused; the
    // player is signed out once, and nothing is tried twice.
    int changes = 0;
    hub->auth().StateChanged += [&] { ++changes; };
    const std::string uid = hub->auth().CurrentUser()->UserId;
    // Uses the game's own access token from the file, so the server ends the session while the hub
    // still believes in it.
    ASSERT_EQ(Status("POST", "/v1/auth/sign-out", KeptSession()["accessToken"]), 200);
    const std::vector<std::string> mine = {"Users", uid, "Data"};
    // The first request meets the 401 and signs the player out. The second finds nobody signed in
    // and fails as well, yet the change count must stay at 1.
    EXPECT_EQ(Wait(hub->database().Get(mine)).Error().code, 401);
    EXPECT_TRUE(Wait(hub->database().Get(mine)).IsFaulted());
    EXPECT_FALSE(hub->auth().CurrentUser());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(std::filesystem::exists(SessionFile()));

    // Deleting the account ends its sessions with it.
    const AuthUser doomed = Done(hub->auth().SignInAnonymouslyAsync()).User;
    // Copied before the deletion, because the file is removed with the account and the token is
    // needed to show that the server refuses it.
    const std::string token = KeptSession()["accessToken"];
    Done(hub->auth().DeleteUserAsync());
    EXPECT_FALSE(hub->auth().CurrentUser());
    EXPECT_FALSE(std::filesystem::exists(SessionFile()));
    EXPECT_EQ(Status("GET", "/v1/account", token), 401);
    // With the player gone there is no account left to delete, which is answered with
    // UserNotFound.
    EXPECT_EQ(Wait(hub->auth().DeleteUserAsync()).Error().code,
              static_cast<int>(AuthError::UserNotFound));
    (void)doomed;
    (void)renewed;

    // Read at the very end so that the log covers the requests that carried these tokens: a
    // renewed access token, a revoked refresh token and the access token of the deleted account.
    const std::string log = server->Log();
    for (const std::string& secret : {renewed, oldRefresh, token})
        EXPECT_EQ(log.find(secret), std::string::npos);
}

TEST_F(HttpBackendTest, ConfigurationMessagingAnalyticsAndProviderSignInGoToTheServer) {
    // A server given no provider key takes no provider's word.
    {
        auto& provider = hub->accountSignIn();
        provider.Configuration = {settings.webClientId, true, true, false};
        // The provider's own sign-in succeeds on the device; it is the server that refuses the
        // token, having no key to check it with.
        auto refused = Wait(hub->auth().SignInWithCredentialAsync(
            GoogleAuthProvider::GetCredential(Done(provider.SignIn()).IdToken, "")));
        ASSERT_TRUE(refused.IsFaulted());
        EXPECT_EQ(refused.Error().code, static_cast<int>(AuthError::InvalidCredential));
    }

    // The provider's key: its seed on the device's side, its public key the server's setting.
    const std::string publicKey = testing::TrustProviderKey(dir, settings);
    // The helper returns an empty text when no random key could be made. It has also put the
    // seed's file into the settings, which the hub takes up at the restart below.
    ASSERT_FALSE(publicKey.empty());
    const auto document = dir / "config.json";
    std::ofstream(document) << R"({"Game_Data":{"Version":"9.9","AdInterval":6,"liveInterval":3}})";
    // Publishes into the server's database with a separate command; exit code 0 is needed before
    // the fetch further down can find version 9.9.
    ASSERT_EQ(
        testing::RunServerCommand({"publish", document.string(), "--db", server->db()}).exitCode,
        0);
    // Gives the server the public half of the device's key and the client id as audience. The
    // restart inside also brings the hub back with the matching seed, so both sides change
    // together.
    RestartServer({"--provider-key", publicKey, "--provider-audience", settings.webClientId});

    auto& config = hub->remoteConfig();
    Done(config.FetchAsync(0));
    EXPECT_EQ(config.Info().LastFetchStatus, FetchStatus::Success);
    // Fetching and activating are separate steps: true means that fetched values were taken into
    // use, and the repeat answers false.
    EXPECT_TRUE(Done(config.ActivateAsync()));
    EXPECT_NE(config.GetValue("Game_Data").StringValue.find("9.9"), std::string::npos);
    EXPECT_FALSE(Done(config.ActivateAsync()));  // nothing new

    // The device's token reaches the server once the hub is up.
    EXPECT_FALSE(Done(hub->messaging().GetTokenAsync()).empty());
    // These uploads offer the test no task to wait for, so it looks for their line in the server's
    // log. Asking for the token up to 200 times is just a way to keep frames going, and the last
    // search gives the answer.
    auto logged = [this](const char* line) {
        for (int i = 0; i < 200 && server->Log().find(line) == std::string::npos; ++i)
            Wait(hub->messaging().GetTokenAsync());
        return server->Log().find(line) != std::string::npos;
    };
    EXPECT_TRUE(logged("POST /v1/messaging/tokens 200"));

    hub->analytics().LogEvent("level_end", {{"score", 3}});
    // The local copy is there at once, before the server has confirmed the upload.
    ASSERT_EQ(hub->analytics().StoredEvents().size(), 1u);  // the device keeps its copy
    EXPECT_TRUE(logged("POST /v1/analytics/events 200"));

    // A provider token the server can check signs in; the same account each time.
    auto& provider = hub->accountSignIn();
    provider.Configuration = {settings.webClientId, true, true, false};
    const SignInUser chosen = Done(provider.SignIn());
    // The credential is kept because it is used twice below; both sign-ins must lead to the same
    // user id.
    const auto credential = GoogleAuthProvider::GetCredential(chosen.IdToken, "");
    const AuthUser user = Done(hub->auth().SignInWithCredentialAsync(credential));
    EXPECT_EQ(user.ProviderId, "google.com");
    EXPECT_FALSE(user.IsAnonymous);
    EXPECT_EQ(Done(hub->auth().SignInWithCredentialAsync(credential)).UserId, user.UserId);
    // One signed by another key, or a forged text, is refused.
    const IdentityTokens stranger;
    // Seconds as a fraction, from the system clock. The stranger's token starts now and lasts 600
    // seconds with the right audience, so the key that signed it is the one thing wrong with it.
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (const std::string& bad : {stranger.Issue({"accounts", settings.webClientId, "x",
                                                   "x@kolvant.local", "X", now, now + 600}),
                                   std::string("not.a-token")}) {
        auto refused =
            Wait(hub->auth().SignInWithCredentialAsync(GoogleAuthProvider::GetCredential(bad, "")));
        ASSERT_TRUE(refused.IsFaulted());
        EXPECT_EQ(refused.Error().code, static_cast<int>(AuthError::InvalidCredential));
    }
    // The refused attempts must leave the player signed in as before.
    EXPECT_EQ(hub->auth().CurrentUser()->UserId, user.UserId);
}

}  // namespace
}  // namespace kolvant
