// Load for kolvant-server on loopback: virtual players doing the game's request mix (sign in,
// read and write the record, upload a best, read the top entries and their own entry),
// bounded in requests and seconds; then the same mix straight on the store, without HTTP,
// so the server's share of the cost shows as a ratio.
#include <httplib.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend/accounts.h"
#include "backend/boards.h"
#include "backend/sessions.h"
#include "backend/user_data.h"
#include "server/store_pool.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Every virtual player uploads to and reads this one board, so board requests from all threads
// meet on the same rows.
const std::string kBoard(64, 'd');

// Shared by the threads of one pass. Each thread collects latencies in its own vector and merges
// them once at its end, so the mutex is never taken between requests. `issued` ends higher than
// the number of requests made, because a claim that finds the limit reached is counted too; the
// true number is the size of `latenciesMs`.
struct Tally {
    std::mutex mutex;
    std::vector<double> latenciesMs;
    std::atomic<int64_t> issued{0}, failed{0};
    void Add(std::vector<double>& mine) {
        std::lock_guard lock(mutex);
        latenciesMs.insert(latenciesMs.end(), mine.begin(), mine.end());
    }
};

// All zeros stand for a pass with no samples. `requests` includes the failed ones; the percentiles
// are in milliseconds and `seconds` is wall time for the whole pass.
struct Summary {
    int64_t requests = 0, failed = 0;
    double seconds = 0, rate = 0, p50 = 0, p99 = 0;
};

// Sorts the tally's latencies in place without taking its mutex, so it may run only after every
// thread of the pass has been joined.
Summary Summarise(Tally& t, double seconds) {
    Summary s;
    auto& l = t.latenciesMs;
    std::sort(l.begin(), l.end());
    s.requests = static_cast<int64_t>(l.size());
    s.failed = t.failed;
    s.seconds = seconds;
    s.rate = seconds > 0 ? s.requests / seconds : 0;
    if (!l.empty()) {
        // Indexes into the sorted list: 200 samples give index 100 for p50 and 200 * 99 / 100 =
        // 198 for p99, while a single sample gives index 0 for both.
        s.p50 = l[l.size() / 2];
        s.p99 = l[std::min(l.size() - 1, l.size() * 99 / 100)];
    }
    return s;
}

void Print(const char* what, const Summary& s) {
    std::printf(
        "%-7s requests %7lld  failed %5lld  %6.2f s  %8.0f req/s  p50 %6.2f ms  p99 %6.2f ms\n",
        what, static_cast<long long>(s.requests), static_cast<long long>(s.failed), s.seconds,
        s.rate, s.p50, s.p99);
}

// One request of the mix, timed; `step` picks which.
template <class F>
void Timed(Tally& tally, std::vector<double>& mine, F&& request) {
    // The clock covers everything the callable does, including building and parsing JSON. A failed
    // request still adds its latency, so failures weigh on the percentiles and the rate as well.
    const auto start = Clock::now();
    const bool ok = request();
    mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!ok) ++tally.failed;
}

// Runs one thread and one client per player and measures from before the first thread starts until
// the last is joined, sign-ins included. `urls` must not be empty, since players are spread by
// remainder: with two servers, players 0, 2 and 4 use the first and 1, 3 and 5 the second.
Summary OverHttp(const std::vector<std::string>& urls, int players, int64_t limit, double seconds) {
    Tally tally;
    const auto start = Clock::now();
    const auto deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int p = 0; p < players; ++p) {
        threads.emplace_back([&, p] {
            httplib::Client client(urls[static_cast<size_t>(p) % urls.size()]);
            // One connection is reused for the player's requests, so the latencies do not include
            // a new connect each time; without the no-delay option small writes could be held back
            // and distort them.
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            std::vector<double> mine;
            std::string token, uid;
            // The sign-in is a timed request like the others. On failure `token` stays empty,
            // which the check below relies on.
            Timed(tally, mine, [&] {
                auto r = client.Post("/v1/auth/guest");
                if (!r || r->status != 200) return false;
                auto j = json::parse(r->body);
                token = j["accessToken"];
                uid = j["user"]["uid"];
                return true;
            });
            // Sign-ins count towards the limit but are not held back by it: 8 players with a limit
            // of 5 still make 8 sign-ins and then stop.
            ++tally.issued;
            if (token.empty()) return tally.Add(mine);
            const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
            const std::string record = "/v1/data/Users/" + uid + "/Data";
            // Claiming a number before sending keeps the threads together within the limit: 8
            // sign-ins and a limit of 5000 leave 4992 steps to share. The deadline is looked at
            // only between requests, so one already under way is finished and the pass can run a
            // little over.
            for (int64_t step = 0; tally.issued++ < limit && Clock::now() < deadline; ++step) {
                Timed(tally, mine, [&] {
                    auto send = [&]() -> httplib::Result {
                        switch (step % 5) {
                            case 0:
                                return client.Get(record.c_str(), auth);
                            case 1:
                                return client.Put(
                                    record.c_str(), auth,
                                    json{{"Money", step}, {"NormalScore", step % 977}}.dump(),
                                    "application/json");
                            // The score depends on step and player: player 3 sends 65 at step 2
                            // and 220 at step 7. It wraps at 5000, so step 162 gives 25, and a
                            // later upload can be lower than an earlier one.
                            case 2:
                                return client.Post(("/v1/boards/" + kBoard + "/entries").c_str(),
                                                   auth,
                                                   json{{"username", "p" + std::to_string(p)},
                                                        {"score", (step * 31 + p) % 5000},
                                                        {"extra", "3"}}
                                                       .dump(),
                                                   "application/json");
                            case 3:
                                return client.Get(
                                    ("/v1/boards/" + kBoard + "/entries?take=10").c_str(), auth);
                            default:
                                return client.Get(("/v1/boards/" + kBoard + "/me").c_str(), auth);
                        }
                    };
                    auto r = send();
                    // An empty result means that no response arrived; it counts as failed just
                    // like any status other than 200.
                    return r && r->status == 200;
                });
            }
            tally.Add(mine);
        });
    }
    // The threads hold references to `tally` and the other locals, so they must end before those
    // are read or go out of scope.
    for (auto& t : threads) t.join();
    return Summarise(tally, std::chrono::duration<double>(Clock::now() - start).count());
}

