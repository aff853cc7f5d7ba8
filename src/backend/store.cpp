/*
 * Reads a Value as text, integer or real, whichever alternative it holds. Null gives an empty
 * string or 0, and text that does not parse also gives 0, so callers cannot tell these from a
 * stored 0.
 */
#include "backend/store.h"

namespace kolvant::backend {

std::string Store::AsText(const Value& v) {
    if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
    if (std::holds_alternative<int64_t>(v)) return std::to_string(std::get<int64_t>(v));
    // Prints six decimals: 0.1234567 becomes "0.123457".
    if (std::holds_alternative<double>(v)) return std::to_string(std::get<double>(v));
    return {};
}

int64_t Store::AsInt(const Value& v) {
    if (std::holds_alternative<int64_t>(v)) return std::get<int64_t>(v);
    // Drops the fraction towards zero: -2.7 gives -2.
    if (std::holds_alternative<double>(v)) return static_cast<int64_t>(std::get<double>(v));
    if (std::holds_alternative<std::string>(v)) {
        try {
            // Takes the leading number and ignores the rest: "12abc" gives 12, while "abc" or an
            // out-of-range number throws and gives 0.
            return std::stoll(std::get<std::string>(v));
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

double Store::AsReal(const Value& v) {
    if (std::holds_alternative<double>(v)) return std::get<double>(v);
    if (std::holds_alternative<int64_t>(v)) return static_cast<double>(std::get<int64_t>(v));
    if (std::holds_alternative<std::string>(v)) {
        try {
            return std::stod(std::get<std::string>(v));
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

}  // namespace kolvant::backend
