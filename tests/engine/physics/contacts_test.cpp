#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>

#include "engine/physics/physics_world.h"
#include "physics_test_util.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

using testing::AddBody;
using testing::ContactRecorder;
using testing::MakeBox;

class ContactsTest : public testing::EngineTest {};

TEST_F(ContactsTest, TriggerEnteredAndLeftGivesOneEnterAndOneExitOnBothSides) {
    GameObject& line = MakeBox("Score", {0, 0}, {4, 0.5f}, true);
    auto& lineRec = line.AddComponent<ContactRecorder>();
    // The brick's collider sits on a child; its body's object hears the callbacks too.
    GameObject& brick = GameObject::Create("Brick");
    brick.transform().SetPosition({0, -2, 0});
    Rigidbody2D& rb = AddBody(brick, RigidbodyType2D::Dynamic);
    auto& brickRec = brick.AddComponent<ContactRecorder>();
    GameObject& shape = MakeBox("BrickShape", {0, -2}, {0.9f, 0.9f}, false, &brick.transform());
    auto& shapeRec = shape.AddComponent<ContactRecorder>();
    ASSERT_EQ(shape.GetComponent<BoxCollider2D>()->attachedRigidbody(), &rb);

    rb.SetVelocity({0, 5});
    Frames(100);  // passes through the line and well beyond
    EXPECT_EQ(lineRec.events, (std::vector<std::string>{"enter:BrickShape", "exit:BrickShape"}));
    EXPECT_EQ(brickRec.events, (std::vector<std::string>{"enter:Score", "exit:Score"}));
    EXPECT_EQ(shapeRec.events, brickRec.events);
}

TEST_F(ContactsTest, NonDynamicTriggersMeetOnlyWhenOneCarriesABody) {
    // A kinematic row moved by code through a static line, as the camera carries the line.
    GameObject& camera = GameObject::Create("Camera");
    GameObject& line = MakeBox("Disable", {0, 5}, {20, 1}, true, &camera.transform());
    GameObject& lava = MakeBox("LavaEdge", {0, 5}, {20, 2}, true, &camera.transform());
    auto& lineRec = line.AddComponent<ContactRecorder>();
    auto& lavaRec = lava.AddComponent<ContactRecorder>();
    GameObject& row = MakeBox("Row", {0, 10}, {20, 1}, true);
    AddBody(row, RigidbodyType2D::Kinematic);
    auto& rowRec = row.AddComponent<ContactRecorder>();

    for (int i = 0; i < 10; ++i) {
        camera.transform().Translate({0, 1, 0});
        Frames(2);
    }
    EXPECT_EQ(rowRec.Count("enter:Disable"), 1);
    EXPECT_EQ(rowRec.Count("exit:Disable"), 1);
    EXPECT_EQ(rowRec.Count("enter:LavaEdge"), 1);
    // The two plain walls lie on each other the whole time and stay quiet.
    EXPECT_EQ(lineRec.events, (std::vector<std::string>{"enter:Row", "exit:Row"}));
    EXPECT_EQ(lavaRec.Count("enter:Disable"), 0);

    // A static-typed body counts as carrying one.
    GameObject& piece = MakeBox("Piece", {0, 15}, {1, 1}, true);
    AddBody(piece, RigidbodyType2D::Static);
    auto& pieceRec = piece.AddComponent<ContactRecorder>();
    camera.transform().SetPosition({0, 10, 0});
    Frames(2);
    EXPECT_EQ(pieceRec.Count("enter:Disable"), 1);
}

