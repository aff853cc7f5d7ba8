/*
 * Keeps one session as a JSON file and reads it back on a later start. Save and Load share their
 * field names, so a name changed in one must be changed in the other. Load reads each field
 * leniently and then judges the whole by its user id and refresh token, calling Remove when either
 * is missing. With an empty path nothing touches the disk: Load finds nothing and Save reports
 * success.
 */
#include "services/http_session.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "backend/json_limits.h"
#include "engine/core/file_write.h"
#include "engine/core/log.h"

namespace kolvant::http {

namespace {

using nlohmann::json;

// A missing field and one of the wrong type both read as empty, so Load needs no exception
// handling and can test for emptiness.
std::string TextOf(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing renewAt becomes 0, a time long past, so the session counts as due for renewal.
double NumberOf(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : 0;
}

}  // namespace

double RealNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<Session> SessionFile::Load() const {
    if (path_.empty()) return std::nullopt;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return std::nullopt;
    // The tokens stand for the player: a file others may read is made owner-only at once.
    struct stat st {};
    // 077 covers every group and other permission bit: mode 0644 leaves 044, so the file is set to
    // 0600, while 0600 leaves 0 and is not touched.
    if (::stat(path_.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(path_.c_str(), 0600);
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    auto parsed = ParseJsonWithin(text.str(), why, {64 * 1024, 4});
    Session s;
    if (parsed && parsed->is_object()) {
        const json& j = *parsed;
        s.user = {TextOf(j, "uid"), TextOf(j, "displayName"), TextOf(j, "email"),
                  TextOf(j, "provider"), false};
        if (auto a = j.find("anonymous"); a != j.end() && a->is_boolean())
            s.user.IsAnonymous = a->get<bool>();
        s.accessToken = TextOf(j, "accessToken");
        s.refreshToken = TextOf(j, "refreshToken");
        s.expiresAt = NumberOf(j, "expiresAt");
        s.renewAt = NumberOf(j, "renewAt");
    }
    // Only these two are required; an empty access token or a zero time still loads.
    if (s.user.UserId.empty() || s.refreshToken.empty()) {
        Log::Warning("The kept session in {0} is unreadable; signing in afresh", path_);
        Remove();
        return std::nullopt;
    }
    return s;
}

bool SessionFile::Save(const Session& s) const {
    if (path_.empty()) return true;
    const json j = {{"uid", s.user.UserId},
                    {"displayName", s.user.DisplayName},
                    {"email", s.user.Email},
                    {"provider", s.user.ProviderId},
                    {"anonymous", s.user.IsAnonymous},
                    {"accessToken", s.accessToken},
                    {"refreshToken", s.refreshToken},
                    {"expiresAt", s.expiresAt},
                    {"renewAt", s.renewAt}};
    std::string why;
    // With the replace handler, invalid UTF-8 in a display name becomes the replacement character;
    // the default handler would throw.
    if (WriteFileAtomically(path_, j.dump(-1, ' ', false, json::error_handler_t::replace), why))
        return true;
    Log::Error("Could not keep the session in {0}: {1}", path_, why);
    return false;
}

void SessionFile::Remove() const {
    if (path_.empty()) return;
    // The error_code form keeps remove from throwing, and a file that is already gone is no error.
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

}  // namespace kolvant::http
