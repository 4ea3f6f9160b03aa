// Helpers the HTML rules share.
#include "common.hpp"

#include <charconv>

#include "morla_library/layout/container.hpp"

namespace morla_html::rules {

// Replaces whatever body the new element had. Elements without content, such as img, start from
// elem_with_tag instead.
HtmlElem elem_of(PicoStr tag, Content body) {
    HtmlElem e = elem_with_tag(tag);
    e.body = HtmlBody(std::move(body));
    return e;
}

Content in_block(Content elem) {
    morla_library::layout::container::BlockElem block;
    block.body =
        std::optional<morla_library::layout::BlockBody>(morla_library::layout::BlockBody(std::move(elem)));
    return fnd::content::content_new(std::move(block));
}

// The role travels as a style on the content, so the caller need not have an HtmlElem at hand.
Content with_role(Content c, std::string_view role) {
    return fnd::styles::content_styled_with_map(std::move(c), fnd::styles::styles_from_one(role_style(role)));
}

CompactStr decimal(std::uint64_t n) {
    // The largest 64-bit value has 20 digits, so 24 bytes hold any input and the conversion cannot
    // run out of room.
    char buf[24];
    // to_chars writes no terminating zero; the length comes from r.ptr, which for 42 is buf + 2.
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    return CompactStr(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

}  // namespace morla_html::rules
