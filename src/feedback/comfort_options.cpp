/*
 * Holds one shared set of options, built on the first call.
 */
#include "feedback/comfort_options.h"

namespace kolvant {

ComfortOptions& Comfort() {
    static ComfortOptions options;
    return options;
}

}  // namespace kolvant
