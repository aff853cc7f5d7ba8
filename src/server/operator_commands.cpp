/*
 * Runs two commands, each on one store leased from the pool: one publishes a file's text as the
 * configuration, the other prints a board page by page. Results go to `out` and failures to `err`,
 * with 0 or 1 returned to tell them apart.
 */
#include "server/operator_commands.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "backend/boards.h"
#include "backend/config_document.h"

namespace kolvant::server {

namespace {
double Now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

int PublishConfig(StorePool& pool, const std::string& file, std::ostream& out, std::ostream& err) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err << "Cannot read " << file << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto store = pool.Acquire();
    auto done = backend::PublishedConfig(*store).Publish(text.str(), Now());
    if (!done) {
        err << "Not published: " << done.error().message << "\n";
        return 1;
    }
    out << "Published " << file << "\n";
    return 0;
}

int PrintBoard(StorePool& pool, const std::string& board, int take, std::ostream& out,
               std::ostream& err) {
    auto store = pool.Acquire();
    backend::Boards boards(*store);
    // A `take` of 0 or less prints the whole board. Otherwise the last page is cut to fit: were
    // MaxTake 100, a `take` of 250 would ask for 100, 100 and 50.
    for (int skip = 0; take <= 0 || skip < take;) {
        const int page = take <= 0 ? backend::BoardLimits::MaxTake
                                   : std::min(backend::BoardLimits::MaxTake, take - skip);
        auto entries =
            boards.Entries(board, "", {skip, page, backend::TimePeriod::AllTime, ""}, Now());
        if (!entries) {
            err << entries.error().message << "\n";
            return 1;
        }
        for (const auto& e : entries.value())
            out << nlohmann::json{{"rank", e.rank},
                                  {"username", e.username},
                                  {"score", e.score},
                                  {"extra", e.extra}}
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                << "\n";
        // A page shorter than asked for is the board's end. A board that ends exactly on a full
        // page costs one more query, whose empty answer stops the loop.
        if (static_cast<int>(entries.value().size()) < page) break;
        skip += page;
    }
    return 0;
}

}  // namespace kolvant::server
