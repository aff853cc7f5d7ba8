/*
 * Keeps the switches that decide how a request fares; ServiceHub::Answer takes an injection before
 * it tests the offline flag, so an injected failure wins.
 */
#include "services/service_controls.h"

namespace kolvant {

void ServiceControls::SetOffline(bool offline) {
    if (offline_ == offline) return;
    offline_ = offline;
    // The flag is already set here, so handlers that read IsOffline() see the new state.
    OfflineChanged.Invoke(offline);
}

void ServiceControls::Inject(const std::string& operation, Injection injection) {
    injections_[operation] = std::move(injection);
}

void ServiceControls::Inject(const std::string& operation, InjectedFailure kind, int code,
                             std::string message, int times) {
    Inject(operation, Injection{kind, code, std::move(message), times});
}

bool ServiceControls::TakeInjection(std::string_view operation, Injection& out) {
    auto taken = TakeInjection(operation);
    if (!taken) return false;
    out = std::move(*taken);
    return true;
}

std::optional<ServiceControls::Injection> ServiceControls::TakeInjection(
    std::string_view operation) {
    if (injections_.empty()) return std::nullopt;
    auto it = injections_.find(operation);
    if (it == injections_.end()) return std::nullopt;
    std::optional<Injection> out = it->second;
    // With times = 2 the first take leaves 1 and the second erases the entry; a negative count
    // stays until cleared or replaced.
    if (it->second.remaining > 0 && --it->second.remaining == 0) injections_.erase(it);
    return out;
}

}  // namespace kolvant
