/*
 * Reads look through three layers: the open batch, writes the back end refused, and the back end
 * itself. Set and DeleteKey go through Change, which either collects into the batch or commits at
 * once. Commit hands a change set to the back end and, on refusal, merges it into the unsaved
 * layer, which Save retries before flushing. BeginBatch and EndBatch must pair up, since batched
 * writes wait until the depth returns to zero.
 */
#include "engine/prefs/prefs_store.h"

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/prefs/memory_prefs_backend.h"
#include "engine/prefs/sqlite_prefs_backend.h"

namespace kolvant {

namespace fs = std::filesystem;

// A null back end becomes an in-memory one, so the rest of the class can use backend_ unchecked.
PrefsStore::PrefsStore(std::unique_ptr<PrefsBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) backend_ = std::make_unique<MemoryPrefsBackend>();
}

// Zeroing the depth keeps Save from deferring to a batch end that will not come; an open batch's
// pending changes are not written.
PrefsStore::~PrefsStore() {
    if (HasUnsaved()) {
        batchDepth_ = 0;
        Save();
    }
}

fs::path PrefsStore::DataDirectory(const EngineOptions& options) {
    if (!options.dataDir.empty()) return fs::path(options.dataDir);
    // Relative values are ignored, as the base-directory convention asks.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return fs::path(xdg) / "kolvant";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "kolvant";
    return {};
}

PrefsStore& PrefsStore::Of(Engine& engine) {
    if (auto* store = engine.GetSystem<PrefsStore>()) return *store;
    const fs::path dir = DataDirectory(engine.options());
    if (dir.empty()) {
        Log::Error(
            "No data folder (no --data-dir, XDG_DATA_HOME or HOME); preferences are "
            "kept in memory");
        return Install(engine, std::make_unique<MemoryPrefsBackend>(true));
    }
    return Install(engine, SqlitePrefsBackend::Open(dir / kFileName));
}

PrefsStore& PrefsStore::Install(Engine& engine, std::unique_ptr<PrefsBackend> backend) {
    // The store object is reused, so a Batch holding its pointer stays valid; its pending and
    // unsaved writes are dropped without a retry.
    if (auto* store = engine.GetSystem<PrefsStore>()) {
        store->backend_ = backend ? std::move(backend) : std::make_unique<MemoryPrefsBackend>();
        store->pending_.Clear();
        store->unsaved_.Clear();
        store->writeFailing_ = store->readFailing_ = false;
        return *store;
    }
    return engine.AddSystem<PrefsStore>(std::move(backend));
}

PrefsStore& PrefsStore::InstallInMemory(Engine& engine) {
    return Install(engine, std::make_unique<MemoryPrefsBackend>());
}

std::optional<PrefsValue> PrefsStore::Get(const std::string& key) {
    // Newest layer first. An outer value from Lookup ends the search even when the inner one is
    // empty, so a key deleted in the batch is not found again further down.
    if (InBatch())
        if (auto v = pending_.Lookup(key)) return *v;
    if (auto v = unsaved_.Lookup(key)) return *v;
    PrefsStatus status;
    auto value = backend_->Get(key, status);
    if (!status) {
        if (!readFailing_) Log::Error("Preferences could not be read: {0}", status.error);
        readFailing_ = true;
    } else {
        readFailing_ = false;
    }
    return value;
}

int32_t PrefsStore::GetInt(const std::string& key, int32_t defaultValue) {
    auto v = Get(key);
    const auto* i = v ? std::get_if<int32_t>(&*v) : nullptr;
    return i ? *i : defaultValue;
}

float PrefsStore::GetFloat(const std::string& key, float defaultValue) {
    auto v = Get(key);
    // A type mismatch gives null here: a key holding the int 3 yields the default, though HasKey
    // is true for it.
    const auto* f = v ? std::get_if<float>(&*v) : nullptr;
    return f ? *f : defaultValue;
}

std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue) {
    auto v = Get(key);
    auto* s = v ? std::get_if<std::string>(&*v) : nullptr;
    return s ? std::move(*s) : defaultValue;
}

bool PrefsStore::HasKey(const std::string& key) {
    return Get(key).has_value();
}

void PrefsStore::Set(const std::string& key, PrefsValue value) {
    Change(key, std::move(value));
}

