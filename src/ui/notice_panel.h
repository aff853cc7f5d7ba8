// The single notice box of the game: busy messages without a button, errors with a close
// button and the failure sound, and closing on success. Survives scene loads.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/singleton.h"
#include "engine/tween/tween.h"
#include "player/player_links.h"

namespace kolvant {

class Text;
class Transform;

/// The notice box the player layer's flows reach through NoticeBox::Current().
class NoticePanel : public Behaviour, public Singleton<NoticePanel>, public NoticeBox {
public:
    Ref<GameObject> CloseButton;
    /// Leads to the store page; every notice hides it.
    Ref<GameObject> UpdateButton;
    /// Scaled to open and close the box; this object's transform when not set.
    Ref<Transform> animatedPanel;
    Ref<Text> NoticeText;

    /// panel true: open (with the close button and the failure sound when closeB);
    /// both false: close. The text is set in every case.
    void UpdatePanel(bool panel, bool closeB, const std::string& text) override;
    bool ShowsError() const override;
    void ClosePanel();
    void TakeToUpdateAppLink();

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    TweenHandle open_;
    TweenHandle close_;
};

}  // namespace kolvant
