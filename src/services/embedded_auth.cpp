// Embedded client, analytics, authentication and account provider.
#include "backend/accounts.h"
#include "backend/analytics_events.h"
#include "services/embedded.h"
#include "services/http_session.h"
#include "services/identity_tokens.h"

namespace kolvant {

const char* ToString(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. Leaving
    // out a default case lets compilers warn when a new enumerator has no name here.
    return "UnavailableOther";
}

const char* ToString(SignInStatus s) {
    switch (s) {
        case SignInStatus::Success:
            return "Success";
        case SignInStatus::Canceled:
            return "Canceled";
        case SignInStatus::Interrupted:
            return "Interrupted";
        case SignInStatus::NetworkError:
            return "NetworkError";
        case SignInStatus::DeveloperError:
            return "DeveloperError";
        case SignInStatus::SignInRequired:
            return "SignInRequired";
        case SignInStatus::Error:
            return "Error";
    }
    return "Error";
}

// The second argument is ignored; the credential carries the provider's id and the ID token alone.
Credential GoogleAuthProvider::GetCredential(const std::string& idToken, const std::string&) {
    return Credential(ProviderId, idToken);
}

Credential FacebookAuthProvider::GetCredential(const std::string& accessToken) {
    return Credential(ProviderId, accessToken);
}

namespace embedded {

namespace {

// ---- client ---------------------------------------------------------------------------

class EmbeddedApp final : public ServicesApp {
public:
    explicit EmbeddedApp(ServiceHub& hub) : hub_(hub) {}
    // The status is read from the hub when the answer is produced, so a change made before then is
    // the one reported.
    Task<DependencyStatus> CheckAndFixDependenciesAsync() override {
        return hub_.Answer<DependencyStatus>("app.checkDependencies", false, {},
                                             [this](TaskCompletionSource<DependencyStatus>& t) {
                                                 t.SetResult(hub_.dependencyStatus);
                                             });
    }

private:
    ServiceHub& hub_;
};

// Events are stored locally with the engine's time. The on/off switch is kept in the same store,
// so it survives a restart.
class EmbeddedAnalytics final : public Analytics {
public:
    explicit EmbeddedAnalytics(ServiceHub& hub) : store_(hub.store()), events_(hub.store()) {
        // A store without this key counts as enabled; a stored value other than "1" means
        // disabled.
        enabled_ = store_.GetMeta("analytics.enabled").value_or("1") == "1";
    }
    void SetAnalyticsCollectionEnabled(bool enabled) override {
        enabled_ = enabled;
        store_.SetMeta("analytics.enabled", enabled ? "1" : "0");
    }
    bool IsCollectionEnabled() const override { return enabled_; }
    void LogEvent(const std::string& name, const nlohmann::json& parameters) override {
        // Events logged while collection is off are dropped, not held back for later.
        if (enabled_) events_.Record(name, parameters, Now());
    }
    std::vector<AnalyticsEvent> StoredEvents() override {
        std::vector<AnalyticsEvent> out;
        for (auto& e : events_.All()) out.push_back({e.name, e.parameters, e.time});
        return out;
    }

private:
    ServiceStore& store_;
    backend::AnalyticsEvents events_;
    bool enabled_ = true;
};

// ---- authentication -------------------------------------------------------------------

ServiceError ToServiceError(const backend::Error& e) {
    return {e.code, e.message, {}};
}

AuthUser ToUser(const backend::Account& a) {
    return {a.uid, a.displayName, a.email, a.provider, a.anonymous};
}

// Each operation runs inside the hub's Answer and works on the accounts in the store. A successful
// sign-in passes through SetSession, which keeps current_, the stored session id and StateChanged
// in step; SignOut undoes all three. Code that changes current_ elsewhere would break that link.
class EmbeddedAuth final : public AuthService {
public:
    // Any setting other than "minimum" selects the interactive hash cost. The last session is
    // restored from its stored user id, and if that account can no longer be found, nobody is
    // signed in. StateChanged is not raised, since no handler can be attached during construction.
    explicit EmbeddedAuth(ServiceHub& hub)
        : hub_(hub),
          store_(hub.store()),
          accounts_(hub.store(), hub.settings().passwordHashCost == "minimum"
                                     ? backend::HashCost::Minimum
                                     : backend::HashCost::Interactive) {
        if (auto uid = store_.GetMeta("auth.session"))
            if (auto account = accounts_.Find(*uid)) current_ = ToUser(*account);
    }

