// kolvant-server: the hosted back end over HTTP, and the operator's commands.
#include <httplib.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "server/api.h"
#include "server/cors.h"
#include "server/operator_commands.h"
#include "server/replay_routes.h"
#include "server/signing_key.h"
#include "server/static_files.h"
#include "server/store_pool.h"

namespace {

// Parses the command line once, then either runs one operator command and exits with its result,
// or starts the server. Starting goes from checking options to opening the store, loading the
// signing key, building the HTTP server, installing routes and binding; a failure on the way
// prints a message and returns 1. This pointer links the signal handler to the server: it is set
// once the port is bound and cleared when listening ends.
httplib::Server* running = nullptr;

// A plain signal handler cannot capture anything, so it reaches the server through `running`.
// Stopping makes listen_after_bind return, and main then leaves by its normal path, running
// destructors.
void Stop(int) {
    if (running) running->stop();
}

// A store address without the credentials it may carry, for the log.
std::string Redacted(const std::string& address) {
    const auto scheme = address.find("://");
    const auto at = address.find('@');
    // An address such as "sqlite:kolvant-server.db" has no "://" and comes back whole.
    if (scheme == std::string::npos || at == std::string::npos || at < scheme) return address;
    return address.substr(0, scheme + 3) + "***" + address.substr(at);
}

bool IsLoopback(const std::string& host) {
    return host == "127.0.0.1" || host == "::1" || host == "localhost" ||
           host.rfind("127.", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "The Kolvant back end: sign-in, player records, remote configuration and leaderboards"};
    std::string db = "sqlite:kolvant-server.db";
    std::string listen = "127.0.0.1:8750";
    std::string tlsCert, tlsKey, keyFile, hashCost = "interactive", staticDir;
    // hardware_concurrency may return 0 when the count is unknown; the floor of four covers that.
    // The value sizes both the worker pool and the store pool.
    size_t threads = std::max(4u, std::thread::hardware_concurrency());
    app.add_option("--db", db, "The store: sqlite:PATH or postgresql://...")->capture_default_str();
    app.add_option("--listen", listen, "HOST:PORT to serve on (port 0: any free port)")
        ->capture_default_str();
    app.add_option("--tls-cert", tlsCert, "Certificate (PEM) for HTTPS");
    app.add_option("--tls-key", tlsKey, "Private key (PEM) for HTTPS");
    app.add_option("--signing-key", keyFile,
                   "Access-token signing key file (default: beside the store)");
    app.add_option("--threads", threads, "Worker threads")->capture_default_str();
    app.add_option("--hash-cost", hashCost, "Password hashing cost")
        ->check(CLI::IsMember({"interactive", "minimum"}))
        ->capture_default_str();
    double accessLifetime = kolvant::backend::Sessions::AccessLifetime;
    app.add_option("--access-lifetime", accessLifetime, "Seconds an access token lasts")
        ->check(CLI::Range(1.0, 86400.0))
        ->capture_default_str();
    std::string providerKey, providerAudience;
    app.add_option("--provider-key", providerKey,
                   "The identity provider's public key (base64url) that signs its tokens; "
                   "without it, provider sign-in is refused");
    app.add_option("--provider-audience", providerAudience,
                   "The game's client id at the identity provider (the tokens' audience)");
    std::vector<std::string> verifiedBoards;
    app.add_option("--verified-board", verifiedBoards,
                   "A board that takes only scores whose run's record replays to them (repeat for "
                   "more)");
    kolvant::server::VerifyLimits verifyLimits;
    app.add_option("--verify-at-once", verifyLimits.perAccountAtOnce,
                   "Runs one account may have checked by replay at once")
        ->check(CLI::Range(1, 100))
        ->capture_default_str();
    app.add_option("--verify-per-minute", verifyLimits.perAccountPerMinute,
                   "Runs one account may send to be checked in a minute")
        ->check(CLI::Range(1, 10000))
        ->capture_default_str();
    app.add_option("--verify-total", verifyLimits.totalAtOnce,
                   "Runs being checked or waiting at once on the whole server (the rest are "
                   "refused, keeping worker threads for the other routes)")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    app.add_option("--static", staticDir,
                   "Also serve this folder's files (the browser build of the game) at /");
    std::vector<std::string> allowedOrigins;
    // CLI11 reads a validator's returned text as the error and an empty string as a pass, which is
    // what CheckCorsOrigin returns. A bad origin therefore ends the program during parsing, before
    // a store is opened.
    app.add_option("--allow-origin", allowedOrigins,
                   "An origin (scheme://host[:port]) whose pages may call the API from the "
                   "browser: the game's page served elsewhere (repeat for more)")
        ->check(CLI::Validator(
            [](std::string& origin) { return kolvant::server::CheckCorsOrigin(origin); },
            "ORIGIN"));
    app.set_version_flag("--version", std::string("kolvant-server ") + KOLVANT_VERSION);

    std::string configFile;
    auto* publish =
        app.add_subcommand("publish", "Check a remote configuration document whole and publish it");
    publish->add_option("FILE", configFile, "The document (JSON)")->required();
    // Bound to the same variable as the main option, so --db may also follow the subcommand's
    // name.
    publish->add_option("--db", db, "The store: sqlite:PATH or postgresql://...");

    std::string board;
    int take = 100;
    auto* boardCmd =
        app.add_subcommand("board", "Print a board's top entries, one JSON object a line");
    boardCmd->add_option("NAME", board, "The board's public key")->required();
    boardCmd->add_option("--db", db, "The store: sqlite:PATH or postgresql://...");
    boardCmd->add_option("--take", take, "How many entries (0: all)")->capture_default_str();

    // Returns from main on a bad command line, and also after --help or --version.
    CLI11_PARSE(app, argc, argv);

    // Logs go to stderr: stdout carries only what scripts read.
    spdlog::set_default_logger(spdlog::stderr_color_mt("kolvant-server"));
    spdlog::flush_on(spdlog::level::info);

    std::string error;
    // Commands branch off before the listen, TLS and signing key steps, so they need none of
    // those.
    if (publish->parsed() || boardCmd->parsed()) {
        auto pool = kolvant::server::StorePool::Open(db, 1, &error);
        if (!pool) {
            std::cerr << "kolvant-server: " << error << "\n";
            return 1;
        }
        return publish->parsed()
                   ? kolvant::server::PublishConfig(*pool, configFile, std::cout, std::cerr)
                   : kolvant::server::PrintBoard(*pool, board, take, std::cout, std::cerr);
    }

    // The last colon splits host from port, because an IPv6 host has colons of its own:
    // "[::1]:8750" gives port 8750 and host "[::1]", whose brackets are then removed to leave
    // "::1".
    const auto colon = listen.rfind(':');
    // Stays -1 when there is no colon or stoi throws, so the range check below reports those cases
    // too.
    int port = -1;
    try {
        if (colon != std::string::npos) port = std::stoi(listen.substr(colon + 1));
    } catch (...) {
    }
    std::string host = colon == std::string::npos ? "" : listen.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty() || port < 0 || port > 65535) {
        std::cerr << "kolvant-server: --listen must be HOST:PORT\n";
        return 1;
    }
    // Either option alone asks for TLS, so giving half of the pair is an error rather than a fall
    // back to plain HTTP.
    const bool tls = !tlsCert.empty() || !tlsKey.empty();
    if (tls && (tlsCert.empty() || tlsKey.empty())) {
        std::cerr << "kolvant-server: --tls-cert and --tls-key go together\n";
        return 1;
    }
    // Passwords and tokens cross the wire: in the clear only on this machine.
    if (!tls && !IsLoopback(host)) {
        std::cerr << "kolvant-server: plain HTTP is for loopback only; give --tls-cert and "
                     "--tls-key to serve "
                  << host << "\n";
        return 1;
    }

