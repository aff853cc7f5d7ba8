// The command line, run as a player or a script would run it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Every run keeps its data in the test's own folder, never the player's.
int RunGame(const std::string& args, const fs::path& dataDir) {
    const std::string cmd = std::string(KOLVANT_BINARY) + " --data-dir " + dataDir.string() + " " +
                            args + " >/dev/null 2>&1";
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kolvant_app_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(AppTest, HeadlessRunWritesStatsForItsFrames) {
    const fs::path stats = dir / "stats.json";
    ASSERT_EQ(RunGame("--headless --frames 50 --seed 3 --stats " + stats.string(), dir), 0);
    std::ifstream in(stats);
    const auto j = nlohmann::json::parse(in);
    EXPECT_EQ(j["frames"], 50);
    EXPECT_NEAR(j["simulatedSeconds"].get<double>(), 0.5, 1e-3);  // a fixed 1/100 s per frame
    for (const char* key : {"runs", "scores", "deaths", "revivesOffered"}) EXPECT_TRUE(j.contains(key)) << key;
}

TEST_F(AppTest, SeededAutoplayStatsComeFromTheGameAndReplay) {
    auto play = [this](const std::string& name) {
        const fs::path stats = dir / name;
        const fs::path data = dir / (name + ".data");
        fs::create_directories(data);
        EXPECT_EQ(RunGame("--headless --frames 6000 --seed 3 --autoplay --stats " + stats.string(), data), 0);
        std::ifstream in(stats);
        return nlohmann::json::parse(in);
    };
    const auto first = play("first.json");
    const auto second = play("second.json");
    EXPECT_EQ(first, second);
    // The bot reached the game scene and played: a death, or a score still running.
    EXPECT_GE(first["deaths"].get<int>() + first["runs"].get<int>(), 1) << first.dump();
    EXPECT_EQ(first["scores"].size(), first["runs"].get<size_t>());
    EXPECT_GE(first["deaths"].get<int>(), first["runs"].get<int>());
}

TEST_F(AppTest, ScreenshotNeedsNoDisplay) {
    const fs::path shot = dir / "shot.png";
    ASSERT_EQ(RunGame("--headless --frames 3 --window 270x585 --screenshot " + shot.string(), dir), 0);
    std::ifstream in(shot, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST_F(AppTest, BadOptionsFailWithoutRunning) {
    for (const char* args : {"--window 540", "--window axb", "--mode fast", "--frames -2", "--nope"})
        EXPECT_NE(RunGame(std::string("--headless ") + args, dir), 0) << args;
    EXPECT_EQ(RunGame("--help", dir), 0);
    // A stats file that cannot be written is a failure, not a silent success.
    EXPECT_NE(RunGame("--headless --frames 1 --stats " + (dir / "missing" / "stats.json").string(), dir),
              0);
}

}  // namespace
