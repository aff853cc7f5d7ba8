// Factories of the embedded implementations; only the hub calls them.
#pragma once

#include <memory>

#include "services/services.h"

namespace kolvant::embedded {

std::unique_ptr<ServicesApp> MakeApp(ServiceHub& hub);
std::unique_ptr<Analytics> MakeAnalytics(ServiceHub& hub);
std::unique_ptr<AuthService> MakeAuth(ServiceHub& hub);
std::unique_ptr<AccountSignIn> MakeAccountSignIn(ServiceHub& hub);
std::unique_ptr<RealtimeDatabase> MakeDatabase(ServiceHub& hub);
std::unique_ptr<RemoteConfig> MakeRemoteConfig(ServiceHub& hub);
std::unique_ptr<Messaging> MakeMessaging(ServiceHub& hub);
std::unique_ptr<Leaderboards> MakeLeaderboards(ServiceHub& hub);
std::unique_ptr<MobileAds> MakeAds(ServiceHub& hub);
std::unique_ptr<DeviceServices> MakeDevice(ServiceHub& hub);
std::unique_ptr<WebRequests> MakeWeb(ServiceHub& hub);

/// The engine's wall clock (seconds since 1970), or the real clock without an engine.
double Now();

}  // namespace kolvant::embedded
