// `here`, `query`, `locate`, the location methods, and the records of the
// queries with their checks and reports.
#include "morla_library/introspection/query.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/convergence.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_utils/arc.hpp"

namespace morla_library::introspection::query {

namespace fnd = foundations;
namespace cv = convergence;
using diag::SourceResult;
using fnd::Value;
using fnd::args::Args;
using fnd::content::Content;
using fnd::context::Context;
using fnd::native::NativeFuncRecord;
using introspection::append_span;
using introspection::same_kind;
using introspector::ContentList;
using introspector::Introspector;
using introspector::PagedPosition;
using morla_utils::CompactStr;
using morla_utils::err;
using morla_utils::Hasher;

namespace {

// Runs the caller's writes on a fresh hasher and returns the 128-bit digest. The digest depends on
// the order of the writes, so two values compared through it must be fed the same way.
template <class F>
Hash128 hashed(F&& feed) {
    Hasher h;
    feed(h);
    return h.finish128();
}

// The presence flag goes in first, so an absent element and a present one feed different streams.
// The content is read only after the flag has confirmed there is one.
void hash_element(Hasher& h, const std::optional<Content>& c) {
    h.write_bool(c.has_value());
    if (c) fnd::content::content_hash(*c, h);
}

// A failed lookup takes part in the comparison through its message text. Two failures with the
// same message therefore hash as the same answer, while a different message, or a change from
// failure to success, counts as a change.
void hash_unique(Hasher& h, const diag::StrResult<Content>& r) {
    h.write_bool(r.is_ok());
    if (r.is_ok()) {
        fnd::content::content_hash(r.value(), h);
    } else {
        h.write_str(r.error().view());
    }
}

// The report of the query kinds: the phrase, and the observed counts when
// the last two differ.
diag::Diagnostic query_report(Span span, const std::string& phrase, std::span<const std::size_t> counts) {
    diag::Diagnostic d = diag::Diagnostic::warning(span, diag::concat({phrase, " did not stabilize"}));
    const std::size_t n = counts.size();
    // Testing n >= 2 first keeps the unsigned n - 2 from wrapping around on short input. Only the
    // last two counts decide whether the hint appears, but the hint lists the whole sequence:
    // counts 1, 1, 2 give a hint with three numbers, whereas 1, 2, 2 give none.
    if (n >= 2 && counts[n - 2] != counts[n - 1]) {
        std::vector<std::string> texts;
        for (std::size_t c : counts) texts.push_back(std::to_string(c));
        diag::diagnostic_push_hint(d, CompactStr(cv::observed_hint("numbers of elements", texts)));
    }
    return d;
}

// A single answer per introspector, settled when the last two hash equal.
template <class A, class Ask, class Hash>
std::optional<std::vector<A>> unsettled(std::span<const Introspector* const> history, Ask&& ask,
                                        Hash&& hash) {
    // The question is put again to each introspector in order, so answers[i] belongs to
    // history[i]. Callers get the full sequence back and can show how the answer moved, not just
    // its last step.
    std::vector<A> answers;
    answers.reserve(history.size());
    for (const Introspector* i : history) answers.push_back(ask(*i));
    const std::size_t n = answers.size();
    // Fewer than two answers leave nothing to compare and count as settled. Earlier differences
    // are ignored: A, B, B is settled, while A, B, A is not, although its first and last answers
    // agree. A returned vector thus proves that the history has at least two entries, which the
    // callers rely on when they read history.back().
    if (n < 2 || hash(answers[n - 2]) == hash(answers[n - 1])) return std::nullopt;
    return answers;
}

std::string page_text(const std::optional<std::uint64_t>& page) {
    return page ? "page " + std::to_string(*page) : std::string("none");
}

// Turns a possibly null pointer into a language value, with null becoming none. Both the
// page-numbering native and its check go through here, so they see the same value for the same
// answer.
Value numbering_value(const model::numbering::Numbering* n) {
    return n ? model::numbering::numbering_to_value(*n) : Value::none();
}

}  // namespace

std::string position_text(const std::optional<PagedPosition>& position) {
    if (!position) return "none";
    auto pt = [](layout::Abs a) {
        // Rounds to whole points, halves away from zero: 72.4 prints as 72pt and 72.5 as 73pt. The
        // text is for reports only. The position check compares hashes of the answers, so two
        // entries of a report may print alike and still count as different.
        const double rounded = std::round(a.to_pt());
        return std::to_string(static_cast<long long>(rounded == 0.0 ? 0.0 : rounded)) + "pt";
    };
    return "page " + std::to_string(position->page) + " at (" + pt(position->point.x) + ", " +
           pt(position->point.y) + ")";
}

// ---- query ---------------------------------------------------------------------------

Hash128 QueryIntrospection::kind_id() {
    // The id is computed on the first call and kept in a function-local static, whose
    // initialization the language makes thread-safe. The name passed in must differ from that of
    // the other records, because the id is what tells kinds apart.
    static const Hash128 id = introspection::introspection_type_id("QueryIntrospection");
    return id;
}

void QueryIntrospection::debug(std::string& out) const {
    out += "QueryIntrospection { selector: ";
    out += fnd::selector::selector_repr(selector).view();
    out += ", span: ";
    append_span(out, span);
    out += " }";
}

// Replays the recorded query against the whole history and returns nothing when the lists count as
// unchanged. Otherwise the warning is placed at the span stored in the record, which is the span
// of the call that asked.
std::optional<diag::Diagnostic> QueryIntrospection::check(
    engine::Engine&, std::span<const Introspector* const> history) const {
    std::vector<ContentList> answers;
    answers.reserve(history.size());
    for (const Introspector* i : history) answers.push_back(i->query(selector));
    if (cv::lists_unchanged(answers)) return std::nullopt;
    std::vector<std::size_t> counts;
    for (const ContentList& a : answers) counts.push_back(a.size());
    const std::size_t n = counts.size();
    const std::string subject = cv::query_subject(selector, "elements");
    // The wording depends on what moved. Counts 3, 3 mean that the elements changed but not how
    // many there are, so it says "query for" and no counts are shown. Counts 2, 3 give "number
    // of", and query_report adds the hint. Indexing with n - 2 needs two answers, so this line
    // relies on lists_unchanged having returned for shorter histories.
    return query_report(span, (counts[n - 2] == counts[n - 1] ? "query for " : "number of ") + subject,
                        counts);
}

// The span belongs to the identity of the record: the same selector queried from two places makes
// two distinct records, and each can be reported at its own place.
bool QueryIntrospection::equals(const diag::Introspection& other) const {
    const auto* o = same_kind<QueryIntrospection>(other);
    return o && fnd::selector::selector_eq(o->selector, selector) && o->span.raw() == span.raw();
}

// Feeds the same selector and span that equals compares, so equal records get equal hashes. The
// kind id comes first to keep records of another kind with the same fields apart. A field added to
// equals or to this function must be weighed for the other as well.
Hash128 QueryIntrospection::hash() const {
    return hashed([this](Hasher& h) {
        h.write_hash(kind_id());
        fnd::selector::selector_hash(selector, h);
        h.write_u64(span.raw());
    });
}

// ---- first match ----------------------------------------------------------------------

Hash128 QueryFirstIntrospection::kind_id() {
    static const Hash128 id = introspection::introspection_type_id("QueryFirstIntrospection");
    return id;
}

void QueryFirstIntrospection::debug(std::string& out) const {
    out += "QueryFirstIntrospection { selector: ";
    out += fnd::selector::selector_repr(selector).view();
    out += ", span: ";
    append_span(out, span);
    out += " }";
}

// Follows just the first match, so changes further down the list of matches do not trigger this
// warning. The comparison uses the hash of the content, which also catches one element being
// replaced by another.
std::optional<diag::Diagnostic> QueryFirstIntrospection::check(
    engine::Engine&, std::span<const Introspector* const> history) const {
    auto answers = unsettled<std::optional<Content>>(
        history, [this](const Introspector& i) { return i.query_first(selector); },
        [](const std::optional<Content>& a) { return hashed([&a](Hasher& h) { hash_element(h, a); }); });
    if (!answers) return std::nullopt;
    std::vector<std::size_t> counts;
    // Presence is turned into a count of 1 or 0 for query_report. If the first match vanished in
    // the last step, the counts end in 1, 0 and the hint appears. If a different element took its
    // place, they end in 1, 1 and the warning stands without a hint.
    for (const auto& a : *answers) counts.push_back(a ? 1 : 0);
    return query_report(span, "query for the first " + cv::query_subject(selector, "element"), counts);
}

bool QueryFirstIntrospection::equals(const diag::Introspection& other) const {
    const auto* o = same_kind<QueryFirstIntrospection>(other);
    return o && fnd::selector::selector_eq(o->selector, selector) && o->span.raw() == span.raw();
}

Hash128 QueryFirstIntrospection::hash() const {
    return hashed([this](Hasher& h) {
        h.write_hash(kind_id());
        fnd::selector::selector_hash(selector, h);
        h.write_u64(span.raw());
    });
}

// ---- unique match and label -------------------------------------------------------------

namespace {

// Shared by the label record and, through query_unique_check, by the record of a unique selector
// query. A lookup that fails the same way in the last two introspectors is settled here, since the
// failure itself was already returned to the caller that asked.
std::optional<diag::Diagnostic> unique_check(const Selector& selector, Span span,
                                             std::span<const Introspector* const> history) {
    auto answers = unsettled<diag::StrResult<Content>>(
        history, [&selector](const Introspector& i) { return i.query_unique(selector); },
        [](const diag::StrResult<Content>& a) { return hashed([&a](Hasher& h) { hash_unique(h, a); }); });
    if (!answers) return std::nullopt;
    std::vector<std::size_t> counts;
    // Any failure counts as 0, whatever its message says. Two failures with different messages are
    // therefore unsettled but end in 0, 0, and the warning carries no hint about numbers.
    for (const auto& a : *answers) counts.push_back(a.is_ok() ? 1 : 0);
    return query_report(span, "query for a unique " + cv::query_subject(selector, "element"), counts);
}

}  // namespace

// Gives the unique record, which is defined in another namespace at the end, access to
// unique_check, which has internal linkage and cannot be named from elsewhere.
std::optional<diag::Diagnostic> query_unique_check(const Selector& selector, Span span,
                                                   std::span<const Introspector* const> history) {
    return unique_check(selector, span, history);
}

Hash128 QueryLabelIntrospection::kind_id() {
    static const Hash128 id = introspection::introspection_type_id("QueryLabelIntrospection");
    return id;
}

void QueryLabelIntrospection::debug(std::string& out) const {
    out += "QueryLabelIntrospection { label: ";
    out += fnd::repr::label_repr(label);
    out += ", span: ";
    append_span(out, span);
    out += " }";
}

std::optional<diag::Diagnostic> QueryLabelIntrospection::check(
    engine::Engine&, std::span<const Introspector* const> history) const {
    // A label selector asks the label question.
    return unique_check(Selector::label(label), span, history);
}

bool QueryLabelIntrospection::equals(const diag::Introspection& other) const {
    const auto* o = same_kind<QueryLabelIntrospection>(other);
    return o && o->label == label && o->span.raw() == span.raw();
}

// The label is hashed directly and not through a selector, matching equals, which compares labels.
// The check builds its label selector only when it runs.
Hash128 QueryLabelIntrospection::hash() const {
    return hashed([this](Hasher& h) {
        h.write_hash(kind_id());
        label.hash_into(h);
        h.write_u64(span.raw());
    });
}

// ---- positions, page numbers and numberings --------------------------------------------

Hash128 PositionIntrospection::kind_id() {
    static const Hash128 id = introspection::introspection_type_id("PositionIntrospection");
    return id;
}

void PositionIntrospection::debug(std::string& out) const {
    introspection::debug_located(out, "PositionIntrospection", location, span);
}

// Compares the hashes of the positions and not their printed form. The flag written before the
// position separates a location without a position from one that has one.
std::optional<diag::Diagnostic> PositionIntrospection::check(
    engine::Engine&, std::span<const Introspector* const> history) const {
    auto answers = unsettled<std::optional<PagedPosition>>(
        history, [this](const Introspector& i) { return i.position(location); },
        [](const std::optional<PagedPosition>& a) {
            return hashed([&a](Hasher& h) {
                h.write_bool(a.has_value());
                if (a) a->hash_into(h);
            });
        });
    if (!answers) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& a : *answers) texts.push_back(position_text(a));
    // The element is described as the last introspector knows it, while the texts cover the whole
    // history. Reading history.back() is valid here because unsettled returns answers only for two
    // or more introspectors.
    const cv::ReportedElement elem = cv::reported_element(*history.back(), location);
    return cv::located_report(span, elem.name + " position did not stabilize", elem, "positions", texts);
}