TEST_F(ContactsTest, TriggerOverlapAgreesWithBox2DAtTheSkinEdge) {
    // Box2D counts boxes closer than their polygon skins as overlapping; the trigger pass must
    // give the same answer, square or turned, just inside and just outside that distance.
    struct Case {
        float gapX, gapY, degrees;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0},  {0.015f, 0.0f, 0},   {0.0199f, 0.0f, 0},  {0.0201f, 0.0f, 0},
        {0.03f, 0.0f, 0}, {0.012f, 0.012f, 0}, {0.016f, 0.016f, 0}, {-0.2f, 0.0f, 0},
        {0.0f, 0.5f, 0},  {0.01f, 0.0f, 30},   {0.3f, 0.0f, 30},    {-0.1f, 0.0f, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "gap " << c.gapX << "," << c.gapY << " at " << c.degrees);
        GameObject& line = MakeBox("Line", {0, 0}, {4, 1}, true);
        GameObject& piece =
            MakeBox("Piece", {2 + c.gapX + 0.5f, 0.5f + c.gapY + 0.5f}, {1, 1}, true);
        piece.transform().SetEulerAngles({0, 0, c.degrees});
        AddBody(piece, RigidbodyType2D::Kinematic);
        auto& rec = piece.AddComponent<ContactRecorder>();
        Frames(3);  // at least one fixed step

        b2PolygonShape lineShape, pieceShape;
        lineShape.SetAsBox(2, 0.5f);
        pieceShape.SetAsBox(0.5f, 0.5f);
        b2Transform lineXf({0, 0}, b2Rot(0));
        const Vector3 p = piece.transform().position();
        b2Transform pieceXf({p.x, p.y}, b2Rot(c.degrees * Mathf::Deg2Rad));
        const bool expected = b2TestOverlap(&lineShape, 0, &pieceShape, 0, lineXf, pieceXf);
        EXPECT_EQ(rec.Count("enter:Line"), expected ? 1 : 0);
        Object::Destroy(line);
        Object::Destroy(piece);
        Frames(1);
    }
}

TEST_F(ContactsTest, RowOfTriggersEachEnteredOnceAsABodyPassesAlong) {
    // Many pieces spread along x and y: each one meets the passing body exactly once.
    std::vector<ContactRecorder*> recs;
    for (int i = 0; i < 12; ++i) {
        // Appended: GCC 12 at -O3 takes `"P" + std::to_string(i)` for an overlapping copy.
        std::string name = "P";
        name += std::to_string(i);
        GameObject& p = MakeBox(name, {i * 1.5f - 8, (i % 3) * 0.3f}, {1, 0.5f}, true);
        recs.push_back(&p.AddComponent<ContactRecorder>());
    }
    GameObject& far = MakeBox("Far", {0, 5}, {30, 0.5f}, true);
    auto& farRec = far.AddComponent<ContactRecorder>();
    GameObject& mover = MakeBox("Mover", {-12, 0.3f}, {0.5f, 0.5f}, true);
    AddBody(mover, RigidbodyType2D::Kinematic);
    for (int f = 0; f < 260; ++f) {  // from well left of the first to past the last
        mover.transform().Translate({0.1f, 0, 0});
        Frames(1);
    }
    for (ContactRecorder* r : recs) {
        EXPECT_EQ(r->events, (std::vector<std::string>{"enter:Mover", "exit:Mover"}))
            << r->gameObject().name();
    }
    EXPECT_TRUE(farRec.events.empty());
}

TEST_F(ContactsTest, TriggersThatOvertakeEachOtherMeetOnceAndLeaveOnce) {
    // One rises through three falling ones and a line, so their vertical order turns over
    // from step to step; they are made top first, a fourth joins halfway and the line's body
    // is switched off and on.
    std::vector<GameObject*> fallers;
    for (int i = 2; i >= 0; --i) {
        std::string name = "F";
        name += std::to_string(i);
        GameObject& f =
            MakeBox(name, {0.2f * static_cast<float>(i), 4.0f + 3.0f * i}, {1, 0.5f}, true);
        AddBody(f, RigidbodyType2D::Kinematic);
        fallers.push_back(&f);
    }
    GameObject& line = MakeBox("Line", {0, 6}, {10, 0.2f}, true);
    Rigidbody2D& lineBody = AddBody(line, RigidbodyType2D::Kinematic);
    GameObject& riser = MakeBox("Riser", {0, -10}, {1, 0.5f}, true);
    AddBody(riser, RigidbodyType2D::Kinematic);
    auto& riserRec = riser.AddComponent<ContactRecorder>();
    GameObject* late = nullptr;
    for (int f = 0; f < 200; ++f) {
        riser.transform().Translate({0, 0.15f, 0});
        for (GameObject* o : fallers) o->transform().Translate({0, -0.1f, 0});
        if (f == 60) {
            late = &MakeBox("Late", {0, 12}, {1, 0.5f}, true);
            AddBody(*late, RigidbodyType2D::Kinematic);
        }
        if (f == 20) lineBody.SetEnabled(false);  // its collider stays, on a body of its own
        if (f == 30) lineBody.SetEnabled(true);
        Frames(1);
    }
    ASSERT_NE(late, nullptr);
    for (const char* other : {"F0", "F1", "F2", "Line", "Late"}) {
        EXPECT_EQ(riserRec.Count(std::string("enter:") + other), 1) << other;
        EXPECT_EQ(riserRec.Count(std::string("exit:") + other), 1) << other;
    }
}

