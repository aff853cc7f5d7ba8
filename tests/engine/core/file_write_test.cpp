// Whole-or-nothing file writes, a file-size limit that fails a write instead of killing the
// game, and private folders.
#include "engine/core/file_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>

namespace kolvant {
namespace {

namespace fs = std::filesystem;

// Runs the file-writing functions against the real file system, in a fresh temporary folder that
// each test gets and that is removed afterwards with everything in it. The helpers read back what
// is on disk: contents, names and permission bits. A test of the size limit does its write in a
// forked child, so that the limit binds the child alone, and the parent then inspects the folder
// they share.
class FileWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so it needs a string it can change.
        std::string pattern = (fs::temp_directory_path() / "kolvant-write-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir); }

    // A file that can't be opened reads as empty.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        // Directory iteration has no fixed order, so names are sorted before they are compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    static unsigned Mode(const fs::path& p) {
        // Zeroed first, so a failed stat yields mode 0, which matches none of the expected modes.
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }

    fs::path dir;
};

// Runs `body` in a child whose files may grow to `limit` bytes; the child must end normally.
void UnderFileSizeLimit(rlim_t limit, const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // By default this signal kills a process that writes past its limit, so a child that exits
        // normally shows that the write came back as an error instead.
        std::signal(SIGXFSZ, SIG_DFL);  // as a fresh process starts
        rlimit rl{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(2);
        // Failed checks are recorded in the child's own memory and reach the parent through the
        // exit code. Leaving by _exit also keeps the child from returning into the test and
        // removing the shared folder in TearDown.
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Has to come before the exit code is read, which means something only for a child that exited
    // by itself.
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileWriteTest, ReplacesTheFileWholeAndPrivately) {
    const fs::path file = dir / "remote_config.json";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(file, "first", error)) << error;
    ASSERT_TRUE(WriteFileAtomically(file, std::string(100'000, 'x'), error)) << error;
    EXPECT_EQ(Read(file), std::string(100'000, 'x'));
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_EQ(Names(), std::vector<std::string>{"remote_config.json"}) << "no temporary file left";

    // A missing parent folder is reported as an error, not created.
    EXPECT_FALSE(WriteFileAtomically(dir / "missing" / "x.json", "x", error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST_F(FileWriteTest, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
    const fs::path file = dir / "stats.json";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(file, "old", error));
    // 1000 bytes against a limit of 64, so the write must fail part of the way.
    UnderFileSizeLimit(64, [&] {
        std::string why;
        EXPECT_FALSE(WriteFileAtomically(file, std::string(1000, 'x'), why));
        EXPECT_NE(why.find("File too large"), std::string::npos) << why;
    });
    EXPECT_EQ(Read(file), "old");
    // The failed attempt has to clear its temporary file away as well.
    EXPECT_EQ(Names(), std::vector<std::string>{"stats.json"});
}

TEST_F(FileWriteTest, FoldersItMakesAreTheOwnersAlone) {
    fs::create_directories(dir / "kept");
    // Set explicitly, because the mode create_directories gives depends on the umask. It must
    // still be 0755 after folders are made beneath it.
    fs::permissions(dir / "kept", fs::perms(0755));
    std::error_code ec;
    ASSERT_TRUE(CreatePrivateDirectories(dir / "kept" / "share" / "kolvant", ec)) << ec.message();
    EXPECT_EQ(Mode(dir / "kept"), 0755u);
    EXPECT_EQ(Mode(dir / "kept" / "share"), 0700u);
    EXPECT_EQ(Mode(dir / "kept" / "share" / "kolvant"), 0700u);
    EXPECT_TRUE(CreatePrivateDirectories(dir / "kept", ec)) << "an existing folder is fine";

    // The unnamed stream closes at the end of the statement, which leaves a regular file where a
    // folder would be needed.
    std::ofstream(dir / "file") << "x";
    EXPECT_FALSE(CreatePrivateDirectories(dir / "file" / "sub", ec));
}

}  // namespace
}  // namespace kolvant
