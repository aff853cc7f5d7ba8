// The server client: answers on the main thread, one kept-alive connection, no retries,
// timeouts, and which addresses it accepts.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "services/http_client.h"

namespace kolvant {
namespace {

// A real httplib server on a loopback port answers the client under test, whose replies come back
// through a DispatchQueue that the test thread has to pump. SetUp registers the routes, binds,
// then listens on a second thread; Wait pumps until a task ends; TearDown frees a stalled handler
// before it stops and joins the server. Handlers run on the server's threads, so the counters and
// the release flag share one mutex. The last test checks addresses without a server.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Get("/json", [this](const httplib::Request& req, httplib::Response& res) {
            Seen(req);
            res.set_content(R"({"answer": 42})", "application/json");
        });
        server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            Seen(req);
            // With exceptions switched off, a malformed body becomes a discarded value instead of
            // throwing inside the handler.
            nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
            res.set_content(
                nlohmann::json{{"body", body}, {"auth", req.get_header_value("Authorization")}}
                    .dump(),
                "application/json");
        });
        server.Get("/broken", [this](const httplib::Request& req, httplib::Response& res) {
            Seen(req);
            res.status = 500;
            res.set_content("<html>oops</html>", "text/html");
        });
        server.Get("/bytes", [this](const httplib::Request& req, httplib::Response& res) {
            Seen(req);
            const size_t size = std::stoul(req.get_param_value("size"));
            std::string bytes(size, '\0');
            // The pattern repeats after 256 bytes and holds a zero at index 0 and at each multiple
            // of 256, so a reply handled as a C string would come out short.
            for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
            res.set_content(bytes, "application/octet-stream");
        });
        server.Get("/stall", [this](const httplib::Request& req, httplib::Response&) {
            Seen(req);
            std::unique_lock lock(mutex);
            // No answer is sent while this waits. Waiting gives the mutex up, so Seen and the test
            // can still lock it, and a flag already set lets the handler through at once.
            release.wait(lock, [this] { return released; });
        });
        // The system picks a free port, so test runs side by side do not collide.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // listen_after_bind blocks until the server stops, hence the thread. The loop after it
        // holds the test back until requests can be taken.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        {
            // Setting the flag under the lock keeps a handler from testing it, missing the
            // notification and then sleeping on. This must come before the join, which would
            // otherwise wait for a handler still stuck in /stall.
            std::lock_guard lock(mutex);
            released = true;
        }
        release.notify_all();
        server.stop();
        thread.join();
    }

    void Seen(const httplib::Request& req) {
        std::lock_guard lock(mutex);
        ++calls;
        // A new connection comes from a new client port, so the size of this set counts
        // connections, not requests.
        peers.insert(req.remote_port);
    }

    HttpClientOptions Options(int readTimeout = 10) {
        return {"http://127.0.0.1:" + std::to_string(port), 5, readTimeout};
    }

    /// Pumps the queue until the task ends; the answer comes from another thread, so this
    /// waits in real time (generously: only a broken client takes long).
    HttpReply Wait(const Task<HttpReply>& task) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < limit) {
            queue->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Failed requests pass here too: a 500, a timeout or a dead server is reported in the
        // reply's status and error, not by a faulted task.
        EXPECT_TRUE(task.IsCompletedSuccessfully());
        return task.Result();
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::shared_ptr<DispatchQueue> queue = std::make_shared<DispatchQueue>();
    std::mutex mutex;
    std::condition_variable release;
    bool released = false;
    int calls = 0;
    std::set<int> peers;
};

TEST_F(HttpClientTest, AnswersOnTheMainThreadOverOneConnection) {
    HttpClient client(Options(), queue);
    auto first = client.Send({"GET", "/json", {}, {}});
    // The answer waits for the main thread's pump, however fast the server is.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(first.IsCompleted());
    HttpReply reply = Wait(first);
    EXPECT_TRUE(reply.Ok());
    EXPECT_EQ(reply.body["answer"], 42);

    // The last field is the bare token; the client itself puts "Bearer " in front, as the echoed
    // header shows.
    reply = Wait(client.Send({"POST", "/echo", nlohmann::json{{"x", 1}}, "tok"}));
    EXPECT_EQ(reply.body["body"]["x"], 1);
    EXPECT_EQ(reply.body["auth"], "Bearer tok");
    Wait(client.Send({"GET", "/json", {}, {}}));
    // The server's threads write these two, so they are read under the lock.
    std::lock_guard lock(mutex);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(peers.size(), 1u);  // kept alive, not reconnected per request
}

