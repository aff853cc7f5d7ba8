// The game's key-value preferences: typed values by key in the current engine's store. A key
// written as one type reads as the default when asked as another. Every Set is committed when
// it returns; a Batch commits several keys together.
#pragma once

#include <cstdint>
#include <string>

namespace kolvant {

class PrefsStore;

class PlayerPrefs {
public:
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static void SetInt(const std::string& key, int32_t value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetFloat(const std::string& key, float value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    /// Makes every write durable on disk; true when nothing is left unsaved.
    static bool Save();
    /// False when the store could not use its file: this session's changes are not kept.
    static bool SavesProgress();

    /// While a Batch lives, writes are visible to reads but reach the disk only together, when
    /// the outermost Batch ends. One left by an exception saves nothing.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        PrefsStore* store_;
        int uncaught_;
    };
};

}  // namespace kolvant
