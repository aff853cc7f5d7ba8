/*
 * Runs account sign-in and passes the resulting ID token to LoginManager. The three sign-in
 * buttons differ only in the flags they give Begin, which starts the plugin's task;
 * OnAuthenticationFinished sorts the outcome, and ThirdPartyServiceLogin hands over the token
 * after a short pause.
 */
#include "player/google_manager.h"

#include "engine/core/log.h"
#include "player/login_manager.h"
#include "player/player_links.h"
#include "services/services.h"

namespace kolvant {

void GoogleManager::Awake() {
    // A scene may hand the token to sign-in flows on another object.
    if (!thirdPartyLogin) thirdPartyLogin = GetComponent<LoginManager>();
    if (ServiceHub* hub = ServiceHub::Find()) webClientId = hub->settings().webClientId;
    configuration.WebClientId = webClientId;
    configuration.RequestEmail = true;
    configuration.RequestIdToken = true;
}

// Looked up on each use rather than stored, so a missing hub gives null and the callers do
// nothing.
AccountSignIn* GoogleManager::Plugin() const {
    ServiceHub* hub = ServiceHub::Find();
    return hub ? &hub->accountSignIn() : nullptr;
}

void GoogleManager::OnSignIn() {
    Begin(false, false);
}
void GoogleManager::OnSignInSilently() {
    Begin(true, false);
}
void GoogleManager::OnGamesSignIn() {
    Begin(false, true);
}

void GoogleManager::Begin(bool silently, bool games) {
    AccountSignIn* plugin = Plugin();
    if (!plugin) return;
    // The shared configuration is copied afresh and then adjusted, so a games sign-in, which asks
    // for no ID token, does not affect the next ordinary one.
    plugin->Configuration = configuration;
    plugin->Configuration.UseGameSignIn = games;
    plugin->Configuration.RequestIdToken = !games;
    Task<SignInUser> task = silently ? plugin->SignInSilently() : plugin->SignIn();
    // Completions arrive on the main thread, so the hand-over may touch the notice and start
    // a sequence.
    Ref<GoogleManager> self(this);
    task.ContinueWith([self](const Task<SignInUser>& t) {
        if (self) self->OnAuthenticationFinished(t);
    });
}

void GoogleManager::OnSignOut() {
    if (AccountSignIn* plugin = Plugin()) plugin->SignOut();
}

void GoogleManager::OnDisconnect() {
    if (AccountSignIn* plugin = Plugin()) plugin->Disconnect();
}

// Backing out can arrive in two ways, as a cancelled task or as a fault whose first inner error
// has the Canceled code. Neither shows the failure notice.
void GoogleManager::OnAuthenticationFinished(const Task<SignInUser>& task) {
    if (task.IsCanceled()) return;
    if (task.IsFaulted()) {
        const ServiceError& error = task.Error();
        bool playerCancelled = false;
        if (!error.inner.empty()) {
            const ServiceError& first = error.inner.front();
            Log::Error("Got Error: {0} {1}", ToString(static_cast<SignInStatus>(first.code)),
                       first.message);
            playerCancelled = first.code == static_cast<int>(SignInStatus::Canceled);
        } else {
            Log::Error("Got Unexpected Exception?!?{0}", error.ToString());
        }
        // The player pressed a button: say that it did not work, unless they backed out.
        if (!playerCancelled) NoticeBox::ShowError("Login Failed..");
        return;
    }
    Log::Info("Received Google Token");
    StartCoroutine(ThirdPartyServiceLogin(task.Result().IdToken));
}

// The token is taken by value so that it survives the one-second wait. The login object is tested
// after the wait because it may be destroyed in the meantime.
Routine GoogleManager::ThirdPartyServiceLogin(std::string idToken) {
    NoticeBox::ShowProgress("Loading...Please Wait!");
    WaitForSeconds wait(1.0f);
    co_await wait;
    if (thirdPartyLogin) thirdPartyLogin->ThirdPartyLogin(idToken, "Google");
}

}  // namespace kolvant
