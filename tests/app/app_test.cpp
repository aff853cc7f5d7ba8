// The command line, run as a player or a script would run it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "run/run_record.h"

namespace {

namespace fs = std::filesystem;

// The exit status, and what was printed when `output` is given.
int RunKolvant(const std::string& args, const fs::path* output = nullptr) {
    // Without `output` the text is thrown away. With it, both streams land in that file, because
    // `2>&1` comes after the redirect, so messages written to stderr can be compared as well.
    const std::string sink = output ? output->string() : std::string("/dev/null");
    // The shell splits `args` into words, which is how one string carries several options with
    // their values.
    const std::string cmd = std::string(KOLVANT_BINARY) + " " + args + " >" + sink + " 2>&1";
    const int raw = std::system(cmd.c_str());
    // `system` returns a wait status, not the exit status itself, so it has to be unpacked. -1
    // stands for a command that did not exit normally; a real exit status lies between 0 and 255,
    // so the two cannot be confused.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Every run keeps its data in the test's own folder, never the player's.
int RunGame(const std::string& args, const fs::path& dataDir) {
    // A test that passes its own `--data-dir` calls RunKolvant directly instead, so that the
    // option appears once.
    return RunKolvant("--data-dir " + dataDir.string() + " " + args);
}

// Gives an empty string when the file cannot be opened, so a comparison with expected text fails
// instead of throwing.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own temporary folder, named after the random seed and the test. The test
// name keeps tests that run at the same time in separate processes from sharing saves, stats or
// pictures.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kolvant_app_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    // Runs after a failed assertion too, so the files a test leaves behind go with its folder.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Checks the shape of the stats file and the fixed time step: 50 frames of 0.01 s must add up to
// 0.5 simulated seconds, however long the process really took.
TEST_F(AppTest, HeadlessRunWritesStatsForItsFrames) {
    const fs::path stats = dir / "stats.json";
    ASSERT_EQ(RunGame("--headless --frames 50 --seed 3 --stats " + stats.string(), dir), 0);
    std::ifstream in(stats);
    // `parse` throws on a missing or malformed file, which the test framework reports as a failure
    // of this test.
    const auto j = nlohmann::json::parse(in);
    EXPECT_EQ(j["frames"], 50);
    EXPECT_NEAR(j["simulatedSeconds"].get<double>(), 0.5, 1e-3);  // a fixed 1/100 s per frame
    for (const char* key : {"runs", "scores", "deaths", "revivesOffered"})
        EXPECT_TRUE(j.contains(key)) << key;
}

// The same seed must give the same stats twice. The whole documents are compared, so a stats field
// that depended on real time or on a file path would break this test.
TEST_F(AppTest, SeededAutoplayStatsComeFromTheGameAndReplay) {
    auto play = [this](const std::string& name) {
        const fs::path stats = dir / name;
        // Each play starts from an empty data folder. With a shared one, the second play would
        // start from the preferences and replays the first had saved, and the two would no longer
        // begin alike.
        const fs::path data = dir / (name + ".data");
        fs::create_directories(data);
        EXPECT_EQ(
            RunGame("--headless --frames 6000 --seed 3 --autoplay --stats " + stats.string(), data),
            0);
        std::ifstream in(stats);
        return nlohmann::json::parse(in);
    };
    const auto first = play("first.json");
    const auto second = play("second.json");
    EXPECT_EQ(first, second);
    // The bot reached the game scene and played: a death, or a score still running.
    EXPECT_GE(first["deaths"].get<int>() + first["runs"].get<int>(), 1) << first.dump();
    // A finished run adds one score, so the list and the counter must agree.
    EXPECT_EQ(first["scores"].size(), first["runs"].get<size_t>());
    // Deaths may outnumber finished runs, since a revive lets a run go on after a death: one run
    // revived once and then ended counts two deaths and one score.
    EXPECT_GE(first["deaths"].get<int>(), first["runs"].get<int>());
}

// A run the bot played is kept in the data folder's replays, and another process plays it back
// to the same ending; the same record with one tap's side changed does not get there.
TEST_F(AppTest, AKeptRunReplaysInAnotherProcess) {
    // 20000 frames are 200 simulated seconds, time for the bot to finish at least one run. The
    // check on `scores` below stops the test early if it did not, as the record looked for next
    // comes from a finished run.
    const fs::path stats = dir / "played.json";
    ASSERT_EQ(
        RunGame("--headless --frames 20000 --seed 5 --autoplay --stats " + stats.string(), dir), 0);
    std::ifstream in(stats);
    const auto played = nlohmann::json::parse(in);
    ASSERT_GE(played["scores"].size(), 1u) << played.dump();
    const fs::path record = dir / "replays" / "last_0.kvrun";
    ASSERT_TRUE(fs::exists(record));
    EXPECT_TRUE(fs::exists(dir / "replays" / "best_normal.kvrun"));

    // The replay is given the record by its path and no data folder, so the ending has to come
    // from the record itself.
    const fs::path replayed = dir / "replayed.json";
    ASSERT_EQ(
        RunKolvant("--headless --replay " + record.string() + " --stats " + replayed.string()), 0);
    std::ifstream rin(replayed);
    const auto r = nlohmann::json::parse(rin);
    EXPECT_EQ(r["runs"], 1);
    EXPECT_EQ(r["scores"][0], played["scores"][0]);
    // -1 means that no step of the replay differed from the record; otherwise the field would name
    // a step.
    EXPECT_EQ(r["divergedAtStep"], -1);

    // The side of one tap well into the run changed.
    kolvant::RunRecord run;
    // Filled by the load and save calls when they fail, and printed with the assertion.
    std::string error;
    ASSERT_TRUE(kolvant::LoadRunRecord(record.string(), run, error)) << error;
    // Counts taps only: the increment stands after the kind check, so other events do not move it.
    // At the twentieth tap `1 - e.value` turns side 0 into 1 or 1 into 0. Counting goes on past
    // 20, so exactly one event is changed.
    size_t taps = 0;
    for (auto& frame : run.frames)
        for (auto& e : frame.events)
            if (e.kind == kolvant::RunEventKind::Tap && ++taps == 20) e.value = 1 - e.value;
    // With fewer than 20 taps nothing would have been altered, and the replay below would be of
    // the same run.
    ASSERT_GE(taps, 20u);
    const fs::path altered = dir / "altered.kvrun";
    ASSERT_TRUE(kolvant::SaveRunRecord(altered.string(), run, error)) << error;
    // The altered file is still well formed, so it loads and is played. Exactly 1 is expected,
    // which tells a reported mismatch from a crash.
    EXPECT_EQ(RunKolvant("--headless --replay " + altered.string()), 1);
}

TEST_F(AppTest, ScreenshotNeedsNoDisplay) {
    const fs::path shot = dir / "shot.png";
    ASSERT_EQ(RunGame("--headless --frames 3 --window 270x585 --screenshot " + shot.string(), dir),
              0);
    std::ifstream in(shot, std::ios::binary);
    // Zeroed first, so a file shorter than eight bytes compares as different text instead of
    // leaving unset bytes to be read.
    char magic[8] = {};
    in.read(magic, 8);
    // A PNG file begins with one non-text byte followed by the letters PNG, hence the comparison
    // from the second byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    // Over a file-size limit the write fails whole: the earlier picture stays as it was.
    const fs::path kept = dir / "kept.png";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // program starts.
    std::ofstream(kept) << "the earlier picture";
    // The parentheses keep the size limit inside a subshell, away from the test process and later
    // commands; `exec` then puts the program in the subshell's place with the limit still in
    // force.
    const std::string limited = "(ulimit -f 2; exec " + std::string(KOLVANT_BINARY) +
                                " --data-dir " + dir.string() +
                                " --headless --frames 3 --window 270x585 --screenshot " +
                                kept.string() + ") >/dev/null 2>&1";
    const int raw = std::system(limited.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << "killed by the limit";
    // Writing past the limit raises a signal that by default ends the process. A plain 1 shows
    // that the program outlived it and reported the failed write itself.
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(ReadAll(kept), "the earlier picture");
    // `rfind` with position 0 asks whether the name starts with "kept.png.". That finds partly
    // written files beside the picture, while "kept.png" itself lacks the last dot and passes.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind("kept.png.", 0), std::string::npos)
            << entry.path() << " left behind";
}

TEST_F(AppTest, BadOptionsFailWithoutRunning) {
    // Covers a size with one side, a size without numbers, an unknown mode, a negative count and
    // an unknown option. Any non-zero status will do here; the next test checks the wording.
    for (const char* args :
         {"--window 540", "--window axb", "--mode fast", "--frames -2", "--nope"})
        EXPECT_NE(RunGame(std::string("--headless ") + args, dir), 0) << args;
    EXPECT_EQ(RunGame("--help", dir), 0);
    // A stats file that cannot be written is a failure, not a silent success.
    EXPECT_NE(
        RunGame("--headless --frames 1 --stats " + (dir / "missing" / "stats.json").string(), dir),
        0);
}

// Each message must name the option, say what is wrong with its value, and stand alone on the
// first line of the output.
TEST_F(AppTest, BadOptionsSayWhatIsWrongInOneLine) {
    const fs::path file = dir / "notes.txt";
    std::ofstream(file) << "not a folder\n";
    struct Case {
        std::string args;
        std::string message;
    };
    // Shared by the first two cases: the data folder may be the file itself or a folder beneath
    // it, and both are refused for the same reason.
    const std::string notFolder = file.string() + " is a file, not a folder";
    const Case cases[] = {
        {"--data-dir " + file.string(),
         "--data-dir: " + notFolder + ": give a folder for the player's data"},
        {"--data-dir " + (file / "saves").string(),
         "--data-dir: the folder " + (file / "saves").string() + " cannot be made: " + notFolder},
        {"--frames -5",
         "--frames: the number of frames cannot be negative: give a whole number, 0 or more"},
        {"--frames ten",
         "--frames: \"ten\" is not a whole number: give the number of frames, 0 or more"},
        {"--frames 99999999999", "--frames: 99999999999 is too large: at most 2147483647"},
        {"--seed -1", "--seed: the seed cannot be negative: give a whole number, 0 or more"},
        {"--server http://example.com",
         "--server: Plain http is only for this machine; the server address must use https"},
        {"--server example.com", "--server: The server address is malformed"},
        {"--window 9x9", "--window: 9x9 is too small: each side must be from 100 to 16384 pixels"},
        {"--window 540x99999",
         "--window: 540x99999 is too large: each side must be from 100 to 16384 pixels"},
        {"--window 540",
         "--window: \"540\" is not a size: give width x height in pixels, for example 540x1170"},
    };
    const fs::path output = dir / "output.txt";
    for (const Case& c : cases) {
        // RunKolvant is used because some cases bring their own `--data-dir`. The frame count is
        // there so that a wrongly accepted option would give a run whose report the last check can
        // find.
        EXPECT_NE(RunKolvant("--headless --frames 5 " + c.args, &output), 0) << c.args;
        const std::string printed = ReadAll(output);
        // Only the text before the first line break is compared. If there is no break, `find`
        // gives npos and `substr` returns the whole output.
        EXPECT_EQ(printed.substr(0, printed.find('\n')), c.message) << c.args;
        EXPECT_EQ(printed.find("[error]"), std::string::npos) << "refused at once: " << printed;
        // The added line break lets one search match "frames: " at the start of any line, the
        // first included, without matching "--frames: " inside an error message.
        EXPECT_EQ(("\n" + printed).find("\nframes: "), std::string::npos) << "nothing ran";
    }
    // The refused folder options must leave the file they pointed at untouched.
    EXPECT_EQ(ReadAll(file), "not a folder\n");

    // A folder that is missing is made, and the player's data is kept there.
    const fs::path fresh = dir / "new" / "saves";
    ASSERT_EQ(RunKolvant("--headless --frames 5 --data-dir " + fresh.string()), 0);
    EXPECT_TRUE(fs::exists(fresh / "prefs.db"));
}

}  // namespace
