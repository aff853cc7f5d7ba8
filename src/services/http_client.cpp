/*
 * Runs HTTP requests on a worker thread with cpp-httplib, so the game never blocks on the network
 * unless it calls AwaitAnswers. Send queues a job under the mutex, Run takes it out and performs
 * it unlocked, and the reply goes back through the DispatchQueue, where its task completes. If the
 * server address cannot be used, no worker exists and Send posts the reason as the reply. Browser
 * builds leave all of this out.
 */
#include "services/http_client.h"

#ifndef __EMSCRIPTEN__  // the browser's requests are in http_client_web.cpp
#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#endif

#include "backend/json_limits.h"
#include "services/server_address.h"

namespace kolvant {

#ifndef __EMSCRIPTEN__
struct HttpClient::Worker {
    struct Job {
        HttpRequest request;
        TaskCompletionSource<HttpReply> tcs;
    };

    // Guards jobs, outstanding and stopping. The client, prefix and queue are set before the
    // thread starts and are used without it.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable answered;
    std::deque<Job> jobs;
    int outstanding = 0;  // sent or queued, not yet answered
    bool stopping = false;
    std::unique_ptr<httplib::Client> client;
    std::string prefix;
    // Held weakly, so the worker does not keep the queue alive; a reply that finds it gone is
    // dropped.
    std::weak_ptr<DispatchQueue> queue;
    std::thread thread;

    void Run() {
        for (;;) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            // Tested before the jobs, so at shutdown the queued requests are left unsent.
            if (stopping) return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            // Released for the network call, or Send would block its caller until the server
            // answers.
            lock.unlock();
            HttpReply reply = Perform(job.request);
            if (auto q = queue.lock())
                q->Post([tcs = std::move(job.tcs), reply = std::move(reply)]() mutable {
                    tcs.SetResult(std::move(reply));
                });
            {
                std::lock_guard done(mutex);
                // Lowered only after the reply is posted, so when AwaitAnswers sees 0 the replies
                // are already in the queue.
                --outstanding;
            }
            answered.notify_all();
        }
    }

    HttpReply Perform(const HttpRequest& r) {
        httplib::Headers headers;
        if (!r.bearer.empty()) headers.emplace("Authorization", "Bearer " + r.bearer);
        const std::string path = prefix + r.path;
        // A JSON body wins over rawBody. With neither, the body is empty and still labelled as
        // JSON.
        const std::string body = r.body ? r.body->dump() : r.rawBody.value_or(std::string());
        const char* type = r.body || !r.rawBody ? "application/json" : "application/octet-stream";
        httplib::Result res{nullptr, httplib::Error::Unknown};
        std::string received;
        bool tooLarge = false;
        if (r.method == "GET" && r.rawReplyLimit > 0) {
            // Read in pieces so an answer past the limit is never held whole.
            res = client->Get(path, headers, [&](const char* data, size_t size) {
                // With a limit of 1000 and 900 bytes held, a piece of 200 stops the read, while a
                // piece of 100 still fits.
                if (received.size() + size > r.rawReplyLimit) {
                    tooLarge = true;
                    return false;
                }
                received.append(data, size);
                return true;
            });
            // Tested before `res`, since returning false above also makes the request fail and
            // httplib's own error would hide the reason.
            if (tooLarge) return {0, nullptr, "The server's answer is too large"};
            // Put back in the result so the code below handles both ways of reading alike.
            if (res) res->body = std::move(received);
        } else if (r.method == "GET")
            res = client->Get(path, headers);
        else if (r.method == "POST")
            res = client->Post(path, headers, body, type);
        else if (r.method == "PUT")
            res = client->Put(path, headers, body, type);
        else if (r.method == "PATCH")
            res = client->Patch(path, headers, body, type);
        else if (r.method == "DELETE")
            res = client->Delete(path, headers, body, type);
        else
            return {0, nullptr, "Unsupported method " + r.method};
        if (!res) return {0, nullptr, httplib::to_string(res.error())};
        HttpReply reply;
        reply.status = res->status;
        // Only a success is kept as bytes. An error answer is parsed as JSON, so ReplyError can
        // still find the server's message.
        if (r.rawReplyLimit > 0 && res->status >= 200 && res->status < 300) {
            reply.raw = std::move(res->body);
        } else if (!res->body.empty()) {
            // An answer is outside data like any file: bounded before it is parsed.
            std::string why;
            if (auto parsed = ParseJsonWithin(res->body, why, {8 << 20, 64})) {
                reply.body = std::move(*parsed);
            } else {
                reply.body = nullptr;
                // The status stays as received, but a set error makes Ok() false even for a 200.
                // An empty body sets no error, so a 204 counts as a success.
                reply.error = "The server's answer is " + why;
            }
        }
        return reply;
    }
};

HttpClient::HttpClient(HttpClientOptions options, std::weak_ptr<DispatchQueue> queue)
    : queue_(std::move(queue)), baseUrl_(options.baseUrl) {
    if (CheckBaseUrl(options.baseUrl)) return;  // Send() reports why
    auto address = SplitServerAddress(options.baseUrl);
    auto client = std::make_unique<httplib::Client>(address->origin);
    if (!client->is_valid()) return;
    client->enable_server_certificate_verification(true);
    client->set_keep_alive(true);
    // Settings of zero or less count as one second. The write timeout below shares the read
    // setting.
    client->set_connection_timeout(std::max(1, options.connectTimeoutSeconds), 0);
    client->set_read_timeout(std::max(1, options.readTimeoutSeconds), 0);
    client->set_write_timeout(std::max(1, options.readTimeoutSeconds), 0);
    worker_ = std::make_unique<Worker>();
    worker_->client = std::move(client);
    worker_->prefix = address->prefix;
    worker_->queue = queue_;
    // Started last because Run uses the fields above without a lock. The raw pointer holds because
    // the destructor joins the thread before worker_ is freed.
    worker_->thread = std::thread([w = worker_.get()] { w->Run(); });
}

HttpClient::~HttpClient() {
    if (!worker_) return;
    {
        std::lock_guard lock(worker_->mutex);
        // Set under the mutex: otherwise it could change between the worker's test and its sleep,
        // the wake-up would be missed and join() would never return.
        worker_->stopping = true;
    }
    worker_->wake.notify_one();
    worker_->client->stop();  // cuts a request under way short
    worker_->thread.join();
}

void HttpClient::AwaitAnswers() {
    if (!worker_) return;
    std::unique_lock lock(worker_->mutex);
    worker_->answered.wait(lock, [&] { return worker_->outstanding == 0 || worker_->stopping; });
}

Task<HttpReply> HttpClient::Send(HttpRequest request) {
    TaskCompletionSource<HttpReply> tcs(queue_);
    if (!worker_) {
        std::string why = CheckBaseUrl(baseUrl_).value_or("The server address cannot be used");
        if (auto q = queue_.lock())
            q->Post([tcs, why]() mutable { tcs.SetResult({0, nullptr, why}); });
        return tcs.GetTask();
    }
    // Taken before `tcs` is moved into the job.
    auto task = tcs.GetTask();
    {
        std::lock_guard lock(worker_->mutex);
        // Queued and counted under one lock, so the worker cannot lower the count for a job not
        // yet added to it.
        worker_->jobs.push_back({std::move(request), std::move(tcs)});
        ++worker_->outstanding;
    }
    worker_->wake.notify_one();
    return task;
}

#endif

}  // namespace kolvant
