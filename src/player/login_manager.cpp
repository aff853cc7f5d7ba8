/*
 * Signs the player in and leads the different ways of doing so to one common end. Start-up checks
 * the service dependencies, takes the auth service and keeps a signed-in account or makes a guest;
 * the e-mail and credential flows are started by the player. A signed-in account goes to
 * CheckAccountRecord, which has a first record saved if there is none, and from there a further
 * read leads to the game scene. Service callbacks hold a Ref to the component and test it, because
 * it may be gone when they run. Until the dependency check succeeds auth is null, so each flow
 * tests it before signing in.
 */
#include "player/login_manager.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/animator.h"
#include "engine/ui/input_field.h"
#include "player/cloud_data.h"
#include "player/db_manager.h"
#include "player/game_scene.h"
#include "player/player_links.h"
#include "player/pref_keys.h"
#include "services/services.h"

namespace kolvant {

namespace {
// Serves the log only; the text the player sees is chosen separately from the error's code.
std::string TaskErrorText(bool cancelled, const ServiceError& error) {
    return cancelled ? std::string("Cancelled") : error.ToString();
}
}  // namespace

void LoginManager::Awake() {
    Application::SetTargetFrameRate(100);
    CheckServiceDependencies();
}

void LoginManager::CheckServiceDependencies() {
    ServiceHub* hub = ServiceHub::Find();
    if (!hub) return;
    Ref<LoginManager> self(this);
    hub->app().CheckAndFixDependenciesAsync().ContinueWith([self](const Task<DependencyStatus>& t) {
        LoginManager* login = self.get();
        ServiceHub* h = ServiceHub::Find();
        if (!login || !h) return;
        // Any other outcome leaves auth null, which the sign-in flows report as the service not
        // being ready.
        if (!t.IsCompletedSuccessfully() || t.Result() != DependencyStatus::Available) return;
        login->auth = &h->auth();
        h->analytics().SetAnalyticsCollectionEnabled(true);
        // The database is set up before the sign-in starts, because that flow goes on to read and
        // save the account's record.
        if (CloudData* cloud = CloudData::Instance()) cloud->InitializeDatabase();
        login->AnonymousGuestLogin();
    });
}

void LoginManager::AnonymousGuestLogin() {
    StartCoroutine(AnonymousLoginBtn());
}

Routine LoginManager::AnonymousLoginBtn() {
    if (!auth) {
        Log::Error("An unexpected error occurred: {0}", "the sign-in service is not ready");
        OfferLoginForm();
        co_return;
    }
    // An account signed in on an earlier start stays signed in: a guest would end its session.
    if (std::optional<AuthUser> kept = auth->CurrentUser(); kept && !kept->IsAnonymous) {
        Log::Info("Signed in to account {0}", kept->UserId);
        if (!CloudData::Instance()) co_return;
        CheckAccountRecord(kept->UserId, CurrentPlayerName());
        co_return;
    }
    Task<AuthResult> task = auth->SignInAnonymouslyAsync();
    co_await task;
    if (!task.IsCompletedSuccessfully()) {
        Log::Error("SignInAnonymouslyAsync encountered an error: {0}",
                   task.IsCanceled() ? std::string("Cancelled") : task.Error().message);
        OfferLoginForm();
        co_return;
    }
    const AuthUser& user = task.Result().User;
    Log::Info("Login Success");
    Log::Info("Guest name: {0}",
              user.DisplayName.empty() ? std::string("No Display Name") : user.DisplayName);
    Log::Info("Guest Id: {0}", user.UserId);
    // A name the player already has is kept: replacing it here would lose it at the next start.
    const std::string name = PlayerPrefs::HasKey(prefkeys::UserName)
                                 ? PlayerPrefs::GetString(prefkeys::UserName)
                                 : GenerateRandomUserName();
    // Must come before CheckAccountRecord below, which is given the members set here.
    UpdateUserBaseData(user.UserId, name, "Guest");
    if (!CloudData::Instance()) {
        Log::Error("An unexpected error occurred: {0}", "no cloud data component");
        OfferLoginForm();
        co_return;
    }
    CheckAccountRecord(userId, userName);
}

// Keeping this component in offered_ is what lets the static FormInUse find the form. Without a
// form in the scene nothing is shown and offered_ stays as it was.
void LoginManager::OfferLoginForm() {
    if (!loginForm) return;
    loginForm->SetActive(true);
    offered_ = this;
}

// True while the form is in use and for less than a second after the last call that saw it so. Use
// is noticed only when this is called, so the caller has to ask repeatedly. If a call at 20.0 sees
// typing and the focus is then lost, a call at 20.9 still answers true and one at 21.0 answers
// false. The far negative start value of lastUsed_ makes a form nobody has touched answer false.
bool LoginManager::FormInUse() {
    LoginManager* login = offered_.get();
    if (!login || !login->loginForm || !login->loginForm->activeInHierarchy()) return false;
    const bool typing = (login->emailField && login->emailField->isFocused()) ||
                        (login->passField && login->passField->isFocused());
    // A failed sign-in's error is read on the form, before the game scene takes it away.
    const bool failed =
        login->playerFlowFailed_ && NoticeBox::Current() && NoticeBox::Current()->ShowsError();
    // Moving from one field to another, or to a button, leaves a frame or two with no focus.
    constexpr double kGraceSeconds = 1.0;
    // Unscaled time, so that slowing or pausing the game does not stretch the grace period.
    const double now = Engine::Current().clock().unscaledTime;
    if (typing || login->playerFlows_ > 0 || failed) login->lastUsed_ = now;
    return now - login->lastUsed_ < kGraceSeconds;
}

// The flag names the panel being left, not the one wanted: true hides FirstPanel, shows
// SecondPanel and plays the animator state of that name, and false goes back.
void LoginManager::Login_Register(bool firstPanel) {
    if (FirstPanel) FirstPanel->SetActive(!firstPanel);
    if (SecondPanel) SecondPanel->SetActive(firstPanel);
    if (loginAnimator) loginAnimator->Play(firstPanel ? "SecondPanel" : "FirstPanel");
}

// A missing field counts as empty text. The coroutine takes its strings by value, so editing the
// fields while it waits does not change what it was given.
void LoginManager::RegisterEmail() {
    StartCoroutine(Register(emailField ? emailField->text() : std::string(),
                            passField ? passField->text() : std::string()));
}

void LoginManager::LoginEmail() {
    StartCoroutine(Login(emailField ? emailField->text() : std::string(),
                         passField ? passField->text() : std::string()));
}

// Follows the first inner error at each level down to one that has none, and returns that one's
// code. An error with code 1 wrapped around one with code 2 gives 2; an error with nothing inside
// gives its own code. Siblings after the first are not looked at.
int LoginManager::BaseErrorCode(const ServiceError& error) {
    const ServiceError* base = &error;
    while (!base->inner.empty()) base = &base->inner.front();
    return base->code;
}

// Codes without a case of their own fall to the general text, so the player is shown a message for
// any number.
std::string LoginManager::SignInMessage(int code) {
    switch (static_cast<AuthError>(code)) {
        case AuthError::InvalidEmail:
            return "Invalid Email";
        case AuthError::WrongPassword:
            return "Wrong Password";
        case AuthError::UserNotFound:
            return "Account does not exist";
        case AuthError::MissingEmail:
            return "Missing Email";
        case AuthError::MissingPassword:
            return "Missing Password";
        default:
            return "Login Failed!";
    }
}

// Has its own set of cases: InvalidEmail, which sign-in names, gives the general text here.
std::string LoginManager::RegisterMessage(int code) {
    switch (static_cast<AuthError>(code)) {
        case AuthError::EmailAlreadyInUse:
            return "Email Already In Use";
        case AuthError::WeakPassword:
            return "Weak Password";
        case AuthError::MissingEmail:
            return "Missing Email";
        case AuthError::MissingPassword:
            return "Missing Password";
        default:
            return "Register Failed!";
    }
}

Routine LoginManager::Login(std::string _email, std::string _password) {
    // Counts this sign-in as under way until the coroutine ends, by whichever co_return. Its
    // destructor then records whether an error notice is on show, so ShowError has to come before
    // co_return for FormInUse to keep the form in place.
    PlayerFlow flow(*this);
    NoticeBox::ShowProgress("Loading...Please Wait!");
    if (!auth) {
        Log::Warning("Failed to register task with {0}", "the sign-in service is not ready");
        NoticeBox::ShowError("Login Failed!");
        co_return;
    }
    Task<AuthResult> task = auth->SignInWithEmailAndPasswordAsync(_email, _password);
    co_await task;
    if (!task.IsCompletedSuccessfully()) {
        Log::Warning("Failed to register task with {0}",
                     TaskErrorText(task.IsCanceled(), task.Error()));
        NoticeBox::ShowError(task.IsCanceled() ? std::string("Login Failed!")
                                               : SignInMessage(BaseErrorCode(task.Error())));
        co_return;
    }
    // The name matters only if the account has no record yet. The check goes on in callbacks after
    // this coroutine, and the flow it counted, have ended.
    CheckAccountRecord(task.Result().User.UserId, CurrentPlayerName());
}

Routine LoginManager::Register(std::string _email, std::string _password) {
    // The field's text decides, as the player sees it; the e-mail is left to the service.
    PlayerFlow flow(*this);
    const std::string password = passField ? passField->text() : _password;
    if (password.empty()) {
        NoticeBox::ShowError("Missing Password!");
        co_return;
    }
    NoticeBox::ShowProgress("Loading...");
    if (!auth) {
        Log::Warning("Failed to register task with {0}", "the sign-in service is not ready");
        NoticeBox::ShowError("Register Failed!");
        co_return;
    }
    Task<AuthResult> task = auth->CreateUserWithEmailAndPasswordAsync(_email, _password);
    co_await task;
    if (!task.IsCompletedSuccessfully()) {
        Log::Warning("Failed to register task with {0}",
                     TaskErrorText(task.IsCanceled(), task.Error()));
        NoticeBox::ShowError(task.IsCanceled() ? std::string("Register Failed!")
                                               : RegisterMessage(BaseErrorCode(task.Error())));
        co_return;
    }
    // Registering does not touch the record itself: Login signs in with the same e-mail and
    // password and does the record check. Moving the strings is fine here because this is their
    // last use.
    StartCoroutine(Login(std::move(_email), std::move(_password)));
}

void LoginManager::ThirdPartyLogin(const std::string& accessToken,
                                   const std::string& providerType) {
    if (accessToken.empty()) {
        NoticeBox::ShowError("Missing Third party access token");
        Log::Error("Missing Third party access token");
        return;
    }
    Credential credential;
    // Provider names are compared exactly, so "google" in lower case counts as unsupported.
    if (providerType == "Google") {
        credential = GoogleAuthProvider::GetCredential(accessToken, "");
    } else if (providerType == "Facebook") {
        credential = FacebookAuthProvider::GetCredential(accessToken);
    } else {
        Log::Error("Unsupported provider type: {0}", providerType);
        return;
    }
    if (!auth) {
        NoticeBox::ShowError("Login Failed..");
        Log::Error("SignInWithCredentialAsync encountered an error: {0}",
                   "the sign-in service is not ready");
        return;
    }
    Ref<LoginManager> self(this);
    // PlayerFlow cannot be copied, so the callback shares ownership of it. The sign-in therefore
    // counts as under way until the callback is released, not just until this function returns.
    auto flow = std::make_shared<PlayerFlow>(*this);
    auth->SignInWithCredentialAsync(credential).ContinueWith([self, flow](const Task<AuthUser>& t) {
        LoginManager* login = self.get();
        if (!login) return;
        if (t.IsCanceled()) {
            NoticeBox::ShowError("Login Failed..");
            Log::Error("SignInWithCredentialAsync was canceled.");
            return;
        }
        if (t.IsFaulted()) {
            NoticeBox::ShowError("Login Failed..");
            Log::Error("SignInWithCredentialAsync encountered an error: {0}", t.Error().ToString());
            return;
        }
        const AuthUser& user = t.Result();
        Log::Info("User signed in successfully: {0} ({1})", user.DisplayName, user.UserId);
        login->CheckAccountRecord(user.UserId, login->CurrentPlayerName());
    });
}

// Tries the local store, then the preferences, and makes up a name only when neither has one. A
// made-up name is not stored here, so calls in different seconds can give different names.
std::string LoginManager::CurrentPlayerName() const {
    if (DBManager* db = DBManager::Instance(); db && !db->userName.empty()) return db->userName;
    return PlayerPrefs::HasKey(prefkeys::UserName) ? PlayerPrefs::GetString(prefkeys::UserName)
                                                   : GenerateRandomUserName();
}

void LoginManager::CheckAccountRecord(const std::string& id, const std::string& name) {
    CloudData* cloud = CloudData::Instance();
    if (!cloud) {
        NoticeBox::ShowError("Failed To Read Data");
        Log::Error("An unexpected error occurred: {0}", "no cloud data component");
        return;
    }
    cloud->GetUserDataReference(id);
    // The id and name are captured as copies, since the caller's strings may be gone by the time
    // the read answers.
    Ref<LoginManager> self(this);
    cloud->ReadUserData(id, [self, id, name](const DataSnapshot& snapshot) {
        if (self) self->FirstTimeSaveUserData(snapshot, id, name);
    });
}

void LoginManager::FirstTimeSaveUserData(const DataSnapshot& snapshot) {
    FirstTimeSaveUserData(snapshot, userId, userName);
}

void LoginManager::FirstTimeSaveUserData(const DataSnapshot& snapshot, const std::string& id,
                                         const std::string& name) {
    // An existing record is never overwritten from here: the name passed in is dropped and the
    // flow goes on as after a successful save.
    if (snapshot.Exists()) {
        Log::Info("Snap Shot Exist");
        ReadFirstTimeSaveData(true);
        return;
    }
    CloudData* cloud = CloudData::Instance();
    if (!cloud) return;
    Ref<LoginManager> self(this);
    cloud->SaveAllUserData(id, name, 0, [self](bool value) {
        if (self) self->ReadFirstTimeSaveData(value);
    });
    Log::Info("Snap Shot Does not Exist");
}

void LoginManager::ReadFirstTimeSaveData(bool value) {
    // A failed save ends the flow here, so it does not go on to the game scene.
    if (!value) return;
    CloudData* cloud = CloudData::Instance();
    if (!cloud) return;
    Ref<LoginManager> self(this);
    cloud->ReadUserData(userId, [self](const DataSnapshot& snapshot) {
        if (self) self->UserDataSaveCompleted(snapshot);
    });
}

void LoginManager::UserDataSaveCompleted(const DataSnapshot& /*snapshot*/) {
    // The game scene plays on the local store's record: without it the first run would store
    // an empty record over the saved one. The store loads the scene itself once it has the
    // record; when start-up stopped, it never does.
    if (DBManager* db = DBManager::Instance(); db && !db->RecordLoaded()) {
        Log::Info("Signed in; the game scene waits for the player's record");
        return;
    }
    // Also reached when there is no DBManager, as there is then no local record to wait for.
    LoadGameSceneOnce();
}

void LoginManager::UpdateUserBaseData(const std::string& id, const std::string& name,
                                      const std::string& providerName) {
    userId = id;
    userName = name;
    provider = providerName;
    // Declared ahead of the three writes and alive until the function returns, so they all fall
    // within its scope.
    PlayerPrefs::Batch batch;
    PlayerPrefs::SetString(prefkeys::UserId, id);
    PlayerPrefs::SetString(prefkeys::UserName, name);
    PlayerPrefs::SetString(prefkeys::Provider, providerName);
}

// The number is the clock's whole seconds, not a random one: a Unix time of 1700000000.8 gives
// "Player_1700000000". Two calls within the same second give the same name, so it cannot serve as
// a unique key. The cast to an integer keeps std::to_string from adding decimals.
std::string LoginManager::GenerateRandomUserName() {
    return "Player_" + std::to_string(static_cast<int64_t>(std::floor(Application::UnixTime())));
}

}  // namespace kolvant
