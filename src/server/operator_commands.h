// The operator's commands: publishing a checked remote configuration, printing a board.
#pragma once

#include <ostream>
#include <string>

#include "server/store_pool.h"

namespace kolvant::server {

/// Checks the document in `file` whole and publishes it; 0 on success, else 1 with the
/// reason on `err`. A refused document changes nothing.
int PublishConfig(StorePool& pool, const std::string& file, std::ostream& out, std::ostream& err);
/// The board's top `take` entries, one JSON object a line.
int PrintBoard(StorePool& pool, const std::string& board, int take, std::ostream& out,
               std::ostream& err);

}  // namespace kolvant::server
