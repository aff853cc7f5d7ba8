// kolvant: parses the command line and runs the game loop.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "engine/core/engine.h"

using namespace kolvant;

int main(int argc, char** argv) {
    CLI::App cli{"Kolvant: tap left or right to throw the brick up through the gaps."};
    bool headless = false;
    int frames = -1;
    uint32_t seed = 0;
    std::string dataDir;
    cli.add_flag("--headless", headless, "Run without a window");
    cli.add_option("--frames", frames, "Stop after N frames");
    auto* seedOpt = cli.add_option("--seed", seed, "Seed of the random generators (replays a run)");
    cli.add_option("--data-dir", dataDir, "Where the player's data is kept");
    CLI11_PARSE(cli, argc, argv);

    EngineOptions options;
    options.headless = true;
    options.dataDir = dataDir;
    if (*seedOpt) {
        options.seeded = true;
        options.seed = seed;
        options.wallClockStart = 1'767'225'600.0 + seed;  // a fixed clock replays with the seed
    }
    Engine engine(options);
    engine.targetFrameRate = 100;
    const float dt = 1.0f / static_cast<float>(engine.targetFrameRate);
    int ran = 0;
    while (!engine.quitRequested && (frames < 0 || ran < frames)) {
        engine.Step(dt);
        ++ran;
        if (frames < 0 && ran >= 100 * 60) break;  // without a window, stop after a minute
    }
    std::printf("frames: %d\n", ran);
    return 0;
}
