#pragma once
// Footnotes: the note in the running text and its entry in the listing at
// the bottom of the page. Declared here with their fields; their rules and
// numbering come with the model.
#include <optional>
#include <tuple>
#include <utility>
#include <variant>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/model/numbering.hpp"

namespace morla_library::model::footnote {

namespace el = foundations::element;
namespace args = foundations::args;
using foundations::content::Content;

using foundations::Label;

// What a footnote holds: its content, or the label of another footnote
// whose number it shows.
class FootnoteBody {
public:
    FootnoteBody(Content content) noexcept : v_(std::move(content)) {}
    FootnoteBody(Label label) noexcept : v_(label) {}

    const Content* content() const noexcept { return std::get_if<Content>(&v_); }
    const Label* reference() const noexcept { return std::get_if<Label>(&v_); }

private:
    std::variant<Content, Label> v_;
};

// Content (none, a string, a symbol, content) or a label.
struct FootnoteBodyCast {
    using Output = FootnoteBody;
    static diag::HintedResult<Output> cast(foundations::Value&& v);
    static bool admits(const foundations::Value& v) noexcept { return args::ContentOrLabelCast::admits(v); }
    static foundations::cast::AcceptedTypes input() { return args::ContentOrLabelCast::input(); }
};

// The note of an entry: a footnote as it is; other content becomes the body
// of a new footnote.
struct FootnoteNoteCast {
    using Output = Content;
    static diag::HintedResult<Output> cast(foundations::Value&& v);
    static bool admits(const foundations::Value& v) noexcept { return args::ContentCast::admits(v); }
    static foundations::cast::AcceptedTypes input() { return args::ContentCast::input(); }
};

// The default separator: a line of length 30% with a 0.05em stroke, built
// once and shared.
Content default_footnote_separator();
// The pattern "1".
numbering::Numbering default_footnote_numbering();

struct FootnoteElem {
    std::optional<numbering::Numbering> numbering;
    FootnoteBody body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "footnote",
                                           .title = "Footnote",
                                           .docs = "A footnote.",
                                           .source_path = "model/footnote",
                                           .type_name = "FootnoteElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&FootnoteElem::numbering, args::NumberingCast,
                     [] { return default_footnote_numbering(); }>{"numbering", "How to number footnotes."},
        el::Required<&FootnoteElem::body, FootnoteBodyCast>{
            "body",
            "The content to put into the footnote. Can also be the label of another footnote this one "
            "should point to.",
            true},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept;
    // `entry`.
    static foundations::scope::Scope scope();
};

struct FootnoteEntry {
    Content note = Content::empty();
    std::optional<Content> separator;
    std::optional<layout::Length> clearance;
    std::optional<layout::Length> gap;
    std::optional<layout::Length> indent;

    static constexpr el::ElementInfo kInfo{.name = "entry",
                                           .title = "Footnote Entry",
                                           .docs = "An entry in a footnote list.",
                                           .source_path = "model/footnote",
                                           .type_name = "FootnoteEntry"};
    static constexpr auto kFields = std::tuple{
        el::Required<&FootnoteEntry::note, FootnoteNoteCast>{"note", "The footnote for this entry.", true},
        el::Settable<&FootnoteEntry::separator, args::ContentCast,
                     [] { return default_footnote_separator(); }>{
            "separator", "The separator between the document body and the footnote listing."},
        el::Settable<&FootnoteEntry::clearance, args::LengthCast,
                     [] { return layout::Length::from_em(layout::Em(1.0)); }>{
            "clearance", "The amount of clearance between the document body and the separator."},
        el::Settable<&FootnoteEntry::gap, args::LengthCast,
                     [] { return layout::Length::from_em(layout::Em(0.5)); }>{
            "gap", "The gap between footnote entries."},
        el::Settable<&FootnoteEntry::indent, args::LengthCast,
                     [] { return layout::Length::from_em(layout::Em(1.0)); }>{
            "indent", "The indent of each footnote entry."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept;
};

// The footnote counter: it counts footnotes with content.
introspection::counter::Counter footnote_counter();

// The location of the footnote whose number this one shows: its own for a
// footnote with content; else the chain of references is followed to the
// footnote with content ("footnote cannot reference itself", "referenced
// element should be a footnote", "footnote references form a cycle", the
// label lookup's messages).
diag::StrResult<foundations::content::Location> footnote_declaration_location(const Content& footnote,
                                                                              engine::Engine& engine);
// The number in the running text, a link to the entry of the declaring
// footnote.
diag::SourceResult<Content> footnote_marker_realize(const Content& footnote, engine::Engine& engine,
                                                    const foundations::styles::StyleChain& styles);
// The entry's number (a superscript linking back to the note) and the
// note's body.
diag::SourceResult<std::pair<Content, Content>> footnote_entry_realize(
    const Content& entry, engine::Engine& engine, const foundations::styles::StyleChain& styles);
// "Footnote 3" in the text language.
foundations::Str footnote_alt_text(const foundations::styles::StyleChain& styles, std::string_view number);

}  // namespace morla_library::model::footnote

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::footnote::FootnoteBody> {
    static Value into_value(const model::footnote::FootnoteBody& b) {
        if (const content::Content* c = b.content()) return Value::from_content(*c);
        return Value::from_label(*b.reference());
    }
    static bool equals(const model::footnote::FootnoteBody& a, const model::footnote::FootnoteBody& b) {
        if (a.content()) return b.content() && content::content_equals(*a.content(), *b.content());
        return b.reference() && a.reference()->raw() == b.reference()->raw();
    }
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::model::footnote::FootnoteElem)
MORLA_DECLARE_ELEMENT(morla_library::model::footnote::FootnoteEntry)
