// Small scene builders and a behaviour that records the physics callbacks it hears.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/collision_2d.h"
#include "engine/physics/rigidbody_2d.h"

namespace kolvant::testing {

class ContactRecorder final : public Behaviour {
public:
    std::vector<std::string> events;  // "enter:Other", "exit:Other", "hit:Other", "left:Other"
    // Copies, one for each "hit:" entry and in the same order, so a test can look at contact
    // points after the callback has returned.
    std::vector<Collision2D> hits;
    // Optional hook, called after the event is recorded, so the name is already stored if the hook
    // destroys the other object.
    std::function<void(Collider2D&)> onTriggerEnter;

    int Count(const std::string& e) const {
        return static_cast<int>(std::count(events.begin(), events.end(), e));
    }

protected:
    void OnTriggerEnter2D(Collider2D& other) override {
        events.push_back("enter:" + other.gameObject().name());
        if (onTriggerEnter) onTriggerEnter(other);
    }
    void OnTriggerExit2D(Collider2D& other) override {
        events.push_back("exit:" + other.gameObject().name());
    }
    void OnCollisionEnter2D(const Collision2D& c) override {
        events.push_back("hit:" + c.gameObject->name());
        hits.push_back(c);
    }
    void OnCollisionExit2D(const Collision2D& c) override {
        events.push_back("left:" + c.gameObject->name());
    }
};

// The parent is set before the world position, so pos is where the box ends up even below a moved
// parent. Size is the full width and height; no body is added.
inline GameObject& MakeBox(const std::string& name, Vector2 pos, Vector2 size, bool trigger,
                           Transform* parent = nullptr) {
    GameObject& o = GameObject::Create(name, parent);
    o.transform().SetPosition({pos.x, pos.y, 0});
    auto& box = o.AddComponent<BoxCollider2D>();
    box.SetSize(size);
    box.SetIsTrigger(trigger);
    return o;
}

// With the default gravity scale of 0, a dynamic body moves only through the velocities, forces
// and contacts a test gives it.
inline Rigidbody2D& AddBody(GameObject& o, RigidbodyType2D type, float gravityScale = 0) {
    auto& rb = o.AddComponent<Rigidbody2D>();
    rb.SetBodyType(type);
    rb.SetGravityScale(gravityScale);
    return rb;
}

}  // namespace kolvant::testing