bool PositionIntrospection::equals(const diag::Introspection& other) const {
    const auto* o = same_kind<PositionIntrospection>(other);
    return o && o->location == location && o->span.raw() == span.raw();
}

Hash128 PositionIntrospection::hash() const { return introspection::hash_located(kind_id(), location, span); }

// Works like the position check, but compares just the page number. An element that moves within
// its page leaves this check settled while the position check may still report it.
std::optional<diag::Diagnostic> page_check(Location location, Span span,
                                           std::span<const Introspector* const> history) {
    auto answers = unsettled<std::optional<std::uint64_t>>(
        history, [location](const Introspector& i) { return i.page(location); },
        [](const std::optional<std::uint64_t>& a) {
            return hashed([&a](Hasher& h) {
                h.write_bool(a.has_value());
                if (a) h.write_u64(*a);
            });
        });
    if (!answers) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& a : *answers) texts.push_back(page_text(a));
    const cv::ReportedElement elem = cv::reported_element(*history.back(), location);
    return cv::located_report(span, "page number of the " + elem.name + " did not stabilize", elem,
                              "page numbers", texts);
}

Hash128 PageNumberingIntrospection::kind_id() {
    static const Hash128 id = introspection::introspection_type_id("PageNumberingIntrospection");
    return id;
}

