// The realtime database: rules, reads and writes, merges, events, persistence.
#include "backends_fixture.h"

namespace kolvant {
namespace {

using testing::BackendTest;
using testing::ServicesTest;

// Exercises the realtime database through references: access rules, whole writes, merges, refused
// writes and change events. Paths lie under Users/<uid>, so most tests sign in a guest first and
// build their references from its id. Reads and writes are tasks that Ok or Await finishes, while
// listeners get their events as frames are stepped, which is why the event tests call Frames
// between changes. Three tests run on both back ends; the two about events use the plain fixture.
TEST_P(BackendTest, ASignedInUserReachesOnlyItsOwnSubtree) {
    auto& db = hub->database();
    // Takes any task type, as reads and writes are both passed in. IsFaulted is tested first, so
    // the code is looked at only when there is an error.
    auto denied = [&](auto task) {
        Await(task);
        return task.IsFaulted() &&
               task.Error().code == static_cast<int>(DatabaseError::PermissionDenied);
    };
    EXPECT_TRUE(denied(db.GetReference("Users/anyone/Data").GetValueAsync()));  // not signed in

    const std::string uid = SignInGuest().UserId;
    auto mine = db.RootReference().Child("Users").Child(uid).Child("Data");
    Ok(mine.SetRawJsonValueAsync(R"({"UserData":{"uid":"Id_1"}})"));
    EXPECT_TRUE(denied(db.GetReference("Users/someone-else/Data").GetValueAsync()));
    EXPECT_TRUE(denied(db.GetReference("Users/someone-else").SetValueAsync(1)));
    // The root and "Users" hold the guest's own data too, but also everyone else's, so owning a
    // part of a subtree gives no right to the whole.
    EXPECT_TRUE(denied(db.RootReference().GetValueAsync()));
    EXPECT_TRUE(denied(db.GetReference("Users").SetValueAsync(nullptr)));
    EXPECT_TRUE(denied(db.RootReference().UpdateChildrenAsync(
        {{"Users/" + uid + "/x", 1}, {"Users/other/x", 1}})));
    // The refused merge wrote nothing, not even its allowed half.
    EXPECT_FALSE(Ok(mine.Parent().Child("x").GetValueAsync()).Exists());
}

TEST_P(BackendTest, RecordsAreWrittenMergedAndReadAgainAfterARestart) {
    const std::string uid = SignInGuest().UserId;
    auto ref = hub->database().GetReference("Users/" + uid + "/Data");
    EXPECT_FALSE(Ok(ref.GetValueAsync()).Exists());

    // Written as one whole value; the merges below then start from NormalScore 1, ColorScore 0 and
    // Multiplier 0.
    Ok(ref.SetRawJsonValueAsync(
        R"({"UserData":{"uid":"Id_1","UserName":"P","ProfilePicIndex":0,"Money":0},)"
        R"("UserStats":{"NormalScore":1,"ColorScore":0,"Multiplier":0}})"));
    // A merge replaces the children it names and leaves the others: NormalScore stays 1 while
    // ColorScore goes to 7 and Multiplier to 3. The next line merges into UserPowers, which does
    // not exist yet and is created by it.
    Ok(ref.Child("UserStats").UpdateChildrenAsync({{"ColorScore", 7}, {"Multiplier", 3}}));
    Ok(ref.Child("UserPowers").UpdateChildrenAsync({{"shield", 2}}));

    Restart();
    auto again = hub->database().GetReference("Users/" + uid + "/Data");
    const DataSnapshot snap = Ok(again.GetValueAsync());
    ASSERT_TRUE(snap.Exists());
    EXPECT_EQ(snap.Key(), "Data");
    // The raw JSON lists keys in sorted order, not as written: NormalScore was written first and
    // comes last.
    EXPECT_EQ(snap.Child("UserStats").GetRawJsonValue(),
              R"({"ColorScore":7,"Multiplier":3,"NormalScore":1})");
    EXPECT_EQ(snap.Child("UserData/uid").Value(), "Id_1");
    EXPECT_EQ(snap.Child("UserPowers/shield").Value(), 2);

    Ok(again.Child("UserPowers").RemoveValueAsync());
    EXPECT_FALSE(Ok(again.GetValueAsync()).HasChild("UserPowers"));
}

TEST_P(BackendTest, BadWritesFailWithoutChangingAnything) {
    const std::string uid = SignInGuest().UserId;
    auto ref = hub->database().GetReference("Users/" + uid);
    Ok(ref.SetValueAsync({{"keep", 1}}));
    // Malformed JSON, a key with a dot and an empty path in a merge. The list is built before the
    // loop starts, so all three writes are under way before the first is awaited.
    for (auto task : {ref.SetRawJsonValueAsync("{not json"), ref.SetValueAsync({{"bad.key", 1}}),
                      ref.UpdateChildrenAsync({{"", 1}})}) {
        Await(task);
        EXPECT_TRUE(task.IsFaulted());
    }
    hub->controls().SetOffline(true);
    // A write made offline fails and is not kept for later: once back online the value is still
    // {"keep":1}, not 2.
    auto offline = ref.SetValueAsync(2);
    Await(offline);
    EXPECT_EQ(offline.Error().code, static_cast<int>(DatabaseError::Disconnected));
    hub->controls().SetOffline(false);
    EXPECT_EQ(Ok(ref.GetValueAsync()).GetRawJsonValue(), R"({"keep":1})");
}

TEST_F(ServicesTest, ValueChangedReportsTheValueThenEachChange) {
    const std::string uid = SignInGuest().UserId;
    auto ref = hub->database().GetReference("Users/" + uid + "/Data");
    std::vector<std::string> seen;
    const EventHandle h = ref.AddValueChanged([&](const ValueChangedEventArgs& e) {
        seen.push_back(e.DatabaseError ? "error" : e.Snapshot.GetRawJsonValue());
    });
    // Lets the first event arrive before anything is written. Nothing is stored yet, so it carries
    // an empty text, the first entry expected below.
    Frames(3);
    Ok(ref.Child("a").SetValueAsync(1));
    Ok(ref.Child("a").SetValueAsync(1));  // no change, no event
    Ok(hub->database().GetReference("Users/" + uid + "/Other").SetValueAsync(5));
    // Removed before the write of 2, which therefore must not show up in the list.
    ref.RemoveValueChanged(h);
    Ok(ref.Child("a").SetValueAsync(2));
    EXPECT_EQ(seen, (std::vector<std::string>{"", R"({"a":1})"}));

    // A listener on a path the user may not read is told so through its event, as there is no task
    // that could fail.
    bool refused = false;
    hub->database()
        .GetReference("Users/other")
        .AddValueChanged(
            [&](const ValueChangedEventArgs& e) { refused = e.DatabaseError.has_value(); });
    Frames(3);
    EXPECT_TRUE(refused);
}

TEST_F(ServicesTest, ConnectionFlagFollowsTheOfflineSwitch) {
    auto ref = hub->database().GetReference(".info/connected");
    std::vector<bool> seen;
    ref.AddValueChanged(
        [&](const ValueChangedEventArgs& e) { seen.push_back(e.Snapshot.Value().get<bool>()); });
    // Frames are stepped after the start and after each switch, so that every state is delivered
    // before the next one replaces it: true, false, true. No sign-in is needed for this path.
    Frames(3);
    hub->controls().SetOffline(true);
    Frames(2);
    EXPECT_FALSE(Ok(ref.GetValueAsync()).Value().get<bool>());  // readable offline
    hub->controls().SetOffline(false);
    Frames(2);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace kolvant
