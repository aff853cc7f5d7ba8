// How the player layer reaches the screens above it (the profile panel, the notice box)
// without depending on them: each implements one of these and is held through a Link.
#pragma once

#include <string>

#include "run/game_enums.h"
#include "run/run_links.h"

namespace kolvant {

/// The profile panel: what the record tells it of new bests and resets, for the boards.
class ProfilePanel {
public:
    /// Refreshes every field from the record (and closes a busy notice).
    virtual void UpdateFields() = 0;
    /// Deletes the player's entries on both boards, then submits the reset scores.
    virtual void ResetLeaderboardEntry() = 0;
    /// A new best result was stored: submits both boards and shows it.
    virtual void OnBestStored() = 0;

protected:
    ~ProfilePanel() = default;
};

/// The game manager's reset of the player's results (sign-out and account deletion).
class AccountReset {
public:
    virtual void LogOutUser(bool deleteAccount) = 0;

protected:
    ~AccountReset() = default;
};

/// The one notice box of the game; it survives scene loads.
class NoticeBox : public CurrentSlot<NoticeBox> {
public:
    /// `panel` shows or hides the box, `closeB` its close button; an error (closeB true) also
    /// plays the failure sound.
    virtual void UpdatePanel(bool panel, bool closeB, const std::string& text) = 0;
    /// An error is on show: it stays until the player closes it.
    virtual bool ShowsError() const = 0;

    /// Shorthands for the two ways the sign-in and cloud flows use it.
    static void ShowProgress(const std::string& text) {
        if (NoticeBox* box = Current()) box->UpdatePanel(true, false, text);
    }
    static void ShowError(const std::string& text) {
        if (NoticeBox* box = Current()) box->UpdatePanel(true, true, text);
    }
    static void Close() {
        if (NoticeBox* box = Current()) box->UpdatePanel(false, false, "Successful..");
    }
    /// Closes a busy notice, whoever showed it; an error is left for the player to read.
    static void CloseProgress() {
        if (NoticeBox* box = Current(); box && !box->ShowsError()) Close();
    }

protected:
    ~NoticeBox() = default;
};

}  // namespace kolvant
