// Outside JSON past its depth or size limit is refused with one line saying which file and
// why, before anything recurses over it.
#include <fstream>

#include "backend/json_limits.h"
#include "services_fixture.h"

namespace kolvant {
namespace {

using testing::ServicesTest;

// Builds arrays nested to a chosen depth, so that 3 gives "[[[]]]", and feeds such texts to the
// limit checker and to the services that read JSON files. The first test calls the checker and the
// limited parser directly. The others write a deep file into the test's directory, load it through
// its real reader and check what happens: a fetch fails, while a template or settings file gives
// way to defaults with one log line.
std::string Nested(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST(JsonLimitsTest, CountsNestingOutsideTextsAndBytes) {
    struct Case {
        std::string text;
        JsonLimits limits;
        const char* error;  // empty: within the limits
    };
    // Limits are bytes first, then levels. Objects and arrays count alike, and an empty one still
    // counts: the {} inside a, b and the array is the fourth level. The padded text is 202 bytes,
    // over its limit of 100.
    const Case cases[] = {
        {Nested(3), {100, 3}, ""},
        {Nested(4), {100, 3}, "nested deeper than 3 levels"},
        {R"({"a":{"b":[1]}})", {100, 3}, ""},
        {R"({"a":{"b":[{}]}})", {100, 3}, "nested deeper than 3 levels"},
        // Brackets inside texts, escaped quotes included, are not nesting.
        {R"(["[[[[", "\"[[[[", "\\", "{{{{"])", {100, 1}, ""},
        {"[" + std::string(200, ' ') + "]", {100, 3}, "larger than 100 bytes"},
        {Nested(67'000), {}, "nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(CheckJsonLimits(c.text, c.limits), c.error);
        std::string error;
        auto parsed = ParseJsonWithin(c.text, error, c.limits);
        // The parser must agree with the checker: a value exactly when there is no error, and
        // otherwise the same message.
        EXPECT_EQ(parsed.has_value(), std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // This text is within both limits but incomplete, so it gets the parser's own message.
    EXPECT_FALSE(ParseJsonWithin("[1,", error));
    EXPECT_EQ(error, "not valid JSON");
}

TEST_F(ServicesTest, ADeepOperatorDocumentFailsTheFetchNamingTheFile) {
    {
        // The inner scope closes the stream, so the whole document is on disk before the restart
        // and the fetch.
        std::ofstream out(dir / "remote_config.json");
        out << R"({"Game_Data": )" << Nested(67'000) << "}";
    }
    Restart();
    auto fetch = hub->remoteConfig().FetchAsync(0);
    Await(fetch);
    ASSERT_TRUE(fetch.IsFaulted());
    EXPECT_EQ(fetch.Error().message, "The remote configuration document " +
                                         (dir / "remote_config.json").string() +
                                         " is nested deeper than 64 levels");
    EXPECT_EQ(hub->remoteConfig().Info().LastFetchStatus, FetchStatus::Failure);
}

TEST_F(ServicesTest, ADeepTemplateGivesWayToTheBuiltInOne) {
    const auto config = dir / "config";
    std::filesystem::create_directories(config);
    {
        std::ofstream out(config / "remote_config.template.json");
        out << R"({"Game_Data": )" << Nested(20'000) << "}";
    }
    // Without this reset, the assignment below would build the second engine while the first still
    // existed on the same directory.
    engine.reset();
    EngineOptions options;
    options.dataDir = dir.string();
    engine = std::make_unique<Engine>(options);
    ServiceOptions so;
    so.settings = settings;
    so.configDir = config.string();
    hub = &ServiceHub::Install(*engine, so);
    EXPECT_EQ(log.Count("Remote configuration template " +
                        (config / "remote_config.template.json").string() +
                        " is nested deeper than 64 levels; using the built-in one"),
              1u);
    Ok(hub->remoteConfig().FetchAsync(0));
    Ok(hub->remoteConfig().ActivateAsync());
    // Finding this key shows that the built-in template was used, since the deep one holds only
    // brackets.
    EXPECT_NE(hub->remoteConfig().GetValue("Game_Data").StringValue.find("AdInterval"),
              std::string::npos);
}

TEST_F(ServicesTest, ADeepSettingsFileGivesTheDefaultsWithOneLine) {
    const auto path = dir / "kolvant.json";
    {
        std::ofstream out(path);
        out << R"({"backend": )" << Nested(20'000) << "}";
    }
    // Settings have a tighter limit than the default, 16 levels against 64.
    const ServiceSettings s = LoadServiceSettings(path.string());
    EXPECT_EQ(s.latencyFrames, ServiceSettings{}.latencyFrames);
    EXPECT_EQ(log.Count("Settings file " + path.string() +
                        " is nested deeper than 16 levels; using defaults"),
              1u);
}

}  // namespace
}  // namespace kolvant
