// Error codes of the realtime database.
#pragma once

namespace kolvant {

enum class DatabaseError {
    PermissionDenied = 1,
    Disconnected = 2,
    InvalidData = 3,
    InvalidPath = 4,
};

}  // namespace kolvant
