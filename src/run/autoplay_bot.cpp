/*
 * Plays the game by itself by predicting flights of the brick over the next 1.8 seconds and
 * tapping the side that promises most. Update follows the game state, starts new runs after a
 * death when allowed, and asks Decide during play. Decide takes a snapshot of the rows through
 * CollectObstacles, then weighs waiting against a tap on either side. Fly simulates one flight
 * from the state Launch supplies, and FlyOn branches another off a recorded one. The comparison
 * holds only while the snapshot stays unchanged, so it is rebuilt before the flights and not
 * during them.
 */
#include "run/autoplay_bot.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/screen.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "run/brick_controller.h"
#include "run/color_property.h"
#include "run/gameplay.h"
#include "run/movement.h"
#include "run/platform.h"
#include "run/platform_manager.h"

namespace kolvant {

namespace {

constexpr float kHalfBrick = 0.45f;
constexpr float kMargin = 0.15f;
constexpr float kStep = 0.02f;
constexpr int kSteps = 90;  // 1.8 s ahead
// Base worth of a flight that dies. Fly adds 100 per second survived, so dying at 1 s gives -9900
// and beats dying at 0.5 s with -9950, yet both stay far below an ordinary surviving flight.
constexpr float kDead = -10000.0f;

// Where a ping-pong mover between lo and hi stands after t seconds.
float PingPong(float x0, float speed, int dir, float lo, float hi, float t) {
    const float span = hi - lo;
    if (span <= 0.0f) return lo;
    const float period = 2.0f * span;
    float m = std::fmod(x0 - lo + static_cast<float>(dir) * speed * t, period);
    // fmod keeps the sign of its first operand, so a leftward mover that has turned at lo gives a
    // negative m. With a period of 8, -1 becomes 7, which the return mirrors to one unit above lo.
    if (m < 0.0f) m += period;
    return m <= span ? lo + m : hi - (m - span);
}

}  // namespace

// lo and hi limit the carrier, not the box. Taking offset away gives the carrier's position to
// bounce, and adding it back restores the box's own place.
float AutoplayBot::Box::XAt(float t) const {
    if (!Moves()) return x;
    return PingPong(x - offset, speed, dir, lo, hi, t) + offset;
}

void AutoplayBot::Start() {
    boxes_.reserve(64);
    byHeight_.reserve(64);
    rows_.reserve(8);
    scores.reserve(256);
    if (!brick) brick = GameObject::FindObjectOfType<BrickController>();
    camera_ = Camera::main();
    if (startRuns)
        if (Gameplay* director = Gameplay::Instance())
            director->SetGameplayMode(static_cast<int>(mode));
}

// A negative side touches the leftmost pixel column, any other value the rightmost. Resetting
// sinceTap_ matters to Update, which spaces taps by it both in Idle and during play.
void AutoplayBot::Tap(int side) {
    const float x = side < 0 ? 0.0f : static_cast<float>(Screen::width() - 1);
    brick->HandleInput(Vector2(x, static_cast<float>(Screen::height() / 2)));
    sinceTap_ = 0.0f;
    ++taps;
    lastTapSide = side;
}

void AutoplayBot::Update() {
    if (!brick) return;
    sinceTap_ += Time::deltaTime();
    const GameState state = brick->_gameState;
    if (state == GameState::GameOver) {
        // dead_ makes a death count on its first GameOver frame only; later frames just add time.
        // With restartDelay at 0 or less the bot stays here and starts no new run.
        if (!dead_) {
            dead_ = true;
            ++deaths;
            sinceDeath_ = 0.0f;
        }
        sinceDeath_ += Time::deltaTime();
        // The death sequence takes two seconds; then the results, then a new run.
        if (restartDelay > 0.0f && sinceDeath_ >= 2.0f + restartDelay) {
            // Stored before the next run is requested, while CurrentScore still belongs to the
            // finished one.
            scores.push_back(brick->CurrentScore);
            ++runs;
            dead_ = false;
            if (Gameplay* director = Gameplay::Instance())
                director->SetGameplayMode(static_cast<int>(mode));
        }
        return;
    }
    dead_ = false;
    if (state == GameState::Idle) {
        Gameplay* director = Gameplay::Instance();
        // Starts play with a tap towards the middle: from x = 2 it taps left, from 0 or below it
        // taps right. The half second keeps it from tapping every frame while the state is still
        // Idle.
        if (director && sinceTap_ > 0.5f) Tap(brick->GetBrickPosition().x > 0.0f ? -1 : 1);
        return;
    }
    if (state != GameState::GameStart && state != GameState::GameResume) return;
    if (sinceTap_ < minTapInterval) return;
    if (int side = Decide(); side != 0) Tap(side);
}

void AutoplayBot::AddPiece(const Platform& piece, Box::Kind kind, float rowY, const Color& color) {
    Box b;
    b.kind = kind;
    b.color = color;
    b.rowY = rowY;
    const Vector3 p = piece.transform().position();
    b.y = p.y;
    const Vector2 size = piece.boxCollider ? piece.boxCollider->size() : Vector2(0.8f, 0.8f);
    b.halfW = 0.5f * size.x;
    b.halfH = 0.5f * size.y;
    // A piece that is still animating in is entered at its target position, and the check below
    // treats it as standing still until it has arrived.
    b.x = piece.doneAnimation ? p.x : piece.targetXPosition;
    const Movement* mover = piece.movement.get();
    if (mover && mover->Move && piece.doneAnimation) {
        b.speed = mover->minMoveSpeed;
        b.dir = mover->direction;
        b.lo = mover->minMovePos;
        b.hi = mover->maxMovePos;
    }
    boxes_.push_back(b);
}

void AutoplayBot::CollectObstacles() {
    // goodOrb and the bit masks in Fly are indices into boxes_, so its order must stay fixed until
    // the next rebuild. That is why byHeight_ is sorted and boxes_ is not.
    boxes_.clear();
    rows_.clear();
    Gameplay* director = Gameplay::Instance();
    if (!director) return;
    colorMode_ = director->gameMode == GameMode::Color;
    for (const Ref<PlatformManager>& rowRef : director->pooledPlatforms) {
        const PlatformManager* row = rowRef.get();
        if (!row || !row->gameObject().activeInHierarchy()) continue;
        RowInfo info;
        info.y = row->transform().position().y;
        const Platform* wall = row->ColorWall.get();
        info.band = wall && wall->gameObject().activeInHierarchy();
        info.wall =
            info.band && wall->spriteRenderer ? wall->spriteRenderer->color : Color::White();

        const GameObject* carrier = row->GapPlatform.get();
        const float carrierX = carrier ? carrier->transform().position().x : 0.0f;
        const Movement* gapMover = row->MovingPlatform.get();
        const bool gapMoves =
            gapMover && gapMover->Move && row->LeftWall && row->LeftWall->doneAnimation;
        info.gap.x = carrierX;
        if (gapMoves) {
            info.gap.speed = gapMover->minMoveSpeed;
            info.gap.dir = gapMover->direction;
            info.gap.lo = gapMover->minMovePos;
            info.gap.hi = gapMover->maxMovePos;
        }
        for (const Platform* side : {row->LeftWall.get(), row->RightWall.get()}) {
            if (!side || !side->gameObject().activeInHierarchy() ||
                side->platformType != PlatformType::Damage)
                continue;
            const float s = side->transform().localScale().x;
            const float px = side->doneAnimation ? side->transform().position().x
                                                 : carrierX + side->targetXPosition;
            // The box reaches from the piece's position over 20 units times its scale, leftwards
            // for RightObject and rightwards otherwise. A RightObject at 8 with scale 0.5 gets
            // centre 3 and half width 5, so it covers -2 to 8.
            const float inward =
                side->directionType == Direction::RightObject ? -10.0f * s : 10.0f * s;
            // Copying the gap gives the wall the carrier's speed, direction and limits; offset,
            // set below, keeps it at its distance from the carrier as both move.
            Box b = info.gap;
            b.kind = Box::Lethal;
            b.x = px + inward;
            b.y = side->transform().position().y;
            b.halfW = 10.0f * s;
            b.halfH = side->boxCollider ? 0.5f * side->boxCollider->size().y : 0.5f;
            b.offset = b.x - carrierX;
            boxes_.push_back(b);
        }
        for (const Platform* orb : {row->Orb1.get(), row->Orb2.get()}) {
            if (!orb || !orb->gameObject().activeInHierarchy()) continue;
            const Color c = orb->spriteRenderer ? orb->spriteRenderer->color : orb->Color_1;
            // An orb is worth taking only in a row with an active band of the same colour. Every
            // other active orb piece is entered as lethal, so flights avoid it.
            const bool takeable =
                orb->platformType == PlatformType::Orb && info.band && ColorsEqual(c, info.wall);
            // The size before the push is the index this orb is about to get. If both orbs
            // qualify, the second one is kept.
            if (takeable) info.goodOrb = static_cast<int>(boxes_.size());
            AddPiece(*orb, takeable ? Box::Orb : Box::Lethal, info.y, c);
        }
        if (info.band) {
            Box b;
            b.kind = Box::Band;
            b.x = 0;
            b.y = wall->transform().position().y;
            b.halfW = 15.0f;
            b.halfH = 0.6f;
            b.color = info.wall;
            b.rowY = info.y;
            boxes_.push_back(b);
        }
        rows_.push_back(info);
    }
    // TargetX takes the first row it has not passed and looks at the next one up, so the rows must
    // ascend.
    std::sort(rows_.begin(), rows_.end(),
              [](const RowInfo& a, const RowInfo& b) { return a.y < b.y; });
    byHeight_.clear();
    reach_ = 0;
    // The masks have 64 bits. With more boxes byHeight_ stays empty and Fly tries every box
    // instead.
    for (size_t i = 0; i < boxes_.size() && boxes_.size() <= 64; ++i) {
        byHeight_.push_back({boxes_[i].y, static_cast<uint32_t>(i)});
        reach_ = std::fmax(reach_, boxes_[i].halfH);
    }
    // Past this, no box can reach the brick whatever its margin.
    reach_ += kHalfBrick + kMargin + 0.01f;
    std::sort(byHeight_.begin(), byHeight_.end(),
              [](const HeightIndex& a, const HeightIndex& b) { return a.y < b.y; });
}

// Gives the x to aim at from height y, with movers predicted t seconds ahead: an orb still needed,
// else the gap of the first row. A row stays the target until the brick is 0.3 above it, and 0 is
// returned when none is left. `orb` tells the caller which kind it got.
float AutoplayBot::TargetX(float y, float t, const Color& color, uint64_t taken, bool* orb) const {
    if (orb) *orb = false;
    // The orb a row needs, if it is still to be taken above height y.
    auto needed = [&](const RowInfo& row, const Color& have) -> const Box* {
        if (!colorMode_ || !row.band || ColorsEqual(have, row.wall) || row.goodOrb < 0)
            return nullptr;
        if (taken & (uint64_t{1} << row.goodOrb)) return nullptr;
        const Box& target = boxes_[static_cast<size_t>(row.goodOrb)];
        return target.y > y - 0.8f ? &target : nullptr;
    };
    for (size_t i = 0; i < rows_.size(); ++i) {
        const RowInfo& row = rows_[i];
        if (row.y <= y - 0.3f) continue;
        const Box* target = needed(row, color);
        // The row above may hang its orb inside this row's gap, below its pieces.
        if (!target && i + 1 < rows_.size()) {
            const Box* next = needed(rows_[i + 1], color);
            if (next && next->y < row.y) target = next;
        }
        if (target) {
            if (orb) *orb = true;
            return target->XAt(t);
        }
        return row.gap.XAt(t);
    }
    return 0.0f;
}

// Captures the brick's live state as the start of a flight. A negative firstAt means that the
// flight never taps.
AutoplayBot::Flight AutoplayBot::Launch(float firstAt) const {
    const Rigidbody2D* body = brick->_rigidbody2D.get();
    const Vector3 start = brick->GetBrickPosition();
    Flight f;
    f.x = start.x;
    f.y = start.y;
    f.startY = start.y;
    f.vx = body ? body->velocity().x : 0.0f;
    f.vy = body ? body->velocity().y : 0.0f;
    f.camY = camera_ ? camera_->transform().position().y : 0.0f;
    f.color = brick->colorId;
    f.nextTap = firstAt;
    // Rows already below the brick are marked as passed, so Fly rewards only those still to come.
    // The huge negative value stands for no row below.
    f.lastRowY = -1e9f;
    for (const RowInfo& row : rows_)
        if (row.y < f.y) f.lastRowY = std::fmax(f.lastRowY, row.y);

    // Bands the brick is inside already: it entered them with the right colour.
    for (size_t i = 0; i < boxes_.size() && i < 64; ++i) {
        const Box& b = boxes_[i];
        if (b.kind == Box::Band && std::fabs(f.y - b.y) < b.halfH + kHalfBrick &&
            std::fabs(f.x - b.x) < b.halfW + kHalfBrick)
            f.inside |= uint64_t{1} << i;
    }
    return f;
}

// Flies in fixed steps until death or the end of the horizon and returns the flight's worth.
// firstSide counts only for a tap at t = 0; later taps, or a firstSide of 0, steer by TargetX. A
// positive period repeats the taps, otherwise there is one. When `trail` is given, it receives the
// state at each step.
float AutoplayBot::Fly(const Flight& from, int firstSide, float period, float bias,
                       Trail* trail) const {
    const float size = camera_ ? camera_->orthographicSize : 12.0f;
    const float halfWidth = camera_ ? size * camera_->aspect() : 5.5f;
    const float jumpY = brick->VerticalJumpForce;
    const float jumpX = brick->HorizontalJumpForce;
    // The share of the remaining distance the camera closes per step: 1 - exp(-0.05), about 0.049.
    const float follow = 1.0f - std::exp(-kStep / 0.4f);
    float x = from.x, y = from.y, vx = from.vx, vy = from.vy, camY = from.camY;
    Color color = from.color;
    uint64_t taken = from.taken, inside = from.inside;
    int rowsPassed = from.rowsPassed;
    float bonus = from.bonus, nextTap = from.nextTap, lastRowY = from.lastRowY, t = from.t;
    int step = from.step;
    if (trail) trail->reached = step;
    auto finish = [&](float value) {
        if (trail) trail->value = value;
        return value;
    };
    for (; step < kSteps; ++step, t += kStep) {
        if (trail) {
            // Saved before this step's tap, so FlyOn can resume here with a different one. The
            // values are positional and must follow the member order of Flight.
            trail->starts[static_cast<size_t>(step)] = {
                x,      y,          from.startY, vx,      vy,       camY, color, taken,
                inside, rowsPassed, bonus,       nextTap, lastRowY, t,    step};
            trail->reached = step + 1;
        }
        // Half a step of tolerance absorbs the rounding in the summed t: a tap due at 0.3 falls on
        // step 15 even if t is slightly below 0.3. FlyOn must use the same test, or it would
        // branch at another step than the one that taps.
        if (nextTap >= 0.0f && t + kStep / 2 >= nextTap) {
            int side = firstSide;
            if (t > 0.0f || firstSide == 0) {
                // Later taps aim at what the brick needs next; close to it, they turn back.
                bool toOrb = false;
                float target = TargetX(y, t + 0.3f, color, taken, &toOrb);
                // Far below the next row the flight may swing wide, round the orbs.
                for (const RowInfo& row : rows_)
                    if (row.y > y) {
                        if (!toOrb && row.y - y > 3.0f) target += bias;
                        break;
                    }
                // Judged from where the brick will be in 0.15 s. At x = 1 with vx = 4 that is 1.6;
                // a target at 1.5 is within 0.35, so the tap reverses to the left, while one at 3
                // gives a tap to the right.
                const float ahead = x + vx * 0.15f;
                side = std::fabs(target - ahead) > 0.35f ? (target > ahead ? 1 : -1)
                                                         : (vx > 0 ? -1 : 1);
            }
            vx = static_cast<float>(side) * jumpX;
            vy = jumpY;
            nextTap = period > 0.0f ? nextTap + period : -1.0f;
        }
        vy += gravity_ * kStep;
        x += vx * kStep;
        y += vy * kStep;
        const float edge = halfWidth - kHalfBrick;
        if (x > edge || x < -edge) {
            x = x > 0 ? edge : -edge;
            vx = 0;
            if (vy < 0) vy /= 1.0f + kStep * brick->collisionDrag;
        }
        const float target = y + size;
        if (target > camY) camY += (target - camY) * follow;
        // The flight is lost once the brick's underside is more than 0.35 below the lower edge of
        // the view. The camera only rises in this model, so falling back is not forgiven.
        if (y - kHalfBrick < camY - size - 0.5f + 0.15f) return finish(kDead + t * 100.0f);
        // Whether the brick, now at (x, y), dies on box i; takes orbs and enters bands.
        auto dies = [&](size_t i) {
            const Box& b = boxes_[i];
            const uint64_t bit = i < 64 ? uint64_t{1} << i : 0;
            // Keep clear of what kills; count an orb only when surely touched.
            const float margin = b.kind == Box::Orb ? -0.1f : kMargin;
            if (std::fabs(y - b.y) >= b.halfH + kHalfBrick + margin ||
                std::fabs(x - b.XAt(t)) >= b.halfW + kHalfBrick + margin) {
                // Clearing the bit on a miss makes a band judge the colour again when the brick
                // comes back into it.
                inside &= ~bit;
                return false;
            }
            if (b.kind == Box::Lethal) return true;
            // A band judges the colour the brick enters it with.
            if (b.kind == Box::Band) {
                if (!(inside & bit) && !ColorsEqual(color, b.color)) return true;
                inside |= bit;
            }
            if (b.kind == Box::Orb && i < 64 && !(taken & (uint64_t{1} << i))) {
                // The brick overlaps an orb for several steps; this bit lets it pay its 15 points
                // and change the colour once.
                taken |= uint64_t{1} << i;
                color = b.color;
                bonus += 15.0f;
            }
            return false;
        };
        if (boxes_.size() > 64) {
            for (size_t i = 0; i < boxes_.size(); ++i)
                if (dies(i)) return finish(kDead + t * 100.0f);
        } else {
            // Only boxes level with the brick can touch it; the others just drop out of
            // `inside`. The near ones are visited in their own order: the flight is the same
            // as when every box is tried, at a fraction of the cost.
            uint64_t near = 0;
            auto it = std::lower_bound(byHeight_.begin(), byHeight_.end(), y - reach_,
                                       [](const HeightIndex& h, float v) { return h.y < v; });
            for (; it != byHeight_.end() && it->y <= y + reach_; ++it)
                near |= uint64_t{1} << it->index;
            inside &= near;
            // left & (left - 1) drops the lowest set bit, so boxes come in ascending index as in
            // the plain loop: a mask of binary 1010 visits box 1, then box 3.
            for (uint64_t left = near; left; left &= left - 1)
                if (dies(static_cast<size_t>(std::countr_zero(left))))
                    return finish(kDead + t * 100.0f);
        }
        for (const RowInfo& row : rows_)
            if (row.y > lastRowY && y > row.y + 0.6f) {
                // Raising the mark counts a row once, and since rows ascend the loop can still
                // count the next one in the same step.
                lastRowY = row.y;
                ++rowsPassed;
            }
    }
    // Together the terms weigh progress against position. A rise of 10, two rows, one orb, full
    // room of 6 and a target 1 away give 3 + 50 + 15 + 6 - 0.5 = 73.5.
    const float room = std::fmin(y - (camY - size), 6.0f);
    const float aim = std::fabs(x - TargetX(y, t, color, taken, nullptr));
    return finish(0.3f * (y - from.startY) + 25.0f * static_cast<float>(rowsPassed) + bonus + room -
                  0.5f * aim);
}

// Returns the worth of the recorded flight altered to tap at nextTap. If the recording ended
// before that time, the tap cannot change it and its own value stands.
float AutoplayBot::FlyOn(const Trail& trail, int from, float nextTap, int firstSide, float period,
                         float bias, Trail* record) const {
    // Up to its next tap a flight is the one recorded; it parts from it at that tap's step.
    for (int k = from; k < trail.reached; ++k) {
        const Flight& at = trail.starts[static_cast<size_t>(k)];
        if (at.t + kStep / 2 >= nextTap) {
            Flight f = at;
            f.nextTap = nextTap;
            // Fly fills the record from step k on, and earlier entries are leftovers of another
            // flight. Whoever branches off this record must therefore start after parted, as
            // Decide does.
            if (record) record->parted = k;
            return Fly(f, firstSide, period, bias, record);
        }
    }
    if (record) record->parted = -1;  // it never parted: nothing of its own to fly on from
    return trail.value;
}

int AutoplayBot::Decide() {
    if (!brick) return 0;
    if (PhysicsWorld* world = PhysicsWorld::Find()) {
        const float scale = brick->_rigidbody2D ? brick->_rigidbody2D->gravityScale() : 1.0f;
        gravity_ = world->gravity().y * scale;
    }
    CollectObstacles();
    // Fly writes the trail by index, so both need all their entries before the first flight.
    untapped_.starts.resize(kSteps);
    tapped_.starts.resize(kSteps);
    static constexpr float kFirst[] = {0.1f, 0.2f, 0.3f, 0.45f, 0.6f};
    static constexpr float kPeriods[] = {0.25f, 0.35f, 0.5f};
    static constexpr float kBias[] = {0.0f, -2.0f, 2.0f};
    // Flights that tap alike at first share those steps: each is flown on from the one it
    // follows at the step it taps otherwise, the same flight as flown from the start.
    // Waiting: the best flight whose first tap comes later.
    float wait = Fly(Launch(-1.0f), 0, 0.0f, 0.0f, &untapped_);
    for (float at : kFirst)
        for (float bias : kBias) {
            // The first tap alone, then each rhythm of taps after it.
            const float once = FlyOn(untapped_, 0, at, 0, 0.0f, bias, &tapped_);
            for (float period : kPeriods) {
                const float value =
                    tapped_.parted < 0
                        ? once
                        : FlyOn(tapped_, tapped_.parted + 1, at + period, 0, period, bias, nullptr);
                wait = std::fmax(wait, value);
            }
        }
    // Waiting is the default. A tap must beat it by more than 0.001, so equal prospects cause no
    // tap, and on a tie between the sides left, tried first, is kept.
    float best = wait;
    int choice = 0;
    for (int side : {-1, 1}) {
        // Step 0 of this trail holds the state before the tap, so the branches below search from
        // step 1, where the tap has already taken effect.
        Fly(Launch(0.0f), side, 0.0f, 0.0f, &tapped_);  // tapping now, then no more
        for (float period : kPeriods)
            for (float bias : kBias)
                if (float value = FlyOn(tapped_, 1, 0.0f + period, side, period, bias, nullptr);
                    value > best + 1e-3f) {
                    best = value;
                    choice = side;
                }
    }
    return choice;
}

}  // namespace kolvant
