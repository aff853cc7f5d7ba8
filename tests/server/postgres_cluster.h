// A throwaway PostgreSQL cluster of the test program's own: initdb into a temporary folder,
// served only on a socket there, run as an unprivileged user (nobody, when the tests run as
// root). Each test takes a fresh database of it.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "backend/postgres_store.h"
#include "server/server_process.h"

namespace kolvant::testing {

class PostgresCluster {
public:
    static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

    /// The program's cluster, started at first use; nullptr when PostgreSQL is not installed
    /// or will not start (`why` says which).
    static PostgresCluster* Get(std::string* why) {
        static std::unique_ptr<PostgresCluster> cluster;
        static std::string failure;
        if (!cluster && failure.empty()) {
            auto c = std::unique_ptr<PostgresCluster>(new PostgresCluster());
            if (c->Start(&failure)) cluster = std::move(c);
        }
        if (why) *why = failure;
        return cluster.get();
    }

    ~PostgresCluster() {
        Ctl({"-m", "immediate", "stop"});
        std::filesystem::remove_all(dir_);
    }

    /// A new, empty database's address.
    std::string NewDatabase() {
        static std::atomic<int> counter{0};
        const std::string name = "kolvant_" + std::to_string(++counter);
        backend::PostgresStore admin(Address("postgres"));
        admin.Exec("CREATE DATABASE " + name);
        return Address(name);
    }

    std::string Address(const std::string& database) const {
        return "postgresql://kolvant@/" + database + "?host=" + dir_.string();
    }

private:
    bool Start(std::string* why) {
        if (!std::filesystem::exists(std::string(kBin) + "/initdb")) {
            *why = "PostgreSQL is not installed (scripts/deps.sh installs it)";
            return false;
        }
        char pattern[] = "/tmp/kolvant-pg-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        dir_ = pattern;
        if (::geteuid() == 0) {
            // The cluster refuses to run as root.
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                *why = "no unprivileged user to run PostgreSQL as";
                return false;
            }
            asUser_ = {"/usr/sbin/runuser", "-u", "nobody", "--"};
        }
        auto init = As({std::string(kBin) + "/initdb", "-D", (dir_ / "data").string(), "-A",
                        "trust", "-U", "kolvant", "-E", "UTF8", "--no-sync"});
        if (RunCommand(init).exitCode != 0) {
            *why = "initdb failed";
            return false;
        }
        if (Ctl({"-o", "-k " + dir_.string() + " -c listen_addresses=''", "-l",
                 (dir_ / "log").string(), "-w", "start"}) != 0) {
            *why = "the cluster did not start";
            return false;
        }
        return true;
    }

    int Ctl(std::vector<std::string> args) {
        if (dir_.empty()) return -1;
        std::vector<std::string> cmd = {std::string(kBin) + "/pg_ctl", "-D",
                                        (dir_ / "data").string()};
        cmd.insert(cmd.end(), args.begin(), args.end());
        return RunCommand(As(cmd)).exitCode;
    }

    std::vector<std::string> As(std::vector<std::string> cmd) const {
        cmd.insert(cmd.begin(), asUser_.begin(), asUser_.end());
        return cmd;
    }

    std::filesystem::path dir_;
    std::vector<std::string> asUser_;
};

}  // namespace kolvant::testing
