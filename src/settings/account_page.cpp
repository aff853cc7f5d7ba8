/*
 * Follows the signed-in account while the page is enabled and closes the page after a new sign-in.
 * OnEnable subscribes to the auth service and remembers the current uid; a state change refreshes
 * the account line, and a different uid that is not a guest's starts FinishSignIn. That routine
 * polls the database for the account's record, then closes the notice and the page.
 */
#include "settings/account_page.h"

#include "engine/core/game_object.h"
#include "engine/render/text.h"
#include "player/player_links.h"
#include "services/services.h"
#include "ui/notice_panel.h"
#include "ui/panel_pop_up.h"

namespace kolvant {

namespace {

std::string CurrentUid(const AuthService* auth) {
    if (!auth) return {};
    std::optional<AuthUser> user = auth->CurrentUser();
    return user ? user->UserId : std::string();
}

// An error with its close button is the player's to dismiss.
bool NoticeShowsError() {
    NoticePanel* notice = NoticePanel::Instance();
    return notice && notice->gameObject().activeSelf() && notice->CloseButton &&
           notice->CloseButton->activeSelf();
}

}  // namespace

void AccountLogin::Awake() {
    ServiceHub* hub = ServiceHub::Find();
    // LoginManager's own Awake is not called from here, so auth is set only by this line, and only
    // after the dependency check came back Available.
    if (hub && hub->dependencyStatus == DependencyStatus::Available) auth = &hub->auth();
}

std::string AccountPage::AccountLine(const AuthService* auth) {
    std::optional<AuthUser> user = auth ? auth->CurrentUser() : std::nullopt;
    if (!user) return "Not signed in";
    if (user->IsAnonymous) return "Playing as a guest";
    return "Signed in: " + (user->Email.empty() ? user->DisplayName : user->Email);
}

void AccountPage::OnEnable() {
    ServiceHub* hub = ServiceHub::Find();
    auth_ = hub ? &hub->auth() : nullptr;
    if (auth_) authHandle_ = auth_->StateChanged.Add([this] { OnAuthChanged(); }, this);
    shownUid_ = CurrentUid(auth_);
    ShowAccount();
}

void AccountPage::OnDisable() {
    // The hub may be gone or hold another service by now, so auth_ is used only once its address
    // matches the live one.
    if (ServiceHub* hub = ServiceHub::Find(); hub && auth_ == &hub->auth())
        auth_->StateChanged.RemoveAll(this);
    auth_ = nullptr;
}

void AccountPage::ShowAccount() {
    if (accountText) accountText->SetText(AccountLine(auth_));
}

void AccountPage::OpenPage(bool status) {
    if (status) {
        gameObject().SetActive(true);
        return;
    }
    PopDownAndHide(popup, gameObject());
}

void AccountPage::OnAuthChanged() {
    ShowAccount();
    const std::string uid = CurrentUid(auth_);
    std::optional<AuthUser> user = auth_ ? auth_->CurrentUser() : std::nullopt;
    // With guest "g1" remembered, a change to account "u7" passes; a second change that still
    // reports "u7" stops here and does not restart the wait.
    if (uid.empty() || uid == shownUid_ || !user || user->IsAnonymous) return;
    shownUid_ = uid;
    StopCoroutine(finish_);
    finish_ = StartCoroutine(FinishSignIn(uid));
}

// The uid is taken by value because the routine outlives the caller's local string.
Routine AccountPage::FinishSignIn(std::string uid) {
    // In the game the sign-in flow ends without a scene load, which would otherwise take its
    // busy notice away.
    const float step = 0.25f;
    // With the default 6 seconds this makes up to 24 passes of 0.25; time spent in the reads
    // themselves is not counted.
    for (float waited = 0; waited < recordWaitSeconds; waited += step) {
        WaitForSecondsRealtime pause(step);
        co_await pause;
        ServiceHub* hub = ServiceHub::Find();
        if (!hub) co_return;
        Task<DataSnapshot> read =
            DatabaseReference(&hub->database(), {"Users", uid, "Data"}).GetValueAsync();
        co_await read;
        // Tested before the result, so that an error stays up for the player even when the record
        // exists.
        if (NoticeShowsError()) co_return;
        if (read.IsCompletedSuccessfully() && read.Result().Exists()) {
            NoticeBox::Close();
            OpenPage(false);
            co_return;
        }
    }
}

}  // namespace kolvant
