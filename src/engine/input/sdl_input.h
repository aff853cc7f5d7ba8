// The bridge from SDL's event queue to the input state; the app calls it for every event.
#pragma once

union SDL_Event;

namespace kolvant {

/// Queues what `event` means for the game's input. Returns false for events that are not input.
/// Game controllers are opened as they are plugged in (the app initialises SDL's controller
/// subsystem); coordinates are converted to Screen pixels with the origin bottom-left. Focus
/// and minimise events of the window become the application's focus.
bool HandleSdlEvent(const SDL_Event& event);

/// Closes the controllers opened by HandleSdlEvent (before SDL_Quit).
void CloseSdlControllers();

}  // namespace kolvant
