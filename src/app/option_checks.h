// Checks of the command-line values, with messages a player can act on.
#pragma once

#include <string>

// Only the command line's own file includes the parser's header: it is slow to compile.
namespace CLI {
class App;
class Option;
class Validator;
}  // namespace CLI

namespace kolvant {

/// Window sizes the game accepts, per side in pixels.
inline constexpr int kMinWindowSide = 100;
inline constexpr int kMaxWindowSide = 16384;

/// A whole number of frames, 0 or more.
CLI::Validator FrameCount();
/// A whole number from 0 to 4294967295.
CLI::Validator SeedNumber();
/// Makes the folder for the player's data when it is missing and checks that a file can be
/// written in it. Empty when it can hold the data, else what is wrong.
std::string PrepareDataFolder(const std::string& folder);

/// Adds --server URL to `cli`, checked as the services check a server address.
CLI::Option* AddServerOption(CLI::App& cli, std::string& url);
struct ServiceSettings;
/// With a --server address, the services talk to that server instead of the settings' back end.
void ApplyServerOption(const std::string& url, ServiceSettings& settings);

/// Reads "WxH" into `width` and `height`; empty when it is a size the game takes, else what is
/// wrong with it.
std::string ParseWindowSize(const std::string& text, int& width, int& height);

}  // namespace kolvant
