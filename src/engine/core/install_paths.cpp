/*
 * Builds an ordered list of folders from the argument, the environment and the program's own
 * location, then picks the first that holds the settings file. Nothing is cached, so each call
 * reads the environment and the disk afresh.
 */
#include "engine/core/install_paths.h"

#include <cstdlib>
#include <sstream>

namespace kolvant {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolder = "kolvant";
// Test programs sit a few folders below their build tree's root.
constexpr int kBuildTreeDepth = 4;

// An unset variable and an empty one look the same to callers; a string must not be built from the
// null that getenv returns.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The base-directory convention ignores relative entries.
bool Usable(const std::string& dir) {
    return !dir.empty() && dir.front() == '/';
}

// The error_code overload does not throw: a path that cannot be examined counts as absent.
bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

}  // namespace

fs::path ProgramDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

std::vector<fs::path> ConfigDirCandidates(const std::string& override, const fs::path& programDir) {
    std::vector<fs::path> dirs;
    if (!override.empty()) dirs.emplace_back(override);
    if (const std::string env = Env(kConfigDirVariable); !env.empty()) dirs.emplace_back(env);
    if (!programDir.empty()) {
        // A program in /opt/game/bin gives /opt/game/share/kolvant.
        dirs.push_back(programDir.parent_path() / "share" / kAppFolder);
        // A build tree stages its files in <build>/share/kolvant, whichever folder of it the
        // program was built into; CMakeCache.txt marks the tree's root.
        fs::path dir = programDir;
        // Counts 0 to 4, so the program's own folder and up to four above it are checked.
        for (int i = 0; i <= kBuildTreeDepth && !dir.empty(); ++i, dir = dir.parent_path()) {
            if (Exists(dir / "CMakeCache.txt")) {
                dirs.push_back(dir / "share" / kAppFolder);
                break;
            }
            // The root is its own parent, so without this it would be checked again.
            if (dir == dir.root_path()) break;
        }
    }
    if (const std::string home = Env("XDG_DATA_HOME"); Usable(home))
        dirs.push_back(fs::path(home) / kAppFolder);
    else if (const std::string h = Env("HOME"); !h.empty())
        dirs.push_back(fs::path(h) / ".local" / "share" / kAppFolder);
    std::string dataDirs = Env("XDG_DATA_DIRS");
    if (dataDirs.empty()) dataDirs = "/usr/local/share/:/usr/share/";
    // Empty entries, as in "/a::/b", come out as empty strings and are dropped by Usable.
    std::stringstream list(dataDirs);
    for (std::string dir; std::getline(list, dir, ':');)
        if (Usable(dir)) dirs.push_back(fs::path(dir) / kAppFolder);
    return dirs;
}

fs::path FindConfigDir(const std::string& override) {
    if (!override.empty()) return override;
    if (const std::string env = Env(kConfigDirVariable); !env.empty()) return env;
    const fs::path programDir = ProgramDir();
    const auto dirs = ConfigDirCandidates({}, programDir);
    for (const auto& dir : dirs)
        if (Exists(dir / kSettingsFileName)) return dir;
    // Both overrides have returned by now, so the front is the program's share folder, or a data
    // directory when ProgramDir came back empty.
    return dirs.empty() ? fs::path() : dirs.front();
}

}  // namespace kolvant
