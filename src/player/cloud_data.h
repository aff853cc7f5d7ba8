// The game's access to the realtime database (the account's first record and partial updates)
// and to push messaging (only logged). Survives scene loads.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/singleton.h"
#include "services/database.h"
#include "services/messaging.h"

namespace kolvant {

class CloudData : public Behaviour, public Singleton<CloudData> {
public:
    DatabaseReference rootReference;
    /// "Users" / id / "Data" of the signed-in account.
    DatabaseReference syncedReference;
    bool isConnectedToDatabase = false;

    using SnapshotCallback = std::function<void(const DataSnapshot&)>;
    using DoneCallback = std::function<void(bool)>;

    void InitializeDatabase();
    void GetUserDataReference(const std::string& uuid);
    /// Reads whatever `syncedReference` points at; `uid` does not change the path.
    void ReadUserData(const std::string& uid, SnapshotCallback onComplete);
    /// Replaces the account's record with a first record.
    void SaveAllUserData(const std::string& uuid, const std::string& name, int PPindex,
                         DoneCallback onCompleted);

    void FirstReadUserData(const std::string& uid, SnapshotCallback onComplete);
    void SaveUserProfileData(const std::string& uuid, const std::string& name, int pp,
                             DoneCallback onCompleted);
    void UpdateUserStats(const std::map<std::string, nlohmann::json>& childData,
                         DoneCallback OnCompleted);
    void UpdateUserPowerups(const std::map<std::string, nlohmann::json>& childData,
                            DoneCallback OnCompleted);
    /// Starts one more watch of the connection flag and answers the last reported state.
    bool CheckDatabaseStatus();
    void GetMessageToken();
    DatabaseReference GetDataBaseRootReference() const { return rootReference; }
    DatabaseReference GetSyncedReference() const { return syncedReference; }

    void OnTokenReceived(const TokenReceivedEventArgs& e);
    void OnMessageReceived(const MessageReceivedEventArgs& e);

    /// Registration tokens address this device: the log shows only their start.
    static std::string RedactToken(const std::string& token);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Routine ReadRoutine(DatabaseReference ref, SnapshotCallback onComplete);
    Routine WriteRoutine(Task<Unit> task, std::string failureNotice, bool closeNotice,
                         std::string successLog, DoneCallback onCompleted);
    Routine MessageToken();
    void Merge(const std::string& child, const std::map<std::string, nlohmann::json>& childData,
               DoneCallback onCompleted);
    void OnConnectionChanged(const ValueChangedEventArgs& e);

    std::vector<std::pair<DatabaseReference, EventHandle>> connectionWatches_;
    EventHandle tokenHandle_ = 0;
    EventHandle messageHandle_ = 0;
    Messaging* subscribed_ = nullptr;
};

}  // namespace kolvant
