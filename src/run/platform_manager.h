// One platform row: two damaging side pieces around a gap, a score trigger in the gap, two
// orbs below and, in Color mode, a colour wall. Laid out afresh each time the run director
// places it; recycled when it drops below the screen.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace kolvant {

class Movement;
class Platform;

class PlatformManager : public Behaviour {
public:
    /// Carrier of the two side pieces; its x is the gap's centre.
    Ref<GameObject> GapPlatform;
    /// Holder of the colour wall; active only in Color mode.
    Ref<GameObject> ColorPlatform;
    Ref<GameObject> ScorePlatformNormal;
    Ref<Platform> LeftWall;
    Ref<Platform> RightWall;
    Ref<Platform> ColorWall;
    Ref<Platform> Orb1;
    Ref<Platform> Orb2;
    Ref<Movement> MovingPlatform;
    Ref<Movement> MovingOrb_1;
    Ref<Movement> MovingOrb_2;

    static constexpr float XPostionOffset = 0.5f;
    static constexpr float WallXPosition = 24.0f;
    static constexpr float WallWidth = 20.0f;
    static constexpr float FixedHeight = 1.0f;
    static constexpr float ColorOffset = 0.2f;

    /// Lays out the row while it is inactive; `first` only for a run's first row.
    void SetUpPlatforms(const Color& selectedColor, bool first);
    /// Damaging and colour pieces turn solid (false) while the shield is up.
    void UpdateTriggers(bool trigger);
    /// Deactivates the row and stops its movers.
    void NewGameInit();

    /// Keeps the laid-out row whole after the window changed size: the gap stays inside the
    /// play column, and so do the orbs; pieces yet to slide in wait out of sight again.
    void FitToWindow();

protected:
    void Update() override;
    void OnTriggerEnter2D(Collider2D& other) override;

private:
    float gapScale_ = 1.0f;
    /// The view's aspect the row was last fitted to.
    float fittedAspect_ = 0.0f;
};

}  // namespace kolvant
