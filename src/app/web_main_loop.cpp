#include "app/web_main_loop.h"

#include <emscripten.h>

#include <cstdlib>

namespace kolvant {

namespace {

std::function<bool()>& Frame() {
    static std::function<bool()> frame;
    return frame;
}

void Tick() {
    if (!Frame()()) emscripten_cancel_main_loop();
}

}  // namespace

void RunWebMainLoop(std::function<bool()> frame) {
    Frame() = std::move(frame);
    // 0 frames per second: the browser's animation frames set the pace.
    emscripten_set_main_loop(Tick, 0, 1);
    std::abort();  // not reached: the call above hands the thread to the browser
}

}  // namespace kolvant