void PageNumberingIntrospection::debug(std::string& out) const {
    introspection::debug_located(out, "PageNumberingIntrospection", location, span);
}

// The check of a property of the page a location lies on, cloned out of
// each introspector as a value: "{what} of the page on which ..".
template <class Ask>
std::optional<diag::Diagnostic> page_value_check(Location location, Span span,
                                                 std::span<const Introspector* const> history, Ask&& ask,
                                                 std::string_view what, std::string_view noun) {
    // The ask callback turns the introspector's answer into a Value, so one comparison and one way
    // of printing serve numberings and supplements alike. The callback has to map a missing answer
    // to a value too, because there is no optional at this level.
    auto answers = unsettled<Value>(
        history, [&](const Introspector& i) { return ask(i, location); },
        [](const Value& v) { return hashed([&v](Hasher& h) { fnd::value_hash(v, h); }); });
    if (!answers) return std::nullopt;
    std::vector<std::string> texts;
    for (const Value& v : *answers) {
        // Values are shown as their source-like representation between backticks, so that a
        // string, a function or none can be told from the surrounding sentence of the report.
        std::string text(1, '`');
        text += fnd::repr::value_repr(v).view();
        text += '`';
        texts.push_back(std::move(text));
    }
    const cv::ReportedElement elem = cv::reported_element(*history.back(), location);
    std::string message(what);
    message += " of the page on which the " + elem.name + " is located did not stabilize";
    return cv::located_report(span, message, elem, noun, texts);
}