    std::optional<AuthUser> CurrentUser() const override { return current_; }

    Task<AuthResult> SignInAnonymouslyAsync() override {
        return hub_.Answer<AuthResult>("auth.signInAnonymously", true, Offline(),
                                       [this](TaskCompletionSource<AuthResult>& t) {
                                           // Asking again as a guest returns the same guest,
                                           // without a second account and without StateChanged. A
                                           // user signed in by other means is replaced by a new
                                           // guest.
                                           if (current_ && current_->IsAnonymous)
                                               return void(t.SetResult({*current_}));
                                           Finish(accounts_.CreateGuest(Now()), t);
                                       });
    }

    Task<AuthResult> SignInWithEmailAndPasswordAsync(const std::string& email,
                                                     const std::string& password) override {
        // The address and password are copied into the lambda because the caller's strings may be
        // gone when it runs.
        return hub_.Answer<AuthResult>(
            "auth.signInWithEmail", true, Offline(),
            [this, email, password](TaskCompletionSource<AuthResult>& t) {
                Finish(accounts_.SignInWithPassword(email, password), t);
            });
    }

    Task<AuthResult> CreateUserWithEmailAndPasswordAsync(const std::string& email,
                                                         const std::string& password) override {
        return hub_.Answer<AuthResult>(
            "auth.createUser", true, Offline(),
            [this, email, password](TaskCompletionSource<AuthResult>& t) {
                Finish(accounts_.CreateWithPassword(email, password, Now()), t);
            });
    }

    Task<AuthUser> SignInWithCredentialAsync(const Credential& credential) override {
        // Only the token's checked claims travel on; the token itself goes no further.
        const std::string provider = credential.Provider();
        const std::string token = CredentialAccess::Token(credential);
        return hub_.Answer<AuthUser>(
            "auth.signInWithCredential", true, Offline(),
            [this, provider, token](TaskCompletionSource<AuthUser>& t) {
                // The token is checked against the hub's token service, this game's client id and
                // the engine's clock, so it must have been issued by that same clock to be judged
                // correctly.
                auto account = accounts_.SignInWithProvider(provider, token, hub_.tokens(),
                                                            hub_.settings().webClientId, Now());
                if (!account) return void(t.SetError(ToServiceError(account.error())));
                SetSession(ToUser(account.value()));
                t.SetResult(*current_);
            });
    }

    void SignOut() override {
        // Signing out twice raises StateChanged only once.
        if (!current_) return;
        current_.reset();
        store_.DeleteMeta("auth.session");
        // Raised last, so that handlers already see an empty CurrentUser and a store without the
        // session.
        StateChanged.Invoke();
    }

    Task<Unit> DeleteUserAsync() override {
        return hub_.Answer<Unit>(
            "auth.deleteUser", true, Offline(), [this](TaskCompletionSource<Unit>& t) {
                if (!current_)
                    return void(t.SetError(ToServiceError(
                        backend::AuthFailure(AuthError::UserNotFound, "No user is signed in"))));
                // The account is deleted before the session ends, because SignOut clears the user
                // id needed here. If the deletion fails, the user stays signed in.
                if (!accounts_.Delete(current_->UserId))
                    return void(t.SetError(ToServiceError(backend::AuthFailure(
                        AuthError::InternalError, "The account could not be deleted"))));
                SignOut();
                t.SetResult({});
            });
    }

private:
    static ServiceError Offline() {
        return ToServiceError(
            backend::AuthFailure(AuthError::NetworkRequestFailed, "A network error has occurred."));
    }

    // The common end of the guest, password and new-account paths. A failure leaves the current
    // session untouched; on success StateChanged fires before the task gets its result.
    void Finish(const backend::Result<backend::Account>& account,
                TaskCompletionSource<AuthResult>& t) {
        if (!account) return void(t.SetError(ToServiceError(account.error())));
        SetSession(ToUser(account.value()));
        t.SetResult({*current_});
    }

    void SetSession(const AuthUser& user) {
        // Compared before current_ is overwritten. Signing in again as the same user id refreshes
        // the name and e-mail but raises no event, while going from no user to u1, or from u1 to
        // u2, does.
        const bool changed = !current_ || current_->UserId != user.UserId;
        current_ = user;
        store_.SetMeta("auth.session", user.UserId);
        if (changed) StateChanged.Invoke();
    }

