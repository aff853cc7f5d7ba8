// Files the game writes are written whole or not at all, and a full disk or a file-size
// limit is a failed write the caller reports, never a killed process.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace kolvant {

/// Writes `bytes` to a temporary file beside `path`, syncs it and renames it over `path`, so
/// a reader sees the old file or the new one, never a part. False, with `error` saying why,
/// when any step fails; `path` is then as it was and no temporary file is left.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string& error,
                         std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write);

/// A file-size limit kills a process by default when a write crosses it; with the signal
/// ignored the write fails instead. Safe to call more than once.
void IgnoreFileSizeSignal();

/// Like create_directories, but each folder it makes is the owner's alone (0700). Folders that
/// already exist keep their mode.
bool CreatePrivateDirectories(const std::filesystem::path& dir, std::error_code& ec);

/// The current UTC time as 20261224T213000Z, for the names of files kept aside.
std::string UtcStamp();

/// Moves a database file and its write-ahead log aside as `<file>.<tag>-<UTC time>` (numbered
/// when that name is taken); the shared-memory index, only a cache of the log, is removed.
/// False, with `error` saying why, when the file could not be moved.
bool MoveDatabaseAside(const std::filesystem::path& file, const std::string& tag,
                       std::filesystem::path& movedTo, std::string& error);

/// `file` as an absolute SQLite file: URI, for options such as ?mode=ro.
std::string SqliteFileUri(const std::filesystem::path& file);

}  // namespace kolvant
