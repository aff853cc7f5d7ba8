#include "engine/audio/clip_library.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core/log.h"

namespace kolvant {

namespace {

struct Entry {
    ClipRecipe recipe;
    AudioClipPtr clip;
};

// Every registered clip, handed out at once and synthesised on a worker thread in the order of
// registration. A clip read before the worker reached it is made by its reader; one the worker
// is making is waited for.
class Library {
public:
    ~Library() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    void Register(const std::vector<ClipRecipe>& recipes) {
        {
            std::lock_guard lock(mutex_);
            for (const ClipRecipe& recipe : recipes) {
                if (entries_.count(recipe.name)) {
                    Log::Warning("Clip {0} is registered already", recipe.name);
                    continue;
                }
                std::function<synth::Buffer()> make = recipe.make;
                auto pcm = [make] { return AudioClip::ToPcm(make().data()); };
                auto clip =
                    recipe.frames >= 0
                        ? std::make_shared<const AudioClip>(recipe.name, synth::kRate, 1,
                                                            recipe.frames, pcm)
                        : std::make_shared<const AudioClip>(recipe.name, synth::kRate, 1, pcm);
                entries_.emplace(recipe.name, Entry{recipe, clip});
                order_.push_back(recipe.name);
                queue_.push_back(clip);
            }
#ifdef __EMSCRIPTEN__
            // The page has no threads: one clip per turn of the browser's event loop.
            if (!scheduled_) {
                scheduled_ = true;
                emscripten_async_call(MakeNext, this, 0);
            }
        }
#else
            if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
        }
        wake_.notify_one();
#endif
    }

    AudioClipPtr Find(std::string_view name) const {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(name);
        return it == entries_.end() ? nullptr : it->second.clip;
    }

    /// Entries are never removed or changed, so the recipe may be read without the lock.
    const ClipRecipe* Recipe(std::string_view name) const {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(name);
        return it == entries_.end() ? nullptr : &it->second.recipe;
    }

    void Hold(bool held) {
        {
            std::lock_guard lock(mutex_);
            held_ = held;
        }
#ifdef __EMSCRIPTEN__
        if (!held && !scheduled_) {
            scheduled_ = true;
            emscripten_async_call(MakeNext, this, 0);
        }
#else
        wake_.notify_all();
#endif
    }

    std::vector<std::string> Names(bool loops) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const std::string& name : order_)
            if (entries_.find(name)->second.recipe.loop == loops) out.push_back(name);
        return out;
    }

private:
#ifdef __EMSCRIPTEN__
    static void MakeNext(void* self) {
        auto* library = static_cast<Library*>(self);
        if (library->stop_ || library->held_ || library->queue_.empty()) {
            library->scheduled_ = false;
            return;
        }
        AudioClipPtr clip = std::move(library->queue_.front());
        library->queue_.pop_front();
        clip->Make();
        emscripten_async_call(MakeNext, self, 0);
    }
    bool scheduled_ = false;
#endif

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || (!held_ && !queue_.empty()); });
            if (stop_) return;
            AudioClipPtr clip = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            clip->Make();
            lock.lock();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::vector<std::string> order_;
    std::deque<AudioClipPtr> queue_;
    bool stop_ = false;
    bool held_ = false;
    std::thread worker_;
};

Library& TheLibrary() {
    static Library library;
    return library;
}

}  // namespace

void ClipLibrary::Register(const std::vector<ClipRecipe>& recipes) {
    TheLibrary().Register(recipes);
}

void ClipLibrary::HoldBackground(bool held) {
    TheLibrary().Hold(held);
}

AudioClipPtr ClipLibrary::Get(std::string_view name) {
    if (AudioClipPtr clip = TheLibrary().Find(name)) return clip;
    Log::Warning("No clip named {0}", name);
    return nullptr;
}

AudioClipPtr ClipLibrary::Synthesize(std::string_view name) {
    if (const ClipRecipe* recipe = TheLibrary().Recipe(name)) {
        synth::Buffer buffer = recipe->make();
        return AudioClip::FromFloat(recipe->name, synth::kRate, 1, buffer.data());
    }
    Log::Warning("No clip named {0}", name);
    return nullptr;
}

std::vector<std::string> ClipLibrary::EffectNames() {
    return TheLibrary().Names(false);
}

std::vector<std::string> ClipLibrary::LoopNames() {
    return TheLibrary().Names(true);
}

bool ClipLibrary::IsLoop(std::string_view name) {
    const ClipRecipe* recipe = TheLibrary().Recipe(name);
    return recipe && recipe->loop;
}

}  // namespace kolvant
