/*
 * Forwards each static preference call to the store of the current engine, looked up anew every
 * time. Without an engine, reads give the caller's default, writes do nothing and yes-or-no
 * queries return false. Batch instead keeps the store it found when built and brackets its scope
 * with BeginBatch and EndBatch.
 */
#include "engine/prefs/player_prefs.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/prefs/prefs_store.h"

namespace kolvant {

namespace {

PrefsStore* Store() {
    if (!Engine::Exists()) {
        Log::Error("Preferences used without an engine; nothing is read or written");
        return nullptr;
    }
    return &PrefsStore::Of(Engine::Current());
}

}  // namespace

bool PlayerPrefs::SavesProgress() {
    auto* s = Store();
    return s && !s->backend().StandsInForAFile();
}

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue) {
    auto* s = Store();
    return s ? s->GetInt(key, defaultValue) : defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int32_t value) {
    if (auto* s = Store()) s->Set(key, value);
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    auto* s = Store();
    return s ? s->GetFloat(key, defaultValue) : defaultValue;
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    if (auto* s = Store()) s->Set(key, value);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    auto* s = Store();
    return s ? s->GetString(key, defaultValue) : defaultValue;
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    if (auto* s = Store()) s->Set(key, value);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    auto* s = Store();
    return s && s->HasKey(key);
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    if (auto* s = Store()) s->DeleteKey(key);
}

void PlayerPrefs::DeleteAll() {
    if (auto* s = Store()) s->DeleteAll();
}

bool PlayerPrefs::Save() {
    auto* s = Store();
    return s && s->Save();
}

// The count of exceptions in flight is taken at the start, so a Batch opened while one already
// unwinds can still commit: 1 at both ends commits, 2 at the end abandons.
PlayerPrefs::Batch::Batch() : store_(Store()), uncaught_(std::uncaught_exceptions()) {
    if (store_) store_->BeginBatch();
}

// With no engine left, the store pointer is not touched.
PlayerPrefs::Batch::~Batch() {
    if (store_ && Engine::Exists()) store_->EndBatch(std::uncaught_exceptions() <= uncaught_);
}

}  // namespace kolvant
