// Where the shipped settings are looked for: the order of the folders, the XDG rules, and that a
// program in a build tree finds the tree's staged copy, not the source checkout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "engine/core/install_paths.h"

namespace kolvant {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    // A null value unsets the variable. The old value is saved on the first call for a name alone,
    // so when SetUp and then a test both set HOME, what comes back is the value from before the
    // test.
    void Set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // Copied into a string, since the pointer from getenv may not survive the setenv
            // below.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    // An empty optional marks a variable that was not set, which the destructor unsets again
    // instead of leaving it as an empty string.
    std::map<std::string, std::optional<std::string>> saved_;
};

class InstallPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("kolvant_paths_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run of the same test may have left, as the folder name
        // depends on nothing but the test's name.
        fs::remove_all(root);
        fs::create_directories(root);
        // The machine's own settings would change the candidates, so the variables that steer the
        // search are unset and HOME gets a fixed value. A test then sets just what it is about.
        env.Set(kConfigDirVariable, nullptr);
        env.Set("XDG_DATA_HOME", nullptr);
        env.Set("XDG_DATA_DIRS", nullptr);
        env.Set("HOME", "/home/player");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
    EnvGuard env;
};

TEST_F(InstallPathsTest, FoldersComeOverrideFirstThenProgramThenXdg) {
    // A test program three folders below its build tree's root.
    const fs::path build = root / "build";
    const fs::path program = build / "tests" / "engine" / "core";
    fs::create_directories(program);
    // Marks the root of the build tree. With it the search also offers build/share/kolvant, three
    // folders above the program; the test without such a file gets the install layout alone.
    std::ofstream(build / "CMakeCache.txt") << "\n";
    env.Set(kConfigDirVariable, "/dev/config");
    env.Set("XDG_DATA_HOME", "/home/player/data");
    // Holds a relative entry, an empty one and one with a trailing slash. The first two must
    // vanish and the last must give /usr/share/kolvant without a doubled slash.
    env.Set("XDG_DATA_DIRS", "/opt/share:relative/share::/usr/share/");

    const std::vector<fs::path> expected = {
        "/cli/config",
        "/dev/config",
        build / "tests" / "engine" / "share" / "kolvant",  // an installed tree: <prefix>/bin/..
        build / "share" / "kolvant",                       // the build tree's staged copy
        "/home/player/data/kolvant",
        "/opt/share/kolvant",
        "/usr/share/kolvant",  // the relative and the empty entries are skipped
    };
    // None of the expected folders exists, so the function lists places without checking them, and
    // the order of the list is the order of precedence.
    EXPECT_EQ(ConfigDirCandidates("/cli/config", program), expected);
}

TEST_F(InstallPathsTest, XdgDefaultsAndRelativeValues) {
    struct Case {
        const char* dataHome;
        const char* dataDirs;
        std::vector<fs::path> expected;
    };
    // Unset, relative and empty values lead to the same defaults, while absolute ones replace
    // them. In the last case neither /usr/local/share nor /usr/share remains.
    const Case cases[] = {
        {nullptr,
         nullptr,
         {"/home/player/.local/share/kolvant", "/usr/local/share/kolvant", "/usr/share/kolvant"}},
        {"relative",
         "",
         {"/home/player/.local/share/kolvant", "/usr/local/share/kolvant", "/usr/share/kolvant"}},
        {"/data", "/only", {"/data/kolvant", "/only/kolvant"}},
    };
    for (const Case& c : cases) {
        env.Set("XDG_DATA_HOME", c.dataHome);
        env.Set("XDG_DATA_DIRS", c.dataDirs);
        // An empty program folder adds no candidates, which leaves the XDG ones to compare.
        EXPECT_EQ(ConfigDirCandidates("", {}), c.expected) << (c.dataHome ? c.dataHome : "(unset)");
    }
}

TEST_F(InstallPathsTest, ProgramOutsideABuildTreeLooksOnlyAtItsInstallLayout) {
    const fs::path program = root / "prefix" / "bin";
    fs::create_directories(program);
    env.Set("XDG_DATA_DIRS", "/usr/share");
    // From prefix/bin the search goes up one folder and into share/kolvant. XDG_DATA_HOME is
    // unset, so its default under HOME comes next.
    const std::vector<fs::path> expected = {root / "prefix" / "share" / "kolvant",
                                            "/home/player/.local/share/kolvant",
                                            "/usr/share/kolvant"};
    EXPECT_EQ(ConfigDirCandidates("", program), expected);
}

TEST_F(InstallPathsTest, OverridesAreTakenAsGiven) {
    // The folder does not exist, yet it is returned unchanged: an override is not searched for
    // settings, and a mistyped one does not fall through to the next place.
    EXPECT_EQ(FindConfigDir("/no/such/folder"), fs::path("/no/such/folder"));
    env.Set(kConfigDirVariable, "/from/env");
    EXPECT_EQ(FindConfigDir(), fs::path("/from/env"));
    EXPECT_EQ(FindConfigDir("/cli"), fs::path("/cli"));  // the option beats the variable
}

TEST_F(InstallPathsTest, BuildTreeProgramFindsTheStagedCopyNotTheSources) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the browser build packs its settings into the page; nothing is staged";
#endif
    // SetUp has unset the override variable and no option is passed, so the result has to come
    // from the search itself.
    const fs::path dir = FindConfigDir();
    EXPECT_TRUE(fs::exists(dir / kSettingsFileName)) << dir;
    EXPECT_EQ(dir.filename(), "kolvant");
    EXPECT_EQ(dir.parent_path().filename(), "share");
    // Both paths are resolved first, so a link or a different spelling that leads to the source
    // folder would still be caught.
    EXPECT_NE(fs::weakly_canonical(dir),
              fs::weakly_canonical(fs::path(KOLVANT_SOURCE_DIR) / "config"));
}

}  // namespace
}  // namespace kolvant
