#include "services/browser_fetch.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace kolvant {

namespace {

struct Pending {
    BrowserFetchRequest request;
    std::vector<const char*> headerPointers;  // the browser reads them while it sends
    BrowserFetch::Done done;
};

std::map<uint64_t, std::unique_ptr<Pending>>& InFlight() {
    static std::map<uint64_t, std::unique_ptr<Pending>> inFlight;
    return inFlight;
}

uint64_t nextId = 1;

void Finish(emscripten_fetch_t* fetch) {
    const auto id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fetch->userData));
    BrowserFetchAnswer answer;
    answer.status = fetch->status;
    if (fetch->data && fetch->numBytes > 0)
        answer.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    if (answer.status == 0)
        answer.error = fetch->statusText[0] ? fetch->statusText : "The server could not be reached";
    emscripten_fetch_close(fetch);
    auto it = InFlight().find(id);
    if (it == InFlight().end()) return;
    BrowserFetch::Done done = std::move(it->second->done);
    InFlight().erase(it);
    if (done) done(std::move(answer));
}

}  // namespace

uint64_t BrowserFetch::Start(BrowserFetchRequest request, Done done) {
    const uint64_t id = nextId++;
    auto pending = std::make_unique<Pending>();
    pending->request = std::move(request);
    pending->done = std::move(done);
    const BrowserFetchRequest& r = pending->request;
    for (const auto& [name, value] : r.headers) {
        pending->headerPointers.push_back(name.c_str());
        pending->headerPointers.push_back(value.c_str());
    }
    pending->headerPointers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, r.method.c_str(), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = Finish;
    attr.onerror = Finish;  // answers outside 2xx too: the caller reads the status
    attr.userData = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    attr.requestHeaders = pending->headerPointers.data();
    if (!r.body.empty()) {
        attr.requestData = r.body.data();
        attr.requestDataSize = r.body.size();
    }
    attr.timeoutMSecs = static_cast<unsigned>(std::max(1, r.timeoutSeconds)) * 1000u;
    const std::string url = r.url;
    InFlight().emplace(id, std::move(pending));
    // The callbacks never run inside this call: the page's event loop delivers them later.
    emscripten_fetch(&attr, url.c_str());
    return id;
}

void BrowserFetch::Cancel(uint64_t id) {
    // The answer is dropped when it comes: closing a request under way from here would free it
    // while the browser may still call back with it.
    InFlight().erase(id);
}

}  // namespace kolvant