    // Opened only once the address and TLS options have passed, so a refused command line does not
    // touch the store.
    auto pool = kolvant::server::StorePool::Open(db, threads, &error);
    if (!pool) {
        std::cerr << "kolvant-server: " << error << "\n";
        return 1;
    }
    // The default path depends on the store's home directory, so this has to follow opening the
    // pool.
    if (keyFile.empty())
        keyFile = (std::filesystem::path(pool->homeDir()) / "kolvant-server.key").string();
    auto key = kolvant::server::LoadOrCreateSigningKey(keyFile, &error);
    if (!key) {
        std::cerr << "kolvant-server: " << error << "\n";
        return 1;
    }

    // Declared after `pool` and so destroyed before it: the routes installed below are given a
    // reference to the pool.
    std::unique_ptr<httplib::Server> http;
    if (tls) {
        http = std::make_unique<httplib::SSLServer>(tlsCert.c_str(), tlsKey.c_str());
        // The constructor does not throw on an unreadable certificate or key; is_valid is how it
        // reports one.
        if (!static_cast<httplib::SSLServer*>(http.get())->is_valid()) {
            std::cerr << "kolvant-server: cannot load the certificate or key\n";
            return 1;
        }
    } else {
        http = std::make_unique<httplib::Server>();
    }
    // The server calls this factory when it starts listening and takes ownership of the queue it
    // returns.
    http->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Small answers go out at once rather than waiting on the peer's acknowledgement.
    http->set_tcp_nodelay(true);
    kolvant::server::ApiOptions options;
    options.signingKey = *key;
    // The option's check admits two words only, so anything but "minimum" here is "interactive".
    options.hashCost = hashCost == "minimum" ? kolvant::backend::HashCost::Minimum
                                             : kolvant::backend::HashCost::Interactive;
    options.accessLifetime = accessLifetime;
    if (!providerKey.empty()) {
        options.providerKey = kolvant::IdentityTokens::FromPublicKey(providerKey);
        // A key needs an audience with it, since the audience tells tokens meant for this game
        // from those the provider signs for other clients. An audience without a key is ignored.
        if (!options.providerKey || providerAudience.empty()) {
            std::cerr << "kolvant-server: --provider-key must be a base64url public key, given "
                         "with --provider-audience\n";
            return 1;
        }
        options.providerAudience = providerAudience;
    }
    options.verifiedOnlyBoards.insert(verifiedBoards.begin(), verifiedBoards.end());
    kolvant::server::InstallApi(*http, *pool, options);
    kolvant::server::InstallCors(*http, allowedOrigins);
    kolvant::server::ReplayRouteOptions replayOptions;
    // The same key goes to both sets of routes, so they agree on which access tokens are valid.
    replayOptions.signingKey = options.signingKey;
    // Checks wait for one another: never so many that they hold every worker thread.
    replayOptions.limits = verifyLimits;
    // With --threads 8 and --verify-total 8 the limit drops to 7, leaving one worker for other
    // routes. The cast cannot meet a negative number, as the option's range starts at 1.
    if (threads > 1 && static_cast<size_t>(verifyLimits.totalAtOnce) >= threads)
        replayOptions.limits.totalAtOnce = static_cast<int>(threads - 1);
    kolvant::server::InstallReplayRoutes(*http, *pool, replayOptions);
    if (!staticDir.empty() && !kolvant::server::InstallStaticFiles(*http, staticDir, error)) {
        std::cerr << "kolvant-server: " << error << "\n";
        return 1;
    }

    // Binding is separate from listening so that the real port is known before it is printed,
    // which matters for port 0. Both calls are reduced to one result: the port, or a negative
    // number on failure.
    const int bound =
        port == 0 ? http->bind_to_any_port(host) : (http->bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
        std::cerr << "kolvant-server: cannot listen on " << listen << "\n";
        return 1;
    }
    // Set before the handlers are installed, so a signal that reaches Stop finds the server.
    running = http.get();
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    // The first line says where to connect (scripts and tests read it).
    std::cout << "listening on " << (tls ? "https://" : "http://") << host << ":" << bound
              << std::endl;
    // Logs the address as it was given, so port 0 appears as 0 here; the port in use is in the
    // line on stdout.
    spdlog::info("kolvant-server {} on {} with {}", KOLVANT_VERSION, listen, Redacted(db));
    // Blocks here, serving requests, until the server is stopped.
    http->listen_after_bind();
    // Cleared before `http` is destroyed on return, so a late signal finds null and not a dead
    // server.
    running = nullptr;
    return 0;
}
