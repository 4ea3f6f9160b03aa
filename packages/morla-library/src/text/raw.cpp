// The raw element.
#include "morla_library/text/raw.hpp"

#include <string>

#include "morla_library/foundations/ty.hpp"

MORLA_DEFINE_ELEMENT(morla_library::text::RawElem)

namespace morla_library::text {

namespace fnd = foundations;

namespace {
void plain_text(const Content& c, std::string& out) { out += c.as<RawElem>().text.view(); }
}  // namespace

diag::HintedResult<std::optional<Str>> RawElem::LangCast::cast(fnd::Value&& v) {
    if (v.is_none()) return std::optional<Str>();
    if (v.kind() == fnd::ValueKind::Str) return std::optional<Str>(std::move(v.as_str()));
    return morla_utils::err(fnd::cast::expected_found_error(input(), v));
}

fnd::cast::AcceptedTypes RawElem::LangCast::input() {
    return fnd::cast::accepted_types_of({&fnd::ty::kStrType, &fnd::ty::kNoneType});
}

const void* RawElem::capability(fnd::content::CapabilityId id) {
    static const fnd::content::PlainText kPlainText{&plain_text};
    return id == &fnd::content::PlainText::kTag ? &kPlainText : nullptr;
}

Content raw_elem_inline(Str text, std::string_view lang) {
    RawElem e;
    e.text = std::move(text);
    e.block = false;
    e.lang = std::optional<Str>(Str(lang));
    return fnd::content::content_new(std::move(e));
}

}  // namespace morla_library::text
