// Cross-origin answers go to the listed origins only, on answers and on preflights alike.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "server/cors.h"

namespace kolvant::testing {
namespace {

using server::CheckCorsOrigin;
using server::InstallCors;

// Checks which origins may be configured and what headers a server then sends to them.
// CheckCorsOrigin returns something empty for an origin it accepts, and the table shows that a
// scheme, a host and an optional port pass, while a wildcard, a trailing slash, a path or a list
// does not. InstallCors is then tried on a real loopback server: all requests are sent first, the
// server is stopped, and only then are the collected answers compared.
TEST(CorsTest, ListsOnlyExactOrigins) {
    const struct {
        const char* origin;
        bool ok;
    } cases[] = {
        {"https://play.kolvant.local", true},
        {"http://127.0.0.1:8750", true},
        {"http://[::1]:8750", true},
        {"*", false},
        {"", false},
        {"play.kolvant.local", false},
        {"https://play.kolvant.local/", false},
        {"https://play.kolvant.local/game", false},
        {"ftp://play.kolvant.local", false},
        {"https://a.local, https://b.local", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckCorsOrigin(c.origin).empty(), c.ok) << c.origin;
}

TEST(CorsTest, AnswersTheListedOriginAndNoOther) {
    httplib::Server http;
    // The only route. The preflight to the boards path therefore gets its 204 without any handler
    // for that path, and the GET below gets a plain 404.
    http.Post("/v1/auth/guest", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    InstallCors(http, {"https://play.kolvant.local", "http://127.0.0.1:9000"});
    const int port = http.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // The port is already bound, so the client knows where to connect; listen_after_bind blocks
    // this thread until stop is called.
    std::thread serving([&] { http.listen_after_bind(); });
    httplib::Client client("127.0.0.1", port);
    // A null origin leaves the header out, as a caller that is not a browser page would.
    auto request = [&](const char* method, const char* path, const char* origin) {
        httplib::Request req;
        req.method = method;
        req.path = path;
        if (origin) req.set_header("Origin", origin);
        req.set_header("Access-Control-Request-Method", "POST");
        req.set_header("Access-Control-Request-Headers", "authorization, content-type");
        return client.send(req);
    };
    auto allowed = request("POST", "/v1/auth/guest", "https://play.kolvant.local");
    auto preflight = request("OPTIONS", "/v1/boards/normal/entries", "http://127.0.0.1:9000");
    auto missing = request("GET", "/nothing-here", "https://play.kolvant.local");
    auto other = request("POST", "/v1/auth/guest", "https://evil.example");
    auto otherPreflight = request("OPTIONS", "/v1/auth/guest", "https://evil.example");
    // Begins with a listed origin, so comparing prefixes alone would wrongly let it in.
    auto lookalike = request("POST", "/v1/auth/guest", "https://play.kolvant.local.evil.example");
    auto none = request("POST", "/v1/auth/guest", nullptr);
    // Stop and join come before the first assertion that could return, because destroying a thread
    // that is still joinable ends the whole program.
    http.stop();
    serving.join();
    ASSERT_TRUE(allowed && preflight && missing && other && otherPreflight && lookalike && none);

    EXPECT_EQ(allowed->status, 200);
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"),
              "https://play.kolvant.local");
    // Tells caches that the answer depends on the asking origin, so one origin's copy is not
    // served to another.
    EXPECT_EQ(allowed->get_header_value("Vary"), "Origin");
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:9000");
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"),
              std::string::npos);
    const std::string headers = preflight->get_header_value("Access-Control-Allow-Headers");
    EXPECT_NE(headers.find("Authorization"), std::string::npos);
    EXPECT_NE(headers.find("Content-Type"), std::string::npos);
    // An error answer still reaches the page, so it can tell the player why.
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->get_header_value("Access-Control-Allow-Origin"),
              "https://play.kolvant.local");
    // Pointers, because a Result cannot be copied into the list. Refusal shows in the missing
    // headers, so the status is not checked.
    for (const httplib::Result* refused : {&other, &otherPreflight, &lookalike, &none}) {
        EXPECT_FALSE((*refused)->has_header("Access-Control-Allow-Origin"));
        EXPECT_FALSE((*refused)->has_header("Access-Control-Allow-Methods"));
        EXPECT_FALSE((*refused)->has_header("Access-Control-Allow-Credentials"));
    }
}

}  // namespace
}  // namespace kolvant::testing
