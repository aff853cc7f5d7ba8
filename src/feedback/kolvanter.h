// The title logo: jumps on every fourth to sixth call from its own animation, and hides during
// a run.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "run/run_links.h"

namespace kolvant {

class Animator;

class Kolvanter : public Behaviour, public TitleLogo {
public:
    int minWait = 3;
    /// Exclusive.
    int maxWait = 6;
    Ref<Animator> animator;
    int currentCount = 0;

    void SwitchPosition();
    void ResetCounter();
    void SetLogoVisible(bool status) override;

protected:
    void Awake() override;

private:
    void DrawCount();
};

}  // namespace kolvant
