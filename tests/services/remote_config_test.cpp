// Remote configuration from the operator's document in the data directory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <nlohmann/json.hpp>

#include "services_fixture.h"

namespace kolvant {
namespace {

using testing::ServicesTest;

TEST_F(ServicesTest, TheOperatorDocumentStartsFromTheTemplate) {
    auto& rc = hub->remoteConfig();
    EXPECT_EQ(rc.Info().LastFetchStatus, FetchStatus::Pending);
    auto fetch = rc.FetchAsync(0);
    FetchStatus seenInContinuation = FetchStatus::Pending;
    fetch.ContinueWith([&](const Task<Unit>&) { seenInContinuation = rc.Info().LastFetchStatus; });
    Await(fetch);
    EXPECT_EQ(seenInContinuation, FetchStatus::Success);
    EXPECT_FALSE(rc.GetValue("Game_Data").Exists);  // not active until activated
    EXPECT_TRUE(Ok(rc.ActivateAsync()));
    EXPECT_FALSE(Ok(rc.ActivateAsync()));  // nothing new

    auto doc = nlohmann::json::parse(rc.GetValue("Game_Data").StringValue);
    EXPECT_EQ(doc["Version"], engine->options().version);
    EXPECT_EQ(doc["AdInterval"], 4);
    EXPECT_EQ(doc["liveInterval"], 2);
    EXPECT_EQ(doc["KolvantUrl"], settings.storeUrl);
    EXPECT_EQ(doc["MoreGamesUrl"], settings.moreGamesUrl);
    EXPECT_TRUE(std::filesystem::exists(dir / "remote_config.json"));
}

TEST_F(ServicesTest, FetchSeesTheOperatorsEditsAndReportsFailures) {
    {
        std::ofstream out(dir / "remote_config.json");
        out << R"({"Game_Data": {"Version": "9.9", "AdInterval": 6}, "Plain": "text"})";
    }
    Restart();  // an existing document is never overwritten
    auto& rc = hub->remoteConfig();
    Ok(rc.FetchAsync(0));
    Ok(rc.ActivateAsync());
    EXPECT_EQ(rc.GetValue("Game_Data").StringValue, R"({"AdInterval":6,"Version":"9.9"})");
    EXPECT_EQ(rc.GetValue("Plain").StringValue, "text");

    {
        std::ofstream out(dir / "remote_config.json");
        out << "[broken";
    }
    Ok(rc.FetchAsync(3600));  // within the cache expiration: no new read
    auto failed = rc.FetchAsync(0);
    Await(failed);
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_EQ(rc.Info().LastFetchStatus, FetchStatus::Failure);
    EXPECT_STREQ(ToString(rc.Info().LastFetchStatus), "Failure");
    EXPECT_EQ(rc.GetValue("Plain").StringValue, "text");  // the active values stay

    hub->controls().SetOffline(true);
    Await(rc.FetchAsync(0));
    EXPECT_EQ(rc.Info().LastFetchStatus, FetchStatus::Failure);
}

TEST_F(ServicesTest, ADocumentThatCannotBeWrittenIsNeverLeftEmpty) {
    engine.reset();
    std::filesystem::remove(dir / "remote_config.json");
    // The first start meets a file-size limit (as a full disk would fail it).
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_DFL);  // as a fresh process starts
        rlimit rl{16, 16};
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(2);
        LogCapture childLog;
        Start();
        const bool reported =
            childLog.Count("Could not write " + (dir / "remote_config.json").string() +
                           ": write of " + (dir / "remote_config.json").string() + ".tmp-" +
                           std::to_string(::getpid()) + " failed: File too large") == 1;
        engine.reset();
        ::_exit(reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was not reported once";
    EXPECT_FALSE(std::filesystem::exists(dir / "remote_config.json"));

    // An empty document left by an older build counts as none: the next start writes it.
    std::ofstream(dir / "remote_config.json").close();
    Start();
    Ok(hub->remoteConfig().FetchAsync(0));
    Ok(hub->remoteConfig().ActivateAsync());
    EXPECT_TRUE(hub->remoteConfig().GetValue("Game_Data").Exists);
}

}  // namespace
}  // namespace kolvant
