// Linked programs kept between runs: what comes back is what was kept, and anything that does not
// match whole is removed so the program is compiled from source instead. GL in the last test only.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/render/gl/gl_program.h"
#include "engine/render/gl/program_binary_store.h"
#include "engine/render/shader_source.h"
#include "render_support.h"

namespace kolvant::gl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVertex = "vertex source";
constexpr const char* kFragment = "fragment source";

class ProgramBinaryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) /
                 ("programs-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static ProgramBinary Binary(size_t size, uint8_t seed = 7) {
        ProgramBinary b;
        b.format = 0x8740;
        for (size_t i = 0; i < size; ++i) b.bytes.push_back(static_cast<uint8_t>(seed + i * 31));
        return b;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Write(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }

    fs::path folder;
};

TEST_F(ProgramBinaryStoreTest, KeepsABinaryForItsDriverAndSources) {
    const ProgramBinaryStore store(folder, "Vendor\nRenderer A\n3.0");
    EXPECT_FALSE(store.Load(kVertex, kFragment)) << "nothing is kept yet";
    const ProgramBinary kept = Binary(500);
    ASSERT_TRUE(store.Save(kVertex, kFragment, kept));

    const auto loaded = store.Load(kVertex, kFragment);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->format, kept.format);
    EXPECT_EQ(loaded->bytes, kept.bytes);
    // A new run's store finds it; other sources and another driver do not.
    EXPECT_TRUE(ProgramBinaryStore(folder, "Vendor\nRenderer A\n3.0").Load(kVertex, kFragment));
    EXPECT_FALSE(store.Load(kVertex, "other fragment"));
    EXPECT_FALSE(ProgramBinaryStore(folder, "Vendor\nRenderer B\n3.0").Load(kVertex, kFragment));
    EXPECT_TRUE(store.Load(kVertex, kFragment)) << "another driver's miss leaves this one's file";
}

// Each way a kept file can be wrong: the load comes back empty and the file is gone, so the
// program is compiled and kept afresh.
TEST_F(ProgramBinaryStoreTest, AFileThatDoesNotMatchWholeIsRemoved) {
    const std::string driver = "Vendor\nRenderer A\n3.0";
    const ProgramBinaryStore store(folder, driver);
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> spoil;
    };
    const Case cases[] = {
        {"a changed byte in the binary",
         [](const fs::path& f) {
             std::string b = Read(f);
             b[b.size() / 2] ^= 0x40;
             Write(f, b);
         }},
        {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 9); }},
        {"empty", [](const fs::path& f) { Write(f, ""); }},
        {"bytes after the end", [](const fs::path& f) { Write(f, Read(f) + "trailing"); }},
        {"not a kept program", [](const fs::path& f) { Write(f, std::string(300, 'x')); }},
        {"a payload length past the file",
         [&](const fs::path& f) {
             std::string b = Read(f);
             // magic, layout, format, source hash, driver length and name, then the length.
             const size_t at = 4 + 4 + 4 + 8 + 4 + driver.size();
             for (size_t i = 0; i < 8; ++i) b[at + i] = '\xff';
             Write(f, b);
         }},
        {"another driver's file under this one's name",
         [&](const fs::path& f) {
             const ProgramBinaryStore other(folder / "other", "Vendor\nRenderer B\n3.0");
             ASSERT_TRUE(other.Save(kVertex, kFragment, Binary(500)));
             fs::copy_file(other.FileFor(kVertex, kFragment), f,
                           fs::copy_options::overwrite_existing);
         }},
        {"a binary of other sources under this one's name",
         [&](const fs::path& f) {
             ASSERT_TRUE(store.Save(kVertex, "other fragment", Binary(500)));
             fs::copy_file(store.FileFor(kVertex, "other fragment"), f,
                           fs::copy_options::overwrite_existing);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store.Save(kVertex, kFragment, Binary(500)));
        const fs::path file = store.FileFor(kVertex, kFragment);
        c.spoil(file);
        EXPECT_FALSE(store.Load(kVertex, kFragment));
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(ProgramBinaryStoreTest, StaysWithinItsBoundDroppingTheOldestFirst) {
    const ProgramBinaryStore store(folder, "driver", 4000);
    EXPECT_FALSE(store.Save(kVertex, "too large", Binary(5000)));
    EXPECT_FALSE(store.Save(kVertex, "nothing", ProgramBinary{}));
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(store.Save(kVertex, "fragment " + std::to_string(i), Binary(1000)));
        // Apart by more than the file system's clock step, so the order of writing shows.
        const auto file = store.FileFor(kVertex, "fragment " + std::to_string(i));
        fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(i));
    }
    uintmax_t total = 0;
    for (const auto& e : fs::directory_iterator(folder)) total += e.file_size();
    EXPECT_LE(total, 4000u);
    EXPECT_TRUE(store.Load(kVertex, "fragment 5"));
    EXPECT_TRUE(store.Load(kVertex, "fragment 4"));
    EXPECT_FALSE(store.Load(kVertex, "fragment 0"));
}

TEST_F(ProgramBinaryStoreTest, AFolderThatCannotBeMadeKeepsNothing) {
    fs::create_directories(folder);
    Write(folder / "file", "x");
    const ProgramBinaryStore store(folder / "file" / "programs", "driver");
    EXPECT_FALSE(store.Save(kVertex, kFragment, Binary(100)));
    EXPECT_FALSE(store.Load(kVertex, kFragment));
}

class ProgramBuildTest : public testing::RenderTest {};

// A kept binary the driver refuses (here, one of its format with bytes it never made) is
// forgotten: the program is compiled from source and works, and a good binary is kept in its
// place.
TEST_F(ProgramBuildTest, ABinaryTheDriverRefusesIsCompiledAgain) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("programs-refused-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const auto store = OpenProgramStore(folder.string());
    if (!store) GTEST_SKIP() << "the driver offers no program binaries";
    const std::string vs = shader_source::FullscreenVertex();
    const std::string fsrc = shader_source::CompositeFragment();

    GLuint first = BuildProgram(vs, fsrc, "test", store.get());
    const auto good = store->Load(vs, fsrc);
    ASSERT_TRUE(good) << "a linked program is kept";
    glDeleteProgram(first);

    ProgramBinary bad = *good;
    for (auto& b : bad.bytes) b = static_cast<uint8_t>(~b);
    ASSERT_TRUE(store->Save(vs, fsrc, bad));
    GLuint again = BuildProgram(vs, fsrc, "test", store.get());
    GLint linked = 0;
    glGetProgramiv(again, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked);
    const auto kept = store->Load(vs, fsrc);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->bytes, bad.bytes);

    // The kept binary loads and links.
    GLuint loaded = BuildProgram(vs, fsrc, "test", store.get());
    glGetProgramiv(loaded, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked);
    for (GLuint p : {again, loaded}) glDeleteProgram(p);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kolvant::gl
