// A bot that plays runs by tapping like a player would, from what is on screen: it looks a
// short way ahead along the brick's flight for each way it could tap (now or a little later)
// and takes the tap whose flight survives, passes the next gap and takes the orb of the
// wall's colour.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "run/game_enums.h"

namespace kolvant {

class BrickController;
class Camera;
class Platform;

class AutoplayBot : public Behaviour {
public:
    Ref<BrickController> brick;
    /// Starts a new run this long after the results of the last one (0: never; for scenes
    /// whose own panels end a run and start the next).
    float restartDelay = 1.0f;
    GameMode mode = GameMode::Normal;
    /// Starts the first run itself.
    bool startRuns = true;
    /// Shortest time between two taps, seconds.
    float minTapInterval = 0.12f;

    int runs = 0;
    int deaths = 0;
    /// Taps made so far and the side of the last (-1 left, +1 right): what a recording of the
    /// bot's play reads.
    int taps = 0;
    int lastTapSide = 0;
    /// The final score of every run, in order.
    std::vector<int> scores;

    /// -1 left, +1 right, 0 no tap: the decision for the brick as it stands.
    int Decide();

protected:
    void Start() override;
    void Update() override;

private:
    struct Box {
        float x, y, halfW, halfH;
        // Motion of a mover: x ping-pongs between lo and hi at `speed` in `dir`.
        float speed = 0, lo = 0, hi = 0;
        int dir = 0;
        float offset = 0;  // box centre minus the mover's position
        enum Kind { Lethal, Orb, Band } kind = Lethal;
        Color color = Color::White();
        float rowY = 0;
        bool Moves() const { return speed > 0 && dir != 0; }
        float XAt(float t) const;
    };
    void CollectObstacles();
    void AddPiece(const Platform& piece, Box::Kind kind, float rowY, const Color& color);
    struct RowInfo {
        float y = 0;
        Box gap;  // the gap carrier: its x and motion
        bool band = false;
        Color wall = Color::White();
        int goodOrb = -1;  // index in boxes_ of the orb of the wall's colour
    };
    /// Where the brick should head at height y: the next gap, or first the orb it needs.
    float TargetX(float y, float t, const Color& color, uint64_t taken, bool* orb) const;
    /// The value of a flight: a first tap at `firstAt` (never when < 0) to `firstSide` (0:
    /// aimed), then aimed taps every `period` seconds, swinging `bias` wide far below a row.
    float Rollout(float firstAt, int firstSide, float period, float bias) const;
    void Tap(int side);

    std::vector<Box> boxes_;
    // The boxes by height, for finding those level with the brick.
    struct HeightIndex {
        float y;
        uint32_t index;
    };
    std::vector<HeightIndex> byHeight_;
    float reach_ = 0;
    std::vector<RowInfo> rows_;
    Ref<Camera> camera_;
    float sinceTap_ = 10.0f;
    float sinceDeath_ = 0.0f;
    bool dead_ = false;
    float gravity_ = 0;
    bool colorMode_ = false;
};

}  // namespace kolvant
