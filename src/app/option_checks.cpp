/*
 * Turns command-line text into checked values and answers each problem with a sentence for the
 * player. An empty string means the value passed, which is also how CLI11 validators report
 * success, so the checks can be handed to the parser as they are. The server address takes two
 * steps: parsing fills a string the caller owns, and ApplyServerOption then carries it into the
 * settings.
 */
#include "app/option_checks.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <system_error>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "engine/core/file_write.h"
#include "services/http_client.h"
#include "services/service_settings.h"

namespace kolvant {

namespace {

namespace fs = std::filesystem;

// Digits only (no sign, no spaces), within `max`; what is wrong otherwise.
std::string WholeNumber(const std::string& text, uint64_t max, const char* what) {
    // find_first_not_of also returns npos for an empty text, so emptiness needs its own test.
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) {
        if (!text.empty() && text[0] == '-')
            return fmt::format("{} cannot be negative: give a whole number, 0 or more", what);
        return fmt::format("\"{}\" is not a whole number: give {}, 0 or more", text, what);
    }
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Past 64 bits from_chars reports an error and leaves `value` at 0, so without the `ec` test
    // twenty nines would pass as 0. Smaller excesses, such as 4294967296 for the seed, parse well
    // and are caught by `max`.
    if (ec != std::errc() || end != text.data() + text.size() || value > max)
        return fmt::format("{} is too large: at most {}", text, max);
    return {};
}

}  // namespace

CLI::Validator FrameCount() {
    return CLI::Validator(
        [](std::string& text) {
            return WholeNumber(text, static_cast<uint64_t>(std::numeric_limits<int>::max()),
                               "the number of frames");
        },
        "0 or more");
}

CLI::Validator SeedNumber() {
    return CLI::Validator(
        [](std::string& text) {
            return WholeNumber(text, std::numeric_limits<uint32_t>::max(), "the seed");
        },
        "0 to 4294967295");
}

std::string PrepareDataFolder(const std::string& folder) {
    if (folder.empty()) return "give the folder where the player's data is kept";
    const fs::path dir(folder);
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
        return fmt::format("{} is a file, not a folder: give a folder for the player's data",
                           folder);
    if (!CreatePrivateDirectories(dir, ec)) {
        // Climbs to the file that blocks the path: for a/b/c with a file at a, the message names
        // a. The root is its own parent, so without the root test the loop would not end.
        for (fs::path up = dir.parent_path(); !up.empty() && up != up.root_path();
             up = up.parent_path())
            if (fs::exists(up, ec) && !fs::is_directory(up, ec))
                return fmt::format("the folder {} cannot be made: {} is a file, not a folder",
                                   folder, up.string());
        return fmt::format("the folder {} cannot be made ({})", folder, ec.message());
    }
    // Permissions alone do not tell (a read-only disk, a system folder): try a file.
    const fs::path probe = dir / ".kolvant-write-check";
    {
        // The inner block closes the stream before the removal below, since some systems refuse to
        // delete an open file.
        std::ofstream out(probe, std::ios::trunc);
        // The flush pushes the bytes out now, so a full disk shows here and not unseen in the
        // destructor.
        if (!out || !(out << "ok") || !out.flush())
            return fmt::format("the folder {} cannot be written to ({})", folder,
                               std::strerror(errno));
    }
    fs::remove(probe, ec);
    return {};
}

CLI::Option* AddServerOption(CLI::App& cli, std::string& url) {
    // The option keeps a reference to `url`, which must outlive the parsing.
    auto* option = cli.add_option("--server", url,
                                  "Play online on the game's server at URL (https, or plain http "
                                  "to this machine only), instead of the back end in the settings");
    option->check(CLI::Validator(
        [](std::string& text) { return CheckBaseUrl(text).value_or(std::string()); }, "URL"));
    return option;
}

void ApplyServerOption(const std::string& url, ServiceSettings& settings) {
    if (url.empty()) return;
    settings.backend = "http";
    settings.backendBaseUrl = url;
}

std::string ParseWindowSize(const std::string& text, int& width, int& height) {
    // Nine digits at most keep std::stoi within int; longer numbers fail the match instead of
    // throwing.
    static const std::regex kSize(R"((\d{1,9})x(\d{1,9}))");
    std::smatch m;
    if (!std::regex_match(text, m, kSize))
        return fmt::format(
            "\"{}\" is not a size: give width x height in pixels, for example 540x1170", text);
    const int w = std::stoi(m[1]), h = std::stoi(m[2]);
    // One small side decides the wording: 50x20000 is called too small.
    if (w < kMinWindowSide || h < kMinWindowSide || w > kMaxWindowSide || h > kMaxWindowSide)
        return fmt::format("{} is {}: each side must be from {} to {} pixels", text,
                           (w < kMinWindowSide || h < kMinWindowSide) ? "too small" : "too large",
                           kMinWindowSide, kMaxWindowSide);
    // Written only after the checks, so a refused text leaves the caller's size as it was.
    width = w;
    height = h;
    return {};
}

}  // namespace kolvant
