// Authentication and the account-provider plug-in.
#include <fstream>
#include <sstream>

#include "backends_fixture.h"
#include "services/identity_tokens.h"

namespace kolvant {
namespace {

using testing::BackendTest;
using testing::ServicesTest;

// Every BackendTest of the services' tests, on both back ends.
KOLVANT_ON_BOTH_BACKENDS(BackendTest);

// Drives the account services through email, guest and provider sign-in and checks the outcome of
// every task by its error code or its user. The BackendTest cases run once on the embedded back
// end and once against a loopback server, the ServicesTest cases take no such parameter. A call
// returns a task; Ok or Await brings it to its end before the test reads a result or an error.
// Sessions, accounts and settings belong to the fixture, so a Restart() in the middle of a test
// shows what was kept. Error codes arrive as plain ints, hence the casts from the enums.
int Code(const ServiceError& e) {
    return e.code;
}

// One account is made first, because the duplicate and wrong-password rows need an address that
// exists. The other create rows are all refused, so the order of the rows does not matter.
TEST_P(BackendTest, EmailFlowsAnswerWithTheServiceErrorCodes) {
    Ok(hub->auth().CreateUserWithEmailAndPasswordAsync("taken@kolvant.local", "secret1"));
    struct Case {
        bool create;
        const char* email;
        const char* password;
        AuthError code;
    };
    // The rows also pin which check wins. With both fields empty the answer is MissingEmail, so
    // the address is looked at before the password. "12345" with five characters is weak, while
    // "secret1" with seven is accepted above. TAKEN@ collides with taken@, so addresses are
    // compared without regard to case.
    const Case cases[] = {
        {true, "taken@kolvant.local", "another1", AuthError::EmailAlreadyInUse},
        {true, "TAKEN@kolvant.local", "another1", AuthError::EmailAlreadyInUse},
        {true, "not-an-email", "secret1", AuthError::InvalidEmail},
        {true, "new@kolvant.local", "12345", AuthError::WeakPassword},
        {true, "", "secret1", AuthError::MissingEmail},
        {true, "new@kolvant.local", "", AuthError::MissingPassword},
        {false, "taken@kolvant.local", "wrong-one", AuthError::WrongPassword},
        {false, "nobody@kolvant.local", "secret1", AuthError::UserNotFound},
        {false, "bad@", "secret1", AuthError::InvalidEmail},
        {false, "", "", AuthError::MissingEmail},
        {false, "taken@kolvant.local", "", AuthError::MissingPassword},
    };
    for (const auto& c : cases) {
        auto task = c.create ? hub->auth().CreateUserWithEmailAndPasswordAsync(c.email, c.password)
                             : hub->auth().SignInWithEmailAndPasswordAsync(c.email, c.password);
        Await(task);
        // Leaves the test when a case unexpectedly succeeds, so the code below is read from a
        // faulted task.
        ASSERT_TRUE(task.IsFaulted()) << c.email;
        EXPECT_EQ(Code(task.Error()), static_cast<int>(c.code)) << c.email << " / " << c.password;
    }
}

TEST_P(BackendTest, AccountsAndTheGuestSessionSurviveARestart) {
    const AuthUser guest = SignInGuest();
    EXPECT_TRUE(guest.IsAnonymous);
    EXPECT_EQ(SignInGuest().UserId, guest.UserId);  // signed in already: the same guest

    Restart();
    // CurrentUser is read before any new sign-in, so the guest can only come from what was kept
    // across the restart.
    ASSERT_TRUE(hub->auth().CurrentUser());
    EXPECT_EQ(hub->auth().CurrentUser()->UserId, guest.UserId);
    EXPECT_EQ(SignInGuest().UserId, guest.UserId);

    const auto created =
        Ok(hub->auth().CreateUserWithEmailAndPasswordAsync("a@kolvant.local", "secret1"));
    EXPECT_EQ(hub->auth().CurrentUser()->UserId, created.User.UserId);  // creation signs in
    hub->auth().SignOut();
    EXPECT_FALSE(hub->auth().CurrentUser());
    // The second restart proves that the sign-out was kept too: neither the guest nor the created
    // account comes back by itself.
    Restart();
    EXPECT_FALSE(hub->auth().CurrentUser());
    const auto again =
        Ok(hub->auth().SignInWithEmailAndPasswordAsync("A@kolvant.local", "secret1"));
    EXPECT_EQ(again.User.UserId, created.User.UserId);
    EXPECT_NE(SignInGuest().UserId, guest.UserId);  // after signing out, a new guest
}

TEST_P(BackendTest, OfflineSignInFailsWithANetworkError) {
    // The switch is thrown before the call, so the task has to fail on both back ends, the
    // embedded one included, which has no server to lose.
    hub->controls().SetOffline(true);
    auto task = hub->auth().SignInAnonymouslyAsync();
    Await(task);
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_EQ(Code(task.Error()), static_cast<int>(AuthError::NetworkRequestFailed));
}

// Takes the client id from the settings because SignIn answers DeveloperError for a wrong one. The
// email and the ID token are requested since the tests read both from the account.
SignInConfiguration IdTokenConfig(const ServiceSettings& s) {
    SignInConfiguration c;
    c.WebClientId = s.webClientId;
    c.RequestEmail = true;
    c.RequestIdToken = true;
    return c;
}

// Follows a token the whole way: the provider issues it for the chosen account, GetCredential
// wraps it, and the auth service checks it and answers with a user. SignIn picks the first entry
// of providerAccounts.
TEST_F(ServicesTest, ProviderTokensSignInOnceVerified) {
    auto& provider = hub->accountSignIn();
    provider.Configuration = IdTokenConfig(settings);
    const SignInUser account = Ok(provider.SignIn());
    ASSERT_FALSE(account.IdToken.empty());
    EXPECT_EQ(account.Email, settings.providerAccounts[0].email);

    const AuthUser user = Ok(hub->auth().SignInWithCredentialAsync(
        GoogleAuthProvider::GetCredential(account.IdToken, "")));
    EXPECT_EQ(user.DisplayName, settings.providerAccounts[0].displayName);
    EXPECT_FALSE(user.IsAnonymous);
    // A later token of the same account is the same user.
    const SignInUser silent = Ok(provider.SignInSilently());
    EXPECT_EQ(Ok(hub->auth().SignInWithCredentialAsync(
                     GoogleAuthProvider::GetCredential(silent.IdToken, "")))
                  .UserId,
              user.UserId);

    // Tokens made by hand carry a start and an end time, here 60 seconds from the engine's
    // present. The fifth value comes back as the user's display name.
    const double now = engine->WallClock();
    const std::string facebook = hub->tokens().Issue(
        {"facebook", settings.webClientId, "fb-1", "", "Fb Player", now, now + 60});
    EXPECT_EQ(
        Ok(hub->auth().SignInWithCredentialAsync(FacebookAuthProvider::GetCredential(facebook)))
            .DisplayName,
        "Fb Player");

    // Changes one character and keeps the length: an 'A' at index 5 becomes 'B', anything else
    // becomes 'A', so the text is sure to differ from the real token.
    std::string tampered = account.IdToken;
    tampered[5] = tampered[5] == 'A' ? 'B' : 'A';
    // The last three are well formed and differ from a good token in one respect each: the
    // audience, a lifetime that ended 60 seconds ago, and an issuer object other than the hub's.
    // All seven must give the same InvalidCredential.
    const std::string rejected[] = {
        "",
        "plain-text-token",
        tampered,
        facebook,  // a Facebook token is no Google token
        hub->tokens().Issue({"accounts", "someone-else", "x", "", "", now, now + 60}),
        hub->tokens().Issue({"accounts", settings.webClientId, "x", "", "", now - 120, now - 60}),
        IdentityTokens().Issue({"accounts", settings.webClientId, "x", "", "", now, now + 60}),
    };
    for (const auto& token : rejected) {
        auto task =
            hub->auth().SignInWithCredentialAsync(GoogleAuthProvider::GetCredential(token, ""));
        Await(task);
        ASSERT_TRUE(task.IsFaulted()) << token;
        EXPECT_EQ(Code(task.Error()), static_cast<int>(AuthError::InvalidCredential));
    }
}

TEST_F(ServicesTest, ProviderSignInFailuresCarryAStatus) {
    auto& provider = hub->accountSignIn();
    // Waits for the failure, checks that exactly one inner error came with it and turns the code
    // into a status that the expectations can compare.
    auto status = [&](const Task<SignInUser>& t) {
        Await(t);
        EXPECT_TRUE(t.IsFaulted());
        EXPECT_EQ(t.Error().inner.size(), 1u);
        return static_cast<SignInStatus>(t.Error().code);
    };
    provider.Configuration = IdTokenConfig(settings);
    EXPECT_EQ(status(provider.SignInSilently()), SignInStatus::SignInRequired);
    // The configuration is changed without a restart, so the provider must read it at the time of
    // the call.
    provider.Configuration.WebClientId = "wrong";
    EXPECT_EQ(status(provider.SignIn()), SignInStatus::DeveloperError);

    provider.Configuration = IdTokenConfig(settings);
    provider.Configuration.UseGameSignIn = true;
    EXPECT_TRUE(Ok(provider.SignIn()).IdToken.empty());  // games sign-in gives no ID token
    // Signing out makes the provider forget the account picked just before; otherwise the silent
    // sign-in would find it again.
    provider.SignOut();
    EXPECT_EQ(status(provider.SignInSilently()), SignInStatus::SignInRequired);

    hub->controls().SetOffline(true);
    EXPECT_EQ(status(provider.SignIn()), SignInStatus::NetworkError);
    EXPECT_STREQ(ToString(SignInStatus::NetworkError), "NetworkError");

    hub->controls().SetOffline(false);
    // With no account to choose from, SignIn reports the general Error. The provider is fetched
    // and configured again after the restart; the earlier reference is not carried over.
    settings.providerAccounts.clear();
    Restart();
    hub->accountSignIn().Configuration = IdTokenConfig(settings);
    EXPECT_EQ(status(hub->accountSignIn().SignIn()), SignInStatus::Error);
}

// Reads in binary so that the bytes searched are those on disk. A file that does not open gives an
// empty string.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ServicesTest, NoPasswordOrTokenIsStoredOrLogged) {
    const std::string password = "correct-horse-battery";
    Ok(hub->auth().CreateUserWithEmailAndPasswordAsync("safe@kolvant.local", password));
    Ok(hub->auth().SignInWithEmailAndPasswordAsync("safe@kolvant.local", password));
    hub->accountSignIn().Configuration = IdTokenConfig(settings);
    const std::string token = Ok(hub->accountSignIn().SignIn()).IdToken;
    Ok(hub->auth().SignInWithCredentialAsync(GoogleAuthProvider::GetCredential(token, "")));
    // The wrong password contains the right one ("wrong-" in front of it), so a log line quoting
    // the rejected text would also be caught by the search below.
    auto bad =
        hub->auth().SignInWithEmailAndPasswordAsync("safe@kolvant.local", "wrong-" + password);
    Await(bad);

    auto rows = hub->store().Query("SELECT password_hash FROM auth_users WHERE email = ?",
                                   {std::string("safe@kolvant.local")});
    ASSERT_TRUE(rows && rows->size() == 1);
    // rfind with position 0 can match only at the start, which makes this a prefix test for an
    // Argon2id hash.
    EXPECT_EQ(ServiceStore::AsText((*rows)[0][0]).rfind("$argon2id$", 0), 0u);

    engine.reset();  // flush everything to the files
    std::string files;
    for (const auto& f : std::filesystem::directory_iterator(dir)) files += ReadAll(f.path());
    // Searches for the part after the first dot, so a signature kept without the rest of its token
    // is found as well.
    const std::string tokenSignature = token.substr(token.find('.') + 1);
    for (const auto& secret : {password, tokenSignature}) {
        EXPECT_EQ(files.find(secret), std::string::npos);
        for (const auto& line : log.Messages())
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    Start();
}

}  // namespace
}  // namespace kolvant
