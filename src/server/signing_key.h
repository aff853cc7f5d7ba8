// The key that signs access tokens: created on the first start in a file only its owner may
// read, read again on every later start so sessions outlive a restart.
#pragma once

#include <optional>
#include <string>

namespace kolvant::server {

/// The key in `path`, created when missing; nullopt (with the reason) when the file is not
/// the server's own or others may read it.
std::optional<std::string> LoadOrCreateSigningKey(const std::string& path, std::string* error);

}  // namespace kolvant::server
