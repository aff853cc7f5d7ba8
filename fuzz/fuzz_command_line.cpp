// The command line: any arguments either start the game with values in their ranges or stop
// it with a status and a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/option_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"kolvant"};
    std::string arg;
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    if (!arg.empty()) args.push_back(arg);
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());

    kolvant::CommandLine line;
    std::ostringstream out, err;
    const auto status =
        kolvant::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), line, out, err);
    if (status) {
        if (*status != 0 && err.str().empty()) std::abort();  // a refusal says why
        return 0;
    }
    if (line.width < kolvant::kMinWindowSide || line.width > kolvant::kMaxWindowSide ||
        line.height < kolvant::kMinWindowSide || line.height > kolvant::kMaxWindowSide)
        std::abort();
    if (line.frames < -1) std::abort();
    if (!line.mode.empty() && line.mode != "normal" && line.mode != "color") std::abort();
    return 0;
}
