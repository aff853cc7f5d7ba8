// The audio manager's effect channels, by what plays on them. A new sound on a channel cuts off
// the one playing there, so sounds that may overlap have channels of their own.
#pragma once

namespace kolvant::SoundChannel {

inline constexpr int Click = 0;
inline constexpr int ShopBuy = 1;
inline constexpr int Failed = 2;
inline constexpr int Panel = 3;
inline constexpr int Success = 5;
inline constexpr int Warning = 6;
/// "EndPanel" or "HighScore" as a run's results open.
inline constexpr int Result = 7;
inline constexpr int Bubble = 8;
inline constexpr int Jump = 10;
inline constexpr int Orb = 11;
inline constexpr int Score = 12;
/// "BreakDie" or "LavaDie".
inline constexpr int Die = 13;
inline constexpr int Shield = 14;
inline constexpr int Thud = 15;
inline constexpr int Wall = 16;
/// "SlowIn" and "SlowOut"; stopped when the brick dies.
inline constexpr int SlowMo = 17;

/// The channels the audio manager is given: one past the highest above (4 and 9 stay free).
inline constexpr int Count = 18;

}  // namespace kolvant::SoundChannel
