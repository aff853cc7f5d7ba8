/*
 * Supplies the key that signs tokens: an existing file is read, a missing one is created from
 * random bytes. An existing file is refused unless its size, owner and mode fit, and it is not
 * rewritten.
 */
#include "server/signing_key.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backend/sessions.h"

namespace kolvant::server {

namespace {

std::optional<std::string> Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> LoadOrCreateSigningKey(const std::string& path, std::string* error) {
    constexpr size_t size = backend::Sessions::KeySize;
    if (sodium_init() < 0) return Fail(error, "no random source");
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Just a missing file leads to a new key. Other failures, such as a link at `path`
    // (O_NOFOLLOW), end in the read error below.
    if (fd < 0 && errno == ENOENT) {
        std::string key(size, '\0');
        randombytes_buf(key.data(), size);
        // O_EXCL makes this fail if another process has created the file since the first open, so
        // its key is not overwritten.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return Fail(error, "cannot create " + path + ": " + std::strerror(errno));
        const bool written =
            ::write(fd, key.data(), size) == static_cast<ssize_t>(size) && ::fsync(fd) == 0;
        ::close(fd);
        // A partial file left behind would be refused at the next start.
        if (!written) {
            ::unlink(path.c_str());
            return Fail(error, "cannot write " + path);
        }
        return key;
    }
    if (fd < 0) return Fail(error, "cannot read " + path + ": " + std::strerror(errno));
    struct stat st {};
    std::string key(size, '\0');
    const bool read =
        ::fstat(fd, &st) == 0 && ::read(fd, key.data(), size) == static_cast<ssize_t>(size);
    ::close(fd);
    // The size is compared as well, because reading `size` bytes from a longer file would succeed.
    if (!read || st.st_size != static_cast<off_t>(size))
        return Fail(error, path + " is not a signing key");
    if (st.st_uid != ::geteuid()) return Fail(error, path + " belongs to another user");
    // 077 covers the group and other bits: 0640 leaves 040 and is refused, 0600 leaves 0.
    if ((st.st_mode & 077) != 0)
        return Fail(error, path + " may be read by others; make it owner-only (chmod 600)");
    return key;
}

}  // namespace kolvant::server
