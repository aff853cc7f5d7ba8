/*
 * Keeps a reference to one account's record, reads and writes it through coroutines, and logs push
 * tokens and messages. GetUserDataReference sets syncedReference, which the account reads and
 * writes here all work on, so it has to run before them; FirstReadUserData does both in order.
 * Each write makes a task and hands it to WriteRoutine, which waits for it and deals with success
 * and failure in one place. The connection flag comes separately, from watches that
 * CheckDatabaseStatus adds.
 */
#include "player/cloud_data.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/prefs/player_prefs.h"
#include "player/player_data.h"
#include "player/player_links.h"
#include "player/pref_keys.h"
#include "services/services.h"

namespace kolvant {

namespace {
// Turns a write that cannot start into a task that has already failed, so WriteRoutine logs it and
// shows its notice as for a fault from the database.
Task<Unit> Refused(const std::string& what) {
    ServiceHub* hub = ServiceHub::Find();
    return Task<Unit>::FromError(hub ? hub->queue() : std::weak_ptr<DispatchQueue>(),
                                 {0, what, {}});
}
}  // namespace

// A second instance fails the claim and returns before it is made to outlive its scene. Start
// tests Instance() again, so a duplicate does not subscribe and log each message twice.
void CloudData::Awake() {
    if (!ClaimInstance(this)) return;
    Engine::Current().scenes().DontDestroyOnLoad(gameObject());
}

void CloudData::Start() {
    if (Instance() != this) return;
    ServiceHub* hub = ServiceHub::Find();
    if (!hub) return;
    subscribed_ = &hub->messaging();
    // The handlers are held by the messaging object, not by this component, so they test a Ref
    // instead of using a bare `this`: an event that comes after destruction does nothing.
    Ref<CloudData> self(this);
    tokenHandle_ = subscribed_->TokenReceived.Add([self](const TokenReceivedEventArgs& e) {
        if (self) self->OnTokenReceived(e);
    });
    messageHandle_ = subscribed_->MessageReceived.Add([self](const MessageReceivedEventArgs& e) {
        if (self) self->OnMessageReceived(e);
    });
    StartCoroutine(MessageToken());
}

// Handles mean something only to the messaging object that gave them out, hence the comparison
// with the current hub's. An instance that never subscribed holds null here and skips the
// removals.
void CloudData::OnDestroy() {
    ReleaseInstance(this);
    // The hub may already be gone when the engine shuts down.
    if (ServiceHub* hub = ServiceHub::Find(); hub && subscribed_ == &hub->messaging()) {
        subscribed_->TokenReceived.Remove(tokenHandle_);
        subscribed_->MessageReceived.Remove(messageHandle_);
        for (auto& [ref, handle] : connectionWatches_) ref.RemoveValueChanged(handle);
    }
    connectionWatches_.clear();
    subscribed_ = nullptr;
}

// Runs again when a watch reports a lost connection, which renews rootReference and leaves
// syncedReference alone. Without a hub the old value stays.
void CloudData::InitializeDatabase() {
    ServiceHub* hub = ServiceHub::Find();
    if (!hub) return;
    rootReference = hub->database().RootReference();
    Log::Info("Database connection initialized");
}

// A valid rootReference is only the precondition here; the path itself is built from the default
// database instance. If it stays invalid, syncedReference keeps its former value.
void CloudData::GetUserDataReference(const std::string& uuid) {
    if (!rootReference.IsValid()) InitializeDatabase();
    if (!rootReference.IsValid()) return;
    // The id is one key: a '/' in it must not reach another account's path.
    syncedReference =
        DatabaseReference(&RealtimeDatabase::DefaultInstance(), {"Users", uuid, "Data"});
}

void CloudData::ReadUserData(const std::string& /*uid*/, SnapshotCallback onComplete) {
    Log::Info("Reading User Data");
    StartCoroutine(ReadRoutine(syncedReference, std::move(onComplete)));
}

// The coroutine owns its copy of `ref`, so a later GetUserDataReference does not redirect a read
// under way. `onComplete` runs on success only; a failure shows as the notice and as "Failed" in
// the Data preference.
Routine CloudData::ReadRoutine(DatabaseReference ref, SnapshotCallback onComplete) {
    Task<DataSnapshot> task;
    if (ref.IsValid()) {
        task = ref.GetValueAsync();
    } else {
        ServiceHub* hub = ServiceHub::Find();
        task = Task<DataSnapshot>::FromError(hub ? hub->queue() : std::weak_ptr<DispatchQueue>(),
                                             {0, "No account to read", {}});
    }
    co_await task;
    if (!task.IsCompletedSuccessfully()) {
        PlayerPrefs::SetString(prefkeys::Data, "Failed");
        Log::Error("Failed to add data");
        NoticeBox::ShowError("Failed To Read Data");
        co_return;
    }
    if (onComplete) onComplete(task.Result());
}

// Writes at the top of the record, so children such as UserPowers are replaced too. `uuid` goes
// into the stored data only; the path comes from syncedReference.
void CloudData::SaveAllUserData(const std::string& uuid, const std::string& name, int PPindex,
                                DoneCallback onCompleted) {
    Data first;
    first.UserData = {uuid, name, PPindex, 0};
    first.UserStats = {1, 0, 0};
    Task<Unit> task = syncedReference.IsValid()
                          ? syncedReference.SetRawJsonValueAsync(ToJson(first))
                          : Refused("No account to write");
    // `false` leaves a notice that is already showing in place after this write; the profile write
    // and the merges close it.
    StartCoroutine(WriteRoutine(task, "Failed To Save Data", false, "Saved User Data on DB",
                                std::move(onCompleted)));
}

void CloudData::FirstReadUserData(const std::string& uid, SnapshotCallback onComplete) {
    GetUserDataReference(uid);
    ReadUserData(uid, std::move(onComplete));
}

// Replaces the UserData child as a whole and leaves its siblings UserStats and UserPowers as they
// are.
void CloudData::SaveUserProfileData(const std::string& uuid, const std::string& name, int pp,
                                    DoneCallback onCompleted) {
    UserData data{uuid, name, pp, 0};
    Task<Unit> task = syncedReference.IsValid()
                          ? syncedReference.Child("UserData").SetRawJsonValueAsync(ToJson(data))
                          : Refused("No account to write");
    StartCoroutine(WriteRoutine(task, "Failed To Save Data", true, "Saved User Data on DB",
                                std::move(onCompleted)));
}

void CloudData::UpdateUserStats(const std::map<std::string, nlohmann::json>& childData,
                                DoneCallback OnCompleted) {
    Merge("UserStats", childData, std::move(OnCompleted));
}

void CloudData::UpdateUserPowerups(const std::map<std::string, nlohmann::json>& childData,
                                   DoneCallback OnCompleted) {
    Merge("UserPowers", childData, std::move(OnCompleted));
}

// Changes just the keys in `childData` below `child`: a map with one key under "UserStats" updates
// that value and keeps the others.
void CloudData::Merge(const std::string& child,
                      const std::map<std::string, nlohmann::json>& childData,
                      DoneCallback onCompleted) {
    Task<Unit> task = syncedReference.IsValid()
                          ? syncedReference.Child(child).UpdateChildrenAsync(childData)
                          : Refused("No account to write");
    StartCoroutine(
        WriteRoutine(task, "Failed To Load User Card", true, "", std::move(onCompleted)));
}

// Strings are taken by value because the coroutine outlives the call that starts it; a reference
// to a string made from a literal would dangle after the wait. `onCompleted` receives true on
// success and is not called on failure.
Routine CloudData::WriteRoutine(Task<Unit> task, std::string failureNotice, bool closeNotice,
                                std::string successLog, DoneCallback onCompleted) {
    co_await task;
    // A cancelled write stored nothing: it is reported like a fault, never as saved.
    if (!task.IsCompletedSuccessfully()) {
        Log::Error("Faulted: {0}",
                   task.IsCanceled() ? std::string("Cancelled") : task.Error().ToString());
        NoticeBox::ShowError(failureNotice);
        co_return;
    }
    // Closing comes before the callback, so a notice that the callback opens stays up.
    if (closeNotice) NoticeBox::Close();
    if (onCompleted) onCompleted(true);
    if (!successLog.empty()) Log::Info("{0}", successLog);
}

bool CloudData::CheckDatabaseStatus() {
    // Read before the watch is added, so the answer is the state reported earlier. Until a first
    // report arrives that is false, even on a working connection.
    const bool connected = isConnectedToDatabase;
    if (ServiceHub* hub = ServiceHub::Find()) {
        DatabaseReference ref = hub->database().GetReference(".info/connected");
        Ref<CloudData> self(this);
        EventHandle handle = ref.AddValueChanged([self](const ValueChangedEventArgs& e) {
            if (self) self->OnConnectionChanged(e);
        });
        connectionWatches_.emplace_back(ref, handle);
    }
    return connected;
}

// A refused watch leaves the flag as it was. A value that is not a boolean counts as disconnected.
void CloudData::OnConnectionChanged(const ValueChangedEventArgs& e) {
    if (e.DatabaseError) {
        Log::Error("Connection watch refused: {0}", e.DatabaseError->ToString());
        return;
    }
    const nlohmann::json& value = e.Snapshot.Value();
    isConnectedToDatabase = value.is_boolean() && value.get<bool>();
    if (isConnectedToDatabase) {
        Log::Info("Database connected");
    } else {
        InitializeDatabase();
        Log::Info("Database disconnected");
    }
}

void CloudData::GetMessageToken() {
    StartCoroutine(MessageToken());
}

// Start and GetMessageToken both run this. The hub is used only before the wait, since it may be
// gone when the coroutine resumes.
Routine CloudData::MessageToken() {
    ServiceHub* hub = ServiceHub::Find();
    if (!hub) co_return;
    Task<std::string> task = hub->messaging().GetTokenAsync();
    co_await task;
    if (!task.IsCompletedSuccessfully()) {
        Log::Error("Faulted: {0}",
                   task.IsCanceled() ? std::string("Cancelled") : task.Error().ToString());
        NoticeBox::ShowError("Failed To Load User Card");
        co_return;
    }
    Log::Info("{0}", RedactToken(task.Result()));
}

void CloudData::OnTokenReceived(const TokenReceivedEventArgs& e) {
    Log::Info("Received Registration Token: {0}", RedactToken(e.Token));
}

void CloudData::OnMessageReceived(const MessageReceivedEventArgs& e) {
    Log::Info("Received a new message from: {0}", e.Message.From);
}

// Tokens of up to six characters become asterisks of the same length, as their start would be the
// whole token. Longer ones keep six: "abcdefgh" gives "abcdef...".
std::string CloudData::RedactToken(const std::string& token) {
    constexpr size_t kShown = 6;
    if (token.size() <= kShown) return std::string(token.size(), '*');
    return token.substr(0, kShown) + "...";
}

}  // namespace kolvant
