// The game's command line: its options, their checks and their help.
#pragma once

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

namespace kolvant {

struct CommandLine {
    bool headless = false;
    int frames = -1;
    uint32_t seed = 0;
    bool seeded = false;
    std::string dataDir;
    bool dataDirGiven = false;
    std::string configDir;
    int width = 540;
    int height = 1170;
    std::string screenshot;
    bool offline = false;
    bool autoplay = false;
    std::string mode;
    std::string statsFile;
    std::string server;
    std::string replayFile;
    bool showcase = false;
};

/// Reads the arguments into `out`. Nothing when the game goes on; otherwise the exit status,
/// after the help, the version or what is wrong was written to `out` or `err`.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& line,
                                    std::ostream& out = std::cout, std::ostream& err = std::cerr);

}  // namespace kolvant
