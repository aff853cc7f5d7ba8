// The back end's tables, built by numbered steps run in order from an empty store (or from
// the tables an older game left), each once, recorded in schema_version.
#pragma once

#include <string>

#include "backend/store.h"

namespace kolvant::backend {

/// Brings the store's schema up to date; false (with the reason) when a step fails.
bool Migrate(Store& store, std::string* error = nullptr);
/// The number of the last step.
int SchemaVersion();

}  // namespace kolvant::backend
