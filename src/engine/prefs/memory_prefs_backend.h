// Preferences kept in memory only: tests, and the fallback when no file can be used.
#pragma once

#include "engine/prefs/prefs_backend.h"

namespace kolvant {

class MemoryPrefsBackend final : public PrefsBackend {
public:
    std::optional<PrefsValue> Get(const std::string& key, PrefsStatus& status) override;
    PrefsStatus Apply(const PrefsChanges& changes) override;
    PrefsStatus Flush() override { return PrefsStatus::Ok(); }
    std::string Describe() const override { return "memory"; }

    const std::map<std::string, PrefsValue>& values() const { return values_; }

private:
    std::map<std::string, PrefsValue> values_;
};

}  // namespace kolvant
