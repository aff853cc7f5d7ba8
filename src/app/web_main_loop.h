// The page's frame loop: the browser runs one frame per animation callback, so the page stays
// responsive and nothing on its main thread ever waits.
#pragma once

#include <functional>

namespace kolvant {

/// Hands `frame` to the browser, which calls it once per display refresh until it returns
/// false. Never returns: the caller's locals stay alive for the page's lifetime.
[[noreturn]] void RunWebMainLoop(std::function<bool()> frame);

}  // namespace kolvant