std::optional<diag::Diagnostic> PageNumberingIntrospection::check(
    engine::Engine&, std::span<const Introspector* const> history) const {
    return page_value_check(
        location, span, history,
        [](const Introspector& i, Location l) { return numbering_value(i.page_numbering(l)); }, "numbering",
        "numberings");
}

bool PageNumberingIntrospection::equals(const diag::Introspection& other) const {
    const auto* o = same_kind<PageNumberingIntrospection>(other);
    return o && o->location == location && o->span.raw() == span.raw();
}

Hash128 PageNumberingIntrospection::hash() const {
    return introspection::hash_located(kind_id(), location, span);
}

Hash128 PageSupplementIntrospection::kind_id() {
    static const Hash128 id = introspection::introspection_type_id("PageSupplementIntrospection");
    return id;
}

void PageSupplementIntrospection::debug(std::string& out) const {
    introspection::debug_located(out, "PageSupplementIntrospection", location, span);
}

std::optional<diag::Diagnostic> PageSupplementIntrospection::check(
    engine::Engine&, std::span<const Introspector* const> history) const {
    // None where the location is on no page.
    return page_value_check(
        location, span, history,
        [](const Introspector& i, Location l) {
            // The introspector hands out a pointer that may be null, so it is tested before it is
            // read. A page gaining a supplement between the last two introspectors shows up as a
            // change from none to content.
            const Content* s = i.page_supplement(l);
            return s ? Value::from_content(*s) : Value::none();
        },
        "supplement", "supplements");
}

