// The monkey outside the suite: any number of seeds, each for a number of frames, until a time
// limit; stops at the first broken invariant with its report (the seed and frame replay it).
//   kolvant_monkey [--seed S | --first S --seeds N] [--frames N] [--minutes M] [--shots DIR]
//                  [--never-answer] [--rule NAME]... [--trace]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "monkey/monkey.h"

namespace {

// Turns the command line into one MonkeyOptions and a range of seeds, then calls RunMonkey for one
// seed after another in ascending order. The runs share the same options apart from the seed, and
// each report is printed before its outcome is judged. The exit status carries the result to a
// calling script: 0 when no run failed, 1 at the first failed run, 2 for arguments it can't use.
int Usage() {
    std::fprintf(
        stderr,
        "usage: kolvant_monkey [--seed S | --first S --seeds N] [--frames N] [--minutes M]\n"
        "                      [--shots DIR] [--never-answer] [--rule NAME]... [--trace]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a value already in the environment, so a caller can still pick a real
    // audio driver. Both must be in place before an engine opens its audio.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    kolvant::Log::SetConsoleEnabled(false);

    kolvant::testing::MonkeyOptions options;
    unsigned long first = 1, seeds = 1;
    double minutes = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag that needs a value but stands last matches no branch and ends in Usage, so
        // argv[++i] stays within the arguments.
        const bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue) {
            first = std::strtoul(argv[++i], nullptr, 10);
            // The order of flags counts: "--seeds 5 --seed 7" plays seed 7 alone, while "--seed 7
            // --seeds 5" plays 7 to 11.
            seeds = 1;
        } else if (arg == "--first" && hasValue) {
            first = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--seeds" && hasValue) {
            seeds = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--frames" && hasValue) {
            options.frames = std::strtoll(argv[++i], nullptr, 10);
        } else if (arg == "--minutes" && hasValue) {
            minutes = std::strtod(argv[++i], nullptr);
        } else if (arg == "--shots" && hasValue) {
            options.shotDir = argv[++i];
        } else if (arg == "--rule" && hasValue) {
            options.rules.emplace_back(argv[++i]);
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--never-answer") {
            options.neverAnswer = true;
        } else {
            return Usage();
        }
    }
    // Text that is no number parses as 0, so "--seeds x" is refused here instead of ending as a
    // success with no run.
    if (options.frames <= 0 || seeds == 0) return Usage();

    const auto start = std::chrono::steady_clock::now();
    double played = 0, flight = 0;
    int ran = 0;
    for (unsigned long seed = first; seed < first + seeds; ++seed) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Checked only between seeds, so a run under way is finished even past the limit. The
        // default of -1 means no limit.
        if (minutes > 0 && elapsed >= minutes * 60) break;
        options.seed = static_cast<uint32_t>(seed);
        const kolvant::testing::MonkeyResult result = kolvant::testing::RunMonkey(options);
        played += result.gameSeconds;
        flight += result.flightSeconds;
        ++ran;
        std::printf("%s\n", result.Report().c_str());
        // Flushed so that this report is out even if the next seed crashes the process.
        std::fflush(stdout);
        if (!result.ok()) return 1;
    }
    std::printf("monkey: %d seeds, %.1f s of play (%.1f s in flight), every invariant held\n", ran,
                played, flight);
    return 0;
}
