// Web GET: the embedded health address, real requests to a local server, timeouts.
#include <httplib.h>

#include <thread>

#include "services_fixture.h"

namespace kolvant {
namespace {

using testing::ServicesTest;

// A 404 and an offline refusal both arrive as successful tasks; the failure is inside the
// WebResponse. Callers must check Succeeded() or the status, not only the task.
TEST_F(ServicesTest, TheProbeAddressIsAnsweredInProcessUnlessOffline) {
    auto& web = hub->web();
    EXPECT_EQ(web.ProbeUrl(), settings.internetProbeUrl);
    const WebResponse ok = Ok(web.Get(web.ProbeUrl(), 5));
    EXPECT_TRUE(ok.Succeeded());
    EXPECT_EQ(ok.statusCode, 200);
    EXPECT_EQ(Ok(web.Get(settings.backendBaseUrl + "/missing", 5)).statusCode, 404);

    hub->controls().SetOffline(true);
    EXPECT_EQ(web.InternetReachability(), NetworkReachability::NotReachable);
    const WebResponse offline = Ok(web.Get(web.ProbeUrl(), 5));
    EXPECT_FALSE(offline.Succeeded());
    EXPECT_FALSE(offline.error.empty());
}

TEST_F(ServicesTest, RealRequestsRunOnAWorkerAndTimeOut) {
    httplib::Server server;
    server.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello", "text/plain");
    });
    server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        res.set_content("late", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    // This check stands before the thread starts because a fatal assertion returns at once, and
    // destroying a thread that was not joined ends the process.
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    // Await would spend its 50 frames before a real socket had answered. Sleeping 5 ms a frame for
    // up to 1000 frames gives the worker at least five seconds of real time.
    auto wait = [&](const Task<WebResponse>& t) {
        for (int i = 0; i < 1000 && !t.IsCompleted(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(t.IsCompletedSuccessfully());
        return t.Result();
    };
    const WebResponse ok = wait(hub->web().Get(base + "/ok", 5));
    EXPECT_TRUE(ok.Succeeded());
    EXPECT_EQ(ok.body, "hello");
    EXPECT_EQ(wait(hub->web().Get(base + "/none", 5)).result, WebResult::ProtocolError);
    // The handler sleeps 2.5 s against a limit of 1 s. Running out of time counts as a
    // ConnectionError, while an HTTP error status is a ProtocolError.
    const WebResponse slow = wait(hub->web().Get(base + "/slow", 1));
    EXPECT_EQ(slow.result, WebResult::ConnectionError);
    EXPECT_FALSE(slow.error.empty());
    EXPECT_EQ(wait(hub->web().Get("ftp://127.0.0.1/x", 1)).result, WebResult::ConnectionError);

    // Stopping the server lets listen_after_bind return; without it the join would wait forever.
    server.stop();
    serving.join();
}

}  // namespace
}  // namespace kolvant