TEST_F(HttpClientTest, FailuresAreAnsweredOnceAndNeverRetried) {
    HttpClient client(Options(1), queue);
    HttpReply broken = Wait(client.Send({"GET", "/broken", {}, {}}));
    EXPECT_EQ(broken.status, 500);
    EXPECT_FALSE(broken.Ok());
    EXPECT_FALSE(broken.error.empty());  // not JSON

    // No route matches, so httplib answers 404 by itself and Seen does not run. That is why the
    // count at the end is 2 and not 3.
    HttpReply missing = Wait(client.Send({"GET", "/nowhere", {}, {}}));
    EXPECT_EQ(missing.status, 404);

    // The handler counts the call before it blocks, so a retry after the timeout would show up as
    // a third call.
    HttpReply stalled = Wait(client.Send({"GET", "/stall", {}, {}}));
    EXPECT_EQ(stalled.status, 0);  // the read timeout
    EXPECT_FALSE(stalled.error.empty());
    std::lock_guard lock(mutex);
    EXPECT_EQ(calls, 2);  // /broken and /stall, once each
}

TEST_F(HttpClientTest, BytesAskedForAreKeptWholeUpToTheirLimitAndCutOffPastIt) {
    HttpClient client(Options(), queue);
    // The size travels in the query and the limit stays on the client's side. The method is left
    // at its default, which has to reach a GET route.
    auto Bytes = [&](size_t size, size_t limit) {
        HttpRequest request;
        request.path = "/bytes?size=" + std::to_string(size);
        request.rawReplyLimit = limit;
        return Wait(client.Send(std::move(request)));
    };
    const HttpReply within = Bytes(300'000, 300'000);
    ASSERT_TRUE(within.Ok()) << within.error;
    ASSERT_EQ(within.raw.size(), 300'000u);
    // The last byte shows that the tail arrived: 299,999 * 7 = 2,099,993, which leaves 25 modulo
    // 256.
    EXPECT_EQ(within.raw[299'999], static_cast<char>(299'999 * 7));
    EXPECT_TRUE(within.body.is_null());

    // One byte over the limit fails the whole reply: raw is empty, not cut to 300,000 bytes.
    const HttpReply past = Bytes(300'001, 300'000);
    EXPECT_FALSE(past.Ok());
    EXPECT_TRUE(past.raw.empty());
    EXPECT_NE(past.error.find("too large"), std::string::npos) << past.error;

    // A refusal is still the server's JSON.
    HttpRequest missing;
    missing.path = "/nowhere";
    missing.rawReplyLimit = 10;
    EXPECT_EQ(Wait(client.Send(std::move(missing))).status, 404);
}

TEST_F(HttpClientTest, AServerThatIsNotThereIsAnAnswerWithoutStatus) {
    const int gone = port;
    TearDown();
    // The framework calls TearDown once more after the test, and that joins the thread, so a
    // server must be running again by then.
    SetUp();  // the old port is free again, nothing listens there
    HttpClient client({"http://127.0.0.1:" + std::to_string(gone), 5, 5}, queue);
    HttpReply reply = Wait(client.Send({"GET", "/json", {}, {}}));
    EXPECT_EQ(reply.status, 0);
    EXPECT_FALSE(reply.error.empty());
}

TEST(HttpClientAddress, PlainHttpOnlyToThisMachine) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://play.kolvant.example", true},
        {"https://play.kolvant.example:8443/api", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.8.9.10", true},
        {"http://localhost:9000", true},
        {"http://[::1]:9000", true},
        {"http://play.kolvant.example", false},
        {"http://10.0.0.1", false},
        {"http://127.0.0.1.example.com", false},
        {"http://127.0.0.256", false},
        {"http://user@127.0.0.1", false},
        {"ftp://127.0.0.1", false},
        {"127.0.0.1:8080", false},
        {"", false},
    };
    // CheckBaseUrl gives something that tests false when the address is accepted, hence the
    // negation.
    for (const auto& c : cases) EXPECT_EQ(!CheckBaseUrl(c.url), c.ok) << c.url;

    auto queue = std::make_shared<DispatchQueue>();
    HttpClient refused({"http://play.kolvant.example", 5, 5}, queue);
    auto task = refused.Send({"GET", "/health", {}, {}});
    // A refused address needs no server and no waiting: one pump delivers the answer, with status
    // 0 and an error that mentions https.
    queue->Pump();
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result().status, 0);
    EXPECT_NE(task.Result().error.find("https"), std::string::npos);
}

}  // namespace
}  // namespace kolvant
