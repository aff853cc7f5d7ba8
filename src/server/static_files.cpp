/*
 * Answers GET requests with files from one folder. The folder is made canonical once at
 * installation, and each request path is then resolved against it, checked to lie inside, read
 * whole into memory and sent with a type chosen by extension. A path that does not resolve and a
 * file that cannot be opened get the same 404.
 */
#include "server/static_files.h"

#include <httplib.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace kolvant::server {

namespace fs = std::filesystem;

namespace {

// Compares whole path components, not characters, so /srv/web2 is not inside /srv/web. `root` must
// be canonical.
bool Inside(const fs::path& root, const fs::path& p) {
    auto r = root.begin();
    auto q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *q != *r) return false;
    return true;
}

}  // namespace

std::optional<fs::path> ResolveStaticPath(const fs::path& root, const std::string& requestPath) {
    if (requestPath.empty() || requestPath[0] != '/' ||
        requestPath.find('\0') != std::string::npos || requestPath.find('\\') != std::string::npos)
        return std::nullopt;
    // Folds "." and ".." without touching the disk: "a/../b.js" becomes "b.js", while a leading
    // ".." that remains would climb above the root.
    fs::path relative = fs::path(requestPath.substr(1)).lexically_normal();
    if (!relative.empty() && *relative.begin() == "..") return std::nullopt;
    std::error_code ec;
    // weakly_canonical accepts a tail that does not exist. A request for "//etc/x" leaves an
    // absolute path that replaces `root` in the join, and the Inside check refuses it.
    fs::path file = fs::weakly_canonical(root / relative, ec);
    if (ec || !Inside(root, file)) return std::nullopt;
    if (fs::is_directory(file, ec)) file /= "index.html";
    // The index itself may be a link that leads out.
    file = fs::canonical(file, ec);
    if (ec || !Inside(root, file) || !fs::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

std::string StaticContentType(const fs::path& file) {
    // The match is case-sensitive: ".PNG" gets the fallback type.
    const std::string ext = file.extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".wasm") return "application/wasm";
    if (ext == ".json") return "application/json";
    if (ext == ".png") return "image/png";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

bool InstallStaticFiles(httplib::Server& http, const fs::path& folder, std::string& error) {
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(root, ec)) {
        error = "--static: " + folder.string() + " is not a folder";
        return false;
    }
    // httplib tries handlers in the order they were added, so this catch-all must be installed
    // after the other GET routes or it would answer for them.
    http.Get(R"(/.*)", [root](const httplib::Request& req, httplib::Response& res) {
        const auto file = ResolveStaticPath(root, req.path);
        std::ifstream in;
        if (file) in.open(*file, std::ios::binary);
        if (!file || !in) {
            res.status = 404;
            res.set_content("Not found\n", "text/plain");
            return;
        }
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The page is rebuilt in place: the browser asks again rather than mixing versions.
        res.set_header("Cache-Control", "no-cache");
        res.set_content(std::move(body), StaticContentType(*file));
    });
    return true;
}

}  // namespace kolvant::server
