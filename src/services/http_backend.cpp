#include "services/http_backend.h"

#include <fmt/format.h>

#include <cctype>

namespace kolvant::http {

Backend::Backend(ServiceHub& hub)
    : hub_(hub),
      client_({hub.settings().backendBaseUrl, hub.settings().connectTimeoutSeconds,
               hub.settings().readTimeoutSeconds},
              hub.queue()) {}

std::string EncodeComponent(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

ServiceError ReplyError(const HttpReply& reply, int fallbackCode) {
    if (reply.body.is_object()) {
        auto it = reply.body.find("error");
        if (it != reply.body.end() && it->is_object()) {
            auto code = it->find("code");
            auto message = it->find("message");
            if (code != it->end() && code->is_number_integer() && message != it->end() &&
                message->is_string())
                return {code->get<int>(), message->get<std::string>(), {}};
        }
    }
    if (reply.status == 0) return {fallbackCode, reply.error, {}};
    if (!reply.error.empty())
        return {fallbackCode, fmt::format("{0} (HTTP {1})", reply.error, reply.status), {}};
    return {fallbackCode, fmt::format("The server answered HTTP {0}", reply.status), {}};
}

}  // namespace kolvant::http