TEST_F(ContactsTest, PieceSwitchedToSolidMidRunCollidesWithContactPoints) {
    GameObject& piece = MakeBox("Piece", {0, 0}, {4, 1}, true);
    Rigidbody2D& pieceBody = AddBody(piece, RigidbodyType2D::Kinematic);
    auto& pieceRec = piece.AddComponent<ContactRecorder>();
    GameObject& brick = MakeBox("Brick", {0, 3}, {1, 1}, false);
    brick.SetTag("Player");
    Rigidbody2D& brickBody = AddBody(brick, RigidbodyType2D::Dynamic);
    auto& brickRec = brick.AddComponent<ContactRecorder>();
    brickBody.SetVelocity({0, -4});
    Frames(10);  // still apart

    piece.GetComponent<BoxCollider2D>()->SetIsTrigger(false);
    pieceBody.SetBodyType(RigidbodyType2D::Dynamic);
    Frames(60);

    ASSERT_EQ(pieceRec.Count("hit:Brick"), 1) << ::testing::PrintToString(pieceRec.events);
    ASSERT_EQ(brickRec.Count("hit:Piece"), 1);
    const Collision2D& hit = pieceRec.hits.front();
    EXPECT_EQ(hit.gameObject, &brick);
    EXPECT_EQ(hit.rigidbody, &brickBody);
    EXPECT_EQ(hit.otherCollider, piece.GetComponent<BoxCollider2D>());
    ASSERT_GE(hit.contactCount(), 1);
    EXPECT_NEAR(hit.GetContact(0).point.y, 0.5f, 0.05f);    // the piece's top face
    EXPECT_NEAR(hit.GetContact(0).normal.y, -1.0f, 1e-4f);  // from the brick towards the piece
    EXPECT_NEAR(brickRec.hits.front().GetContact(0).normal.y, 1.0f, 1e-4f);
    EXPECT_LT(hit.relativeVelocity.y, -3.0f);
    EXPECT_EQ(brickRec.Count("enter:Piece"), 0);

    // The knock-back the game gives a struck piece: an impulse at the contact point.
    Vector2 p = hit.GetContact(0).point;
    Vector2 dir = glm::normalize(pieceBody.worldCenterOfMass() - p);
    pieceBody.AddForceAtPosition(dir * 10.0f, p, ForceMode2D::Impulse);
    EXPECT_LT(pieceBody.velocity().y, -1.0f);
}