    ServiceHub& hub_;
    ServiceStore& store_;
    backend::Accounts accounts_;
    // Mirrors the "auth.session" entry, which holds only the user id; the other fields are read
    // again from the account at start.
    std::optional<AuthUser> current_;
};

// ---- account provider -----------------------------------------------------------------

ServiceError SignInFail(SignInStatus status, const std::string& message) {
    ServiceError e{static_cast<int>(status), message, {}};
    e.inner.push_back({static_cast<int>(status), message, {}});
    return e;
}

// Stands for the outside account provider. It only says who the player is and can issue an ID
// token; the game session begins when that token goes through SignInWithCredentialAsync. The two
// therefore sign out separately.
class EmbeddedAccountSignIn final : public AccountSignIn {
public:
    explicit EmbeddedAccountSignIn(ServiceHub& hub) : hub_(hub) {}

    Task<SignInUser> SignIn() override { return Run("provider.signIn", false); }
    Task<SignInUser> SignInSilently() override { return Run("provider.signInSilently", true); }
    // Forgets the remembered address, so SignInSilently fails with SignInRequired until SignIn has
    // succeeded again. The session in EmbeddedAuth is not touched.
    void SignOut() override { hub_.store().DeleteMeta("provider.account"); }
    void Disconnect() override { SignOut(); }

private:
    Task<SignInUser> Run(const char* op, bool silent) {
        // Copied at the time of the call, so later edits to Configuration do not affect a sign-in
        // already under way.
        const SignInConfiguration config = Configuration;
        return hub_.Answer<SignInUser>(
            op, true, SignInFail(SignInStatus::NetworkError, "Network error"),
            [this, config, silent](TaskCompletionSource<SignInUser>& t) {
                const auto& settings = hub_.settings();
                // The client id matters only when a token is requested, because it is written into
                // the token. A request without a token passes with any id.
                if (config.RequestIdToken && config.WebClientId != settings.webClientId)
                    return void(t.SetError(SignInFail(SignInStatus::DeveloperError,
                                                      "The web client id is not this game's")));
                const ProviderAccount* account = nullptr;
                if (silent) {
                    // A silent sign-in succeeds only if an address was remembered and is still
                    // among the configured accounts. An address since removed from the settings is
                    // treated like none at all.
                    auto remembered = hub_.store().GetMeta("provider.account");
                    for (const auto& a : settings.providerAccounts)
                        if (remembered && a.email == *remembered) account = &a;
                    if (!account)
                        return void(
                            t.SetError(SignInFail(SignInStatus::SignInRequired,
                                                  "No account has signed in on this device")));
                } else {
                    if (settings.providerAccounts.empty())
                        return void(t.SetError(SignInFail(SignInStatus::Error,
                                                          "No account is set up on this device")));
                    // There is no account chooser: an interactive sign-in takes the first
                    // configured account, whichever was remembered before.
                    account = &settings.providerAccounts.front();
                }
                // Written only after the checks above, so a failed attempt leaves the remembered
                // account as it was.
                hub_.store().SetMeta("provider.account", account->email);
                SignInUser user;
                user.UserId = ProviderSubject(account->email);
                user.DisplayName = account->displayName;
                // Without this request the e-mail stays unset in the returned user, though the
                // address still goes into an issued token.
                if (config.RequestEmail) user.Email = account->email;
                if (config.RequestIdToken && !config.UseGameSignIn) {
                    // A server checks the token by its own clock, not a replay's.
                    const double now = settings.backend == "http" ? http::RealNow() : Now();
                    user.IdToken = hub_.tokens().Issue(
                        {"accounts", config.WebClientId, user.UserId, account->email,
                         account->displayName, now, now + settings.identityTokenLifetimeSeconds});
                }
                t.SetResult(user);
            });
    }

    ServiceHub& hub_;
};

}  // namespace

std::unique_ptr<ServicesApp> MakeApp(ServiceHub& hub) {
    return std::make_unique<EmbeddedApp>(hub);
}
std::unique_ptr<Analytics> MakeAnalytics(ServiceHub& hub) {
    return std::make_unique<EmbeddedAnalytics>(hub);
}
std::unique_ptr<AuthService> MakeAuth(ServiceHub& hub) {
    return std::make_unique<EmbeddedAuth>(hub);
}
std::unique_ptr<AccountSignIn> MakeAccountSignIn(ServiceHub& hub) {
    return std::make_unique<EmbeddedAccountSignIn>(hub);
}

}  // namespace embedded
}  // namespace kolvant