void PrefsStore::DeleteKey(const std::string& key) {
    Change(key, std::nullopt);
}

PrefsStore::Entries::node_type PrefsStore::TakeNode(const std::string& key) {
    if (spareNodes_.empty()) {
        Entries one;
        one.emplace(key, std::nullopt);
        return one.extract(one.begin());
    }
    Entries::node_type node = std::move(spareNodes_.back());
    spareNodes_.pop_back();
    // An extracted node's key is writable. Its old value is still there, so callers must assign
    // mapped() before using the node.
    node.key() = key;
    return node;
}

void PrefsStore::KeepNodes(Entries& entries) {
    constexpr size_t kMostKept = 32;
    while (!entries.empty()) {
        Entries::node_type node = entries.extract(entries.begin());
        if (spareNodes_.size() < kMostKept) spareNodes_.push_back(std::move(node));
    }
}

void PrefsStore::Change(const std::string& key, std::optional<PrefsValue> value) {
    if (InBatch()) {
        // Inserting a node whose key exists would leave the old value in place, so a repeated
        // write overwrites the entry instead.
        if (auto it = pending_.entries.find(key); it != pending_.entries.end()) {
            it->second = std::move(value);
            return;
        }
        Entries::node_type node = TakeNode(key);
        node.mapped() = std::move(value);
        pending_.entries.insert(std::move(node));
        return;
    }
    Entries::node_type node = TakeNode(key);
    node.mapped() = std::move(value);
    single_.entries.insert(std::move(node));
    Commit(single_);
    KeepNodes(single_.entries);
}

void PrefsStore::DeleteAll() {
    PrefsChanges changes;
    changes.clearFirst = true;
    if (InBatch()) {
        // Set a, DeleteAll, Set b in one batch leaves clearFirst with only b, since Merge drops
        // the earlier entries.
        pending_.Merge(changes);
        return;
    }
    Commit(changes);
}

void PrefsStore::Commit(const PrefsChanges& changes) {
    if (changes.empty()) return;
    PrefsStatus status = backend_->Apply(changes);
    if (status) {
        // What just reached the back end is newer than anything still waiting for it.
        if (changes.clearFirst) {
            unsaved_.Clear();
        } else {
            for (const auto& entry : changes.entries) unsaved_.entries.erase(entry.first);
        }
        if (writeFailing_) Log::Info("Preferences are being saved again");
        writeFailing_ = false;
        return;
    }
    unsaved_.Merge(changes);
    if (!writeFailing_)
        Log::Error(
            "Preferences could not be saved ({0}); the values are kept for this session "
            "and saving is retried",
            status.error);
    writeFailing_ = true;
}

bool PrefsStore::Save() {
    if (InBatch()) {
        saveAfterBatch_ = true;
        return false;
    }
    if (HasUnsaved()) {
        // Commit alters unsaved_ while using its argument, so it gets a copy; with clearFirst set,
        // merging unsaved_ into itself after a failure would empty the very entries being kept.
        PrefsChanges retry = unsaved_;
        Commit(retry);
    }
    if (HasUnsaved()) return false;
    PrefsStatus status = backend_->Flush();
    if (!status) Log::Error("Preferences could not be flushed: {0}", status.error);
    return status.ok;
}

void PrefsStore::BeginBatch() {
    ++batchDepth_;
}

void PrefsStore::EndBatch(bool commit) {
    if (batchDepth_ == 0) return;
    // One failed level spoils the whole batch: an inner end with false at depth 2 sets the flag,
    // and the outer end with true still drops everything.
    if (!commit) batchAbandoned_ = true;
    if (--batchDepth_ > 0) return;
    PrefsChanges changes = std::move(pending_);
    // Moving copies the clearFirst flag without resetting it, so a DeleteAll would otherwise carry
    // over into the next batch.
    pending_.Clear();
    if (batchAbandoned_) {
        if (!changes.empty())
            Log::Warning("Preferences batch abandoned; none of its keys were saved");
    } else {
        Commit(changes);
    }
    KeepNodes(changes.entries);
    batchAbandoned_ = false;
    if (saveAfterBatch_) {
        saveAfterBatch_ = false;
        Save();
    }
}

}  // namespace kolvant