TEST_F(ContactsTest, MovingAParentMovesItsKinematicChildCollider) {
    GameObject& carrier = GameObject::Create("GapPlatform");
    GameObject& wall = MakeBox("LeftWall", {-3, 0}, {2, 1}, true, &carrier.transform());
    Rigidbody2D& rb = AddBody(wall, RigidbodyType2D::Kinematic);
    GameObject& probe = MakeBox("Probe", {2, 0}, {0.5f, 0.5f}, true);
    auto& probeRec = probe.AddComponent<ContactRecorder>();
    Frames(2);
    EXPECT_TRUE(probeRec.events.empty());

    carrier.transform().SetPosition({5, 0, 0});
    Frames(2);
    EXPECT_EQ(rb.position(), Vector2(2, 0));
    EXPECT_EQ(probeRec.events, std::vector<std::string>{"enter:LeftWall"});

    // A scale change reaches the shape without ending the overlap.
    wall.transform().SetLocalScale({3, 1, 1});
    Frames(2);
    EXPECT_EQ(probeRec.events.size(), 1u) << ::testing::PrintToString(probeRec.events);
    carrier.transform().SetPosition({7, 0, 0});  // x 1..7 now; unscaled it would miss the probe
    Frames(2);
    EXPECT_EQ(probeRec.events.size(), 1u);
    carrier.transform().SetPosition({12, 0, 0});
    Frames(2);
    EXPECT_EQ(probeRec.events.back(), "exit:LeftWall");
}

