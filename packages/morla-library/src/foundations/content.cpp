// Content handles, the empty content and the minimal elements of the value
// layer.
#include "morla_library/foundations/content.hpp"

#include <string>

#include "morla_library/diag.hpp"
#include "morla_library/foundations/repr.hpp"

namespace morla_library::foundations::content {

// Element kinds are told apart by the address of their record, not by the name, so each kind needs
// exactly one record object.
const ElementRecord kSequenceRecord{"sequence"};
const ElementRecord kTextRecord{"text"};
const ElementRecord kSymbolElemRecord{"symbol"};
const ElementRecord kRawRecord{"raw"};

ContentInner::~ContentInner() = default;

// Gives write access without changing what other handles see: a shared element is cloned first,
// and this handle switches to the clone.
ContentInner& Content::make_mut() {
    if (!inner_->arc_is_unique()) {
        ContentInner* copy = inner_->clone();
        // Must follow the clone, since the old element may not be touched through this handle once
        // its reference is given up.
        release();
        inner_ = copy;
    }
    return *inner_;
}

Content content_empty() {
    // Created on first use and never freed: every copy shares it.
    static const Content* empty = new Content(Content::adopt(new SequenceElem()));
    // The static handle keeps its own reference, so a caller that writes through make_mut gets a
    // clone and the shared element stays empty.
    return *empty;
}

bool content_eq(const Content& a, const Content& b) {
    // This test must come before equals, whose overrides cast the other side to their own type
    // without checking it.
    if (&a.elem() != &b.elem()) return false;
    if (a.ptr_eq(b)) return true;
    return a.inner().equals(b.inner());
}

void content_hash(const Content& c, morla_utils::Hasher& h) {
    // The name separates kinds with the same payload, such as a text and a raw element.
    h.write_str(c.elem().name);
    c.inner().hash(h);
}

morla_utils::CompactStr content_repr(const Content& c) { return c.inner().repr(); }

namespace {
bool is_sequence(const Content& c) noexcept { return &c.elem() == &kSequenceRecord; }
// Vectors refuse capacities beyond this many bytes.
constexpr std::uint64_t kMaxVectorBytes = std::uint64_t(1) << 56;
}  // namespace

// Joins without nesting sequences: a sequence of a and b plus c gives a, b, c, and a plus a
// sequence of b and c gives the same. Two plain elements become a new sequence of two.
Content content_concat(Content lhs, Content rhs) {
    const bool ls = is_sequence(lhs);
    const bool rs = is_sequence(rhs);
    if (ls) {
        auto& left = static_cast<SequenceElem&>(lhs.make_mut()).children;
        if (rs) {
            // Read after lhs has been made unique. If both handles shared one element, lhs now
            // owns a clone, so growing left does not disturb this list.
            const auto& right = static_cast<const SequenceElem&>(rhs.inner()).children;
            left.reserve(right.size());
            for (const Content& c : right) left.push_back(c);
        } else {
            left.push_back(std::move(rhs));
        }
        return lhs;
    }
    if (rs) {
        auto& right = static_cast<SequenceElem&>(rhs.make_mut()).children;
        // The left operand goes to the front to keep the reading order.
        right.insert(0, std::move(lhs));
        return rhs;
    }
    morla_utils::CowVec<Content> children;
    children.reserve(2);
    children.push_back(std::move(lhs));
    children.push_back(std::move(rhs));
    return Content::adopt(new SequenceElem(std::move(children)));
}

morla_utils::Result<Content, diag::HintedString> content_repeat(Content c, std::uint64_t count) {
    if (count == 0) return content_empty();
    // Dividing the limit avoids a product of count and element size that could wrap around.
    if (count > kMaxVectorBytes / sizeof(Content)) {
        return morla_utils::err(
            diag::hinted_from_str("cannot repeat this content " + std::to_string(count) + " times"));
    }
    morla_utils::CowVec<Content> children;
    children.reserve(static_cast<std::size_t>(count));
    // Starts at 1 because the last child is the moved original: a count of 3 makes two copies and
    // one move. A count of 1 still returns a sequence, with one child.
    for (std::uint64_t i = 1; i < count; ++i) children.push_back(c);
    children.push_back(std::move(c));
    return Content::adopt(new SequenceElem(std::move(children)));
}

// Relies on content_eq having matched the element records, which makes the cast valid. Children
// are compared in order through content_eq, so nested sequences recurse.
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

// Covers the same two fields as equals, so equal elements hash alike; a field added to one belongs
// in the other.
void TextLikeElem::hash(morla_utils::Hasher& h) const {
    h.write_str(text.view());
    h.write_str(lang.view());
}

morla_utils::CompactStr TextLikeElem::repr() const {
    // Text and raw elements share this class, so the record decides the form. Raw shows both
    // fields through string_repr, while other elements show their text unescaped in brackets, so
    // hi gives [hi].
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
