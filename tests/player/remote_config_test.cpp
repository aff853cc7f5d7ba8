// The remote configuration's fetch, its reading of the operator's document, and the internet
// check it waits for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/prefs/player_prefs.h"
#include "player/internet_checker.h"
#include "player/remote_config.h"
#include "run/static_strings.h"
#include "services/services.h"
#include "support/engine_fixture.h"

namespace kolvant::testing {
namespace {

// Gives each test its own data directory and puts the process-wide StaticStrings values back
// afterwards. The order in a test is SetUp, then Boot to write the document and start the
// services, then RunConfig. Faults are arranged between the last two, because hub is null until
// Boot.
class RemoteConfigTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The process id keeps parallel test runs apart and the test name keeps tests in one
        // process apart. Table cases in one test get the same path again, so the directory is
        // emptied first, or one case would read the document of the case before.
        dir = std::filesystem::temp_directory_path() /
              ("kolvant-player-rc-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Taken before anything runs, so these values serve both for the restore in TearDown and
        // as the expected "unchanged" values in the failure tests.
        saved = {StaticStrings::AdInterval, StaticStrings::lifeInterval, StaticStrings::RateUs,
                 StaticStrings::MoreGames};
    }
    void TearDown() override {
        StaticStrings::AdInterval = saved.ad;
        StaticStrings::lifeInterval = saved.lives;
        StaticStrings::RateUs = saved.rate;
        StaticStrings::MoreGames = saved.more;
        EngineTest::TearDown();
        // Deleted last, after the engine has been torn down, because the services were given this
        // path as their data directory.
        std::filesystem::remove_all(dir);
    }

    /// The operator's document holds `document` (nothing when null); then the services start.
    void Boot(const nlohmann::json& document) {
        // A null here means no file at all. That differs from Game(nullptr), which writes a file
        // whose Game_Data value is null.
        if (!document.is_null()) {
            std::ofstream out(dir / "remote_config.json");
            out << document.dump();
        }
        ServiceOptions so;
        so.dataDir = dir.string();
        // Answers take a couple of frames, so a test must run frames before it looks at results.
        // The 20 frames in RunConfig leave room for the internet check and then the fetch, one
        // after the other.
        so.settings.latencyFrames = 2;
        hub = &ServiceHub::Install(*engine, so);
    }
    void RunConfig() {
        GameObject::Create("RemoteConfig").AddComponent<remoteConfig>();
        Frames(20);
    }
    // The braces form a JSON object because the inner pair starts with a string. A string argument
    // becomes a JSON string value, which lets a case carry text that does not parse.
    static nlohmann::json Game(nlohmann::json gameData) { return {{"Game_Data", gameData}}; }

