// Content handles, the empty content and the minimal elements of the value
// layer.
#include "morla_library/foundations/content.hpp"

#include <string>

#include "morla_library/foundations/repr.hpp"

namespace morla_library::foundations::content {

const ElementRecord kSequenceRecord{"sequence"};
const ElementRecord kTextRecord{"text"};
const ElementRecord kSymbolElemRecord{"symbol"};
const ElementRecord kRawRecord{"raw"};

ContentInner::~ContentInner() = default;

ContentInner& Content::make_mut() {
    if (!inner_->arc_is_unique()) {
        ContentInner* copy = inner_->clone();
        release();
        inner_ = copy;
    }
    return *inner_;
}

Content content_empty() {
    // Created on first use and never freed: every copy shares it.
    static const Content* empty = new Content(Content::adopt(new SequenceElem()));
    return *empty;
}

bool content_eq(const Content& a, const Content& b) {
    if (&a.elem() != &b.elem()) return false;
    if (a.ptr_eq(b)) return true;
    return a.inner().equals(b.inner());
}

void content_hash(const Content& c, morla_utils::Hasher& h) {
    h.write_str(c.elem().name);
    c.inner().hash(h);
}

morla_utils::CompactStr content_repr(const Content& c) { return c.inner().repr(); }

bool SequenceElem::equals(const ContentInner& other) const {
    const auto& o = static_cast<const SequenceElem&>(other);
    if (children.size() != o.children.size()) return false;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!content_eq(children[i], o.children[i])) return false;
    }
    return true;
}

void SequenceElem::hash(morla_utils::Hasher& h) const {
    h.write_usize(children.size());
    for (const Content& c : children) content_hash(c, h);
}

morla_utils::CompactStr SequenceElem::repr() const {
    std::vector<std::string> parts;
    parts.reserve(children.size());
    for (const Content& c : children) parts.push_back(content_repr(c).to_string());
    return morla_utils::CompactStr("sequence" + repr::pretty_array_like(parts, false));
}

bool TextLikeElem::equals(const ContentInner& other) const {
    const auto& o = static_cast<const TextLikeElem&>(other);
    return text == o.text && lang == o.lang;
}

void TextLikeElem::hash(morla_utils::Hasher& h) const {
    h.write_str(text.view());
    h.write_str(lang.view());
}

morla_utils::CompactStr TextLikeElem::repr() const {
    if (&elem() == &kRawRecord) {
        std::string out = "raw(text: ";
        out += repr::string_repr(text.view());
        out += ", lang: ";
        out += repr::string_repr(lang.view());
        out += ")";
        return morla_utils::CompactStr(out);
    }
    std::string out = "[";
    out += text.view();
    out += "]";
    return morla_utils::CompactStr(out);
}

Content text_elem_from_str(morla_utils::CompactStr text) {
    return Content::adopt(new TextLikeElem(kTextRecord, std::move(text)));
}

Content raw_elem_inline(morla_utils::CompactStr text, std::string_view lang) {
    return Content::adopt(new TextLikeElem(kRawRecord, std::move(text), morla_utils::CompactStr(lang)));
}

}  // namespace morla_library::foundations::content
