// Texts with colour tags: names, board entries and messages from outside are laid out as rich
// text, so any bytes must lay out, with every glyph pointing into the tag-free text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/render/text.h"

namespace {

// Code points of `s` as the layout decodes it: one per valid sequence or stray byte.
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kolvant::Log::SetConsoleEnabled(false);
    if (size < 3) return 0;
    kolvant::TextStyle style;
    style.fontSize = static_cast<float>(data[0] % 128);
    style.fontStyle = data[1] & 1 ? kolvant::FontStyle::Bold : kolvant::FontStyle::Regular;
    style.alignment = static_cast<kolvant::TextAlignment>((data[1] >> 1) % 9);
    style.wordWrap = data[1] & 0x20;
    style.richText = !(data[1] & 0x40);
    style.lineSpacing = static_cast<float>(static_cast<int8_t>(data[2]));
    const float width = static_cast<float>(data[2]) * 4;
    const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);

    const kolvant::TextLayout layout = kolvant::LayoutText(text, style, {width, 0});
    if (layout.plainText.size() > text.size() * 3) std::abort();  // U+FFFD for each stray byte
    const size_t chars = CodePoints(layout.plainText);
    for (const auto& g : layout.glyphs) {
        if (g.charIndex < 0 || static_cast<size_t>(g.charIndex) >= chars) std::abort();
        if (!std::isfinite(g.x0) || !std::isfinite(g.y0) || !std::isfinite(g.x1) ||
            !std::isfinite(g.y1))
            std::abort();
    }
    if (!std::isfinite(layout.size.x) || !std::isfinite(layout.size.y)) std::abort();
    kolvant::MeasureText(text, style, width);
    return 0;
}