bool PageSupplementIntrospection::equals(const diag::Introspection& other) const {
    const auto* o = same_kind<PageSupplementIntrospection>(other);
    return o && o->location == location && o->span.raw() == span.raw();
}

Hash128 PageSupplementIntrospection::hash() const {
    return introspection::hash_located(kind_id(), location, span);
}

// ---- the natives -------------------------------------------------------------------------

namespace {

constexpr std::string_view kSource = "introspection/query";
constexpr std::string_view kLocationSource = "introspection/location";

// The arguments are finished first because this function takes none. The location comes from the
// context and no introspector is asked, so nothing is pushed to the sink. A context without a
// location becomes an error at the span of the call.
SourceResult<Value> here_call(engine::Engine&, const Context& context, Args& args) {
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Location location,
                     diag::hinted_at_span(fnd::context::tracked_context_location(context), args.span));
    return location::location_value(location);
}

// The steps run in a fixed order: take the target, finish the arguments, check the context, ask,
// then record. Mistakes in the arguments are thus reported before a missing context, and a call
// that fails early leaves no record behind.
SourceResult<Value> query_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Selector target,
                     fnd::args::expect_positional<fnd::args::LocatableSelectorCast>(args, "target"));
    MORLA_TRY(args.finish());
    // Only the success of this check matters, as the answer does not depend on where in the
    // document the call stands. The error is moved out of the result and placed at the span of the
    // call.
    if (diag::HintedResult<void> known = fnd::context::tracked_context_check(context); known.is_err()) {
        return err(diag::error_at_span_list_lib(args.span, std::move(known).error()));
    }
    const ContentList found = ask(engine.introspector).query(target);
    // The record keeps the selector and the span but not the answer. Its check can put the same
    // question to other introspectors later and find out whether the result settled. Without this
    // push, a changing query would go unreported.
    engine::sink_push_introspection(engine.sink,
                                    morla_utils::make_arc<QueryIntrospection>(target, args.span));
    fnd::Array items;
    items.reserve(found.size());
    for (const Content& c : found) items.push_back(Value::from_content(c));
    return Value::from_array(std::move(items));
}

