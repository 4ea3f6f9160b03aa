// The heading element: its record, effective level and capabilities.
#include "morla_library/model/heading.hpp"

#include <algorithm>
#include <limits>

#include "morla_library/foundations/content/content_fields.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/text/translations.hpp"

// Turns a heading's own fields and the styles around it into the values the rest of the program
// reads: its level, supplement and number. Synthesis writes the resolved supplement, level and
// number text into the element, and the capability operations then read those fields without a
// style chain. Synthesis, number display and the counter operation share one heading counter,
// stepped by numbered headings at their level.
MORLA_DEFINE_ELEMENT(morla_library::model::heading::HeadingElem)

namespace morla_library::model::heading {

namespace fnd = foundations;
using introspection::counter::Count;
using introspection::counter::Counter;
using introspection::counter::CounterKey;
using introspection::counter::CounterUpdate;

// One boxed "none" for all callers. It is allocated once and never freed, so the reference stays
// valid even while other statics are being destroyed.
const fnd::Shared<std::optional<Numbering>>& no_numbering() {
    static const auto* const kNone = new fnd::Shared<std::optional<Numbering>>(std::optional<Numbering>());
    return *kNone;
}

// Here `auto` differs from an explicit none: `auto` becomes the localised word in
// heading_synthesize, while none becomes empty content. Like the box above, it is never freed.
const fnd::Shared<Smart<std::optional<Supplement>>>& auto_supplement() {
    static const auto* const kAuto =
        new fnd::Shared<Smart<std::optional<Supplement>>>(Smart<std::optional<Supplement>>::auto_());
    return *kAuto;
}

// An explicit level wins outright and offset and depth are then ignored. Otherwise the level is
// their sum: offset 1 and depth 2 give level 3.
std::uint64_t heading_effective_level(const HeadingElem& heading, const fnd::styles::StyleChain& chain) {
    // An explicit `auto` on the heading hides an older `level` property.
    const Smart<std::int64_t> level = el::get_resolved<&HeadingElem::level>(heading, chain);
    if (level.is_custom()) return static_cast<std::uint64_t>(level.get());
    const std::uint64_t offset = el::get_resolved<&HeadingElem::offset>(heading, chain);
    const auto depth = static_cast<std::uint64_t>(el::get_resolved<&HeadingElem::depth>(heading, chain));
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Compares by subtraction because the sum itself could wrap round. `max - depth` can't go
    // below zero, and a sum that would not fit becomes the maximum.
    return offset > max - depth ? max : offset + depth;
}

const Counter& heading_counter() {
    // One shared value: copies carry its selector's hash, computed once.
    // Never destroyed: page runs may copy it from their threads until exit.
    static const Counter& kCounter = *[] {
        auto* c = new Counter{
            CounterKey::selector(fnd::selector::Selector::elem(fnd::content::element_of<HeadingElem>()))};
        (void)c->key.selector()->hash128();
        // The hash is computed before the pointer is handed out. Other threads wait for this
        // initialisation, so they see the counter with its hash in place.
        return c;
    }();
    return kCounter;
}

namespace {

// Levels 1 and 2 get larger text; the rest keep the surrounding size. The spacing above is wider
// for level 1 than for the others, and the spacing below has the same base for all.
fnd::styles::Styles show_set_of_level(std::uint64_t level) {
    const double size = level == 1 ? 1.4 : level == 2 ? 1.2 : 1.0;
    const double above = level == 1 ? 1.8 : 1.44;
    auto em_spacing = [](double em) {
        return fnd::smart::Smart<layout::Spacing>::custom(
            layout::Spacing::rel(layout::Rel::from_length(layout::Length::from_em(layout::Em(em)))));
    };
    namespace lc = layout::container;
    fnd::styles::Styles out;
    text::text_set_size_property(out, layout::Length::from_em(layout::Em(size)));
    text::text_set_weight_property(out, text::font::FontWeight::from_number(text::font::FontWeight::kBold));
    // Divided by the text size because em lengths follow the heading's enlarged text. For level 1,
    // 1.8 / 1.4 is about 1.29em; at 14pt, from a surrounding 10pt, that is 18pt, or 1.8 times the
    // surrounding size. The numbers 9, 10 and 12 pick BlockElem fields by index and must follow
    // any renumbering there.
    out.push(fnd::element::property<lc::BlockElem, 9>(em_spacing(above / size)));
    out.push(fnd::element::property<lc::BlockElem, 10>(em_spacing(0.75 / size)));
    out.push(fnd::element::property<lc::BlockElem, 12>(true));
    return out;
}

}  // namespace

fnd::styles::Styles heading_show_set_styles(const fnd::content::Content& heading,
                                            const fnd::styles::StyleChain& chain) {
    // The styles depend on the level alone, and every level but the first two
    // has the third's: one shared list each.
    static const fnd::styles::Styles* const kByLevel =
        new fnd::styles::Styles[3]{show_set_of_level(1), show_set_of_level(2), show_set_of_level(3)};
    const std::uint64_t level = heading_effective_level(heading.as<HeadingElem>(), chain);
    // Any level other than 1 or 2, including 0 and very large ones, falls to the last list, so the
    // index stays within the three.
    return kByLevel[level == 1 ? 0 : level == 2 ? 1 : 2];
}

// Returns the setting as it stands, with `auto` still unresolved; turning it into a word is left
// to heading_synthesize.
Smart<std::optional<Supplement>> heading_effective_supplement(const HeadingElem& heading,
                                                              const fnd::styles::StyleChain& chain) {
    return el::get_resolved<&HeadingElem::supplement>(heading, chain);
}

// Works out all values first and writes them together at the end. If resolving the supplement
// fails, the function returns before any field has been written.
diag::SourceResult<void> heading_synthesize(Content& elem, engine::Engine& engine,
                                            const fnd::styles::StyleChain& chain) {
    const HeadingElem& h = elem.as<HeadingElem>();
    // The supplement in force, as content.
    const Smart<std::optional<Supplement>> given = heading_effective_supplement(h, chain);
    // Starts empty because the box comes from one of two branches. Both fill it, which the
    // dereference at the end depends on.
    std::optional<fnd::Shared<Smart<std::optional<Supplement>>>> supplement;
    if (given.is_auto()) {
        // The word of the thread's last language, boxed once and shared:
        // headings come in runs of one language.
        struct Last {
            text::Locale locale;
            fnd::Shared<Smart<std::optional<Supplement>>> word;
        };
        // Holds one entry per thread, so no lock is needed. Headings in languages A, A, B, A build
        // the word three times, as B pushes out A.
        thread_local std::optional<Last> last;
        const text::Locale locale = text::locale_from_styles(chain);
        if (!last || !(last->locale == locale)) {
            Content word =
                text::text_elem_from_str(Str(text::localized_term(locale.lang, locale.region, "heading")));
            last.emplace(Last{locale, Smart<std::optional<Supplement>>::custom(
                                          std::optional<Supplement>(Supplement(std::move(word))))});
        }
        supplement = last->word;
    } else {
        // An explicit none keeps this empty content, so the stored supplement is custom and empty
        // and is not mistaken for `auto`.
        Content resolved = Content::empty();
        if (const std::optional<Supplement>& s = given.get(); s) {
            MORLA_TRY_ASSIGN(resolved, reference::supplement_resolve(*s, engine, elem));
        }
        supplement = Smart<std::optional<Supplement>>::custom(std::optional<Supplement>(std::move(resolved)));
    }
    // The plain text of the number; a failing display is reported by the
    // show rule, which displays it again.
    std::optional<Str> numbers = h.numbers;
    const std::optional<Numbering> numbering = el::get_resolved<&HeadingElem::numbering>(h, chain);
    if (numbering && elem.location()) {
        diag::SourceResult<Content> shown = introspection::counter::counter_display_numbered(
            heading_counter().key, engine, *elem.location(), chain, *numbering, elem.span());
        if (shown.is_ok()) {
            // A numbering pattern shows as one text, its own plain text.
            const auto* t = shown.value().to_packed<text::TextElem>();
            // A short single text is taken over directly, without building its plain text again.
            // Other content, or text above the limit, goes through content_plain_text.
            numbers = t && t->text.size() <= fnd::content::kMaxPlainTextBytes
                          ? t->text
                          : Str(fnd::content::content_plain_text(shown.value()).view());
        }
    }
    // Must be computed before the field is overwritten below. From then on the heading has an
    // explicit level, and offset and depth no longer count.
    const std::uint64_t level = heading_effective_level(h, chain);
    HeadingElem& out = elem.as_mut<HeadingElem>();
    out.numbers = std::move(numbers);
    // The level is unsigned and may be saturated, so it is capped first; a plain cast of the
    // largest value would come out negative.
    out.level = Smart<std::int64_t>::custom(
        static_cast<std::int64_t>(std::min<std::uint64_t>(level, std::numeric_limits<std::int64_t>::max())));
    out.supplement = std::move(*supplement);
    return {};
}

namespace {

// The capability operations run on a heading that realisation has already
// filled from its styles, so they read its own fields, an unset field
// counting as its default.

const HeadingElem& fields(const Content& c) { return c.as<HeadingElem>(); }

// Returns content only if the field is set, is not `auto`, is not none and holds content. Each
// test guards the access after it, and any other state gives empty content.
Content op_supplement(const Content& c) {
    const auto& s = fields(c).supplement;
    if (s && s->get().is_custom() && s->get().get() && s->get().get()->content())
        return *s->get().get()->content();
    return Content::empty();
}

Counter op_counter(const Content&) { return heading_counter(); }

// Points into the element's own field, so it is valid only while that element lives unchanged.
// Null stands for both an unset field and an explicit none.
const Numbering* op_numbering_of(const Content& c) {
    const auto& n = fields(c).numbering;
    return n && n->get() ? &*n->get() : nullptr;
}

bool op_outlined(const Content& c) { return fields(c).outlined.value_or(true); }

// The empty chain limits the lookup to the heading's own fields and defaults. After synthesis the
// level is explicit, so this returns the value stored there.
std::uint64_t op_level(const Content& c) {
    return heading_effective_level(fields(c), fnd::styles::StyleChain());
}

Content op_prefix(const Content&, Content numbers) { return numbers; }

Content op_body(const Content& c) { return fields(c).body; }

// A heading without numbering leaves the counter alone. A numbered one steps it at its own level,
// so level 3 gives `step(3)`.
std::optional<CounterUpdate> op_update(const Content& c) {
    if (!op_numbering_of(c)) return std::nullopt;
    return CounterUpdate::step(op_level(c));
}

}  // namespace

const void* HeadingElem::capability(fnd::content::CapabilityId id) {
    static const reference::Referenceable kRefable{&op_supplement, &op_counter, &op_numbering_of};
    // Takes kRefable as its base part, so kRefable has to be defined first.
    static const outline::Outlinable kOutlinable{kRefable, &op_outlined, &op_level, &op_prefix, &op_body};
    static const Count kCount{&op_update};
    static const fnd::content::Locatable kLocatable{};
    static const fnd::content::Taggable kTaggable{};
    static const fnd::content::ShowSettable kShowSettable{&heading_show_set_styles};
    static const fnd::content::Synthesizable kSynthesizable{&heading_synthesize};
    if (id == &fnd::content::Synthesizable::kTag) return &kSynthesizable;
    if (id == &fnd::content::ShowSettable::kTag) return &kShowSettable;
    if (id == &outline::Outlinable::kTag) return &kOutlinable;
    if (id == &reference::Referenceable::kTag) return &kRefable;
    if (id == &Count::kTag) return &kCount;
    if (id == &fnd::content::Taggable::kTag) return &kTaggable;
    if (id == &fnd::content::Locatable::kTag) return &kLocatable;
    return nullptr;
}

// Writes whether a number is present before its text, so a missing number and an empty one feed
// the hasher differently.
void HeadingElem::hash_internal(morla_utils::Hasher& h) const {
    h.write_usize(numbers ? 1 : 0);
    if (numbers) h.write_str(numbers->view());
}

// Gives no content when the heading has no numbering. That test comes before the one for a
// location, so an unnumbered heading never reaches the panic.
diag::SourceResult<std::optional<Content>> heading_number_display(
    const Content& elem, engine::Engine& engine, const foundations::styles::StyleChain& styles) {
    const std::optional<Numbering> numbering =
        el::get_resolved<&HeadingElem::numbering>(elem.as<HeadingElem>(), styles);
    if (!numbering) return std::optional<Content>();
    const auto location = elem.location();
    if (!location) morla_utils::panic("a shown heading has no location");
    MORLA_TRY_ASSIGN(Content number,
                     introspection::counter::counter_display_numbered(
                         heading_counter().key, engine, *location, styles, *numbering, elem.span()));
    // Fills in the heading's span only where the number has none, so a number that carries its own
    // span keeps it.
    if (number.span().is_detached()) number.set_span(elem.span());
    return std::optional<Content>(std::move(number));
}

}  // namespace morla_library::model::heading
