// A notice box that records what it was asked to show.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "player/player_links.h"

namespace kolvant::testing {

struct NoticeCall {
    bool panel, closeB;
    std::string text;
};

class FakeNotice : public Behaviour, public NoticeBox {
public:
    std::vector<NoticeCall> calls;
    void UpdatePanel(bool panel, bool closeB, const std::string& text) override {
        calls.push_back({panel, closeB, text});
    }
    /// As the box stands after the last call.
    bool ShowsError() const override {
        return !calls.empty() && calls.back().panel && calls.back().closeB;
    }
    /// The texts shown as errors (with the close button), in order.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.panel && c.closeB) out.push_back(c.text);
        return out;
    }
};

}  // namespace kolvant::testing