// Leaves the context check, the lookup and the recording to locatable_selector_resolve_unique.
// Doing any of them here as well would repeat the work, and a record pushed here would be a second
// one for the same question.
SourceResult<Value> locate_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Selector selector,
                     fnd::args::expect_positional<fnd::args::LocatableSelectorCast>(args, "selector"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Location location,
                     fnd::selector::locatable_selector_resolve_unique(engine, context, selector, args.span));
    return location::location_value(location);
}

// Methods of a location receive it as their first positional argument. It must be taken before
// args.finish is called, as the callers do.
SourceResult<Location> self_location(Args& args) {
    return fnd::args::expect_positional<fnd::args::LocationCast>(args, "self");
}

SourceResult<Value> page_call(engine::Engine& engine, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Location self, self_location(args));
    MORLA_TRY(args.finish());
    // The raw answer is asked for and recorded before the fallback is applied. The record is
    // pushed even if no page was found, so a location that gets its page in a later introspector
    // is still noticed.
    const std::optional<std::uint64_t> page = ask(engine.introspector).page(self);
    engine::sink_push_introspection(engine.sink,
                                    morla_utils::make_arc<introspection::PageIntrospection>(self, args.span));
    // A location without a page yields 1. Page numbers are unsigned 64-bit while integers of the
    // language are signed, so larger values are capped: 9223372036854775808 becomes
    // 9223372036854775807 and does not turn negative.
    const std::uint64_t n = page.value_or(1);
    return Value::from_int(n > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                                     : static_cast<std::int64_t>(n));
}

SourceResult<Value> position_call(engine::Engine& engine, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Location self, self_location(args));
    MORLA_TRY(args.finish());
    const std::optional<PagedPosition> at = ask(engine.introspector).position(self);
    engine::sink_push_introspection(engine.sink,
                                    morla_utils::make_arc<PositionIntrospection>(self, args.span));
    // A location without a position falls back to a default-constructed one, so the caller always
    // gets a dictionary with the three keys and has no none to handle. The page number is capped
    // in the same way as in page_call.
    const PagedPosition p = at.value_or(PagedPosition{});
    fnd::Dict out;
    out.insert(fnd::Str("page"), Value::from_int(p.page > static_cast<std::uint64_t>(INT64_MAX)
                                                     ? INT64_MAX
                                                     : static_cast<std::int64_t>(p.page)));
    out.insert(fnd::Str("x"), Value::from_length(layout::Length::from_abs(p.point.x)));
    out.insert(fnd::Str("y"), Value::from_length(layout::Length::from_abs(p.point.y)));
    return Value::from_dict(std::move(out));
}

// A null answer is a regular result here and becomes none through numbering_value. Unlike the page
// and position methods, this one invents no fallback.
SourceResult<Value> page_numbering_call(engine::Engine& engine, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Location self, self_location(args));
    MORLA_TRY(args.finish());
    const model::numbering::Numbering* n = ask(engine.introspector).page_numbering(self);
    engine::sink_push_introspection(engine.sink,
                                    morla_utils::make_arc<PageNumberingIntrospection>(self, args.span));
    return numbering_value(n);
}

fnd::cast::AcceptedTypes returns_location() {
    return fnd::cast::AcceptedTypes::of_type(fnd::ty::kLocationType);
}
// Declares the types a caller may see. None has to be in the union because numbering_value returns
// it when there is no numbering.
fnd::cast::AcceptedTypes returns_numbering() {
    return fnd::cast::AcceptedTypes::union_of({fnd::cast::AcceptedTypes::of_type(fnd::ty::kNoneType),
                                               fnd::cast::AcceptedTypes::of_type(fnd::ty::kStrType),
                                               fnd::cast::AcceptedTypes::of_type(fnd::ty::kFuncType)});
}

