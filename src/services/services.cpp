/*
 * Builds one engine's services, hands out their answers each frame and takes them down in order.
 * The constructor readies the controls, queue, store and tokens first, since the facilities are
 * given the hub and can reach for them. The "http" kind puts the server behind some facilities
 * while the rest stay embedded. Requests wait in the shared queue until BeginFrame pumps it, and
 * the destructor empties it before freeing the facilities.
 */
#include "services/services.h"

#include <cassert>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "engine/core/file_write.h"
#include "engine/core/log.h"
#include "services/embedded.h"
#include "services/http_backend.h"
#include "services/identity_tokens.h"

namespace kolvant {

// A second call gives back the hub already there and ignores its `options`.
ServiceHub& ServiceHub::Install(Engine& engine, ServiceOptions options) {
    if (auto* existing = engine.GetSystem<ServiceHub>()) return *existing;
    if (options.dataDir.empty()) options.dataDir = engine.options().dataDir;
    return engine.AddSystem<ServiceHub>(std::move(options));
}

// Null without an engine or an installed hub; for callers that may run without services, as
// Current() asserts.
ServiceHub* ServiceHub::Find() {
    return Engine::Exists() ? Engine::Current().GetSystem<ServiceHub>() : nullptr;
}

ServiceHub& ServiceHub::Current() {
    ServiceHub* hub = Find();
    assert(hub && "services not installed");
    return *hub;
}

ServiceHub::ServiceHub(ServiceOptions options)
    : options_(std::move(options)), queue_(std::make_shared<DispatchQueue>()) {
    dataDir_ = options_.dataDir;
    // The store and the documents are written from here on: past a file-size limit a write
    // fails like a full disk instead of ending the game.
    IgnoreFileSizeSignal();
    // An unknown kind only warns: the later tests compare with "http" alone, so anything else runs
    // embedded.
    const std::string& kind = options_.settings.backend;
    if (kind != "embedded" && kind != "http")
        Log::Warning("Back end \"{0}\" is not available; using the embedded back end", kind);
    controls_.SetLatencyFrames(options_.settings.latencyFrames);
    queue_->SetRequestDeadline(options_.settings.requestTimeoutSeconds);
    // Raised before any facility exists, so none hears this change; a facility has to read
    // IsOffline() for its starting state.
    controls_.SetOffline(options_.offline);

    std::string dbPath;
    if (!dataDir_.empty()) {
        std::error_code ec;
        CreatePrivateDirectories(dataDir_, ec);
        dbPath = (std::filesystem::path(dataDir_) / "services.db").string();
    }
    store_ = ServiceStore::Open(dbPath);
    tokens_ = std::make_unique<IdentityTokens>();
    if (!options_.settings.providerKeyFile.empty()) {
        std::ifstream in(options_.settings.providerKeyFile);
        std::string seed;
        std::getline(in, seed);
        // Only the file's first line is the seed. The key made above stays in use when the seed
        // gives none, so tokens_ holds one either way.
        if (auto keyed = IdentityTokens::FromSeed(seed))
            *tokens_ = std::move(*keyed);
        else
            Log::Warning("The provider key file {0} holds no key; provider tokens use a fresh one",
                         options_.settings.providerKeyFile);
    }

    app_ = embedded::MakeApp(*this);
    analytics_ = embedded::MakeAnalytics(*this);
    if (kind == "http") {
        if (auto why = CheckBaseUrl(options_.settings.backendBaseUrl))
            Log::Warning("Server {0}: {1}", options_.settings.backendBaseUrl, *why);
        http_ = std::make_unique<http::Backend>(*this);
        // The embedded analytics is moved into the server one, so it must be made first.
        analytics_ = http::MakeAnalytics(*this, *http_, std::move(analytics_));
        auth_ = http::MakeAuth(*this, *http_);
    } else {
        auth_ = embedded::MakeAuth(*this);
    }
    accountSignIn_ = embedded::MakeAccountSignIn(*this);
    // http_ is set only for kind "http", so from here on it stands for the choice of back end.
    database_ = http_ ? http::MakeDatabase(*this, *http_) : embedded::MakeDatabase(*this);
    remoteConfig_ =
        http_ ? http::MakeRemoteConfig(*this, *http_) : embedded::MakeRemoteConfig(*this);
    messaging_ = http_ ? http::MakeMessaging(*this, *http_) : embedded::MakeMessaging(*this);
    leaderboards_ =
        http_ ? http::MakeLeaderboards(*this, *http_) : embedded::MakeLeaderboards(*this);
    ads_ = embedded::MakeAds(*this);
    device_ = embedded::MakeDevice(*this);
    web_ = embedded::MakeWeb(*this);
}

ServiceHub::~ServiceHub() {
    // Pending answers refer to the facilities: drop them first. Web workers are joined
    // when the web facility goes.
    queue_->Clear();
    tickers_.clear();
    web_.reset();
    http_.reset();
    // Clears again whatever was posted while web_ and http_ went down, before the facilities such
    // answers refer to are freed.
    queue_->Clear();
    ads_.reset();
    messaging_.reset();
    database_.reset();
    remoteConfig_.reset();
    leaderboards_.reset();
    accountSignIn_.reset();
    auth_.reset();
    analytics_.reset();
    app_.reset();
    device_.reset();
}

void ServiceHub::BeginFrame() {
    const float dt = Engine::Exists() ? Engine::Current().clock().unscaledDeltaTime : 0.0f;
    // A headless game steps as fast as it can: it waits for the server's answers, so they
    // come in the same frames whatever the server's speed.
    if (http_ && Engine::Exists() && Engine::Current().options().headless)
        http_->client().AwaitAnswers();
    queue_->Pump(dt);
    // Tickers run after the pump and so see this frame's answers. A ticker must not call
    // AddTicker: growing the vector would invalidate this loop.
    for (auto& t : tickers_) t(dt);
}

namespace embedded {
// Seconds with fractions; the engine's clock comes first so that the services agree with it on the
// time.
double Now() {
    if (Engine::Exists()) return Engine::Current().WallClock();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace embedded

// This and the lookups below go through the current engine's hub on each call; a reference kept
// past that hub's life dangles.
ServicesApp& ServicesApp::DefaultInstance() {
    return ServiceHub::Current().app();
}
Analytics& Analytics::DefaultInstance() {
    return ServiceHub::Current().analytics();
}
AuthService& AuthService::DefaultInstance() {
    return ServiceHub::Current().auth();
}
AccountSignIn& AccountSignIn::DefaultInstance() {
    return ServiceHub::Current().accountSignIn();
}
RealtimeDatabase& RealtimeDatabase::DefaultInstance() {
    return ServiceHub::Current().database();
}
RemoteConfig& RemoteConfig::DefaultInstance() {
    return ServiceHub::Current().remoteConfig();
}
Messaging& Messaging::DefaultInstance() {
    return ServiceHub::Current().messaging();
}
Leaderboards& Leaderboards::DefaultInstance() {
    return ServiceHub::Current().leaderboards();
}
MobileAds& MobileAds::DefaultInstance() {
    return ServiceHub::Current().ads();
}
DeviceServices& DeviceServices::DefaultInstance() {
    return ServiceHub::Current().device();
}
WebRequests& WebRequests::DefaultInstance() {
    return ServiceHub::Current().web();
}

// Code 0 means there is no code to show: code 7 with "denied" gives "(7) denied", code 0 just
// "denied".
std::string ServiceError::ToString() const {
    return code != 0 ? fmt::format("({0}) {1}", code, message) : message;
}

}  // namespace kolvant
