// The preferences store of an engine: typed values by key, each write committed when it
// returns, groups of writes committed together, and writes that could not be saved kept in
// memory (and retried by Save) so the game never sees a value go back.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/prefs/prefs_backend.h"

namespace kolvant {

class PrefsStore final : public EngineSystem {
public:
    // Driven by no hook: its place only orders it among the others.
    static constexpr SystemOrder kOrder{FramePhase::EndFrame, 10};
    explicit PrefsStore(std::unique_ptr<PrefsBackend> backend);
    ~PrefsStore() override;
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    /// The engine's store; the first call opens the default one (the file in the data folder).
    static PrefsStore& Of(Engine& engine);
    /// Puts `backend` behind the engine's store (creating the store if needed); what the old
    /// back end held is not carried over.
    static PrefsStore& Install(Engine& engine, std::unique_ptr<PrefsBackend> backend);
    static PrefsStore& InstallInMemory(Engine& engine);

    /// The folder the game keeps its files in: `dataDir` when given, else
    /// $XDG_DATA_HOME/kolvant, else ~/.local/share/kolvant. Empty when none can be found.
    static std::filesystem::path DataDirectory(const EngineOptions& options);
    static constexpr const char* kFileName = "prefs.db";

    std::optional<PrefsValue> Get(const std::string& key);
    int32_t GetInt(const std::string& key, int32_t defaultValue);
    float GetFloat(const std::string& key, float defaultValue);
    std::string GetString(const std::string& key, const std::string& defaultValue);
    bool HasKey(const std::string& key);

    void Set(const std::string& key, PrefsValue value);
    void DeleteKey(const std::string& key);
    void DeleteAll();
    /// Retries unsaved writes and makes everything durable. Inside a batch it waits for the
    /// batch to end (and returns false). True when nothing is left unsaved.
    bool Save();

    /// Writes between the outermost Begin and End commit as one transaction. Ending with
    /// `commit` false (a scope left by an exception) drops the whole batch.
    void BeginBatch();
    void EndBatch(bool commit);
    bool InBatch() const { return batchDepth_ > 0; }

    bool HasUnsaved() const { return !unsaved_.empty(); }
    PrefsBackend& backend() { return *backend_; }

private:
    void Commit(const PrefsChanges& changes);
    void Change(const std::string& key, std::optional<PrefsValue> value);
    using Entries = decltype(PrefsChanges::entries);
    /// A node for `key` from those kept (a game writes its record at every game over).
    Entries::node_type TakeNode(const std::string& key);
    /// Empties `entries`, keeping their nodes for later writes.
    void KeepNodes(Entries& entries);

    std::unique_ptr<PrefsBackend> backend_;
    std::vector<Entries::node_type> spareNodes_;
    PrefsChanges single_;   // a write outside a batch, committed at once
    PrefsChanges pending_;  // the open batch
    PrefsChanges unsaved_;  // committed by the game, refused by the back end
    int batchDepth_ = 0;
    bool batchAbandoned_ = false;
    bool saveAfterBatch_ = false;
    bool writeFailing_ = false;  // one log line per run of failures, not one per write
    bool readFailing_ = false;
};

}  // namespace kolvant
