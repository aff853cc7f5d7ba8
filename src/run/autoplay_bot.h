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
    /// A flight of the brick at the start of one step of the look-ahead.
    struct Flight {
        float x = 0, y = 0, startY = 0, vx = 0, vy = 0, camY = 0;
        Color color = Color::White();
        uint64_t taken = 0, inside = 0;  // orbs taken, bands entered (bits of boxes_)
        int rowsPassed = 0;
        float bonus = 0, nextTap = -1, lastRowY = 0, t = 0;
        int step = 0;
    };
    /// The steps one flight went through, and what it was worth.
    struct Trail {
        std::vector<Flight> starts;  // by step, up to `reached`
        int reached = 0;
        int parted = -1;  // the step it parted from the flight it was flown on from
        float value = 0;
    };
    /// The brick as it stands, its first tap at `firstAt` (never when < 0).
    Flight Launch(float firstAt) const;
    /// The value of flying on from `from`: a tap when `nextTap` comes, to `firstSide` at the
    /// start (0: aimed), then aimed taps every `period` seconds (none when 0), swinging `bias`
    /// wide far below a row. `trail`, when given, records the steps.
    float Fly(const Flight& from, int firstSide, float period, float bias, Trail* trail) const;
    /// The value of the flight that follows `trail` from step `from` on until it taps at
    /// `nextTap`, then flies on as `Fly` does.
    float FlyOn(const Trail& trail, int from, float nextTap, int firstSide, float period,
                float bias, Trail* record) const;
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
    Trail untapped_, tapped_;  // the look-ahead's scratch, kept from one decision to the next
    Ref<Camera> camera_;
    float sinceTap_ = 10.0f;
    float sinceDeath_ = 0.0f;
    bool dead_ = false;
    float gravity_ = 0;
    bool colorMode_ = false;
};

}  // namespace kolvant
