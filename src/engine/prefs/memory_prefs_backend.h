// Preferences kept in memory only: tests, and the fallback when no file can be used.
#pragma once

#include "engine/prefs/prefs_backend.h"

namespace kolvant {

class MemoryPrefsBackend final : public PrefsBackend {
public:
    /// `standsInForAFile`: the fallback for a file that could not be used.
    explicit MemoryPrefsBackend(bool standsInForAFile = false) : standsIn_(standsInForAFile) {}

    std::optional<PrefsValue> Get(const std::string& key, PrefsStatus& status) override;
    PrefsStatus Apply(const PrefsChanges& changes) override;
    PrefsStatus Flush() override { return PrefsStatus::Ok(); }
    std::string Describe() const override { return "memory"; }
    bool StandsInForAFile() const override { return standsIn_; }

    const std::map<std::string, PrefsValue>& values() const { return values_; }

private:
    std::map<std::string, PrefsValue> values_;
    bool standsIn_ = false;
};

}  // namespace kolvant
