// Rules about the running game scene that must hold after every frame, whatever the player
// does: a small table, each rule with its words, checked over the live objects.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

namespace kolvant {

class BrickController;
class CriticalJump;
class EndPanel;
class Engine;
class Gameplay;
class InGameSetting;
class NoticePanel;
class PanelManager;
class PlatformManager;
class WatchAd;

namespace testing {

struct BrokenInvariant {
    std::string name;
    std::string rule;
    std::string detail;
};

class GameInvariants {
public:
    struct Rule {
        const char* name;
        const char* words;
        std::string (GameInvariants::*check)();
    };
    /// The table, in the order the rules are checked.
    static const std::vector<Rule>& Rules();

    /// Real seconds a screen or panel may take to catch up with the state (its animation).
    static constexpr double kAnimationGrace = 1.0;
    /// Real seconds the slowest request of a flow may take, retries of the player included.
    static constexpr double kRequestTime = 15.0;

    explicit GameInvariants(Engine& engine);
    ~GameInvariants();
    GameInvariants(const GameInvariants&) = delete;
    GameInvariants& operator=(const GameInvariants&) = delete;

    /// Takes hold of the game scene's objects; false when the game scene is not running.
    bool Attach();
    /// Just before a frame is stepped: what its input will meet.
    void BeforeFrame();
    /// Just after a frame: the first broken rule, if any.
    std::optional<BrokenInvariant> AfterFrame();

    /// Seconds a busy notice may stay (tests shorten it).
    double requestTime = kRequestTime;

    /// The rules checked, by name; all by default (tests of one rule narrow it).
    void Only(std::vector<std::string> names) { only_ = std::move(names); }

    // One check per rule; each returns what it found broken, empty when the rule holds.
    std::string OneModalPanel();
    std::string ScreenMatchesState();
    std::string RowsWhole();
    std::string PiecesStill();
    std::string BrickAgreesWithDirector();
    std::string ScoreAndMultiplier();
    std::string TimeScale();
    std::string NoticeNotStuck();
    std::string TextKeysStayInField();
    std::string DrawnOnCanvas();
    std::string RefsResolve();

private:
    struct PieceMemory {
        Vector3 position{0, 0, 0};
        bool tweening = false;
        bool struck = false;
    };
    struct RowMemory {
        int64_t layouts = -1;
        float y = 0;
        std::map<int64_t, PieceMemory> pieces;  // by instance id
    };
    struct Resting {
        Rect rect;
        int still = 0;  // checks it has kept this rectangle
    };

    double Now() const;
    /// Seconds a condition has held (0 when it does not), tracked per key.
    double HeldFor(const char* key, bool condition);
    bool Checked(const char* name) const;

    Engine& engine_;
    Ref<Gameplay> director_;
    Ref<BrickController> brick_;
    Ref<PanelManager> panels_;
    Ref<InGameSetting> pause_;
    Ref<WatchAd> offer_;
    Ref<EndPanel> results_;
    Ref<NoticePanel> notice_;
    Ref<CriticalJump> shield_;
    std::vector<Ref<PlatformManager>> rows_;

    std::vector<std::string> only_;
    std::map<std::string, double> since_;
    std::string pressable_;  // the last button found pressable through the topmost dialog
    std::map<int64_t, RowMemory> rowMemory_;
    std::map<int64_t, Resting> resting_;
    float aspect_ = 0;
    bool aspectChanged_ = false;
    bool textFocusBefore_ = false;
    int lastScore_ = 0;
    bool runStarted_ = false;
    EventHandle statusHandle_ = 0;
    int64_t frames_ = 0;
};

}  // namespace testing
}  // namespace kolvant
