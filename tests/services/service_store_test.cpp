// The embedded back end's file as the game opens it: private, and a damaged one is kept aside
// for a fresh store with one line, while a sound or empty one is used as it is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "services/service_store.h"
#include "support/unprivileged.h"

namespace kolvant {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory with one store file, which it damages, empties or locks by
// permissions before opening it through ServiceStore. The tests then compare three things: what
// the store answers, what is left on disk, and how many log lines were written. Write puts raw
// bytes in place of the store, and Aside lists the damaged copies that were set apart. Stores are
// closed by leaving their scope before the file is read or replaced.
class ServiceStoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs at the same time apart; anything left under
        // that name is removed first.
        dir = fs::temp_directory_path() /
              ("kolvant-service-store-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "services.db").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    // The stream is a temporary, so the file is replaced, flushed and closed by the end of the
    // statement.
    void Write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    std::vector<fs::path> Aside() const {
        std::vector<fs::path> out;
        // rfind from position 0 matches only at the start of the name, so this is a prefix test;
        // the rest of the name is left open.
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("services.db.corrupt-", 0) == 0)
                out.push_back(e.path());
        return out;
    }
    fs::path dir;
    std::string path;
};

TEST_F(ServiceStoreFileTest, ADamagedFileIsKeptAsideForAFreshStoreWithOneLine) {
    std::string sound;
    {
        auto store = ServiceStore::Open(path);
        ASSERT_TRUE(store->SetMeta("player", "kept"));
    }
    {
        std::ifstream in(path, std::ios::binary);
        sound.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The file has to be well beyond the cuts at 60 and 100 bytes below, or the damaged copies
    // would lose little.
    ASSERT_GT(sound.size(), 4096u);
    // The three differ in what survives: nothing, part of the beginning, or the first 100 bytes at
    // an unchanged file size, where only the contents after them give the damage away.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"garbage", std::string(8192, 'x')},
        {"truncated header", sound.substr(0, 60)},
        {"pages lost", sound.substr(0, 100) + std::string(sound.size() - 100, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies set apart by the previous case would spoil the count of exactly one.
        for (const auto& old : Aside()) fs::remove(old);
        Write(c.bytes);
        LogCapture log;
        auto store = ServiceStore::Open(path);
        ASSERT_TRUE(store->IsOpen());
        EXPECT_TRUE(store->SetMeta("player", "fresh")) << "a fresh store on the same path";
        const auto aside = Aside();
        ASSERT_EQ(aside.size(), 1u);
        std::ifstream in(aside[0], std::ios::binary);
        // The copy must match byte for byte, so that whatever can still be recovered from it is
        // not lost.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes) << "kept as it was";
        const auto lines = log.Messages();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(aside[0].string()), std::string::npos) << lines[0];
    }
}

TEST_F(ServiceStoreFileTest, ASoundOrEmptyFileIsUsedAsItIsAndMadeOwnerOnly) {
    Write("");
    ::chmod(path.c_str(), 0644);
    {
        LogCapture log;
        auto store = ServiceStore::Open(path);
        ASSERT_TRUE(store->SetMeta("player", "kept"));
        const auto lines = log.Messages();
        ASSERT_EQ(lines.size(), 1u) << "an empty file lost what it held: said once";
        EXPECT_NE(lines[0].find("was empty"), std::string::npos) << lines[0];
    }
    // A new capture starts here, since opening the file a second time, now with contents, must log
    // nothing.
    LogCapture log;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask keeps the nine permission bits. Opening took the empty file from 0644 to 0600; the
    // mode is loosened again next to check the same for a file that holds data.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::chmod(path.c_str(), 0644);
    auto store = ServiceStore::Open(path);
    EXPECT_EQ(store->GetMeta("player"), "kept");
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(Aside().empty());
    EXPECT_TRUE(log.Messages().empty());
}

std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ServiceStoreFileTest, AFileWeMayNotWriteIsKeptAndReadIntoMemoryWithOneLine) {
    struct Case {
        const char* name;
        fs::perms file, folder;
        bool readable;
    } cases[] = {
        {"read-only file in a read-only folder", fs::perms(0444), fs::perms(0555), true},
        // The file takes writes but its log cannot be made beside it.
        {"writable file in a read-only folder", fs::perms(0600), fs::perms(0555), true},
        {"no permission at all", fs::perms(0), fs::perms(0700), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            auto store = ServiceStore::Open(path);
            ASSERT_TRUE(store->SetMeta("player", "kept"));
        }
        // The bytes are read now, while the permissions still allow it; the last case takes them
        // all away.
        const std::string before = ReadAll(path);
        ::chown(dir.c_str(), 65534, 65534);
        ::chown(path.c_str(), 65534, 65534);
        fs::permissions(path, c.file);
        fs::permissions(dir, c.folder);
        AsUnprivileged([&] {
            LogCapture log;
            auto store = ServiceStore::Open(path);
            ASSERT_TRUE(store->IsOpen());
            // With no read permission the old value cannot be known, so that case only has to open
            // and work.
            if (c.readable) {
                EXPECT_EQ(store->GetMeta("player"), "kept");
            }
            // This write reaches memory only: afterwards the file still has its old bytes and
            // reopening it gives "kept".
            EXPECT_TRUE(store->SetMeta("player", "in memory")) << "the game plays on in memory";
            // The tables must exist even when nothing could be read from the file.
            EXPECT_TRUE(store->Query("SELECT count(*) FROM user_records")) << "tables are there";
            const auto lines = log.Messages();
            // The message looks at the first line only if there is one, since the check also fails
            // on an empty list.
            ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0]);
            EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("kept in memory"), std::string::npos) << lines[0];
        });
        // Access is given back so that the folder can be listed, the store reopened, and the
        // directory deleted by the next case or TearDown.
        fs::permissions(dir, fs::perms::owner_all);
        fs::permissions(path, fs::perms(0600));
        EXPECT_TRUE(Aside().empty());
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary files.
        EXPECT_TRUE(ReadAll(path) == before) << "the file is left as it was";
        EXPECT_EQ(ServiceStore::Open(path)->GetMeta("player"), "kept");
    }
}

}  // namespace
}  // namespace kolvant
