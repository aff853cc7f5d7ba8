// Whole games against a whole server on loopback: a headless game process in its own data
// folder, and a kolvant-server of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "server/server_process.h"

namespace kolvant::e2e {

namespace fs = std::filesystem;
using nlohmann::json;

// Enough frames for two runs of the bot, whatever the server's answers cost.
constexpr int kFrames = 20000;

// A missing, empty or malformed file gives a discarded value instead of an exception, so the
// failure shows where the caller uses the result.
inline json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in, nullptr, false);
}

// A file that can't be opened reads as an empty string, so a log can be printed in a failure
// message even if the game wrote none.
inline std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Counts occurrences, not lines: the search resumes one character after the last match, so two
// matches on one line count as 2, and "aa" is found twice in "aaa".
inline int CountLines(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

/// One game process: headless, autoplaying, in its own data folder; its output to a file.
class Game {
public:
    // Starts the process and returns without waiting for it. A failed start isn't thrown but shows
    // as -1 from Wait().
    Game(fs::path dir, std::string server, uint32_t seed, std::vector<std::string> extra = {},
         int frames = kFrames)
        : dir_(std::move(dir)) {
        // The folder must exist before the spawn, because opening the log creates the file but not
        // its parent folders.
        fs::create_directories(dir_);
        std::vector<std::string> args = {KOLVANT_BINARY,
                                         "--headless",
                                         "--autoplay",
                                         "--server",
                                         server,
                                         "--data-dir",
                                         (dir_ / "data").string(),
                                         "--seed",
                                         std::to_string(seed),
                                         "--frames",
                                         std::to_string(frames),
                                         "--stats",
                                         (dir_ / "stats.json").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // These pointers lead into the strings of args, so args must be complete by now and stay
        // unchanged until the spawn returns.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (dir_ / "game.log").string();
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // Must follow the open: stderr then shares stdout's file and write position, so the two
        // streams don't overwrite each other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // posix_spawn returns an error number, and the pid is unspecified after a failure.
        // Resetting it keeps the destructor from signalling an unrelated process.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // A failed ASSERT leaves the test with the game still running. It is killed here and then
    // reaped, so that no zombie stays behind.
    ~Game() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    /// The exit status.
    int Wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        // Once reaped, the pid may be given to another process, so it is forgotten. A second
        // Wait() returns -1.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    json Stats() const { return ReadJson(dir_ / "stats.json"); }
    std::string Log() const { return ReadText(dir_ / "game.log"); }
    fs::path DataDir() const { return dir_ / "data"; }
    fs::path SessionFile() const { return dir_ / "data" / "session.json"; }
    json Session() const { return ReadJson(SessionFile()); }

private:
    fs::path dir_;
    pid_t pid_ = -1;
};

class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid keeps test processes running side by side apart. A parameterized test's name
        // contains a slash, which makes this a nested folder.
        dir = fs::temp_directory_path() /
              ("kolvant_e2e_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The server isn't started here, so that tests can choose its arguments or leave it down.
        server = std::make_unique<testing::ServerProcess>(dir);
        normalBoard = ReadJson(KOLVANT_SETTINGS_FILE)["leaderboards"]["normalPublicKey"];
    }
    void TearDown() override {
        // The server goes first, since it was given this folder to work in.
        server.reset();
        fs::remove_all(dir);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(server->port()); }

    // An empty token sends no Authorization header at all, which is how the tests ask as nobody.
    httplib::Result Get(const std::string& path, const std::string& token) {
        auto client = server->Client();
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        return client.Get(path, headers);
    }

    fs::path dir;
    std::unique_ptr<testing::ServerProcess> server;
    std::string normalBoard;
};

}  // namespace kolvant::e2e
