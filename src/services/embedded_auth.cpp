// Embedded client, analytics, authentication and account provider.
#include <sodium.h>

#include <algorithm>

#include "engine/core/log.h"
#include "services/embedded.h"
#include "services/identity_tokens.h"

namespace kolvant {

const char* ToString(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

const char* ToString(SignInStatus s) {
    switch (s) {
        case SignInStatus::Success: return "Success";
        case SignInStatus::Canceled: return "Canceled";
        case SignInStatus::Interrupted: return "Interrupted";
        case SignInStatus::NetworkError: return "NetworkError";
        case SignInStatus::DeveloperError: return "DeveloperError";
        case SignInStatus::SignInRequired: return "SignInRequired";
        case SignInStatus::Error: return "Error";
    }
    return "Error";
}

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
    Task<DependencyStatus> CheckAndFixDependenciesAsync() override {
        return hub_.Answer<DependencyStatus>(
            "app.checkDependencies", false, {},
            [this](TaskCompletionSource<DependencyStatus>& t) { t.SetResult(hub_.dependencyStatus); });
    }

private:
    ServiceHub& hub_;
};

class EmbeddedAnalytics final : public Analytics {
public:
    explicit EmbeddedAnalytics(ServiceHub& hub) : store_(hub.store()) {
        store_.Exec("CREATE TABLE IF NOT EXISTS analytics_events (id INTEGER PRIMARY KEY, "
                    "name TEXT NOT NULL, parameters TEXT NOT NULL, time REAL NOT NULL)");
        enabled_ = store_.GetMeta("analytics.enabled").value_or("1") == "1";
    }
    void SetAnalyticsCollectionEnabled(bool enabled) override {
        enabled_ = enabled;
        store_.SetMeta("analytics.enabled", enabled ? "1" : "0");
    }
    bool IsCollectionEnabled() const override { return enabled_; }
    void LogEvent(const std::string& name, const nlohmann::json& parameters) override {
        if (!enabled_ || name.empty() || name.size() > 40) return;
        store_.Exec("INSERT INTO analytics_events(name, parameters, time) VALUES(?, ?, ?)",
                    {name, parameters.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                     Now()});
    }
    std::vector<AnalyticsEvent> StoredEvents() override {
        std::vector<AnalyticsEvent> out;
        auto rows = store_.Query("SELECT name, parameters, time FROM analytics_events ORDER BY id");
        if (!rows) return out;
        for (auto& r : *rows)
            out.push_back({ServiceStore::AsText(r[0]), ServiceStore::AsText(r[1]),
                           std::get<double>(r[2])});
        return out;
    }

private:
    ServiceStore& store_;
    bool enabled_ = true;
};

// ---- authentication -------------------------------------------------------------------

ServiceError AuthFail(AuthError code, std::string message) {
    return {static_cast<int>(code), std::move(message), {}};
}

bool IsValidEmail(const std::string& email) {
    if (email.size() > 254) return false;
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos)
        return false;
    const std::string domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    if (domain.empty() || dot == std::string::npos || dot == 0 || domain.back() == '.')
        return false;
    return std::none_of(email.begin(), email.end(), [](unsigned char c) {
        return c <= ' ' || c == 0x7f || c == '(' || c == ')' || c == ',' || c == ';' ||
               c == '<' || c == '>' || c == '"' || c == '\\';
    });
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

class EmbeddedAuth final : public AuthService {
public:
    explicit EmbeddedAuth(ServiceHub& hub) : hub_(hub), store_(hub.store()) {
        store_.Exec(
            "CREATE TABLE IF NOT EXISTS auth_users (uid TEXT PRIMARY KEY, email TEXT UNIQUE, "
            "password_hash TEXT, display_name TEXT NOT NULL DEFAULT '', provider TEXT NOT NULL, "
            "provider_subject TEXT, created REAL NOT NULL)");
        store_.Exec("CREATE UNIQUE INDEX IF NOT EXISTS auth_users_subject ON "
                    "auth_users(provider, provider_subject) WHERE provider_subject IS NOT NULL");
        if (auto uid = store_.GetMeta("auth.session")) current_ = Load(*uid);
        if (hub.settings().passwordHashCost == "minimum") {
            opsLimit_ = crypto_pwhash_argon2id_OPSLIMIT_MIN;
            memLimit_ = crypto_pwhash_argon2id_MEMLIMIT_MIN;
        }
    }

    std::optional<AuthUser> CurrentUser() const override { return current_; }

    Task<AuthResult> SignInAnonymouslyAsync() override {
        return hub_.Answer<AuthResult>("auth.signInAnonymously", true, Offline(),
                                       [this](TaskCompletionSource<AuthResult>& t) {
            if (current_ && current_->IsAnonymous) {
                t.SetResult({*current_});
                return;
            }
            AuthUser user{NewUid(), "", "", "anonymous", true};
            if (!Insert(user, nullptr, nullptr)) {
                t.SetError(AuthFail(AuthError::InternalError, "Could not create the guest"));
                return;
            }
            SetSession(user);
            t.SetResult({user});
        });
    }

