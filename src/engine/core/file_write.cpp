/*
 * Replaces files in one step, so that a reader finds the old content or the new, and looks after
 * the paths SQLite databases live at. A write goes to a temporary file, which is synced and
 * renamed over the target before the folder is synced too. The remaining functions make owner-only
 * folders, turn a path into a SQLite URI, and move a database aside together with its write-ahead
 * log.
 */
#include "engine/core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

namespace kolvant {

namespace fs = std::filesystem;

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    // A write may take only part of the bytes, so the loop goes on from where it stopped; a signal
    // before any byte was written just repeats the call.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // A zero return sets no errno, and the caller builds its message from errno.
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Makes the rename itself durable.
void SyncFolder(const fs::path& dir) {
    // A bare file name has an empty parent path, which means the current folder.
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void IgnoreFileSizeSignal() {
#ifdef SIGXFSZ
    // The signal's default action ends the process; once ignored, a write past the size limit
    // fails with an errno instead.
    struct sigaction current {};
    // A handler someone else installed is theirs to keep.
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes, std::string& error,
                         fs::perms mode) {
    IgnoreFileSizeSignal();
    // Kept in the target's own folder because rename cannot cross file systems; the process id
    // keeps two processes off each other's temporary file.
    const fs::path temp = path.string() + ".tmp-" + std::to_string(::getpid());
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        error = std::string("could not create ") + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    std::string failed;
    int err = 0;
    if (!WriteAll(fd, bytes)) {
        failed = "write";
        // Saved at once, since the close and unlink below may overwrite errno.
        err = errno;
    } else if (::fsync(fd) != 0) {
        failed = "sync";
        err = errno;
    }
    if (::close(fd) != 0 && failed.empty()) {
        failed = "close";
        err = errno;
    }
    if (failed.empty() && ::rename(temp.c_str(), path.c_str()) != 0) {
        failed = "rename";
        err = errno;
    }
    if (!failed.empty()) {
        error = failed + " of " + temp.string() + " failed: " + std::strerror(err);
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(path.parent_path());
    return true;
}

bool CreatePrivateDirectories(const fs::path& dir, std::error_code& ec) {
    ec.clear();
    std::vector<fs::path> missing;
    // Climbs from the deepest folder to the first one that exists: with only a present, a/b/c
    // collects a/b/c, then a/b, and the loop below creates them in reverse.
    for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        if (ec) return false;
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another process may have made the folder meanwhile; the check
        // at the end still rejects a plain file of that name.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            ec = std::error_code(errno, std::generic_category());
            return false;
        }
    }
    if (!fs::is_directory(dir, ec)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

std::string SqliteFileUri(const fs::path& file) {
    std::string out = "file:";
    std::error_code ec;
    const fs::path full = fs::absolute(file, ec);
    for (unsigned char c : (ec ? file : full).string()) {
        // Other bytes are escaped, as ? or # would end the path part of the URI: "/a b?" becomes
        // "file:/a%20b%3F".
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
    return buffer;
}

bool MoveDatabaseAside(const std::filesystem::path& file, const std::string& tag,
                       std::filesystem::path& movedTo, std::string& error) {
    namespace fs = std::filesystem;
    const std::string base = file.string() + "." + tag + "-" + UtcStamp();
    fs::path target = base;
    std::error_code ec;
    // Tries base, base-1, base-2 and so on, until neither the file nor its log would land on an
    // existing one.
    for (int n = 1; fs::exists(target, ec) || fs::exists(target.string() + "-wal", ec); ++n)
        target = base + "-" + std::to_string(n);
    fs::rename(file, target, ec);
    if (ec) {
        error = "could not move it aside: " + ec.message();
        return false;
    }
    // The log can hold commits not yet in the main file, and SQLite finds it by name, so it takes
    // the new name too. The -shm file is only an index that SQLite rebuilds from the log.
    const fs::path wal = file.string() + "-wal";
    if (fs::exists(wal, ec)) fs::rename(wal, target.string() + "-wal", ec);
    fs::remove(file.string() + "-shm", ec);
    movedTo = target;
    return true;
}

}  // namespace kolvant
