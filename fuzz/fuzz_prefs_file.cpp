// The preferences file as found on disk: any bytes open as a store (moved aside when damaged,
// read into memory when it cannot be written), and reading and writing it never crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/sqlite_prefs_backend.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kolvant::Log::SetConsoleEnabled(false);
    static const fs::path dir =
        fs::temp_directory_path() / ("kolvant-fuzz-prefs-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    {
        std::ofstream out(dir / "prefs.db", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto backend = kolvant::SqlitePrefsBackend::Open(dir / "prefs.db");
    kolvant::PrefsStatus status;
    for (const char* key : {"NormalScore", "UserName", "Money", "Sensitivity"})
        (void)backend->Get(key, status);
    kolvant::PrefsChanges changes;
    changes.entries["Money"] = kolvant::PrefsValue(int32_t{7});
    (void)backend->Apply(changes);
    backend.reset();
    fs::remove_all(dir, ec);
    return 0;
}
