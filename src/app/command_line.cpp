/*
 * Binds each option to a field of the caller's CommandLine, or to a local, and then parses the
 * arguments in one pass. What the parse alone cannot settle follows it: the window text is split
 * into width and height, and the seed and data folder options are asked whether they were given.
 * An empty result lets the game go on, a number is the exit status.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include "app/option_checks.h"
#include "engine/core/install_paths.h"

namespace kolvant {

std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& o,
                                    std::ostream& out, std::ostream& err) {
    CLI::App cli{"Kolvant: tap left or right to throw the brick up through the gaps."};
    std::string window;
    cli.add_flag("--headless", o.headless,
                 "Run without a window, a fixed step per frame, as fast as possible");
    cli.add_option("--frames", o.frames, "Stop after N frames")->check(FrameCount());
    auto* seedOpt = cli.add_option("--seed", o.seed,
                                   "Seed of the random generator and the clock (replays a run)")
                        ->check(SeedNumber());
    auto* dataDirOpt = cli.add_option("--data-dir", o.dataDir, "Where the player's data is kept");
    cli.add_option(
        "--config-dir", o.configDir,
        std::string("Where the game's settings and templates are read from (default: beside "
                    "the program, then the XDG data directories; also $") +
            kConfigDirVariable + ")");
    cli.set_version_flag("--version", std::string("kolvant ") + KOLVANT_VERSION,
                         "Print the version and exit");
    cli.add_option("--window", window, "Window size in pixels, WxH (default 540x1170)");
    cli.add_option("--screenshot", o.screenshot,
                   "Save the last frame as a PNG file (works without a display)");
    cli.add_flag("--offline", o.offline,
                 "Act as if there were no internet: every online service fails at once");
    cli.add_flag("--autoplay", o.autoplay,
                 "Let a bot play runs from the menu: it takes the revive offers and plays again "
                 "after the results");
    // The default is not stored: without the option `mode` stays empty, which main takes as normal
    // because it compares with "color" alone.
    cli.add_option("--mode", o.mode, "Mode the bot plays: normal (default) or color")
        ->check(CLI::IsMember({"normal", "color"}));
    cli.add_option(
        "--stats", o.statsFile,
        "Write a JSON summary at exit: frames, simulatedSeconds, runs, scores (the final "
        "score of every run), deaths and revivesOffered");
    AddServerOption(cli, o.server);
    cli.add_flag("--showcase", o.showcase,
                 "Show the drawing showcase (sprites, glow, text, effects) instead of the game");
    // `excludes` finds the other option by name, so --autoplay has to be added before this.
    cli.add_option("--replay", o.replayFile,
                   "Play a run record (with --stats, the replayed run's stats); the exit status "
                   "is 1 when the replay does not reach the record's ending")
        ->excludes("--autoplay");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version requests arrive here as exceptions too; `exit` prints those to `out`
        // and returns 0, while real errors go to `err` with a nonzero status.
        return cli.exit(e, out, err);
    }
    // Left out, the option keeps the width and height already in `o`.
    if (!window.empty()) {
        if (const std::string wrong = ParseWindowSize(window, o.width, o.height); !wrong.empty()) {
            err << "--window: " << wrong << "\n";
            return 2;
        }
    }
    // The seed's default is 0, so its value cannot tell whether one was given; main fixes the
    // clock only when it was.
    o.seeded = static_cast<bool>(*seedOpt);
    o.dataDirGiven = dataDirOpt->count() > 0;
    return std::nullopt;
}

}  // namespace kolvant