// Size, offset, scale and a move reach the simulation at the next step, with or without a body
// of its own, whatever else about the transform stayed.
TEST_F(ContactsTest, SizeAndOffsetChangesOfALiveColliderReachTheNextStep) {
    struct Case {
        const char* name;
        bool kinematic;
        void (*change)(BoxCollider2D&);
        bool underCarrier = false;
    };
    const Case cases[] = {
        {"grown", false,
         [](BoxCollider2D& b) {
             b.SetSize({7, 1});
         }},
        {"shifted", false,
         [](BoxCollider2D& b) {
             b.SetOffset({3, 0});
         }},
        {"grown on a body", true,
         [](BoxCollider2D& b) {
             b.SetSize({7, 1});
         }},
        {"shifted on a body", true,
         [](BoxCollider2D& b) {
             b.SetOffset({3, 0});
         }},
        {"moved", false,
         [](BoxCollider2D& b) {
             b.transform().SetPosition({2.5f, 20, 0});
         }},
        {"scaled", false,
         [](BoxCollider2D& b) {
             b.transform().SetLocalScale({7, 1, 1});
         }},
        {"scaled on a body", true,
         [](BoxCollider2D& b) {
             b.transform().SetLocalScale({7, 1, 1});
         }},
        {"scaled with its carrier on a body", true,
         [](BoxCollider2D& b) {
             b.transform().parent()->SetLocalScale({7, 1, 1});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* carrier = c.underCarrier ? &GameObject::Create("Carrier") : nullptr;
        GameObject& piece =
            MakeBox("Piece", {0, 20}, {1, 1}, true, carrier ? &carrier->transform() : nullptr);
        if (c.kinematic) AddBody(piece, RigidbodyType2D::Kinematic);
        GameObject& probe = MakeBox("Probe", {3, 20}, {0.5f, 0.5f}, true);
        AddBody(probe, RigidbodyType2D::Kinematic);
        auto& rec = probe.AddComponent<ContactRecorder>();
        Frames(3);
        EXPECT_TRUE(rec.events.empty());
        c.change(*piece.GetComponent<BoxCollider2D>());
        Frames(3);
        EXPECT_EQ(rec.events, std::vector<std::string>{"enter:Piece"});
        Object::Destroy(carrier ? *carrier : piece);
        Object::Destroy(probe);
        Frames(1);
    }
}

TEST_F(ContactsTest, MovedPiecesMeetSleepersWhetherSolidOrTrigger) {
    // A box left lying still falls asleep; pieces moved onto it by code must still be noticed,
    // the solid one as a collision and the trigger as an overlap.
    GameObject& floor = MakeBox("Floor", {0, -1}, {10, 1}, false);
    (void)floor;
    GameObject& sleeper = MakeBox("Sleeper", {0, 0}, {1, 1}, false);
    Rigidbody2D& rb = AddBody(sleeper, RigidbodyType2D::Dynamic, 1);
    Frames(200);
    ASSERT_FALSE(rb.IsAwake());

    GameObject& solid = MakeBox("Solid", {5, 3}, {1, 1}, false);
    AddBody(solid, RigidbodyType2D::Kinematic);
    auto& solidRec = solid.AddComponent<ContactRecorder>();
    GameObject& trigger = MakeBox("Trigger", {-5, 3}, {1, 1}, true);
    AddBody(trigger, RigidbodyType2D::Kinematic);
    auto& triggerRec = trigger.AddComponent<ContactRecorder>();
    Frames(100);  // both pieces idle long enough to fall asleep themselves
    solid.transform().SetPosition({0.3f, 0.5f, 0});
    trigger.transform().SetPosition({-0.3f, 0.5f, 0});
    Frames(2);
    EXPECT_EQ(solidRec.Count("hit:Sleeper"), 1);
    EXPECT_EQ(triggerRec.Count("enter:Sleeper"), 1);
    trigger.transform().SetPosition({-5, 3, 0});
    Frames(2);
    EXPECT_EQ(triggerRec.Count("exit:Sleeper"), 1);
}

TEST_F(ContactsTest, CategoriesAndMasksFilterContactsAndTriggers) {
    GameObject& floor = MakeBox("Floor", {0, 0}, {10, 1}, false);
    GameObject& line = MakeBox("Line", {0, 2}, {10, 0.2f}, true);
    auto& lineRec = line.AddComponent<ContactRecorder>();
    GameObject& ghost = MakeBox("Ghost", {0, 3}, {1, 1}, false);
    Rigidbody2D& rb = AddBody(ghost, RigidbodyType2D::Dynamic, 1);
    auto* box = ghost.GetComponent<BoxCollider2D>();
    box->SetCategoryBits(0x0002);
    floor.GetComponent<BoxCollider2D>()->SetMaskBits(0xFFFF & ~0x0002);
    line.GetComponent<BoxCollider2D>()->SetMaskBits(0x0001);
    Frames(200);
    EXPECT_LT(rb.position().y, -5.0f);  // fell through both
    EXPECT_TRUE(lineRec.events.empty());
}

TEST_F(ContactsTest, LeavingColliderSendsExitsAndCallbacksMayRetypeAndDestroy) {
    GameObject& wall = MakeBox("Wall", {2, 0}, {1, 10}, false);
    MakeBox("Hazard", {0, 0}, {2, 2}, true);
    GameObject& brick = MakeBox("Brick", {0, 0}, {1, 1}, false);
    Rigidbody2D& rb = AddBody(brick, RigidbodyType2D::Dynamic);
    auto& rec = brick.AddComponent<ContactRecorder>();
    rb.SetVelocity({20, 0});
    // What a death does inside a callback: retype the body; and destroy what was hit.
    rec.onTriggerEnter = [&](Collider2D& other) {
        rb.SetBodyType(RigidbodyType2D::Static);
        Object::Destroy(other.gameObject());
    };
    Frames(2);
    EXPECT_EQ(rec.events.front(), "enter:Hazard");
    Frames(2);
    EXPECT_EQ(rec.Count("exit:Hazard"), 1);  // destroyed while overlapping

    rb.SetBodyType(RigidbodyType2D::Dynamic);
    rb.SetVelocity({20, 0});
    Frames(4);
    ASSERT_EQ(rec.Count("hit:Wall"), 1);
    wall.SetActive(false);  // a deactivated wall lets go of the brick
    Frames(2);
    EXPECT_EQ(rec.Count("left:Wall"), 1);
    wall.SetActive(true);
    rb.SetVelocity({5, 0});
    Frames(10);
    EXPECT_EQ(rec.Count("hit:Wall"), 2);
}

TEST_F(ContactsTest, OnlyActiveAndEnabledBehavioursHearCallbacks) {
    GameObject& line = MakeBox("Line", {0, 0}, {4, 0.5f}, true);
    auto& rec = line.AddComponent<ContactRecorder>();
    rec.SetEnabled(false);
    GameObject& brick = MakeBox("Brick", {0, 0}, {1, 1}, false);
    AddBody(brick, RigidbodyType2D::Dynamic);
    Frames(2);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(PhysicsWorld::Find()->bodyCount(), 2);
}

}  // namespace
}  // namespace kolvant
