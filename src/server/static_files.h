// Files of a folder served as they are (the browser build of the game, for one): GET and HEAD
// only, nothing outside the folder, not even through a link.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace httplib {
class Server;
}

namespace kolvant::server {

/// The file a request path names under `root` (already canonical), or nothing when it is
/// missing, not a regular file, or outside `root` once every link and ".." is resolved. "/" and
/// folders name their index.html.
std::optional<std::filesystem::path> ResolveStaticPath(const std::filesystem::path& root,
                                                       const std::string& requestPath);

/// The Content-Type for a file name, by its extension.
std::string StaticContentType(const std::filesystem::path& file);

/// Serves `folder`'s files for every GET that no route before it answered. False (with
/// `error`) when the folder is not a readable directory.
bool InstallStaticFiles(httplib::Server& http, const std::filesystem::path& folder,
                        std::string& error);

}  // namespace kolvant::server