    Task<AuthResult> SignInWithEmailAndPasswordAsync(const std::string& email,
                                                     const std::string& password) override {
        return hub_.Answer<AuthResult>("auth.signInWithEmail", true, Offline(),
                                       [this, email, password](TaskCompletionSource<AuthResult>& t) {
            if (auto e = CheckInput(email, password)) return void(t.SetError(*e));
            auto rows = store_.Query("SELECT uid, password_hash FROM auth_users WHERE email = ?",
                                     {Lower(email)});
            if (!rows || rows->empty())
                return void(t.SetError(AuthFail(AuthError::UserNotFound,
                                                "There is no user record for this e-mail.")));
            const std::string hash = ServiceStore::AsText((*rows)[0][1]);
            if (crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0)
                return void(t.SetError(AuthFail(AuthError::WrongPassword, "The password is invalid.")));
            auto user = Load(ServiceStore::AsText((*rows)[0][0]));
            if (!user) return void(t.SetError(AuthFail(AuthError::InternalError, "Lost account")));
            SetSession(*user);
            t.SetResult({*user});
        });
    }

    Task<AuthResult> CreateUserWithEmailAndPasswordAsync(const std::string& email,
                                                         const std::string& password) override {
        return hub_.Answer<AuthResult>("auth.createUser", true, Offline(),
                                       [this, email, password](TaskCompletionSource<AuthResult>& t) {
            if (auto e = CheckInput(email, password)) return void(t.SetError(*e));
            if (password.size() < 6)
                return void(t.SetError(AuthFail(AuthError::WeakPassword,
                                                "The password must be 6 characters long or more.")));
            auto rows = store_.Query("SELECT 1 FROM auth_users WHERE email = ?", {Lower(email)});
            if (rows && !rows->empty())
                return void(t.SetError(AuthFail(AuthError::EmailAlreadyInUse,
                                                "The e-mail address is already in use.")));
            std::string hash(crypto_pwhash_STRBYTES, '\0');
            if (crypto_pwhash_str_alg(hash.data(), password.data(), password.size(), opsLimit_,
                                      memLimit_, crypto_pwhash_ALG_ARGON2ID13) != 0)
                return void(t.SetError(AuthFail(AuthError::InternalError, "Out of memory")));
            hash.resize(std::char_traits<char>::length(hash.c_str()));
            const std::string lowered = Lower(email);
            AuthUser user{NewUid(), "", lowered, "password", false};
            if (!Insert(user, &lowered, &hash))
                return void(t.SetError(AuthFail(AuthError::InternalError, "Could not create the account")));
            SetSession(user);
            t.SetResult({user});
        });
    }

    Task<AuthUser> SignInWithCredentialAsync(const Credential& credential) override {
        // Only the token's checked claims travel on; the token itself goes no further.
        const std::string provider = credential.Provider();
        const std::string token = CredentialAccess::Token(credential);
        return hub_.Answer<AuthUser>("auth.signInWithCredential", true, Offline(),
                                     [this, provider, token](TaskCompletionSource<AuthUser>& t) {
            const char* issuer = provider == GoogleAuthProvider::ProviderId     ? "accounts"
                                 : provider == FacebookAuthProvider::ProviderId ? "facebook"
                                                                                : nullptr;
            std::optional<IdentityClaims> claims;
            if (issuer)
                claims = hub_.tokens().Verify(token, issuer, hub_.settings().webClientId, Now());
            if (!claims)
                return void(t.SetError(AuthFail(AuthError::InvalidCredential,
                                                "The supplied credential is malformed or has expired.")));
            auto rows = store_.Query(
                "SELECT uid FROM auth_users WHERE provider = ? AND provider_subject = ?",
                {provider, claims->subject});
            std::optional<AuthUser> user;
            if (rows && !rows->empty()) user = Load(ServiceStore::AsText((*rows)[0][0]));
            if (!user) {
                AuthUser fresh{NewUid(), claims->name, claims->email, provider, false};
                if (!Insert(fresh, nullptr, nullptr, &claims->subject))
                    return void(t.SetError(AuthFail(AuthError::InternalError, "Could not create the account")));
                user = fresh;
            }
            SetSession(*user);
            t.SetResult(*user);
        });
    }

    void SignOut() override {
        if (!current_) return;
        current_.reset();
        store_.DeleteMeta("auth.session");
        StateChanged.Invoke();
    }

private:
    static ServiceError Offline() {
        return AuthFail(AuthError::NetworkRequestFailed, "A network error has occurred.");
    }

