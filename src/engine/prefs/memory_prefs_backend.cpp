/*
 * Answers reads and applies change sets against one in-process map, so each call reports success
 * and nothing outlives the object.
 */
#include "engine/prefs/memory_prefs_backend.h"

namespace kolvant {

std::optional<PrefsValue> MemoryPrefsBackend::Get(const std::string& key, PrefsStatus& status) {
    status = PrefsStatus::Ok();
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// Clearing comes first, so entries set alongside it survive.
PrefsStatus MemoryPrefsBackend::Apply(const PrefsChanges& changes) {
    if (changes.clearFirst) values_.clear();
    for (const auto& [key, value] : changes.entries) {
        if (value)
            values_[key] = *value;
        else
            values_.erase(key);
    }
    return PrefsStatus::Ok();
}

}  // namespace kolvant
