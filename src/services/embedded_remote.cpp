// Embedded remote configuration (the operator's remote_config.json) and push messaging.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/config_document.h"
#include "backend/json_limits.h"
#include "backend/messaging_tokens.h"
#include "engine/core/application.h"
#include "engine/core/file_write.h"
#include "engine/core/log.h"
#include "services/device_messaging.h"
#include "services/embedded.h"
#include "services/fetched_config.h"

namespace kolvant {

// Serves remote configuration from a JSON document on the device and registers the device for push
// messages. The configuration's constructor picks a template, fills its placeholders and writes
// the document when there is none, or holds it in memory when there is no data directory.
// FetchAsync reads that document and passes its parameters to the base class, where they stay out
// of GetValue until ActivateAsync is called. Messaging registers its token once, at the first
// attempt made while online.
const char* ToString(FetchStatus s) {
    switch (s) {
        case FetchStatus::Success:
            return "Success";
        case FetchStatus::Failure:
            return "Failure";
        case FetchStatus::Pending:
            return "Pending";
    }
    return "Failure";
}

namespace embedded {
namespace {

// A file that cannot be opened gives nullopt, while an empty file gives an empty string; callers
// can tell the two apart.
std::optional<std::string> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The document shipped when the operator has none yet.
nlohmann::json BuiltInTemplate() {
    return {{"Game_Data",
             {{"Version", "{{version}}"},
              {"AdInterval", 4},
              {"liveInterval", 2},
              {"KolvantUrl", "{{storeUrl}}"},
              {"MoreGamesUrl", "{{moreGamesUrl}}"}}}};
}

// Fills placeholders in string values only, so settings cannot change the document's shape.
void Fill(nlohmann::json& j, const std::map<std::string, std::string>& values) {
    if (j.is_string()) {
        // The whole string has to match: "{{version}}" is replaced, "v{{version}}" is left as it
        // is. The replacement is not searched again.
        auto it = values.find(j.get<std::string>());
        if (it != values.end()) j = it->second;
    } else if (j.is_structured()) {
        // Iterating over an object visits its values only, so a key that looks like a placeholder
        // stays.
        for (auto& child : j) Fill(child, values);
    }
}

class EmbeddedRemoteConfig final : public FetchedConfig {
public:
    explicit EmbeddedRemoteConfig(ServiceHub& hub) : FetchedConfig(hub) {
        nlohmann::json doc = BuiltInTemplate();
        const auto templatePath =
            std::filesystem::path(hub.configDir()) / "remote_config.template.json";
        // A template that is not there is normal and passes without a warning; only one that was
        // read but cannot be used is logged.
        if (auto text = ReadFile(templatePath)) {
            std::string why;
            auto parsed = ParseJsonWithin(*text, why);
            // An operator's template replaces the built-in one whole. The two are not merged, so a
            // key it leaves out is absent from the document.
            if (parsed && parsed->is_object())
                doc = std::move(*parsed);
            else
                Log::Warning("Remote configuration template {0} is {1}; using the built-in one",
                             templatePath.string(), parsed ? "not a JSON object" : why);
        }
        Fill(doc, {{"{{version}}", Engine::Exists() ? Engine::Current().options().version : ""},
                   {"{{storeUrl}}", hub.settings().storeUrl},
                   {"{{moreGamesUrl}}", hub.settings().moreGamesUrl}});
        // Leaving documentPath_ empty is also the sign by which FetchAsync knows to read
        // memoryDocument_.
        if (hub.dataDir().empty()) {
            memoryDocument_ = doc.dump(2);
        } else {
            documentPath_ = std::filesystem::path(hub.dataDir()) / "remote_config.json";
            // An empty document is one a failed write left behind, never the operator's.
            std::error_code ec;
            // A document that exists and has content is left alone, so later template or version
            // changes do not reach it. With ec nothing is thrown, and a size that cannot be read
            // comes back as the largest value, not 0.
            if (!std::filesystem::exists(documentPath_, ec) ||
                std::filesystem::file_size(documentPath_, ec) == 0) {
                std::string why;
                if (!WriteFileAtomically(documentPath_, doc.dump(2) + '\n', why))
                    Log::Error("Could not write {0}: {1}", documentPath_.string(), why);
            }
        }
    }

    Task<Unit> FetchAsync(double cacheExpirationSeconds) override {
        // Tracked sets the status to Pending at once, even when the callback then finds the cached
        // values still fresh.
        return Tracked(hub_.Answer<Unit>(
            "remoteConfig.fetch", true, {1, "The remote configuration service is unreachable", {}},
            [this, cacheExpirationSeconds](TaskCompletionSource<Unit>& t) {
                const double now = Now();
                // After a fetch at 100 with an expiration of 60, a call at 159 succeeds without
                // reading, and one at 160 reads again. The fetch time does not move on a cached
                // answer.
                if (Fresh(now, cacheExpirationSeconds)) return void(t.SetResult({}));
                auto text = documentPath_.empty() ? std::optional(memoryDocument_)
                                                  : ReadFile(documentPath_);
                // An unreadable file is turned into the same kind of result as a failed parse, so
                // one branch below reports both.
                auto params = text ? backend::ConfigParameters(*text)
                                   : backend::Result<std::map<std::string, std::string>>(
                                         backend::Error{2, "missing or unreadable"});
                if (!params)
                    return void(t.SetError({params.error().code,
                                            "The remote configuration document " +
                                                (documentPath_.empty() ? std::string("in memory")
                                                                       : documentPath_.string()) +
                                                " is " + params.error().message,
                                            {}}));
                // Reached only with good parameters: a failed fetch leaves the earlier ones and
                // their time in place.
                Keep(std::move(params.value()), now);
                t.SetResult({});
            }));
    }

private:
    std::filesystem::path documentPath_;
    std::string memoryDocument_;
};

class EmbeddedMessaging final : public DeviceMessaging {
public:
    explicit EmbeddedMessaging(ServiceHub& hub) : DeviceMessaging(hub), tokens_(hub.store()) {
        // Called from this constructor's body, when tokens_ and registered_ are ready. During the
        // base constructor a virtual call to Register would not reach this class.
        Start();
    }

private:
    void Register() override {
        // Being offline leaves registered_ false, so a later call can still register.
        if (registered_ || hub_.controls().IsOffline()) return;
        registered_ = true;
        // The token is tied to whoever is signed in at this moment, or to nobody; later calls stop
        // at the check above.
        auto user = hub_.auth().CurrentUser();
        tokens_.Register(token_, user ? std::optional<std::string>(user->UserId) : std::nullopt,
                         Now());
        AnnounceToken();
    }

    backend::MessagingTokens tokens_;
    bool registered_ = false;
};

}  // namespace

std::unique_ptr<RemoteConfig> MakeRemoteConfig(ServiceHub& hub) {
    return std::make_unique<EmbeddedRemoteConfig>(hub);
}
std::unique_ptr<Messaging> MakeMessaging(ServiceHub& hub) {
    return std::make_unique<EmbeddedMessaging>(hub);
}

}  // namespace embedded
}  // namespace kolvant