// The same rules and statements, called in-process on the store.
Summary Bare(kolvant::server::StorePool& pool, int players, int64_t limit, double seconds) {
    using namespace kolvant::backend;
    Tally tally;
    // Sessions are opened and checked with this same key within the pass; a different key at
    // either place would break the token check.
    const std::string key(Sessions::KeySize, 'k');
    const auto start = Clock::now();
    const auto deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    // Wall-clock seconds for the timestamps the store is given; the steady clock above serves only
    // for measuring and for the deadline.
    const auto now = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    for (int p = 0; p < players; ++p) {
        threads.emplace_back([&, p] {
            std::vector<double> mine;
            std::string token, uid;
            Timed(tally, mine, [&] {
                // Acquired inside the timed part, so getting a store counts in the latency, and
                // held only until this one request returns.
                auto store = pool.Acquire();
                auto account = Accounts(*store).CreateGuest(now());
                if (!account) return false;
                uid = account->uid;
                auto tokens = Sessions(*store, key).Open(uid, now());
                if (!tokens) return false;
                // Set last, so a failure in creating the account or in opening the session leaves
                // it empty and the player drops out.
                token = tokens.value().accessToken;
                return true;
            });
            ++tally.issued;
            if (token.empty()) return tally.Add(mine);
            const DataPath record = {"Users", uid, "Data"};
            for (int64_t step = 0; tally.issued++ < limit && Clock::now() < deadline; ++step) {
                Timed(tally, mine, [&] {
                    auto store = pool.Acquire();
                    // Reading the top entries is the one step done without a token check, and it
                    // passes an empty user id below. The other four authenticate first, and a
                    // refused token counts as a failed request.
                    if (step % 5 != 3 && !Sessions(*store, key).Authenticate(token, now()))
                        return false;
                    switch (step % 5) {
                        case 0:
                            return UserData(*store).Get(uid, record).ok();
                        case 1:
                            return UserData(*store)
                                .Set(uid, record, {{"Money", step}, {"NormalScore", step % 977}})
                                .ok();
                        case 2:
                            // Same name, score formula and extra as the HTTP pass; change both
                            // together, or the ratio printed at the end compares different work.
                            return Boards(*store)
                                .Upload(kBoard, uid, "p" + std::to_string(p),
                                        (step * 31 + p) % 5000, "3", now())
                                .ok();
                        case 3:
                            return Boards(*store)
                                .Entries(kBoard, "", {0, 10, TimePeriod::AllTime, ""}, now())
                                .ok();
                        default:
                            return Boards(*store).Personal(kBoard, uid).ok();
                    }
                });
            }
            tally.Add(mine);
        });
    }
    for (auto& t : threads) t.join();
    return Summarise(tally, std::chrono::duration<double>(Clock::now() - start).count());
}

}  // namespace

// Runs the HTTP pass and then, if a store is named, the same mix directly on it. The passes follow
// each other, so their threads never compete within this process.
int main(int argc, char** argv) {
    CLI::App app{"Loopback load for kolvant-server"};
    std::vector<std::string> urls;
    std::string db;
    int players = 8;
    int64_t requests = 5000;
    double seconds = 20;
    app.add_option("--url", urls, "A running server (repeat for several; players take turns)")
        ->required();
    app.add_option("--db", db, "The servers' store, for the same mix without HTTP");
    app.add_option("--players", players, "Virtual players")->capture_default_str();
    app.add_option("--requests", requests, "At most this many requests in all")
        ->capture_default_str();
    app.add_option("--seconds", seconds, "At most this long")->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The first address that fails it ends the program before any request is sent.
    for (const auto& u : urls)
        if (u.rfind("http://127.", 0) != 0 && u.rfind("http://localhost", 0) != 0) {
            std::fprintf(stderr, "loopback only: %s\n", u.c_str());
            return 1;
        }
    const Summary http = OverHttp(urls, players, requests, seconds);
    Print("server", http);
    if (!db.empty()) {
        std::string error;
        // Sized to the number of players, because each thread of the direct pass holds at most one
        // store at a time.
        auto pool = kolvant::server::StorePool::Open(db, static_cast<size_t>(players), &error);
        if (!pool) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const Summary bare = Bare(*pool, players, requests, seconds);
        Print("store", bare);
        // For example, 3000 requests a second over HTTP against 12000 on the store prints 0.25. A
        // store rate of zero prints 0 instead of dividing.
        std::printf("server / store rate: %.2f\n", bare.rate > 0 ? http.rate / bare.rate : 0);
    }
    // The exit status follows the HTTP pass alone; failures of the direct pass show only in its
    // printed line.
    return http.failed == 0 ? 0 : 1;
}
