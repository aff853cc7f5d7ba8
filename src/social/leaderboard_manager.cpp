/*
 * Loads the two boards into their lists, submits the player's bests and fetches runs to watch.
 * Opening a tab or scrolling near the end calls Load, which checks the connection and then sends
 * two requests: the player's own entry for PlayerInfo and the top entries for the rows. The
 * answers come later through callbacks that hold the manager in a Ref and test it before use.
 * levelEntries and streakEntries hold the size of the next request, so they run ahead of the rows
 * shown; isLoading holds off scroll loads until ClearLoading or a failure resets it.
 */
#include "social/leaderboard_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "player/db_manager.h"
#include "player/game_manager.h"
#include "player/internet_checker.h"
#include "player/player_links.h"
#include "run/run_tape.h"
#include "run/run_watch.h"
#include "services/services.h"
#include "social/social_links.h"
#include "social/user_profile.h"

namespace kolvant {

namespace {
const char* const kLoadingText = "Loading Legends..!!";
const char* const kOfflineText = "You're Offline.\n Please Reconnect !";
const char* const kErrorText = "Something went wrong!\nPlease try again later.";
const char* const kFetchingRunText = "Fetching the run...";
const char* const kNoRunText = "This entry has no run to watch.";
const char* const kFetchFailedText = "The run could not be fetched.";
const char* const kOtherVersionText = "This run was played on another version of the game.";
const char* const kDamagedRunText = "This run's record is damaged.";
const char* const kNotTheEntryText = "This record is not the run of this entry.";
}  // namespace

Leaderboards* LeaderboardClient() {
    ServiceHub* hub = ServiceHub::Find();
    return hub ? &hub->leaderboards() : nullptr;
}

void LeaderboardManager::Awake() {
    if (ServiceHub* hub = ServiceHub::Find()) {
        if (normalBoardKey.empty()) normalBoardKey = hub->settings().normalBoardKey;
        if (colorBoardKey.empty()) colorBoardKey = hub->settings().colorBoardKey;
    }
}

const std::string& LeaderboardManager::BoardKey(LeaderboardType type) const {
    return type == LeaderboardType::Normal ? normalBoardKey : colorBoardKey;
}

Transform* LeaderboardManager::Container(LeaderboardType type) const {
    return (type == LeaderboardType::Normal ? LevelRankingParent : StreakRankingParent).get();
}

void LeaderboardManager::OnLevelRankingLoad() {
    OpenTab(LeaderboardType::Normal);
}
void LeaderboardManager::OnStreakRankingLoad() {
    OpenTab(LeaderboardType::Color);
}

void LeaderboardManager::OpenTab(LeaderboardType type) {
    const bool normal = type == LeaderboardType::Normal;
    if (LevelRankingPanel) LevelRankingPanel->SetActive(normal);
    if (StreakRankingPanel) StreakRankingPanel->SetActive(!normal);
    OnPanelOpen.Invoke(static_cast<int>(type));
    // Has to be set before Load, whose routine copies it to choose the board and the list;
    // OnPersonalEntryLoaded compares against it too.
    selectedLeaderboardType = type;
    Load();
}

void LeaderboardManager::OnLevelScroll(Vector2) {
    OnScroll(LevelRankingScrollRect);
}
void LeaderboardManager::OnStreakScroll(Vector2) {
    OnScroll(StreakRankingScrollRect);
}

void LeaderboardManager::OnScroll(const Ref<ScrollRect>& view) {
    if (!view) return;
    // By default a load needs a position of 0.1 or less, no load in progress and a negative
    // vertical velocity, so a list merely resting near that end does not ask again.
    if (view->verticalNormalizedPosition() <= scrollThreshold && !isLoading &&
        view->velocity().y < 0) {
        Load();
    }
}

void LeaderboardManager::Load() {
    StartCoroutine(LoadRoutine());
}

Routine LeaderboardManager::LoadRoutine() {
    // The board selected when the load was asked for: its answer fills that board's list even
    // if the player switches tabs while it is on its way.
    const LeaderboardType type = selectedLeaderboardType;
    if (LoadingPanel) LoadingPanel->StartLoading(kLoadingText);
    Task<bool> online = InternetChecker::IsInternetAvailable();
    co_await online;
    if (!online.Result()) {
        if (LoadingPanel) LoadingPanel->FailLoading(kOfflineText);
        co_return;
    }
    isLoading = true;
    int& count = type == LeaderboardType::Normal ? levelEntries : streakEntries;
    // Copied before the count grows: from the initial 5, this load asks for 5 rows and leaves 10
    // for the next. Skip stays 0, so a load fetches the list again from the top and refreshes the
    // rows already there.
    const int take = count;
    auto reported = std::make_shared<bool>(false);
    RequestPersonalEntry(type, reported);
    count += incrementalEntries;

    Leaderboards* client = LeaderboardClient();
    if (!client) co_return;
    LeaderboardSearchQuery query;
    query.Skip = 0;
    query.Take = take;
    query.TimePeriod = LeaderboardTimePeriod::AllTime;
    Ref<LeaderboardManager> self(this);
    client->GetEntries(BoardKey(type), query)
        .Then(
            [self, type](const std::vector<LeaderboardEntry>& entries) {
                if (self) self->OnLeaderboardLoaded(entries, type);
            },
            [self, reported](const ServiceError& error) {
                if (self) self->LoadFailed(error, reported);
            });
}

void LeaderboardManager::GetPersonalEntry(LeaderboardType type) {
    RequestPersonalEntry(type, std::make_shared<bool>(false));
}

void LeaderboardManager::RequestPersonalEntry(LeaderboardType type,
                                              std::shared_ptr<bool> reported) {
    Leaderboards* client = LeaderboardClient();
    if (!client) return;
    Ref<LeaderboardManager> self(this);
    client->GetPersonalEntry(BoardKey(type))
        .Then(
            [self, type](const LeaderboardEntry& entry) {
                if (self) self->OnPersonalEntryLoaded(entry, type);
            },
            [self, reported](const ServiceError& error) {
                if (self) self->LoadFailed(error, reported);
            });
}

void LeaderboardManager::LoadFailed(const ServiceError& error,
                                    const std::shared_ptr<bool>& reported) {
    // Cleared even when the other request has already reported, and without the ClearLoading
    // delay, so the list can load again at once.
    isLoading = false;
    if (*reported) return;
    *reported = true;
    ErrorCallback(error.ToString());
}

void LeaderboardManager::OnPersonalEntryLoaded(const LeaderboardEntry& entry,
                                               LeaderboardType type) {
    // One row shows the player on whichever tab is open: a late answer of the other tab would
    // put the wrong board's rank there.
    if (!PlayerInfo || type != selectedLeaderboardType) return;
    if (entry.Rank <= 0) {
        PlayerInfo->LoadMineDefaultEntry();
    } else {
        PlayerInfo->UpdateLeaderboardCell(entry, type);
    }
}

void LeaderboardManager::OnLeaderboardLoaded(const std::vector<LeaderboardEntry>& entries,
                                             LeaderboardType type) {
    if (Transform* parent = Container(type)) {
        const int rows = parent->childCount();
        const int n = static_cast<int>(entries.size());
        // Children are matched to entries by position. With 6 children and 10 entries, rows 0 to 5
        // are filled again and 4 are made; with 3 entries, children 3 to 5 are hidden but kept for
        // a later load.
        for (int i = 0; i < n; ++i) {
            if (i < rows) {
                UpdateEntryDisplay(*parent, i, entries[static_cast<size_t>(i)], type);
            } else {
                CreateEntryDisplay(*parent, entries[static_cast<size_t>(i)], type);
            }
        }
        for (int i = n; i < rows; ++i) parent->GetChild(i)->gameObject().SetActive(false);
        LoadMoreEntry(type);
    }
    if (LoadingPanel) LoadingPanel->UpdateLoadingPanel(false);
    // A delay still running from an earlier load would clear isLoading too early for this one.
    StopCoroutine(clearLoading_);
    clearLoading_ = StartCoroutine(ClearLoading());
}

// Keeps scroll loads off for delayBeforeNewLoad seconds (3 by default) after the rows are in;
// opening a tab or pressing the load button calls Load directly and does not wait.
Routine LeaderboardManager::ClearLoading() {
    WaitForSeconds wait(delayBeforeNewLoad);
    co_await wait;
    isLoading = false;
}

void LeaderboardManager::UpdateEntryDisplay(Transform& parent, int index,
                                            const LeaderboardEntry& entry, LeaderboardType type) {
    Transform* child = parent.GetChild(index);
    if (!child) return;
    child->gameObject().SetActive(true);
    if (auto* cell = child->gameObject().GetComponent<LeaderboardCell>()) {
        cell->UpdateLeaderboardCell(entry, type);
    }
}

void LeaderboardManager::CreateEntryDisplay(Transform& parent, const LeaderboardEntry& entry,
                                            LeaderboardType type) {
    if (LeaderboardCell* cell = NewRow(parent)) cell->UpdateLeaderboardCell(entry, type);
}

LeaderboardCell* LeaderboardManager::NewRow(Transform& parent) {
    LeaderboardCell* cell = LCell.Instantiate(&parent);
    if (!cell) return nullptr;
    cell->transform().SetAsLastSibling();
    cell->manager = this;
    // Needed before the row is filled: the cell takes its avatars from here, and without a profile
    // it shows none.
    cell->profile = userProfile;
    return cell;
}

void LeaderboardManager::LoadMoreEntry(LeaderboardType type) {
    Leaderboards* client = LeaderboardClient();
    if (!client) return;
    Ref<LeaderboardManager> self(this);
    client->GetEntryCount(BoardKey(type)).Then([self, type](const int& count) {
        if (!self) return;
        Transform* parent = self->Container(type);
        // With 12 entries on the board and 5 children, the button becomes child 5. The next load
        // of 10 entries fills that child as an ordinary row, since UpdateLeaderboardCell switches
        // it back, and this step then adds a new button at the end.
        if (!parent || count < parent->childCount()) return;
        if (LeaderboardCell* cell = self->NewRow(*parent)) cell->ShowLoadButton();
    });
}

void LeaderboardManager::Submit(bool level, bool streak) {
    StartCoroutine(SubmitRoutine(level, streak));
}

Routine LeaderboardManager::SubmitRoutine(bool level, bool streak) {
    Task<bool> online = InternetChecker::IsInternetAvailable();
    co_await online;
    // Offline, the submit ends without a notice; a failed upload does go through ErrorCallback.
    if (!online.Result()) co_return;
    Leaderboards* client = LeaderboardClient();
    DBManager* db = DBManager::Instance();
    if (!client || !db) co_return;
    // Read now, after the check, so the upload carries the record of this moment.
    const std::string extra = std::to_string(db->profilePictureIndex);
    Ref<LeaderboardManager> self(this);
    auto onSuccess = [self](const bool& success) {
        if (self) self->Callback(success);
    };
    auto onError = [self](const ServiceError& error) {
        if (self) self->ErrorCallback(error.ToString());
    };
    // A best goes with the record of its run when one is kept, so a board that checks scores
    // can replay it.
    auto upload = [&](const std::string& key, GameMode mode, int score) {
        // An empty record means no run is kept for this mode and score; the best then goes up
        // without one, and verifiedSent_ is not consulted.
        std::string record = RunTape::KeptBest(mode, score);
        if (record.empty()) {
            client->UploadNewEntry(key, db->userName, score, extra).Then(onSuccess, onError);
            return;
        }
        // Line breaks keep the parts apart: avatar 1 with score 120 and avatar 11 with score 20
        // would both read 1120 without them. A change in any part sends the best again.
        const std::string what = db->userName + '\n' + extra + '\n' + std::to_string(score);
        if (verifiedSent_[key] == what) return;
        // Marked before the request leaves, so a second Submit while the answer is on its way
        // stops at the check above.
        verifiedSent_[key] = what;
        const std::string name = db->userName;
        // The handler's captures are copies, since it can run after this routine and its locals
        // are gone.
        client->UploadVerifiedEntry(key, name, score, extra, std::move(record))
            .Then(onSuccess,
                  [self, key, name, score, extra, onSuccess, onError](const ServiceError& refused) {
                      // Refused for its record (another version, a run that does not reach
                      // the score, or more than the server takes): the score itself may still
                      // go up.
                      if (refused.code != 409 && refused.code != 413 && refused.code != 422) {
                          // Not refused: it may be sent again.
                          if (self) self->verifiedSent_.erase(key);
                          return onError(refused);
                      }
                      // A board that does not insist on verified scores takes it as it is; one that
                      // does refuses that too, and the refusal of the record is what the player
                      // sees.
                      Leaderboards* again = LeaderboardClient();
                      if (!again) return onError(refused);
                      // Codes 409, 413 and 422 arrive here with the verifiedSent_ mark still set,
                      // so the same best does not try its record again on the next Submit.
                      again->UploadNewEntry(key, name, score, extra)
                          .Then(
                              [key, onSuccess](const bool& done) {
                                  Log::Info("The best went to {} without a verified record", key);
                                  onSuccess(done);
                              },
                              [onError, refused](const ServiceError&) { onError(refused); });
                  });
    };
    // `upload` captures this routine's locals by reference, so it may run here but must not be
    // kept or handed to a callback.
    if (level) upload(normalBoardKey, GameMode::Normal, db->NormalScore);
    if (streak) upload(colorBoardKey, GameMode::Color, db->ColorScore);
}

void LeaderboardManager::DeleteEntry() {
    Leaderboards* client = LeaderboardClient();
    if (!client) return;
    Ref<LeaderboardManager> self(this);
    auto onError = [self](const ServiceError& error) {
        if (self) self->ErrorCallback(error.ToString());
    };
    client->DeleteEntry(normalBoardKey)
        .Then(
            [self](const bool& success) {
                if (self) self->Callback(success);
            },
            onError);
    client->DeleteEntry(colorBoardKey)
        .Then(
            [self](const bool& success) {
                if (self) self->ResetPlayerEntry(success);
            },
            onError);
}

void LeaderboardManager::WatchEntry(const LeaderboardEntry& entry, LeaderboardType type) {
    Leaderboards* client = LeaderboardClient();
    RunWatch* watch = RunWatch::Find();
    // One fetch at a time: the flag is set here and cleared by both answers, so repeated presses
    // during a slow fetch do nothing; a watch already playing also blocks a new one.
    if (fetchingRun_ || !client || !watch || watch->watching()) return;
    fetchingRun_ = true;
    NoticeBox::ShowProgress(kFetchingRunText);
    Ref<LeaderboardManager> self(this);
    client->GetEntryRecord(BoardKey(type), entry)
        .Then(
            [self, entry, type](const std::string& bytes) {
                if (!self) return;
                self->fetchingRun_ = false;
                self->PlayFetchedRun(bytes, entry, type);
            },
            [self](const ServiceError& error) {
                if (!self) return;
                self->fetchingRun_ = false;
                Log::Warning("The run could not be fetched: {}", error.ToString());
                // 404 is told apart as an entry without a record; other errors count as a failed
                // fetch.
                NoticeBox::ShowError(error.code == 404 ? kNoRunText : kFetchFailedText);
            });
}

void LeaderboardManager::PlayFetchedRun(const std::string& bytes, const LeaderboardEntry& entry,
                                        LeaderboardType type) {
    const GameMode mode = type == LeaderboardType::Color ? GameMode::Color : GameMode::Normal;
    RunRecord record;
    // The check takes the mode and score the board claims; `record` is used below only after None,
    // since the other cases return.
    switch (RunWatch::CheckOutsideRecord(bytes, mode, entry.Score, record)) {
        case WatchRefusal::None:
            break;
        case WatchRefusal::Damaged:
            return NoticeBox::ShowError(kDamagedRunText);
        case WatchRefusal::OtherVersion:
            return NoticeBox::ShowError(kOtherVersionText);
        case WatchRefusal::NotTheEntry:
            return NoticeBox::ShowError(kNotTheEntryText);
    }
    // The board comes back as it was left: the same tab with as many rows (the scene is built
    // afresh when the watch ends, so the way back is by name).
    const int shown =
        (type == LeaderboardType::Normal ? levelEntries : streakEntries) - incrementalEntries;
    // The counts hold the next request, so one step back gives the rows last asked for:
    // levelEntries 15 gives shown 10. The other board's count is copied as it is, because no load
    // follows there.
    const int other = type == LeaderboardType::Normal ? streakEntries : levelEntries;
    // Captures plain values and not `this`, because the manager that made it may no longer exist
    // when it runs; the current one is found through GameManager.
    auto back = [type, shown, other] {
        if (ScreenFlow* flow = ScreenFlow::Current()) flow->SetCanvasState("Leaderboard");
        GameManager* game = GameManager::Instance();
        auto* boards =
            game ? dynamic_cast<LeaderboardManager*>(game->leaderboardManager.get()) : nullptr;
        if (!boards) return;
        const bool normal = type == LeaderboardType::Normal;
        int& selected = normal ? boards->levelEntries : boards->streakEntries;
        // With shown 10 and a new manager's 5, the larger 10 wins; the load started below asks for
        // 10 and moves the count to 15 again.
        selected = std::max(shown, selected);
        (normal ? boards->streakEntries : boards->levelEntries) = other;
        // Comes after the counts are restored, since opening the tab starts the load that reads
        // them.
        if (normal)
            boards->OnLevelRankingLoad();
        else
            boards->OnStreakRankingLoad();
    };
    // Found again, because WatchEntry's lookup was made before the fetch and may be stale by now.
    RunWatch* watch = RunWatch::Find();
    if (!watch || !watch->Watch(std::move(record), std::move(back)))
        return NoticeBox::ShowError(kFetchFailedText);
    NoticeBox::Close();
}

void LeaderboardManager::ResetPlayerEntry(bool) {
    Submit(true, true);
}

void LeaderboardManager::Callback(bool) {}

// The player sees one fixed text while the service's own wording goes to the log; a null
// LoadingPanel leaves just the log line.
void LeaderboardManager::ErrorCallback(const std::string& error) {
    if (LoadingPanel) LoadingPanel->FailLoading(kErrorText);
    Log::Error("{}", error);
}

}  // namespace kolvant