// The parameter name and the cast type repeat what query_call asks of its arguments. Change both
// together, or the declared signature will no longer describe what the call accepts.
std::vector<fnd::native::ParamInfo> query_params() {
    return {fnd::native::param_positional(
        "target", fnd::args::LocatableSelectorCast::input(),
        "Can be an element function like a `heading` or `figure`, a `{<label>}` or a more complex selector "
        "like `{heading.where(level: 1)}`.",
        "query::target")};
}

std::vector<fnd::native::ParamInfo> locate_params() {
    return {fnd::native::param_positional(
        "selector", fnd::args::LocatableSelectorCast::input(),
        "A selector that should match exactly one element. This element will be located.\n\nEspecially "
        "useful in combination with a label or a location.",
        "locate::selector")};
}

// The three location methods declare nothing but self, in line with their calls, which take the
// location and then finish the arguments.
std::vector<fnd::native::ParamInfo> page_params() {
    return {fnd::native::param_self(fnd::args::LocationCast::input(), "Location::page::self_")};
}
std::vector<fnd::native::ParamInfo> position_params() {
    return {fnd::native::param_self(fnd::args::LocationCast::input(), "Location::position::self_")};
}
std::vector<fnd::native::ParamInfo> page_numbering_params() {
    return {fnd::native::param_self(fnd::args::LocationCast::input(), "Location::page_numbering::self_")};
}

}  // namespace

// Fields left out of these designated initializers take their defaults. Here that applies to
// params, since here_call accepts no arguments. The fields that are given must keep the order in
// which the struct declares them.
const NativeFuncRecord kHere = {
    .call = &here_call,
    .name = "here",
    .title = "Here",
    .docs =
        "Provides the current location in the document, taken from the active context.\n\nWithin a show rule "
        "on a locatable element, this is the location of the shown element.",
    .source_path = kSource,
    .qualified_name = "here",
    .returns = &returns_location,
    .contextual = true,
};
const NativeFuncRecord kQuery = {
    .call = &query_call,
    .name = "query",
    .title = "Query",
    .docs =
        "Finds elements in the document.\n\nElements can be found by their type or by a label; the query "
        "needs a known context and answers from the previous layout pass.",
    .source_path = kSource,
    .qualified_name = "query",
    .params = &query_params,
    .returns = &fnd::native::returns_array,
    .contextual = true,
};
const NativeFuncRecord kLocate = {
    .call = &locate_call,
    .name = "locate",
    .title = "Locate",
    .docs =
        "Determines the location of an element in the document.\n\nTakes a selector that must match exactly "
        "one element and returns that element's location.",
    .source_path = kSource,
    .qualified_name = "locate",
    .params = &locate_params,
    .returns = &returns_location,
    .contextual = true,
};
// The contextual flag is left unset on the three location methods. Their calls ignore the context
// parameter, because the location they need arrives as an argument.
const NativeFuncRecord kLocationPage = {
    .call = &page_call,
    .name = "page",
    .title = "Page",
    .docs =
        "Returns the page number for this location.\n\nThis is the true page number, starting from one, not "
        "the value of the page counter.",
    .source_path = kLocationSource,
    .qualified_name = "Location::page",
    .params = &page_params,
    .returns = &fnd::native::returns_int,
};
const NativeFuncRecord kLocationPosition = {
    .call = &position_call,
    .name = "position",
    .title = "Position",
    .docs =
        "Returns a dictionary with the page number and the x, y position for this location, measured from "
        "the top-left corner of the page.",
    .source_path = kLocationSource,
    .qualified_name = "Location::position",
    .params = &position_params,
    .returns = &fnd::native::returns_dict,
};
const NativeFuncRecord kLocationPageNumbering = {
    .call = &page_numbering_call,
    .name = "page-numbering",
    .title = "Page Numbering",
    .docs =
        "Returns the page numbering pattern of the page at this location, or none when the page numbering "
        "is set to none there.",
    .source_path = kLocationSource,
    .qualified_name = "Location::page_numbering",
    .params = &page_numbering_params,
    .returns = &returns_numbering,
};

