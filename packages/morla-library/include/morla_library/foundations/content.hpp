#pragma once
// Content: the handle of a piece of content. A pointer to the shared element
// allocation (which names its static element record) and the span where the
// content was made. Copies share the allocation; changes copy it first.
//
// The element layer derives its element kinds from ContentInner and gives
// them their equality, hashing and representation.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "morla_syntax/span.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::diag {
class HintedString;
}

namespace morla_library::foundations::content {

// The static record of an element kind; one per kind, compared by address.
struct ElementRecord {
    std::string_view name;  // as the language spells it ("heading", "sequence")
};

class ContentInner : public morla_utils::RefCounted {
public:
    explicit ContentInner(const ElementRecord& elem) noexcept : elem_(&elem) {}
    ContentInner(const ContentInner&) = default;
    virtual ~ContentInner();

    const ElementRecord& elem() const noexcept { return *elem_; }

    // Equality with an element of the same record: its own operation, or
    // every field in field order.
    virtual bool equals(const ContentInner& other) const = 0;
    // Feeds the fields into the hasher (the record is fed by the caller).
    virtual void hash(morla_utils::Hasher& h) const = 0;
    virtual morla_utils::CompactStr repr() const = 0;
    // A copy for changing a shared element.
    virtual ContentInner* clone() const = 0;

private:
    const ElementRecord* elem_;
};

class Content {
public:
    // Takes over a new element (count 1).
    static Content adopt(ContentInner* inner, morla_syntax::Span span = {}) noexcept {
        return Content(inner, span);
    }

    Content(const Content& o) noexcept : inner_(o.inner_), span_(o.span_) { inner_->arc_retain(); }
    Content(Content&& o) noexcept : inner_(std::exchange(o.inner_, nullptr)), span_(o.span_) {}
    ~Content() { release(); }
    Content& operator=(const Content& o) noexcept {
        Content(o).swap(*this);
        return *this;
    }
    Content& operator=(Content&& o) noexcept {
        Content(std::move(o)).swap(*this);
        return *this;
    }
    void swap(Content& o) noexcept {
        std::swap(inner_, o.inner_);
        std::swap(span_, o.span_);
    }

    const ElementRecord& elem() const noexcept { return inner_->elem(); }
    const ContentInner& inner() const noexcept { return *inner_; }
    morla_syntax::Span span() const noexcept { return span_; }
    void set_span(morla_syntax::Span s) noexcept { span_ = s; }
    bool is_unique() const noexcept { return inner_->arc_is_unique(); }
    bool ptr_eq(const Content& o) const noexcept { return inner_ == o.inner_; }
    // The element for changing, copied first when shared.
    ContentInner& make_mut();

private:
    Content(ContentInner* inner, morla_syntax::Span span) noexcept : inner_(inner), span_(span) {}
    void release() noexcept {
        if (inner_ && inner_->arc_release()) delete inner_;
    }

    ContentInner* inner_;
    morla_syntax::Span span_;
};

static_assert(sizeof(Content) == 16 && alignof(Content) <= 8);

// The record of sequences; the empty content is a sequence.
extern const ElementRecord kSequenceRecord;
// Records of the elements the value layer makes (text from strings, symbol
// elements, inline raw code); the element layer gives them their fields.
extern const ElementRecord kTextRecord;
extern const ElementRecord kSymbolElemRecord;
extern const ElementRecord kRawRecord;

// The children of a sequence (a sequence's element data).
class SequenceElem final : public ContentInner {
public:
    SequenceElem() noexcept : ContentInner(kSequenceRecord) {}
    explicit SequenceElem(morla_utils::CowVec<Content> children) noexcept
        : ContentInner(kSequenceRecord), children(std::move(children)) {}
    bool equals(const ContentInner& other) const override;
    void hash(morla_utils::Hasher& h) const override;
    morla_utils::CompactStr repr() const override;
    ContentInner* clone() const override { return new SequenceElem(*this); }

    morla_utils::CowVec<Content> children;
};

// An element that holds one text: text, symbol and raw elements until the
// text layer gives them their full set of fields.
class TextLikeElem final : public ContentInner {
public:
    TextLikeElem(const ElementRecord& record, morla_utils::CompactStr text,
                 morla_utils::CompactStr lang = {}) noexcept
        : ContentInner(record), text(std::move(text)), lang(std::move(lang)) {}
    bool equals(const ContentInner& other) const override;
    void hash(morla_utils::Hasher& h) const override;
    morla_utils::CompactStr repr() const override;
    ContentInner* clone() const override { return new TextLikeElem(*this); }

    morla_utils::CompactStr text;
    morla_utils::CompactStr lang;  // raw elements only
};

// Content holding one text element with that text.
Content text_elem_from_str(morla_utils::CompactStr text);
// Inline raw code with its language ("mrlc" for values shown as code).
Content raw_elem_inline(morla_utils::CompactStr text, std::string_view lang);

// The one shared empty sequence (created on first use).
Content content_empty();
// Same element record, then the element's own equality.
bool content_eq(const Content& a, const Content& b);
void content_hash(const Content& c, morla_utils::Hasher& h);
morla_utils::CompactStr content_repr(const Content& c);

// The `+` of two contents, flattening sequences: sequence + sequence appends
// the right children (in place when the left sequence is unshared), a
// sequence takes other content as its last child, other content goes in
// front of a sequence, and two other contents make a new sequence of the two.
Content content_concat(Content lhs, Content rhs);
// A sequence holding the content count times, sharing it; a count of 0 gives
// the empty content. Fails with "cannot repeat this content {count} times"
// when the sequence could not be held.
morla_utils::Result<Content, diag::HintedString> content_repeat(Content c, std::uint64_t count);

}  // namespace morla_library::foundations::content