    struct Saved {
        int ad, lives;
        std::string rate, more;
    } saved;
    std::filesystem::path dir;
    ServiceHub* hub = nullptr;
};

TEST_F(RemoteConfigTest, ValidDocumentsSetTheConstantsAndTheUpdateFlag) {
    struct Case {
        const char* what;
        nlohmann::json gameData;  // "{{app}}" stands for the installed version
        int ad, lives;
        const char* rate;
        int update;
    };
    // The later rows leave keys out: the constant is then expected to be 0 or the empty text, and
    // an absent Version gives the same 0 for Update as a different version.
    const Case cases[] = {
        {"current version",
         {{"Version", "{{app}}"},
          {"AdInterval", 6},
          {"liveInterval", 3},
          {"KolvantUrl", "https://store.example/k"},
          {"MoreGamesUrl", "https://m"}},
         6,
         3,
         "https://store.example/k",
         1},
        {"another version",
         {{"Version", "0.0.0-old"}, {"AdInterval", 4}, {"liveInterval", 2}},
         4,
         2,
         "",
         0},
        {"no lives, no version", {{"AdInterval", 5}}, 5, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restarts the fixture for each row. The restored constants and the new engine keep the 6
        // and 3 of the first row from making a later row pass or fail.
        TearDown();
        SetUp();
        nlohmann::json gameData = c.gameData;
        // The installed version is known only at run time, so the marker is swapped here. It must
        // happen before Boot, since the same gameData is written to the file and dumped again for
        // the log check below.
        if (gameData.contains("Version") && gameData["Version"] == "{{app}}")
            gameData["Version"] = Application::version();
        Boot(Game(gameData));
        RunConfig();
        EXPECT_EQ(StaticStrings::AdInterval, c.ad);
        EXPECT_EQ(StaticStrings::lifeInterval, c.lives);
        EXPECT_EQ(StaticStrings::RateUs, c.rate);
        // The default of -1 tells a key that was never written from a stored 0.
        EXPECT_EQ(PlayerPrefs::GetInt("Update", -1), c.update);
        EXPECT_TRUE(log.Contains("Remote config data activated."));
        EXPECT_TRUE(log.Contains("Raw Config Data: " + gameData.dump()));
    }
}

// Checks that a document is taken as a whole or not at all. In the row with AdInterval 6 and
// Version 3 the first value is valid, yet AdInterval must still equal saved.ad, so nothing may be
// assigned before every value has been checked.
TEST_F(RemoteConfigTest, MalformedDocumentsAreLoggedAndChangeNothing) {
    struct Case {
        const char* what;
        nlohmann::json document;
        const char* message;
    };
    // The rows cover the edges of each check: 2.5 is refused and not cut to 2, 5,000,000,000 is
    // above the 32-bit maximum of 2,147,483,647, and 20,000 brackets far exceed the limit of 16
    // levels. A null value and an absent parameter share one message.
    const Case cases[] = {
        {"not JSON", Game("{\"AdInterval\": 6"),
         "Error processing config data: the document is not JSON"},
        {"an array", Game({1, 2}),
         "Error processing config data: the document is not a JSON object"},
        {"a text for a number", Game({{"AdInterval", "six"}, {"Version", "x"}}),
         "Error processing config data: AdInterval is not a 32-bit integer"},
        {"a fraction", Game({{"liveInterval", 2.5}}),
         "Error processing config data: liveInterval is not a 32-bit integer"},
        {"out of range", Game({{"AdInterval", 5'000'000'000LL}}),
         "Error processing config data: AdInterval is not a 32-bit integer"},
        {"a number for a text", Game({{"AdInterval", 6}, {"Version", 3}}),
         "Error processing config data: Version is not a text"},
        {"a huge text", Game({{"AdInterval", 6}, {"KolvantUrl", std::string(100'000, 'a')}}),
         "Error processing config data: KolvantUrl is too long"},
        {"nested deep", Game(std::string(20'000, '[') + std::string(20'000, ']')),
         "Error processing config data: the document is nested deeper than 16 levels"},
        {"null", Game(nullptr), "Failed to parse config data."},
        {"no parameter", nlohmann::json{{"Other", 1}}, "Failed to parse config data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Drops what set-up logged, so the count of exactly one message below covers this row
        // alone.
        log.Clear();
        // Marker values that no document in the table contains. Update is otherwise written as 0
        // or 1, so a 7 that survives shows the key was not touched. They are set after SetUp,
        // which has already saved the real RateUs.
        StaticStrings::RateUs = "https://before";
        PlayerPrefs::SetInt("Update", 7);
        Boot(c.document);
        RunConfig();
        EXPECT_EQ(log.Count(c.message), 1u)
            << ::testing::PrintToString(log.Messages(LogLevel::Error));
        EXPECT_EQ(StaticStrings::AdInterval, saved.ad);
        EXPECT_EQ(StaticStrings::lifeInterval, saved.lives);
        EXPECT_EQ(StaticStrings::RateUs, "https://before");
        EXPECT_EQ(PlayerPrefs::GetInt("Update"), 7);
        // The 100,000-character text and the 40,000 brackets would break this limit if an error
        // message quoted its input.
        for (const std::string& line : log.Messages())
            EXPECT_LT(line.size(), 1000u) << "a huge document is not copied into the log";
    }
}

// Stops the chain at successive stages: before the request, at the request, at the fetch, and at
// the reading of the file. Each time the failure must be the last thing logged and no value may
// change.
TEST_F(RemoteConfigTest, WithoutTheInternetOrAFetchNothingChanges) {
    struct Case {
        const char* what;
        std::function<void(ServiceHub&)> arrange;
        // Null where the expected text contains the temporary path, which differs per run and is
        // put together in the loop.
        const char* lastLine;
    };
    const Case cases[] = {
        {"offline", [](ServiceHub& h) { h.controls().SetOffline(true); }, "No network connection."},
        {"probe fails",
         [](ServiceHub& h) {
             h.controls().Inject("web.get", InjectedFailure::Fault, 0, "refused");
         },
         "Internet check failed: refused"},
        {"fetch fails",
         [](ServiceHub& h) { h.controls().Inject("remoteConfig.fetch", InjectedFailure::Fault); },
         "FetchComplete was unsuccessful\nLastFetchStatus: Failure\nInjected failure"},
        {"fetch cancelled",
         [](ServiceHub& h) { h.controls().Inject("remoteConfig.fetch", InjectedFailure::Cancel); },
         "FetchComplete was unsuccessful\nLastFetchStatus: Failure\nCancelled"},
        {"document nested deep",
         [this](ServiceHub&) {
             // Replaces the good file that Boot wrote, after the services have started. The row
             // therefore also shows that the document is read at the fetch and not at start-up.
             std::ofstream out(dir / "remote_config.json");
             out << "{\"Game_Data\": " << std::string(67'000, '[') << std::string(67'000, ']')
                 << "}";
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        log.Clear();
        // A valid document that would set AdInterval to 9 and write Update, so unchanged values
        // can only come from the arranged failure.
        Boot(Game({{"AdInterval", 9}, {"Version", "x"}}));
        c.arrange(*hub);
        RunConfig();
        // Must stop the test here, because back() and front() below are undefined on an empty
        // list.
        ASSERT_FALSE(log.Messages().empty());
        const std::string lastLine =
            c.lastLine
                ? c.lastLine
                : "FetchComplete was unsuccessful\nLastFetchStatus: Failure\n"
                  "The remote configuration document " +
                      (dir / "remote_config.json").string() + " is nested deeper than 64 levels";
        EXPECT_EQ(log.Messages().back(), lastLine) << "nothing may follow the failure";
        // This line comes first even when offline, so it is logged before the internet check has
        // answered.
        EXPECT_EQ(log.Messages().front(), "json:");
        EXPECT_EQ(StaticStrings::AdInterval, saved.ad);
        EXPECT_FALSE(PlayerPrefs::HasKey("Update"));
    }
}

// Makes two checks in one session: the first needs a request and some frames, the second must be
// complete when the call returns.
TEST_F(RemoteConfigTest, InternetCheckAnswersOnceOffLineAtOnce) {
    Boot(nullptr);
    Task<bool> online = InternetChecker::IsInternetAvailable();
    Frames(5);
    EXPECT_TRUE(online.IsCompletedSuccessfully());
    EXPECT_TRUE(online.Result());
    EXPECT_TRUE(log.Contains("Internet is available."));

    hub->controls().Inject("web.get", InjectedFailure::Fault);  // must not be reached
    hub->controls().SetOffline(true);
    Task<bool> offline = InternetChecker::IsInternetAvailable();
    EXPECT_TRUE(offline.IsCompletedSuccessfully()) << "answered without a request";
    EXPECT_FALSE(offline.Result());
    // Only receives the result. Taking the fault succeeds only if it is still waiting, which
    // proves that the offline check made no web.get request.
    ServiceControls::Injection unused;
    EXPECT_TRUE(hub->controls().TakeInjection("web.get", unused));
    engine->RunFor(7.0f, kFrame);  // the timeout guard of the first check adds nothing
    EXPECT_EQ(log.Count("Internet is available."), 1u);
    EXPECT_EQ(log.Count("Internet check failed: Request timeout"), 0u);
}

}  // namespace
}  // namespace kolvant::testing
