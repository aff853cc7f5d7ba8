// The services on the game's server: a real kolvant-server on loopback, reached through the
// same interfaces the game uses.
#include <chrono>
#include <thread>

#include "server/server_process.h"
#include "services_fixture.h"

namespace kolvant {
namespace {

class HttpBackendTest : public testing::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        server = std::make_unique<testing::ServerProcess>(dir);
        ASSERT_TRUE(server->Start()) << server->Log();
        settings.backend = "http";
        settings.backendBaseUrl = "http://127.0.0.1:" + std::to_string(server->port());
        Restart();
    }
    void TearDown() override {
        engine.reset();
        server.reset();
        ServicesTest::TearDown();
    }

    /// Steps frames until the task ends; the server answers in real time, so this waits.
    template <class T>
    const Task<T>& Wait(const Task<T>& task) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < limit) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(task.IsCompleted());
        return task;
    }
    template <class T>
    T Done(const Task<T>& task) {
        Wait(task);
        EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.Error().ToString();
        return task.Result();
    }
    int Fails(const Task<AuthResult>& task) {
        Wait(task);
        EXPECT_TRUE(task.IsFaulted());
        return task.Error().code;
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

    const AuthUser created = Done(auth.CreateUserWithEmailAndPasswordAsync("net@kolvant.local", "secret1")).User;
    EXPECT_FALSE(created.IsAnonymous);
    EXPECT_EQ(created.Email, "net@kolvant.local");
    EXPECT_NE(created.UserId, guest.UserId);
    EXPECT_EQ(auth.CurrentUser()->UserId, created.UserId);
    auth.SignOut();
    EXPECT_FALSE(auth.CurrentUser());
    EXPECT_EQ(changes, 3);

    EXPECT_EQ(Done(auth.SignInWithEmailAndPasswordAsync("NET@kolvant.local", "secret1")).User.UserId,
              created.UserId);
    struct Case {
        bool create;
        const char* email;
        const char* password;
        AuthError code;
    };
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
    hub->controls().SetOffline(true);
    EXPECT_EQ(Fails(hub->auth().SignInAnonymouslyAsync()), static_cast<int>(AuthError::NetworkRequestFailed));
    hub->controls().SetOffline(false);

    server->Kill();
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

}  // namespace
}  // namespace kolvant
