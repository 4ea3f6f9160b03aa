// The text element.
#include "morla_library/text/text.hpp"

#include <string>
#include <string_view>
#include <tuple>

MORLA_DEFINE_ELEMENT(morla_library::text::TextElem)

namespace morla_library::text {

namespace {

// The style readers name fields by these indices.
template <std::size_t I>
constexpr std::string_view field_name() {
    return std::get<I>(TextElem::kFields).name;
}
static_assert(field_name<TextElem::kText>() == "text" && field_name<TextElem::kSize>() == "size" &&
              field_name<TextElem::kTopEdge>() == "top-edge" &&
              field_name<TextElem::kBottomEdge>() == "bottom-edge" &&
              field_name<TextElem::kLang>() == "lang" && field_name<TextElem::kRegion>() == "region" &&
              field_name<TextElem::kDir>() == "dir" && field_name<TextElem::kFill>() == "fill");
// Internal fields come after every public one.
static_assert(std::tuple_size_v<decltype(TextElem::kFields)> <= TextElem::kSourceOffset);

void plain_text(const Content& c, std::string& out) { out += c.as<TextElem>().text.view(); }
}  // namespace

morla_utils::CompactStr TextElem::repr(const Content& c) {
    std::string out = "[";
    out += c.as<TextElem>().text.view();
    out += "]";
    return morla_utils::CompactStr(out);
}

const void* TextElem::capability(foundations::content::CapabilityId id) {
    static const foundations::content::PlainText kPlainText{&plain_text};
    return id == &foundations::content::PlainText::kTag ? &kPlainText : nullptr;
}

Content text_elem_from_str(Str text) { return foundations::content::content_new(TextElem{std::move(text)}); }

}  // namespace morla_library::text