// Collects the methods of the location type and returns the scope by value. A new method has to be
// added to this list as well as given a record. The functions here, query and locate are not
// methods and stay out.
fnd::scope::Scope location_scope() {
    fnd::scope::Scope s;
    for (const NativeFuncRecord* r : {&kLocationPage, &kLocationPosition, &kLocationPageNumbering})
        s.define_native(*r);
    return s;
}

}  // namespace morla_library::introspection::query

namespace morla_library::foundations::selector {

using morla_utils::err;

// ---- the unique query ---------------------------------------------------------------------

diag::SourceResult<Location> locatable_selector_resolve_unique(engine::Engine& engine,
                                                               const context::Context& context,
                                                               const Selector& selector, Span span) {
    // A selector that already is a location answers itself. This returns before the context check
    // and before the introspector is touched, so it works without a known context, pushes no
    // record, and does not verify that an element lies at that location.
    if (const auto* l = selector.get_if<LocationSelector>()) return l->location;
    if (diag::HintedResult<void> known = context::tracked_context_check(context); known.is_err()) {
        return err(diag::error_at_span_list_lib(span, std::move(known).error()));
    }
    // A missing introspector is a broken precondition of the engine and not a mistake in the
    // document, so it panics where the other failures are returned as errors with a span.
    if (!engine.introspector) morla_utils::panic("engine without an introspector");
    diag::StrResult<Content> found = introspection::ask(engine.introspector).query_unique(selector);
    // The push comes before the error return on purpose of order: a lookup that fails must be
    // recorded too. If the element appears in a later introspector, the answer changes from error
    // to success, and the check can see that only through this record.
    engine::sink_push_introspection(engine.sink,
                                    morla_utils::make_arc<QueryUniqueIntrospection>(selector, span));
    if (found.is_err()) return err(diag::error_at_span_list(span, std::move(found).error()));
    std::optional<Location> location = found.value().location();
    // An element found by the introspector is expected to carry a location. This guards the
    // dereference below, and a violation panics because no change to the document could cure it.
    if (!location) morla_utils::panic("the introspector answered with an element that has no location");
    return *location;
}

// ---- the record of a unique query ---------------------------------------------------------

morla_utils::Hash128 QueryUniqueIntrospection::kind_id() {
    static const morla_utils::Hash128 id =
        introspection::introspection::introspection_type_id("QueryUniqueIntrospection");
    return id;
}

void QueryUniqueIntrospection::debug(std::string& out) const {
    out += "QueryUniqueIntrospection { selector: ";
    out += selector_repr(selector).view();
    out += ", span: Span(";
    out += std::to_string(span.raw());
    out += ") }";
}

std::optional<diag::Diagnostic> QueryUniqueIntrospection::check(
    engine::Engine&, std::span<const introspection::introspector::Introspector* const> history) const {
    // Delegates to the check that label queries also use, so both kinds of unique lookup settle by
    // the same rule and word their warnings alike.
    return introspection::query::query_unique_check(selector, span, history);
}

bool QueryUniqueIntrospection::equals(const diag::Introspection& other) const {
    // The kind must be compared before the cast. static_cast does no check at run time, and
    // reading another kind of record as this type would be undefined behavior.
    if (other.type_id() != kind_id()) return false;
    const auto& o = static_cast<const QueryUniqueIntrospection&>(other);
    return o.span == span && selector_eq(o.selector, selector);
}

// Feeds the kind id, the selector and the span, in line with the fields equals compares, so equal
// records hash alike. The kind id keeps this record apart from a QueryIntrospection with the same
// selector and span.
morla_utils::Hash128 QueryUniqueIntrospection::hash() const {
    morla_utils::Hasher h;
    h.write_hash(kind_id());
    selector_hash(selector, h);
    h.write_u64(span.raw());
    return h.finish128();
}

}  // namespace morla_library::foundations::selector
