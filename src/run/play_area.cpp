/*
 * Puts together the scene objects of a run and wires them to each other by pointer. BuildPlayArea
 * works from the view outwards: camera with walls and backdrop, then brick, follow rig and
 * post-processing, and last the run director, because each later part takes the address of an
 * earlier one. Rows are not created along the way; BuildRow goes to the director inside a prefab,
 * and the small helpers above it give the pieces their colliders, bodies and sprites. Sizes and
 * positions set here are starting values in world units, and several must agree with each other,
 * such as a piece's sprite and its box.
 */
#include "run/play_area.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/camera.h"
#include "engine/render/generated_art.h"
#include "engine/render/light_2d.h"
#include "engine/render/particle_system.h"
#include "engine/render/post_processing.h"
#include "engine/render/sprite_renderer.h"
#include "run/backdrop_fit.h"
#include "run/brick_controller.h"
#include "run/camera_rig.h"
#include "run/gameplay.h"
#include "run/movement.h"
#include "run/orb_property.h"
#include "run/palette.h"
#include "run/piece_material.h"
#include "run/platform.h"
#include "run/platform_manager.h"
#include "run/walls.h"

namespace kolvant {

namespace {

// Draw order, back to front.
constexpr int kBackdropOrder = -10;
// The alert has to stay behind the wall: it is the larger of the two and would cover it otherwise.
constexpr int kAlertOrder = 3;
constexpr int kWallOrder = 4;
constexpr int kPieceOrder = 5;
constexpr int kOrbOrder = 6;
constexpr int kHintOrder = 7;
constexpr int kBrickOrder = 10;
// In front of the lava too: nothing of the run shows beside the column.
constexpr int kCurtainOrder = 30;

// `local` is relative to the parent, so a child of the camera at z 10 lies at world z 0, the plane
// of the brick.
GameObject& Child(const char* name, Transform* parent, Vector3 local = {0, 0, 0}) {
    GameObject& o = GameObject::Create(name, parent);
    o.transform().SetLocalPosition(local);
    return o;
}

// `category` says what the object is and `mask` what it may meet, and a pair meets only if both
// sides agree. The brick's mask is 0xFFFF, yet it never meets a row's recycle trigger, whose mask
// holds Line alone. A new pairing therefore needs both masks changed.
BoxCollider2D& AddCollider(GameObject& o, Vector2 size, bool trigger, uint16_t category,
                           uint16_t mask, Vector2 offset = {0, 0}) {
    auto& box = o.AddComponent<BoxCollider2D>();
    box.SetSize(size);
    box.SetOffset(offset);
    box.SetIsTrigger(trigger);
    box.SetCategoryBits(category);
    box.SetMaskBits(mask);
    return box;
}

// Used for the camera and the row root as well as for the pieces, so a change here also reaches
// the body that carries the walls.
Rigidbody2D& AddKinematicBody(GameObject& o) {
    auto& body = o.AddComponent<Rigidbody2D>();
    body.SetBodyType(RigidbodyType2D::Kinematic);
    // Shielded pieces turn dynamic; they must hang where they are until struck.
    body.SetGravityScale(0.0f);
    // A struck piece flies under physics: drawn between steps like the brick.
    body.interpolation = RigidbodyInterpolation2D::Interpolate;
    return body;
}

// The piece's extent goes into the sliced sprite's size and not into the object's scale. Callers
// pass the same size to AddCollider, and the two must stay equal for hits to match what is drawn.
SpriteRenderer& AddPieceSprite(GameObject& o, SpriteShape shape, Vector2 size, int order) {
    auto& sprite = o.AddComponent<SpriteRenderer>();
    sprite.sprite = Sprite::Shape(shape, 0.12f);
    sprite.drawMode = SpriteDrawMode::Sliced;
    sprite.size = size;
    sprite.SetSharedMaterial(Material::Default(PieceShader()));
    sprite.sortingOrder = order;
    return sprite;
}

constexpr uint16_t kPieceMask = PlayLayers::Brick | PlayLayers::Line;

// A side piece pivots at its outer end: at local x ±24 and scale s it covers 24 - 20 s to 24.
Platform& SidePiece(const char* name, Transform* carrier, Direction side, Movement* mover) {
    // No position is given, so the piece sits at the carrier's centre until the row is laid out.
    GameObject& o = Child(name, carrier);
    // Half the width of 20, pointing at the gap, which puts the outer end on the pivot. A right
    // piece at x 24 has its centre at 14 and covers 4 to 24; scaled to 0.9 it covers 6 to 24, with
    // the outer end unmoved.
    const float inward = side == Direction::RightObject ? -10.0f : 10.0f;
    GameObject& shape = Child("Shape", &o.transform(), Vector3(inward, 0, 0));
    // Thinner than a row's band, so an orb hanging just below a row can still be reached.
    auto& sprite =
        AddPieceSprite(shape, SpriteShape::RoundedSquare, Vector2(20, 0.7f), kPieceOrder);
    // The box sits on the pivot object and the sprite on a child, so the box needs the same inward
    // offset to lie over the sprite. Scaling the pivot object then changes both alike.
    auto& box =
        AddCollider(o, Vector2(20, 0.7f), true, PlayLayers::Piece, kPieceMask, Vector2(inward, 0));
    auto& body = AddKinematicBody(o);
    auto& piece = o.AddComponent<Platform>();
    piece.platformType = PlatformType::Damage;
    piece.directionType = side;
    piece.canAnimate = true;
    piece.spriteRenderer = &sprite;
    piece.boxCollider = &box;
    piece.rigidBody = &body;
    // This is the carrier's mover, shared by both side pieces; they have none of their own.
    piece.movement = mover;
    o.AddComponent<ShadowCaster2D>();
    return piece;
}

// Unlike a side piece, an orb owns its mover. Its platformType is not set here and stays at
// Platform's default.
Platform& Orb(const char* name, Transform* row, Direction side) {
    // Starting heights below the row: the left orb covers y -4.4 to -3.6, clear of the colour
    // band, which ends at -2.8, and the right orb hangs 7 units further down.
    GameObject& o =
        Child(name, row, Vector3(0, side == Direction::RightObject ? -11.0f : -4.0f, 0));
    auto& sprite = AddPieceSprite(o, SpriteShape::Circle, Vector2(0.8f, 0.8f), kOrbOrder);
    auto& orbMaterial = o.AddComponent<OrbProperty>();
    orbMaterial.spriteRenderer = &sprite;
    auto& box = AddCollider(o, Vector2(0.8f, 0.8f), true, PlayLayers::Piece, kPieceMask);
    auto& body = AddKinematicBody(o);
    auto& mover = o.AddComponent<Movement>();
    mover.isPlatform = false;
    auto& piece = o.AddComponent<Platform>();
    piece.directionType = side;
    piece.canAnimate = true;
    piece.spriteRenderer = &sprite;
    piece.boxCollider = &box;
    piece.rigidBody = &body;
    piece.movement = &mover;
    // Mover and piece point at each other, and BuildRow later reads the mover back through the
    // piece, so both links must be set before returning.
    mover.platform = &piece;

    GameObject& hint = Child("GrabMe", &o.transform());
    hint.transform().SetLocalScale(Vector3(1.5f, 1.5f, 1));
    auto& ring = hint.AddComponent<SpriteRenderer>();
    ring.sprite = Sprite::Shape(SpriteShape::Ring);
    ring.sprite->ringWidth = 0.15f;
    ring.color = Color::White().WithAlpha(0.8f);
    ring.sortingOrder = kHintOrder;
    // Hidden until something activates it through `grabMe`; as a child it follows the orb.
    hint.SetActive(false);
    piece.grabMe = &hint;
    return piece;
}

// Creates the pieces and fills in the row's references, but does not lay the row out: gap, colours
// and final positions are left to SetUpPlatforms.
PlatformManager& BuildRow(Transform* parent) {
    GameObject& root = GameObject::Create("PlatformRow", parent);
    auto& row = root.AddComponent<PlatformManager>();
    // The row's own recycle trigger meets only the trigger lines.
    AddKinematicBody(root);
    AddCollider(root, Vector2(1, 1), true, PlayLayers::Row, PlayLayers::Line);

    GameObject& gap = Child("GapPlatform", &root.transform(), Vector3(0, 0, 1));
    auto& gapMover = gap.AddComponent<Movement>();
    gapMover.isPlatform = true;
    row.GapPlatform = &gap;
    row.MovingPlatform = &gapMover;
    row.LeftWall = &SidePiece("LeftWall", &gap.transform(), Direction::LeftObject, &gapMover);
    row.RightWall = &SidePiece("RightWall", &gap.transform(), Direction::RightObject, &gapMover);
    // Set last because the pieces need the mover's address first. Both side pieces refer to this
    // mover, but it refers back only to the left one.
    gapMover.platform = row.LeftWall;

    // Wider than any gap: a brick that clears the row by any route scores once.
    GameObject& score = Child("ScorePlatform", &gap.transform());
    // Reaches 24 to each side of the gap's centre, as far as the outer ends of the side pieces at
    // x ±24, and moves with the gap because it hangs on the same carrier. It has no sprite or
    // mover, so those two references of its Platform stay unset.
    auto& scoreBox = AddCollider(score, Vector2(48, 0.6f), true, PlayLayers::Piece, kPieceMask);
    auto& scoreBody = AddKinematicBody(score);
    auto& scorePiece = score.AddComponent<Platform>();
    scorePiece.platformType = PlatformType::Score;
    scorePiece.boxCollider = &scoreBox;
    scorePiece.rigidBody = &scoreBody;
    row.ScorePlatformNormal = &score;

    // The colour band lies below the pieces, so both orbs of a row hang between its band and
    // the band of the row below.
    GameObject& holder = Child("ColorPlatform", &root.transform(), Vector3(0, -2.2f, 0));
    row.ColorPlatform = &holder;
    // The wall is 1.2 high around y -2.2, so it covers -2.8 to -1.6 and stays clear of the side
    // pieces, whose lower edge is at -0.35.
    GameObject& wallObject = Child("ColorWall", &holder.transform());
    auto& wallSprite =
        AddPieceSprite(wallObject, SpriteShape::RoundedSquare, Vector2(30, 1.2f), kWallOrder);
    auto& wallBox = AddCollider(wallObject, Vector2(30, 1.2f), true, PlayLayers::Piece, kPieceMask);
    auto& wallBody = AddKinematicBody(wallObject);
    auto& wall = wallObject.AddComponent<Platform>();
    wall.platformType = PlatformType::Color;
    wall.spriteRenderer = &wallSprite;
    wall.boxCollider = &wallBox;
    wall.rigidBody = &wallBody;
    GameObject& alert = Child("ColorAlert", &wallObject.transform());
    auto& alertSprite = alert.AddComponent<SpriteRenderer>();
    alertSprite.sprite = Sprite::Shape(SpriteShape::RoundedSquare, 0.3f);
    alertSprite.drawMode = SpriteDrawMode::Sliced;
    // Larger than the 30 by 1.2 wall in front of it, so a rim shows: 0.2 at each end, 0.3 above
    // and below.
    alertSprite.size = Vector2(30.4f, 1.8f);
    alertSprite.color = Color::White().WithAlpha(0.35f);
    alertSprite.sortingOrder = kAlertOrder;
    alert.SetActive(false);
    wall.colorAlert = &alert;
    row.ColorWall = &wall;

    row.Orb1 = &Orb("Orb1", &root.transform(), Direction::LeftObject);
    row.Orb2 = &Orb("Orb2", &root.transform(), Direction::RightObject);
    // The orbs' movers are created inside Orb, so these two links can only be taken once both orbs
    // exist.
    row.MovingOrb_1 = row.Orb1->movement;
    row.MovingOrb_2 = row.Orb2->movement;
    return row;
}

// One burst of 40 particles at time 0 and no steady emission. The longest lifetime is 0.9 s, so
// the last particle is gone before the 1 s duration ends. The object starts inactive and must be
// activated to show anything.
ParticleSystem& DieParticles(const char* name, Transform* parent, Color color) {
    GameObject& o = Child(name, parent);
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.main.loop = false;
    ps.main.duration = 1.0f;
    ps.main.startColor = color;
    ps.main.startSize = {0.12f, 0.3f};
    ps.main.startLifetime = {0.4f, 0.9f};
    ps.main.startSpeed = {3.0f, 8.0f};
    ps.emission.rateOverTime = 0;
    ps.emission.bursts = {{0.0f, 40}};
    ps.sortingOrder = kBrickOrder;
    o.SetActive(false);
    return ps;
}

Walls& AddWall(Transform* camera, WallType type) {
    // Indexed by the enum's value, so the names must stay in the order of WallType and a new type
    // needs an entry here.
    static const char* const names[] = {"TopWall",  "LeftWall",    "RightWall",  "BottomWall",
                                        "LavaEdge", "DisableLine", "AnimateLine"};
    GameObject& o = GameObject::Create(names[static_cast<int>(type)], camera);
    // Three kinds come out of this: solid walls that stop the brick and let pieces and rows pass,
    // trigger lines that also notice pieces and rows, and the lava edge, which gets no collider at
    // all.
    const bool solid = type == WallType::Top || type == WallType::Left || type == WallType::Right;
    const bool onItsSide = type == WallType::Bottom || type == WallType::Animate;
    // After the quarter turn the box's local y runs across the view, so its length is still set
    // along y, as for an upright wall.
    if (onItsSide) o.transform().SetLocalEulerAngles(Vector3(0, 0, 90));
    if (solid)
        AddCollider(o, Vector2(1, 1), false, PlayLayers::SolidWall, PlayLayers::Brick);
    else if (type != WallType::LavaEdge)
        AddCollider(o, Vector2(1, 1), true, PlayLayers::Line,
                    PlayLayers::Brick | PlayLayers::Piece | PlayLayers::Row);
    auto& wall = o.AddComponent<Walls>();
    wall.type = type;
    return wall;
}

}  // namespace

// Wraps the builder function and not a finished row, so BuildRow must keep the signature that
// Prefab accepts.
Prefab<PlatformManager> RowPrefab() {
    return Prefab<PlatformManager>(BuildRow);
}

// The number in each entry equals its place in the list, 0 to 5; keep the two in step when adding
// or moving a colour.
std::vector<ColorProperty> NormalModeColors() {
    return {{"Orange", 0, Palette::orange},     {"Sky", 1, Palette::skyBlue},
            {"Green", 2, Palette::bluishGreen}, {"Purple", 3, Palette::reddishPurple},
            {"Yellow", 4, Palette::yellow},     {"Vermillion", 5, Palette::vermillion}};
}

// The first four entries of the Normal list with the same numbers, so 2 means Green in both modes.
std::vector<ColorProperty> ColorModeColors() {
    return {{"Orange", 0, Palette::orange},
            {"Sky", 1, Palette::skyBlue},
            {"Green", 2, Palette::bluishGreen},
            {"Purple", 3, Palette::reddishPurple}};
}

PlayArea BuildPlayArea() {
    PlayArea area;
    // Stays open until the function returns, so everything below is created and wired within it;
    // keep it ahead of the first object.
    Engine::BuildScope scope;

    GameObject& cameraObject = GameObject::Create("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition(Vector3(0, 0, -10));
    area.camera = &cameraObject.AddComponent<Camera>();
    // Half the view's height, so 24 units are visible from top to bottom. The widest column, 9:16,
    // is then 13.5 units across, which is less than the colour wall's 30 and the score trigger's
    // 48.
    area.camera->orthographicSize = 12;
    area.camera->backgroundColor = Palette::backdrop;
    Transform* cam = &cameraObject.transform();
    // The walls ride on one kinematic body: moving it with the view is one body's move, where
    // a static collider of its own per wall would be re-inserted into the broad phase each step.
    AddKinematicBody(cameraObject);
    // The order of this list is also the order of `area.walls`.
    for (WallType type : {WallType::Top, WallType::Left, WallType::Right, WallType::Bottom,
                          WallType::LavaEdge, WallType::Disable, WallType::Animate})
        area.walls.push_back(&AddWall(cam, type));

    // The backdrop rides with the camera.
    GameObject& backdrop = Child("Background", cam, Vector3(0, 0, 10));
    backdrop.transform().SetLocalScale(Vector3(16, 26, 1));
    area.background = &backdrop.AddComponent<SpriteRenderer>();
    area.background->sprite = Sprite::Shape(SpriteShape::Square);
    // One material serves the backdrop and both curtains, so the star field is generated once, and
    // a change to the material shows on all three.
    auto backdropMaterial = std::make_shared<Material>(ShaderKind::Background, "backdrop");
    backdropMaterial->lit = true;
    backdropMaterial->SetTexture(
        Shader::PropertyToID("_MainTex"),
        GenerateStarField(256, 512, Palette::backdrop, Palette::backdropTop));
    area.background->SetSharedMaterial(backdropMaterial);
    area.background->sortingLayer = kBackdropOrder;
    auto& fit = backdrop.AddComponent<BackdropFit>();
    fit.view = area.camera;
    // Beside the play column the night is drawn again in front of the rows, which end at the
    // column's walls; a faint line marks each edge.
    for (bool left : {true, false}) {
        // Curtain and edge are made once per side and handed to `fit`, which holds them by
        // pointer; the edge is drawn one order in front of its curtain.
        GameObject& curtainObject =
            Child(left ? "LeftOfColumn" : "RightOfColumn", cam, Vector3(0, 0, 10));
        auto& curtain = curtainObject.AddComponent<SpriteRenderer>();
        curtain.sprite = Sprite::Shape(SpriteShape::Square);
        curtain.SetSharedMaterial(backdropMaterial);
        curtain.sortingOrder = kCurtainOrder;
        GameObject& edgeObject = Child(left ? "LeftEdge" : "RightEdge", cam, Vector3(0, 0, 10));
        auto& edge = edgeObject.AddComponent<SpriteRenderer>();
        edge.sprite = Sprite::Shape(SpriteShape::Square);
        edge.color = Palette::dimText.WithAlpha(0.45f);
        edge.sortingOrder = kCurtainOrder + 1;
        (left ? fit.leftCurtain : fit.rightCurtain) = &curtain;
        (left ? fit.leftEdge : fit.rightEdge) = &edge;
        // Both start hidden, since a view no wider than 9:16 is all column and has nothing beside
        // it.
        curtainObject.SetActive(false);
        edgeObject.SetActive(false);
    }

    GameObject& globalLight = Child("Global Light", cam, Vector3(0, 0, 10));
    auto& ambient = globalLight.AddComponent<Light2D>();
    ambient.lightType = Light2D::LightType::Global;
    ambient.intensity = 0.85f;
    // The ambient light comes first in `area.lights` and the brick's own light second.
    area.lights.push_back(&ambient);

    GameObject& brickObject = GameObject::Create("Brick");
    brickObject.SetTag("Player");
    brickObject.transform().SetPosition(Vector3(0, -2.4f, 0));
    auto& body = brickObject.AddComponent<Rigidbody2D>();
    body.SetMass(1.0f);
    body.SetFreezeRotation(true);
    // Static and without gravity, the brick hangs at its start height of -2.4 while it waits and
    // does not fall.
    body.SetBodyType(RigidbodyType2D::Static);
    body.SetGravityScale(0.0f);
    body.interpolation = RigidbodyInterpolation2D::Interpolate;
    // A solid box, not a trigger: the side walls and the top can stop it, while pieces that are
    // triggers only report the touch.
    AddCollider(brickObject, Vector2(0.9f, 0.9f), false, PlayLayers::Brick, 0xFFFF);
    // With the sprite on a child, scaling or turning the picture leaves the 0.9 box of the body as
    // it is.
    GameObject& spriteObject = Child("BrickSprite", &brickObject.transform());
    auto& sprite = spriteObject.AddComponent<SpriteRenderer>();
    sprite.sprite = Sprite::Shape(SpriteShape::RoundedSquare, 0.12f);
    sprite.drawMode = SpriteDrawMode::Sliced;
    sprite.size = Vector2(0.9f, 0.9f);
    sprite.sortingOrder = kBrickOrder;
    GameObject& brickLightObject = Child("BrickLight", &brickObject.transform());
    auto& brickLight = brickLightObject.AddComponent<Light2D>();
    brickLight.intensity = 0.5f;
    brickLight.pointLightOuterRadius = 6;
    area.lights.push_back(&brickLight);
    area.shieldAnchor = &Child("Shield", &brickObject.transform());

    auto& brick = brickObject.AddComponent<BrickController>();
    brick._rigidbody2D = &body;
    brick._spriteRenderer = &sprite;
    brick.normalDieParticles =
        &DieParticles("BreakParticles", &brickObject.transform(), Color::White());
    brick.colorDieParticles =
        &DieParticles("LavaParticles", &brickObject.transform(), Palette::vermillion);
    area.brick = &brick;

    GameObject& rigObject = GameObject::Create("VirtualCamera");
    // The same position as the main camera, so both start from one view.
    rigObject.transform().SetPosition(Vector3(0, 0, -10));
    rigObject.AddComponent<CameraFraming>();
    area.rig = &rigObject.AddComponent<FollowCamera>();
    area.rig->Follow = &brickObject.transform();
    area.rig->outputCamera = area.camera;
    // Off until a run starts.
    area.rig->SetEnabled(false);

    GameObject& volumeObject = GameObject::Create("PostProcess");
    area.volume = &volumeObject.AddComponent<Volume>();
    // The settings below are written straight through Get, so the default profile must contain a
    // Vignette and a Bloom.
    area.volume->profile = VolumeProfile::CreateDefault();
    area.volume->profile->Get<Vignette>()->intensity = 0.25f;
    area.volume->profile->Get<Bloom>()->intensity = 0.9f;
    // Above the pool colours' fills, so a long wall does not bloom over itself and wash out
    // beside the small orb of its colour; outlines, glows and the brick still bloom.
    area.volume->profile->Get<Bloom>()->threshold = 0.8f;
    area.postProcess = &volumeObject;

    // Rows go under this separate root and not under the director, so they do not depend on the
    // director's transform.
    GameObject& pool = GameObject::Create("PooledPlatforms");
    GameObject& director = GameObject::Create("Gameplay");
    auto& gameplay = director.AddComponent<Gameplay>();
    // The director comes last because it takes the brick, the rig and the volume built above. The
    // two colour pools must be filled in along with the prefab before a run starts.
    gameplay.controller = &brick;
    gameplay.platformTemplate = RowPrefab();
    gameplay.PooledPlatformParent = &pool;
    gameplay.virtualCamera = area.rig;
    gameplay.PostProcess = &volumeObject;
    gameplay.NormalMode = NormalModeColors();
    gameplay.ColorMode = ColorModeColors();
    area.gameplay = &gameplay;
    // The result holds plain pointers and owns nothing; they are valid only while the scene's
    // objects live.
    return area;
}

}  // namespace kolvant
