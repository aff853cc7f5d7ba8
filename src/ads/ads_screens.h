// Builders of the advertising screens, in the look of the menu: the revive offer and the
// full-screen house advert card.
#pragma once

#include "engine/core/transform.h"

namespace kolvant {

class HouseAdCard;
class WatchAd;

/// The revive offer under `canvas`, hidden until the run director opens it. The scene sets its
/// `gameplay` (and the director's `adPanel`).
WatchAd& BuildRevivePanel(Transform& canvas);
/// A canvas of its own, above every other, that shows the SDK's house advert while one shows.
HouseAdCard& BuildHouseAdCard(Transform* parent = nullptr);

}  // namespace kolvant
