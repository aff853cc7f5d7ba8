// Names and e-mail addresses as players type them, into accounts and boards: whatever the
// bytes, an address the check takes signs in again, and a name a board takes reads back as
// it was sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "backend/accounts.h"
#include "backend/boards.h"
#include "backend/schema.h"
#include "backend/sqlite_store.h"

using namespace kolvant::backend;

namespace {

std::vector<std::string> Fields(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && out.size() < count)
            out.emplace_back();
        else
            out.back() += static_cast<char>(data[i]);
    }
    out.resize(count);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SqliteStore store("");
    static const bool migrated = Migrate(store);
    if (!migrated) std::abort();
    const auto f = Fields(data, size, 4);
    const std::string &email = f[0], &password = f[1], &name = f[2], &extra = f[3];

    Accounts accounts(store, HashCost::Minimum);
    if (Accounts::IsValidEmail(email)) {
        auto made = accounts.CreateWithPassword(email, password, 1);
        if (made.ok()) {
            auto again = accounts.SignInWithPassword(email, password);
            if (!again.ok() || again.value().uid != made.value().uid) std::abort();
            if (!accounts.Delete(made.value().uid)) std::abort();
        }
    } else if (accounts.CreateWithPassword(email, password, 1).ok()) {
        std::abort();  // an address the check refuses never makes an account
    }

    Boards boards(store);
    const std::string board(64, 'a');
    const int64_t score = size;
    if (boards.Upload(board, "player", name, score, extra, 1).ok()) {
        BoardQuery query;
        query.username = name;
        auto entries = boards.Entries(board, "player", query, 1);
        if (!entries.ok()) std::abort();
        bool found = false;
        for (const auto& e : entries.value())
            found = found || (e.username == name && e.mine && e.score == score);
        if (!found) std::abort();
        if (!boards.Delete(board, "player").ok()) std::abort();
    } else if (Boards::TextLength(name) && *Boards::TextLength(name) > 0 &&
               *Boards::TextLength(name) <= BoardLimits::MaxUsernameLength &&
               Boards::TextLength(extra) &&
               *Boards::TextLength(extra) <= BoardLimits::MaxExtraLength) {
        std::abort();  // a sound name and extra are taken
    }
    return 0;
}
