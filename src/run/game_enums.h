// The closed sets the game's components pass to each other. Several are stored or sent as
// integers, so every value is fixed.
#pragma once

namespace kolvant {

/// The brick's state machine.
enum class GameState {
    Idle = 0,
    GameStart = 1,
    GamePaused = 2,
    GameTimer = 3,
    GameResume = 4,
    GameRestart = 5,
    GameOver = 6
};

/// Also an index wherever a mode picks one of two things.
enum class GameMode { Normal = 0, Color = 1 };

/// What a platform piece does to the brick that enters it.
enum class PlatformType { Damage = 0, Color = 1, Score = 2, Orb = 3 };

/// The side of a row a piece comes from.
enum class Direction { LeftObject = 0, RightObject = 1 };

/// The role of a screen-edge wall or trigger line.
enum class WallType {
    Top = 0,
    Left = 1,
    Right = 2,
    Bottom = 3,
    LavaEdge = 4,
    Disable = 5,
    Animate = 6
};

enum class MoveDirection { XDir = 0, YDir = 1 };

enum class HapticType { Light = 0, Medium = 1, Heavy = 2, Long = 3 };

enum class PanelTypes {
    Menu = 0,
    Profile = 1,
    Settings = 2,
    Game = 3,
    Tutorial = 4,
    Leaderboard = 5
};

/// The action a confirmation dialog confirms.
enum class WarningType { SignOut = 0, Delete = 1, Quit = 2 };

/// The first two equal the GameMode values of their modes: callers pass the mode as the key.
enum class UserStatsKey { NormalScore = 0, ColorScore = 1, Multiplier = 2 };

enum class LeaderboardType { Normal = 0, Color = 1 };

enum class SlideDirection { Left = 0, Right = 1, Top = 2, Bottom = 3 };

enum class AnimationType { Popup = 0, FadeIn = 1, FadeOut = 2, Shake = 3 };

enum class QualityLevel { Low = 0, Medium = 1, High = 2 };

}  // namespace kolvant
