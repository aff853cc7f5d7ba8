// The static folder serves its own files and nothing else, however the path is written.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "server/static_files.h"

namespace kolvant::testing {
namespace {

using server::InstallStaticFiles;
using server::ResolveStaticPath;

namespace fs = std::filesystem;

// Lays out a small site with a secret file beside it and links inside that lead out, then tries
// paths against it at two levels: ResolveStaticPath alone, and a real HTTP server with the folder
// installed. The first shows which file a path leads to, the second that the answers carry the
// right type and never the outside text.
class StaticFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Named by process only, so cases run in one process reuse the folder; it is cleared
        // before and after each.
        base_ = fs::temp_directory_path() / ("kolvant-static-" + std::to_string(::getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_ / "site" / "sub");
        Write(base_ / "site" / "index.html", "<p>game</p>");
        Write(base_ / "site" / "kolvant.wasm", "\0asm");
        Write(base_ / "site" / "sub" / "index.html", "sub");
        Write(base_ / "secret.txt", "outside");
        fs::create_symlink(base_ / "secret.txt", base_ / "site" / "leak.txt");
        // This link makes a way out with no dots in the path. It also forms a loop, which
        // remove_all survives because it deletes links without following them.
        fs::create_directory_symlink(base_, base_ / "site" / "up");
        // Canonical, because the temporary folder may itself be reached through a link and the
        // resolved paths are compared with this one.
        root_ = fs::canonical(base_ / "site");
    }
    void TearDown() override { fs::remove_all(base_); }
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

    fs::path base_, root_;
};

TEST_F(StaticFilesTest, ResolvesOnlyRegularFilesInsideTheFolder) {
    // Dots are judged by where they end: /sub/../kolvant.wasm goes down one and up one and stays
    // inside, while /sub/../../secret.txt ends one level above. In //etc/passwd, dropping one
    // slash leaves an absolute path, which would replace the root when joined to it.
    const struct {
        const char* path;
        const char* file;  // nullptr: refused
    } cases[] = {
        {"/", "index.html"},
        {"/kolvant.wasm", "kolvant.wasm"},
        {"/sub/", "sub/index.html"},
        {"/sub/../kolvant.wasm", "kolvant.wasm"},
        {"/../secret.txt", nullptr},
        {"/sub/../../secret.txt", nullptr},
        {"//etc/passwd", nullptr},
        {"/leak.txt", nullptr},  // a link that leads out
        {"/up/secret.txt", nullptr},
        {"/missing.js", nullptr},
        {"/sub\\..\\..\\secret.txt", nullptr},
        {"", nullptr},
        {"relative", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = ResolveStaticPath(root_, c.path);
        if (c.file) {
            ASSERT_TRUE(got) << c.path;
            EXPECT_EQ(*got, root_ / c.file) << c.path;
        } else {
            // The message reads `got` only when the check fails, which is when it holds a path.
            EXPECT_FALSE(got) << c.path << " gave " << got->string();
        }
    }
}

TEST_F(StaticFilesTest, ServesFilesWithTheirTypesAndRefusesEscapes) {
    httplib::Server http;
    std::string error;
    ASSERT_FALSE(InstallStaticFiles(http, base_ / "no-such-folder", error));
    EXPECT_NE(error.find("not a folder"), std::string::npos);
    ASSERT_TRUE(InstallStaticFiles(http, base_ / "site", error)) << error;
    const int port = http.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { http.listen_after_bind(); });
    httplib::Client client("127.0.0.1", port);
    auto page = client.Get("/");
    auto wasm = client.Get("/kolvant.wasm");
    auto escape = client.Get("/%2e%2e/secret.txt");
    auto leak = client.Get("/leak.txt");
    // The server is stopped and joined before any check, because a failed assertion returns at
    // once and destroying a thread that is still joinable ends the program.
    http.stop();
    serving.join();
    ASSERT_TRUE(page && wasm && escape && leak);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<p>game</p>");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    EXPECT_EQ(escape->status, 404);
    EXPECT_EQ(leak->status, 404);
    // A 404 alone would not show that the body is free of the linked file's text.
    EXPECT_EQ(leak->body.find("outside"), std::string::npos);
}

}  // namespace
}  // namespace kolvant::testing