    static std::optional<ServiceError> CheckInput(const std::string& email, const std::string& password) {
        if (email.empty()) return AuthFail(AuthError::MissingEmail, "An e-mail address must be provided.");
        if (password.empty()) return AuthFail(AuthError::MissingPassword, "A password must be provided.");
        if (!IsValidEmail(email)) return AuthFail(AuthError::InvalidEmail, "The e-mail address is badly formatted.");
        return std::nullopt;
    }

    std::string NewUid() { return RandomHex(14); }

    bool Insert(const AuthUser& u, const std::string* email, const std::string* hash,
                const std::string* subject = nullptr) {
        return store_.Exec(
            "INSERT INTO auth_users(uid, email, password_hash, display_name, provider, "
            "provider_subject, created) VALUES(?, ?, ?, ?, ?, ?, ?)",
            {u.UserId, email ? ServiceStore::Value(*email) : ServiceStore::Value(nullptr),
             hash ? ServiceStore::Value(*hash) : ServiceStore::Value(nullptr), u.DisplayName,
             u.ProviderId, subject ? ServiceStore::Value(*subject) : ServiceStore::Value(nullptr),
             Now()});
    }

    std::optional<AuthUser> Load(const std::string& uid) {
        auto rows = store_.Query(
            "SELECT uid, display_name, COALESCE(email, ''), provider FROM auth_users WHERE uid = ?",
            {uid});
        if (!rows || rows->empty()) return std::nullopt;
        const auto& r = (*rows)[0];
        AuthUser u{ServiceStore::AsText(r[0]), ServiceStore::AsText(r[1]), ServiceStore::AsText(r[2]),
                   ServiceStore::AsText(r[3]), false};
        u.IsAnonymous = u.ProviderId == "anonymous";
        return u;
    }

    void SetSession(const AuthUser& user) {
        const bool changed = !current_ || current_->UserId != user.UserId;
        current_ = user;
        store_.SetMeta("auth.session", user.UserId);
        if (changed) StateChanged.Invoke();
    }

    ServiceHub& hub_;
    ServiceStore& store_;
    std::optional<AuthUser> current_;
    unsigned long long opsLimit_ = crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE;
    size_t memLimit_ = crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE;
};

// ---- account provider -----------------------------------------------------------------

ServiceError SignInFail(SignInStatus status, const std::string& message) {
    ServiceError e{static_cast<int>(status), message, {}};
    e.inner.push_back({static_cast<int>(status), message, {}});
    return e;
}

class EmbeddedAccountSignIn final : public AccountSignIn {
public:
    explicit EmbeddedAccountSignIn(ServiceHub& hub) : hub_(hub) {}

    Task<SignInUser> SignIn() override { return Run("provider.signIn", false); }
    Task<SignInUser> SignInSilently() override { return Run("provider.signInSilently", true); }
    void SignOut() override { hub_.store().DeleteMeta("provider.account"); }
    void Disconnect() override { SignOut(); }

private:
    Task<SignInUser> Run(const char* op, bool silent) {
        const SignInConfiguration config = Configuration;
        return hub_.Answer<SignInUser>(op, true,
                                       SignInFail(SignInStatus::NetworkError, "Network error"),
                                       [this, config, silent](TaskCompletionSource<SignInUser>& t) {
            const auto& settings = hub_.settings();
            if (config.RequestIdToken && config.WebClientId != settings.webClientId)
                return void(t.SetError(SignInFail(SignInStatus::DeveloperError,
                                                  "The web client id is not this game's")));
            const ProviderAccount* account = nullptr;
            if (silent) {
                auto remembered = hub_.store().GetMeta("provider.account");
                for (const auto& a : settings.providerAccounts)
                    if (remembered && a.email == *remembered) account = &a;
                if (!account)
                    return void(t.SetError(SignInFail(SignInStatus::SignInRequired,
                                                      "No account has signed in on this device")));
            } else {
                if (settings.providerAccounts.empty())
                    return void(t.SetError(SignInFail(SignInStatus::Error,
                                                      "No account is set up on this device")));
                account = &settings.providerAccounts.front();
            }
            hub_.store().SetMeta("provider.account", account->email);
            SignInUser user;
            user.UserId = ProviderSubject(account->email);
            user.DisplayName = account->displayName;
            if (config.RequestEmail) user.Email = account->email;
            if (config.RequestIdToken && !config.UseGameSignIn) {
                const double now = Now();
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

std::unique_ptr<ServicesApp> MakeApp(ServiceHub& hub) { return std::make_unique<EmbeddedApp>(hub); }
std::unique_ptr<Analytics> MakeAnalytics(ServiceHub& hub) {
    return std::make_unique<EmbeddedAnalytics>(hub);
}
std::unique_ptr<AuthService> MakeAuth(ServiceHub& hub) { return std::make_unique<EmbeddedAuth>(hub); }
std::unique_ptr<AccountSignIn> MakeAccountSignIn(ServiceHub& hub) {
    return std::make_unique<EmbeddedAccountSignIn>(hub);
}

}  // namespace embedded
}  // namespace kolvant
