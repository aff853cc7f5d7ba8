// Authentication on the game's server: guest and e-mail accounts; the session's tokens are
// kept in memory for the other services' requests.
#include "backend/auth_error.h"
#include "services/http_backend.h"

namespace kolvant::http {

namespace {

using nlohmann::json;

ServiceError NetworkError(std::string why = {}) {
    ServiceError e{
        static_cast<int>(AuthError::NetworkRequestFailed), "A network error has occurred.", {}};
    if (!why.empty()) e.inner.push_back({0, std::move(why), {}});
    return e;
}

std::string TextOf(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

/// The user and tokens of a sign-in answer; nullopt when they are not all there.
std::optional<std::pair<AuthUser, Session>> ParseSignedIn(const json& body) {
    if (!body.is_object()) return std::nullopt;
    auto user = body.find("user");
    auto expires = body.find("expiresAt");
    if (user == body.end() || !user->is_object() || expires == body.end() || !expires->is_number())
        return std::nullopt;
    AuthUser u{TextOf(*user, "uid"), TextOf(*user, "displayName"), TextOf(*user, "email"),
               TextOf(*user, "provider"), false};
    if (auto a = user->find("anonymous"); a != user->end() && a->is_boolean())
        u.IsAnonymous = a->get<bool>();
    Session s{TextOf(body, "accessToken"), TextOf(body, "refreshToken"), expires->get<double>()};
    if (u.UserId.empty() || s.accessToken.empty() || s.refreshToken.empty()) return std::nullopt;
    return std::make_pair(std::move(u), std::move(s));
}

class HttpAuth final : public AuthService {
public:
    HttpAuth(ServiceHub& hub, Backend& backend) : hub_(hub), backend_(backend) {}

    std::optional<AuthUser> CurrentUser() const override { return current_; }

    Task<AuthResult> SignInAnonymouslyAsync() override {
        if (current_ && current_->IsAnonymous) {
            TaskCompletionSource<AuthResult> tcs(hub_.queue());
            hub_.dispatcher().Post([tcs, user = *current_]() mutable { tcs.SetResult({user}); },
                                   hub_.controls().LatencyFrames());
            return tcs.GetTask();
        }
        return SignIn("auth.signInAnonymously", "/v1/auth/guest", json::object());
    }

    Task<AuthResult> SignInWithEmailAndPasswordAsync(const std::string& email,
                                                     const std::string& password) override {
        return SignIn("auth.signInWithEmail", "/v1/auth/sign-in",
                      {{"email", email}, {"password", password}});
    }

    Task<AuthResult> CreateUserWithEmailAndPasswordAsync(const std::string& email,
                                                         const std::string& password) override {
        return SignIn("auth.createUser", "/v1/auth/register",
                      {{"email", email}, {"password", password}});
    }

    Task<AuthUser> SignInWithCredentialAsync(const Credential&) override {
        // The server's API has no provider sign-in yet: say so rather than pretend.
        return Task<AuthUser>::FromError(
            hub_.queue(), {static_cast<int>(AuthError::Failure),
                           "Signing in with a provider is not available on this server",
                           {}});
    }

    void SignOut() override {
        if (!current_) return;
        // Revoke the session on the server; the answer changes nothing here.
        if (!hub_.controls().IsOffline() && !backend_.session.accessToken.empty())
            backend_.client().Send(
                {"POST", "/v1/auth/sign-out", json::object(), backend_.session.accessToken});
        backend_.session = {};
        current_.reset();
        StateChanged.Invoke();
    }

private:
    Task<AuthResult> SignIn(const char* operation, const char* path, json body) {
        return backend_.Call<AuthResult>(
            operation, NetworkError(), {"POST", path, std::move(body), {}},
            [this](const HttpReply& reply, TaskCompletionSource<AuthResult>& t) {
                if (reply.status == 0) return void(t.SetError(NetworkError(reply.error)));
                if (!reply.Ok())
                    return void(
                        t.SetError(ReplyError(reply, static_cast<int>(AuthError::InternalError))));
                auto signedIn = ParseSignedIn(reply.body);
                if (!signedIn)
                    return void(t.SetError({static_cast<int>(AuthError::InternalError),
                                            "The server's sign-in answer is incomplete",
                                            {}}));
                const bool changed = !current_ || current_->UserId != signedIn->first.UserId;
                backend_.session = std::move(signedIn->second);
                current_ = std::move(signedIn->first);
                if (changed) StateChanged.Invoke();
                t.SetResult({*current_});
            });
    }

    ServiceHub& hub_;
    Backend& backend_;
    std::optional<AuthUser> current_;
};

}  // namespace

std::unique_ptr<AuthService> MakeAuth(ServiceHub& hub, Backend& backend) {
    return std::make_unique<HttpAuth>(hub, backend);
}

}  // namespace kolvant::http
