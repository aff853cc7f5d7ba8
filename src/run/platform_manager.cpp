/*
 * Lays out one row of pieces and keeps it fitted to the window. SetUpPlatforms wakes the pieces,
 * draws the gap's size and place, hands out types, colours and waiting places, and then gives the
 * movers their bounds. Update compares the camera's aspect with the one last fitted and adjusts
 * the row when they differ. Touching a Disable wall asks the director for the next row and
 * switches this one off. gapScale_ carries the last layout's gap over to later fittings.
 */
#include "run/platform_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/physics/collider_2d.h"
#include "engine/render/camera.h"
#include "run/gameplay.h"
#include "run/movement.h"
#include "run/palette.h"
#include "run/platform.h"
#include "run/walls.h"

namespace kolvant {

namespace {

void Activate(const Ref<Platform>& piece) {
    if (piece) piece->gameObject().SetActive(true);
}

// How far the gap's centre may stray from the middle for side pieces of scale s.
float GapRange(const Gameplay& director, float s) {
    const float halfWidth = director.GetScreenWidthPos(0.0f);
    // A larger scale brings the inner edges of the side pieces closer together, so the gap shrinks
    // as s grows.
    const float halfGap = PlatformManager::WallXPosition - PlatformManager::WallWidth * s;
    // With a half gap of 1.2 and an offset of 0.5, a half width of 3 gives a room of 1.3. A half
    // width of 1.5 gives -0.2, so the gap's own room of 0.3 is returned, and a half width of 1
    // gives -0.7, returned as 0.7. The result is thus not negative, and callers can use -r to r as
    // a range.
    const float room = halfWidth - (halfGap + PlatformManager::XPostionOffset);
    if (room >= 0.0f) return room;
    // A column that holds the gap but not the margin beside it: the gap stays inside, so both
    // side pieces still reach into the column.
    if (halfWidth >= halfGap) return halfWidth - halfGap;
    // A gap wider than the column: a distance, so that one side piece may still reach in.
    return -room;
}
}  // namespace

void PlatformManager::SetUpPlatforms(const Color& selectedColor, bool first) {
    Gameplay* director = Gameplay::Instance();
    if (!director) return;
    const bool colorMode = director->gameMode == GameMode::Color;

    if (GapPlatform) GapPlatform->SetActive(true);
    if (ScorePlatformNormal) ScorePlatformNormal->SetActive(true);
    if (ColorPlatform) ColorPlatform->SetActive(colorMode);
    // A colour wall struck away under the shield comes back with its row, as the side pieces
    // and orbs do; left off, the row would have no wall for the rest of the session.
    if (colorMode) Activate(ColorWall);
    Activate(Orb1);
    Activate(Orb2);
    Activate(LeftWall);
    Activate(RightWall);

    const float s = director->GetRandomGap();
    // Kept because FitToWindow must work out the range for this same gap, not for a newly drawn
    // one.
    gapScale_ = s;
    fittedAspect_ = director->mainCamera ? director->mainCamera->aspect() : 0.0f;
    const float r = GapRange(*director, s);
    const float gapX = Random::Range(-r, r);
    if (GapPlatform)
        GapPlatform->transform().SetPosition(Vector3(gapX, transform().position().y, 1));
    // How far the gap swings to each side of its place. With r = 2, gapX = 1.5 and a travel of 1,
    // the bounds are 0.5 and 2, the upper one cut from 2.5.
    const float travel = Random::Range(0.3f, r);
    if (MovingPlatform)
        MovingPlatform->SetPlatformMovementData(std::clamp(gapX - travel, -r, r),
                                                std::clamp(gapX + travel, -r, r));

    // Both side pieces get the same scale and mirrored targets, which centres the gap on their
    // parent.
    if (LeftWall) LeftWall->UpdateWallScale(s, WallWidth, -WallXPosition);
    if (RightWall) RightWall->UpdateWallScale(s, WallWidth, WallXPosition);

    Platform* orb1 = Orb1.get();
    Platform* orb2 = Orb2.get();
    Platform* wall = ColorWall.get();
    if (colorMode) {
        if (LeftWall) LeftWall->UpdateColor(Palette::grey);
        if (RightWall) RightWall->UpdateColor(Palette::grey);
        // The orbs are linked to each other and to the wall, so that taking one can turn the other
        // into an obstacle and stop the wall's colour changes.
        if (orb1) orb1->UpdateOrbType(PlatformType::Orb, orb2, wall);
        if (orb2) orb2->UpdateOrbType(PlatformType::Orb, orb1, wall);
        if (orb1) orb1->UpdateOrbPosition();
        if (orb2) orb2->UpdateOrbPosition();
        const Color other = director->GenerateRandomColor(selectedColor);
        // A coin toss decides which orb gets the wall's starting colour. The grab hint goes to
        // that orb, and only when `first` is true.
        const bool swap = Random::Range(0, 2) == 1;
        if (orb1) orb1->UpdateOrbColor(swap ? other : selectedColor, swap ? false : first);
        if (orb2) orb2->UpdateOrbColor(swap ? selectedColor : other, swap ? first : false);
        if (wall)
            wall->UpdateColorWall(selectedColor, other, Vector2(30.0f, FixedHeight + ColorOffset));
    } else {
        // Outside Color mode both orbs are obstacles in the side pieces' colour, without a hint.
        if (orb1) orb1->UpdateOrbType(PlatformType::Damage, orb2, wall);
        if (orb2) orb2->UpdateOrbType(PlatformType::Damage, orb1, wall);
        if (LeftWall) LeftWall->UpdateColor(selectedColor);
        if (RightWall) RightWall->UpdateColor(selectedColor);
        if (orb1) orb1->UpdateOrbColor(selectedColor, false);
        if (orb2) orb2->UpdateOrbColor(selectedColor, false);
        if (orb1) orb1->UpdateOrbPosition();
        if (orb2) orb2->UpdateOrbPosition();
    }

    std::pair<float, float> range1{0, 0}, range2{0, 0};
    // The ranges are drawn around the targets that UpdateOrbPosition has just set, so this must
    // follow both branches above.
    if (orb1) range1 = orb1->GetOrbRange();
    if (orb2) range2 = orb2->GetOrbRange();
    // Either both orbs or one picked at random may move; SetPlatformMovementData can still turn
    // the movement down.
    if (director->GetBothOrbsProbability()) {
        if (MovingOrb_1) MovingOrb_1->SetPlatformMovementData(range1.first, range1.second);
        if (MovingOrb_2) MovingOrb_2->SetPlatformMovementData(range2.first, range2.second);
    } else if (Random::Range(0, 2) == 0) {
        if (MovingOrb_1) MovingOrb_1->SetPlatformMovementData(range1.first, range1.second);
    } else {
        if (MovingOrb_2) MovingOrb_2->SetPlatformMovementData(range2.first, range2.second);
    }
}

// With `trigger` false the side pieces, the wall and any damaging orb become solid, so that a hit
// reaches Platform as a collision.
void PlatformManager::UpdateTriggers(bool trigger) {
    if (LeftWall) LeftWall->UpdateTriggerState(trigger);
    if (RightWall) RightWall->UpdateTriggerState(trigger);
    if (ColorWall) ColorWall->UpdateTriggerState(trigger);
    // Orbs still to be taken stay triggers.
    if (Orb1) Orb1->UpdateTriggerState(Orb1->platformType != PlatformType::Damage ? true : trigger);
    if (Orb2) Orb2->UpdateTriggerState(Orb2->platformType != PlatformType::Damage ? true : trigger);
}

void PlatformManager::Update() {
    const Gameplay* director = Gameplay::Instance();
    // FitToWindow stores the aspect it has fitted, so the work is done once per change and not on
    // each frame.
    if (director && director->mainCamera && director->mainCamera->aspect() != fittedAspect_)
        FitToWindow();
}

void PlatformManager::FitToWindow() {
    Gameplay* director = Gameplay::Instance();
    if (!director) return;
    fittedAspect_ = director->mainCamera ? director->mainCamera->aspect() : 0.0f;
    const float r = GapRange(*director, gapScale_);
    if (GapPlatform) {
        Transform& carrier = GapPlatform->transform();
        Vector3 at = carrier.position();
        at.x = std::clamp(at.x, -r, r);
        carrier.SetPosition(at);
    }
    if (Movement* mover = MovingPlatform.get()) {
        // Clamping both bounds to one range keeps their order, so the mover still has a valid
        // stretch, even if it shrinks to a point.
        mover->minMovePos = std::clamp(mover->minMovePos, -r, r);
        mover->maxMovePos = std::clamp(mover->maxMovePos, -r, r);
    }
    // ColorWall is not in the list because it is laid at its parent's origin and not out of sight.
    for (const Ref<Platform>& piece : {LeftWall, RightWall, Orb1, Orb2})
        if (piece) piece->FitToWindow();
}

void PlatformManager::NewGameInit() {
    gameObject().SetActive(false);
    // Clears the flags of the previous game, so no mover runs on old bounds before SetUpPlatforms
    // sets new ones.
    for (Movement* mover : {MovingPlatform.get(), MovingOrb_1.get(), MovingOrb_2.get()})
        if (mover) mover->Move = false;
}

void PlatformManager::OnTriggerEnter2D(Collider2D& other) {
    Walls* wall = other.GetComponent<Walls>();
    // Other triggers, such as the Animate walls that start the slides, leave the row alone.
    if (!wall || wall->type != WallType::Disable) return;
    if (Gameplay* director = Gameplay::Instance()) director->SpawnNextPlatform();
    gameObject().SetActive(false);
}

}  // namespace kolvant
