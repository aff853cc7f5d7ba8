// Where the game's shipped files (settings, templates) are found at run time: beside the
// program first, then in the XDG data directories. Nothing points into the source checkout, so a
// copied or installed program finds its files the same way a build tree does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kolvant {

/// A developer's override of the config folder (the game's --config-dir wins over it).
inline constexpr const char* kConfigDirVariable = "KOLVANT_CONFIG_DIR";
/// The file whose presence marks a config folder.
inline constexpr const char* kSettingsFileName = "kolvant.json";

/// The folder of the running program; empty when the system cannot tell.
std::filesystem::path ProgramDir();

/// The folders searched, best first: `override`, $KOLVANT_CONFIG_DIR, <program>/../share/kolvant
/// (an installed tree), the share/kolvant of the build tree the program sits in,
/// $XDG_DATA_HOME/kolvant, then each of $XDG_DATA_DIRS/kolvant.
std::vector<std::filesystem::path> ConfigDirCandidates(const std::string& override,
                                                       const std::filesystem::path& programDir);

/// The config folder: an override as given (a developer's typo should show, not fall through),
/// else the first candidate that holds the settings file, else the installed place so the
/// missing file is reported where it belongs.
std::filesystem::path FindConfigDir(const std::string& override = {});

}  // namespace kolvant
