// A kolvant-server process of the test's own on loopback and an ephemeral port, on a SQLite
// file in a temporary folder; Kill() ends it at once, as a crash would.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace kolvant::testing {

class ServerProcess {
public:
    /// `db` empty: a SQLite file in `dir`.
    explicit ServerProcess(std::filesystem::path dir, std::string db = "")
        : dir_(std::move(dir)), db_(std::move(db)) {
        if (db_.empty()) db_ = "sqlite:" + (dir_ / "server.db").string();
    }
    ~ServerProcess() { Kill(); }

    const std::string& db() const { return db_; }
    std::filesystem::path dir() const { return dir_; }

    /// Starts the server and waits for the line that gives its port; false when it exits.
    /// `port` 0: any free one; a restart may ask for the port it had.
    bool Start(int port = 0, std::vector<std::string> extra = {}) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string log = (dir_ / "server.log").string();
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        std::vector<std::string> args = {KOLVANT_SERVER_BINARY,
                                         "--db",
                                         db(),
                                         "--listen",
                                         "127.0.0.1:" + std::to_string(port),
                                         "--hash-cost",
                                         "minimum",
                                         "--threads",
                                         "4",
                                         "--signing-key",
                                         (dir_ / "kolvant-server.key").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            pid_ = -1;
            return false;
        }
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        const auto colon = line.rfind(':');
        if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
            Kill();
            return false;
        }
        port_ = std::stoi(line.substr(colon + 1));
        return true;
    }

    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    /// Asks the server to stop and returns its exit status.
    int Stop() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(10);
        client.set_read_timeout(30);
        return client;
    }

    int port() const { return port_; }
    std::string Log() const {
        std::ifstream in(dir_ / "server.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path dir_;
    std::string db_;
    pid_t pid_ = -1;
    int port_ = 0;
};

struct CommandResult {
    int exitCode = -1;
    std::string out;
};

/// Runs a program (the first of `args`, a full path) and collects its standard output.
inline CommandResult RunCommand(std::vector<std::string> args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    CommandResult result;
    if (rc != 0) {
        close(out[0]);
        return result;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

/// Runs kolvant-server with `args` (an operator command).
inline CommandResult RunServerCommand(std::vector<std::string> args) {
    args.insert(args.begin(), KOLVANT_SERVER_BINARY);
    return RunCommand(std::move(args));
}

}  // namespace kolvant::testing
