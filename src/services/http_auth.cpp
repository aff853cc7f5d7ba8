// Authentication on the game's server: guest and e-mail accounts; the session's tokens are
// kept in memory for the other services' requests.
#include "backend/auth_error.h"
#include "services/http_backend.h"

namespace kolvant::http {

namespace {

using nlohmann::json;

// Signs players in and out on the game's server and keeps the current user in step with the
// backend's session. Guest, e-mail, registration and provider sign-ins all meet in SignIn, which
// posts the request, checks the answer, swaps the session and raises StateChanged if the account
// is a different one. A guest left from an earlier start is first checked with the server through
// ResumeGuest. Sign-out, deletion and a lost session all end in Forget, which clears the user and
// tells listeners.
ServiceError NetworkError(std::string why = {}) {
    ServiceError e{
        static_cast<int>(AuthError::NetworkRequestFailed), "A network error has occurred.", {}};
    // The low-level reason goes into the inner errors, so the main code and message are the same
    // for each network failure.
    if (!why.empty()) e.inner.push_back({0, std::move(why), {}});
    return e;
}

// A missing key and a value that is not a string both give an empty string, so callers have one
// case to test.
std::string TextOf(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

/// The user and tokens of a sign-in answer; nullopt when they are not all there.
std::optional<Session> ParseSignedIn(const json& body) {
    if (!body.is_object()) return std::nullopt;
    auto user = body.find("user");
    if (user == body.end() || !user->is_object()) return std::nullopt;
    Session s;
    s.user = {TextOf(*user, "uid"), TextOf(*user, "displayName"), TextOf(*user, "email"),
              TextOf(*user, "provider"), false};
    if (auto a = user->find("anonymous"); a != user->end() && a->is_boolean())
        s.user.IsAnonymous = a->get<bool>();
    // The user id and the tokens are required; display name, e-mail and provider may be empty, and
    // a missing or non-boolean "anonymous" leaves the flag false.
    if (s.user.UserId.empty() || !ReadTokens(body, s)) return std::nullopt;
    return s;
}

class HttpAuth final : public AuthService {
public:
    HttpAuth(ServiceHub& hub, Backend& backend) : hub_(hub), backend_(backend) {
        // A session the backend already holds gives a current user at once, but confirmed_ stays
        // false until the server has answered for it.
        if (backend_.session()) current_ = backend_.session()->user;
        // The back end goes first when the hub closes, and never calls after that.
        backend_.onSessionLost = [this] { Forget(); };
    }

    std::optional<AuthUser> CurrentUser() const override { return current_; }

    Task<AuthResult> SignInAnonymouslyAsync() override {
        // A confirmed guest needs no request. The answer is still posted with the usual latency,
        // so the caller gets its task in the same way as from a real call.
        if (current_ && current_->IsAnonymous && confirmed_) {
            TaskCompletionSource<AuthResult> tcs(hub_.queue());
            hub_.dispatcher().Post([tcs, user = *current_]() mutable { tcs.SetResult({user}); },
                                   hub_.controls().LatencyFrames());
            return tcs.GetTask();
        }
        if (current_ && current_->IsAnonymous) return ResumeGuest();
        // Also reached when a user with a full account is signed in; SignIn then replaces that
        // session with the guest's.
        return SignIn("auth.signInAnonymously", "/v1/auth/guest", json::object());
    }

    Task<AuthResult> SignInWithEmailAndPasswordAsync(const std::string& email,
                                                     const std::string& password) override {
        // Each inner pair begins with a string, so the JSON library builds an object from the list
        // and not an array.
        return SignIn("auth.signInWithEmail", "/v1/auth/sign-in",
                      {{"email", email}, {"password", password}});
    }

    Task<AuthResult> CreateUserWithEmailAndPasswordAsync(const std::string& email,
                                                         const std::string& password) override {
        return SignIn("auth.createUser", "/v1/auth/register",
                      {{"email", email}, {"password", password}});
    }

    Task<AuthUser> SignInWithCredentialAsync(const Credential& credential) override {
        // The server checks the token; only its claims come back.
        TaskCompletionSource<AuthUser> tcs(hub_.queue());
        // SignIn gives an AuthResult while this caller wants only the user, so the continuation
        // carries success, cancellation and error over to a second task.
        SignIn(
            "auth.signInWithCredential", "/v1/auth/provider",
            {{"provider", credential.Provider()}, {"token", CredentialAccess::Token(credential)}})
            .ContinueWith([tcs](const Task<AuthResult>& t) mutable {
                if (t.IsCompletedSuccessfully()) return void(tcs.SetResult(t.Result().User));
                if (t.IsCanceled()) return void(tcs.SetCancelled());
                tcs.SetError(t.Error());
            });
        return tcs.GetTask();
    }

    void SignOut() override {
        if (!current_) return;
        // The session is closed before Forget raises StateChanged, so listeners do not run while
        // the old session is still open. With no user signed in, nothing happens and no event is
        // raised.
        backend_.CloseSession(true);
        Forget();
    }

    Task<Unit> DeleteUserAsync() override {
        if (!current_)
            return Task<Unit>::FromError(
                hub_.queue(),
                {static_cast<int>(AuthError::UserNotFound), "No user is signed in", {}});
        return backend_.Call<Unit>(
            "auth.deleteUser", NetworkError(), {"DELETE", "/v1/account", std::nullopt, {}, true},
            [this](const HttpReply& reply, TaskCompletionSource<Unit>& t) {
                // Status 0 means no reply came. On this and any other failure the user stays
                // signed in, because the session is dropped only after the server has confirmed
                // the deletion.
                if (reply.status == 0) return void(t.SetError(NetworkError(reply.error)));
                if (!reply.Ok())
                    return void(
                        t.SetError(ReplyError(reply, static_cast<int>(AuthError::InternalError))));
                // The server dropped the account's sessions with it.
                backend_.CloseSession(false);
                Forget();
                t.SetResult({});
            });
    }

private:
    void Forget() {
        // Cleared even when there is no user. The event is raised only if a user was there, so a
        // second call in a row is silent, and listeners already see an empty CurrentUser.
        confirmed_ = false;
        if (!current_) return;
        current_.reset();
        StateChanged.Invoke();
    }

    /// The guest of an earlier start, when the server still knows its session; else a new guest.
    Task<AuthResult> ResumeGuest() {
        // Uses the same operation name as a new guest sign-in, so both go by one name in the
        // backend's calls.
        return backend_.Call<AuthResult>(
            "auth.signInAnonymously", NetworkError(),
            {"GET", "/v1/account", std::nullopt, {}, true},
            [this](const HttpReply& reply, TaskCompletionSource<AuthResult>& t) {
                if (reply.status == 0) return void(t.SetError(NetworkError(reply.error)));
                // The server no longer knows this session, so it is closed locally and a new guest
                // takes over. Listeners hear of the loss first and of the new user after; the
                // caller's task waits for the second sign-in.
                if (reply.status == 401) {
                    backend_.CloseSession(false);
                    Forget();
                    SignIn("auth.signInAnonymously", "/v1/auth/guest", json::object())
                        .ContinueWith([t](const Task<AuthResult>& fresh) mutable {
                            if (fresh.IsCompletedSuccessfully())
                                return void(t.SetResult(fresh.Result()));
                            if (fresh.IsCanceled()) return void(t.SetCancelled());
                            t.SetError(fresh.Error());
                        });
                    return;
                }
                // The user may have signed out, or the session been lost, while the request was
                // under way; current_ is dereferenced below and must still hold a value.
                if (!reply.Ok() || !current_)
                    return void(
                        t.SetError(ReplyError(reply, static_cast<int>(AuthError::InternalError))));
                confirmed_ = true;
                t.SetResult({*current_});
            });
    }

    Task<AuthResult> SignIn(const char* operation, const char* path, json body) {
        return backend_.Call<AuthResult>(
            operation, NetworkError(), {"POST", path, std::move(body), {}},
            [this](const HttpReply& reply, TaskCompletionSource<AuthResult>& t) {
                if (reply.status == 0) return void(t.SetError(NetworkError(reply.error)));
                if (!reply.Ok())
                    return void(
                        t.SetError(ReplyError(reply, static_cast<int>(AuthError::InternalError))));
                auto signedIn = ParseSignedIn(reply.body);
                // Nothing has been changed up to here, so an incomplete answer leaves the earlier
                // user and session as they were.
                if (!signedIn)
                    return void(t.SetError({static_cast<int>(AuthError::InternalError),
                                            "The server's sign-in answer is incomplete",
                                            {}}));
                // Accounts are compared by id: signing in again to the same one takes the new
                // tokens and user details without raising StateChanged.
                const bool changed = !current_ || current_->UserId != signedIn->user.UserId;
                // Another account's session ends on the server as this one begins.
                if (changed) backend_.CloseSession(true);
                // The user is copied out first, because OpenSession below takes the whole session
                // by move.
                current_ = signedIn->user;
                confirmed_ = true;
                backend_.OpenSession(std::move(*signedIn));
                // Raised after the new session is open, so a listener that makes a request at once
                // does so under the new account.
                if (changed) StateChanged.Invoke();
                t.SetResult({*current_});
            });
    }

    ServiceHub& hub_;
    Backend& backend_;
    // Empty when nobody is signed in; it may hold a user the server has not yet confirmed.
    std::optional<AuthUser> current_;
    bool confirmed_ = false;  // the server has answered for this session since the start
};

}  // namespace

std::unique_ptr<AuthService> MakeAuth(ServiceHub& hub, Backend& backend) {
    return std::make_unique<HttpAuth>(hub, backend);
}

}  // namespace kolvant::http
