// The engine's handles, the route and its limits.
#include "morla_library/engine.hpp"

#include <array>

#include "morla_library/foundations/datetime.hpp"
#include "morla_library/foundations/duration.hpp"
#include "morla_library/foundations/selector.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/text/font/book.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/world.hpp"
#include "morla_syntax/source.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::engine {

std::uint64_t RoutinesIdentity::next() noexcept {
    static std::atomic<std::uint64_t> counter{0};
    // fetch_add returns the old number, so the first caller gets 1 and the next 2; 0 stays free
    // until the counter wraps. Relaxed order is enough because the numbers have to be distinct and
    // order no other memory.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

using morla_utils::Hasher;

// ---- world operations, as the recorder stores them ---------------------------

// File ids travel as their raw number: that is what a record hashes.
morla_utils::Result<morla_syntax::Source, world::FileError> world_source(const world::World& w,
                                                                         std::uint16_t raw) {
    return w.source(PathId(raw));
}

morla_utils::Result<foundations::bytes::Bytes, world::FileError> world_file(const world::World& w,
                                                                            std::uint16_t raw) {
    return w.file(PathId(raw));
}

struct OffsetArg {
    std::optional<foundations::Duration> offset;

    // The flag goes in before the numbers, so that no offset and an offset of zero hash
    // differently: the first writes just false, the second true and two zeros.
    void hash_into(Hasher& h) const {
        h.write_bool(offset.has_value());
        if (offset) {
            h.write_i64(offset->seconds);
            h.write_i64(offset->nanoseconds);
        }
    }
};

std::optional<foundations::Datetime> world_today(const world::World& w, OffsetArg arg) {
    return w.today(arg.offset);
}

const text::font::FontBook& world_book(const world::World& w) { return w.book(); }

// Every shaped run reads the book and a face: their answers' hashes are
// kept per thread, by what they are made of, and made again only for a new
// book or face.
morla_utils::Hash128 hash_book_answer(const text::font::FontBook& book) {
    struct Kept {
        morla_utils::Hash128 book;
        morla_utils::Hash128 answer;
        // The flag tells an unused slot from a kept one whatever bits the book's hash has. Without
        // it, a book whose hash equals the initial one would be given an answer that was not
        // computed.
        bool set = false;
    };
    // There is one slot per thread, so no lock is needed. Two books used in turn would replace
    // each other on each call, which costs time but does not change the answer.
    thread_local Kept kept;
    const morla_utils::Hash128 hash = book.hash();
    if (!kept.set || kept.book != hash) {
        Hasher h;
        h.write_hash(hash);
        kept = Kept{hash, h.finish128(), true};
    }
    return kept.answer;
}

// The index travels with 64 bits, so its recorded form does not depend on the width of size_t.
std::optional<text::font::FontData> world_font(const world::World& w, std::uint64_t index) {
    return w.font(static_cast<std::size_t>(index));
}

// Both the kept answer for a missing font and the answers for real faces are made here. The
// leading flag keeps the two cases apart.
void feed_font_answer(Hasher& h, const std::optional<text::font::FontData>& font) {
    h.write_bool(font.has_value());
    if (font) font->hash_into(h);
}

// A face is known by its bytes' hash and its index (its identity, all its
// hash takes in); a run alternates between a few faces.
morla_utils::Hash128 hash_font_answer(const std::optional<text::font::FontData>& font) {
    struct Kept {
        morla_utils::Hash128 data;
        std::uint32_t index = 0;
        morla_utils::Hash128 answer;
    };
    // The slots form a small ring per thread: next is the slot to be written, filled counts those
    // that hold a face, and a linear search over so few is cheap.
    constexpr std::size_t kKept = 4;
    thread_local std::array<Kept, kKept> kept{};
    thread_local std::size_t filled = 0;
    thread_local std::size_t next = 0;
    if (!font) {
        // The answer for no font is the same for the whole program, so it is computed once and
        // shared by the threads; it takes up none of the slots.
        static const morla_utils::Hash128 kNone =
            morla_utils::hash128_with([](Hasher& h) { feed_font_answer(h, std::nullopt); });
        return kNone;
    }
    const morla_utils::Hash128 data = font->data().content_hash();
    const std::uint32_t index = font->index();
    // The search stops at filled, so a slot that still has its initial zeros is not taken for a
    // face.
    for (std::size_t i = 0; i < filled; ++i) {
        // Index and data both have to match, since one font file can hold several faces with the
        // same bytes.
        if (kept[i].index == index && kept[i].data == data) return kept[i].answer;
    }
    Hasher h;
    feed_font_answer(h, font);
    Kept& slot = kept[next];
    slot = Kept{data, index, h.finish128()};
    // Four faces fill slots 0 to 3 and next returns to 0, so a fifth face replaces the first one,
    // however recently that was used. filled stays at 4 from then on.
    next = (next + 1) % kKept;
    if (filled < kKept) ++filled;
    return slot.answer;
}

void hash_file_error(Hasher& h, const world::FileError& e) {
    // Kind and detail both go in, so two failures of one kind with different details count as
    // different answers.
    h.write_variant(static_cast<std::size_t>(e.kind));
    h.write_str(e.detail.view());
}

// A source answers with what it holds; a failure hashes as a failure.
void hash_source_answer(Hasher& h, const morla_utils::Result<morla_syntax::Source, world::FileError>& r) {
    // The variant goes in first, so that the bytes of a source cannot be read as those of a
    // failure.
    h.write_variant(r.is_ok() ? 0 : 1);
    if (r.is_ok()) {
        // The id is part of the answer: two files with the same text are still different sources.
        h.write_u16(morla_syntax::source::source_id(r.value()).raw());
        h.write_str(morla_syntax::source::source_text(r.value()));
    } else {
        hash_file_error(h, r.error());
    }
}

void hash_file_answer(Hasher& h, const morla_utils::Result<foundations::bytes::Bytes, world::FileError>& r) {
    // The tag has the same role as in hash_source_answer, and failures of both calls share
    // hash_file_error.
    h.write_variant(r.is_ok() ? 0 : 1);
    if (r.is_ok()) {
        foundations::bytes::bytes_hash(r.value(), h);
    } else {
        hash_file_error(h, r.error());
    }
}

void hash_today_answer(Hasher& h, const std::optional<foundations::Datetime>& d) {
    h.write_bool(d.has_value());
    if (!d) return;
    // The kind goes first, so a date, a time and both together stay apart even where their numbers
    // agree.
    h.write_variant(static_cast<std::size_t>(d->kind()));
    // The parts are optional and may be read just when present. An answer with a date alone hashes
    // the same throughout the day, so what was recorded from it stays good until the date changes.
    if (d->has_date()) {
        h.write_i64(*d->year());
        h.write_u8(*d->month());
        h.write_u8(*d->day());
    }
    if (d->has_time()) {
        h.write_u8(*d->hour());
        h.write_u8(*d->minute());
        h.write_u8(*d->second());
        h.write_u32(*d->nanosecond());
    }
}

// ---- introspector questions -----------------------------------------------------

using introspection::introspector::Introspector;
using introspection::location::Location;

void hash_location_answer(Hasher& h, const std::optional<Location>& l) {
    h.write_bool(l.has_value());
    if (l) h.write_hash(l->hash());
}

void hash_element_answer(Hasher& h, const std::optional<foundations::content::Content>& c) {
    h.write_bool(c.has_value());
    if (c) foundations::content::content_hash(*c, h);
}

// A shared list hashes through its run, computed once per cached answer.
void hash_list_answer(Hasher& h, const introspection::introspector::ContentList& l) {
    // The list brings its own 128-bit hash, so its elements are not walked again here.
    h.write_hash(l.hash128());
}

void hash_str_element_answer(Hasher& h, const diag::StrResult<foundations::content::Content>& r) {
    h.write_bool(r.is_ok());
    if (r.is_ok()) {
        foundations::content::content_hash(r.value(), h);
    } else {
        // The message is part of the answer. A query that fails for another reason than before
        // therefore counts as changed.
        h.write_str(r.error().view());
    }
}

// The count is written with 64 bits whatever the width of size_t.
void hash_count_answer(Hasher& h, const std::size_t& n) { h.write_u64(n); }

void hash_page_answer(Hasher& h, const std::optional<std::uint64_t>& p) {
    h.write_bool(p.has_value());
    if (p) h.write_u64(*p);
}

void hash_position_answer(Hasher& h, const std::optional<introspection::introspector::PagedPosition>& p) {
    h.write_bool(p.has_value());
    if (p) p->hash_into(h);
}

void hash_numbering_answer(Hasher& h, const model::numbering::Numbering* const& n) {
    // The pointer's address is not hashed, just whether it is null and what it points to. An equal
    // numbering at another address is the same answer.
    h.write_bool(n != nullptr);
    if (n) model::numbering::numbering_hash(*n, h);
}

void hash_content_ref_answer(Hasher& h, const foundations::content::Content* const& c) {
    h.write_bool(c != nullptr);
    // As for numberings, the content behind the pointer counts and not its address.
    if (c) foundations::content::content_hash(*c, h);
}

void hash_text_answer(Hasher& h, const std::optional<morla_utils::CompactStr>& s) {
    h.write_bool(s.has_value());
    if (s) h.write_str(s->view());
}

// ---- route operations -----------------------------------------------------------

bool route_contains_raw(const Route& r, std::uint16_t raw) { return r.contains(PathId(raw)); }

// ---- sink mutations ---------------------------------------------------------------

void op_warn(diag::Sink& s, diag::Diagnostic warning) { diag::push_warning_once(s, std::move(warning)); }
// The op functions give each mutation of a sink a plain function that can be named as a template
// argument in TrackedSink below.
void op_delay(diag::Sink& s, diag::DiagnosticList errors) { diag::sink_delay(s, std::move(errors)); }
void op_value(diag::Sink& s, diag::TracedValue value) { diag::sink_push_value(s, std::move(value)); }
void op_introspection(diag::Sink& s, morla_utils::Arc<diag::Introspection> i) {
    diag::sink_push_introspection(s, std::move(i));
}

diag::HintedResult<void> limit_error(diag::HintedString message) {
    return morla_utils::err(std::move(message));
}

}  // namespace

// ---- handles ------------------------------------------------------------------------

TrackedWorld::TrackedWorld(const world::World* world) noexcept {
    // A null pointer leaves the handle empty, and has_value then answers false. Building it is no
    // error; the methods below panic once something is asked.
    if (world) *this = TrackedWorld(*world);
}

morla_utils::Result<morla_syntax::Source, world::FileError> TrackedWorld::source(PathId id) const {
    if (!has_value()) morla_utils::panic("engine without a world");
    // The template arguments name the operation to run and the function that hashes its answer.
    // The raw id is the argument, so it has to be all that world_source needs besides the world.
    return call<&world_source, &hash_source_answer>(id.raw());
}

morla_utils::Result<foundations::bytes::Bytes, world::FileError> TrackedWorld::file(PathId id) const {
    if (!has_value()) morla_utils::panic("engine without a world");
    return call<&world_file, &hash_file_answer>(id.raw());
}

std::optional<foundations::Datetime> TrackedWorld::today(std::optional<foundations::Duration> offset) const {
    if (!has_value()) morla_utils::panic("engine without a world");
    // The offset is wrapped because OffsetArg brings the hash_into that a bare optional duration
    // lacks.
    return call<&world_today, &hash_today_answer>(OffsetArg{offset});
}

const text::font::FontBook& TrackedWorld::book() const {
    if (!has_value()) morla_utils::panic("engine without a world");
    return call<&world_book, &hash_book_answer>();
}

std::optional<text::font::FontData> TrackedWorld::font(std::size_t index) const {
    if (!has_value()) morla_utils::panic("engine without a world");
    // The conversion matches the parameter of world_font, which narrows the index back to size_t.
    return call<&world_font, &hash_font_answer>(std::uint64_t(index));
}

TrackedIntrospector::TrackedIntrospector(
    const introspection::introspector::Introspector* introspector) noexcept {
    if (introspector) *this = TrackedIntrospector(*introspector);
}

namespace {

// The methods below call this for its check and drop the result. A read through the reference it
// returns would not be recorded, so they put their question through call.
const Introspector& asked(const TrackedIntrospector& t) {
    if (!t.has_value()) morla_utils::panic("engine without an introspector");
    return t.untracked();
}

}  // namespace

using introspection::introspector::ContentList;
using introspection::introspector::PagedPosition;
using Sel = foundations::selector::Selector;

ContentList TrackedIntrospector::query(const Sel& selector) const {
    asked(*this);
    // The pattern is the same for the methods that follow: name the introspector's member and the
    // function that hashes what it returns. A new question needs a hash that takes in all a caller
    // can see of the answer.
    return call<&Introspector::query, &hash_list_answer>(selector);
}
std::optional<foundations::content::Content> TrackedIntrospector::query_first(const Sel& selector) const {
    asked(*this);
    return call<&Introspector::query_first, &hash_element_answer>(selector);
}
diag::StrResult<foundations::content::Content> TrackedIntrospector::query_unique(const Sel& selector) const {
    asked(*this);
    // Finding none or several is an answer too; its message is hashed, so the record also covers
    // the failure.
    return call<&Introspector::query_unique, &hash_str_element_answer>(selector);
}
diag::StrResult<foundations::content::Content> TrackedIntrospector::query_label(
    foundations::Label label) const {
    asked(*this);
    return call<&Introspector::query_label, &hash_str_element_answer>(label);
}
ContentList TrackedIntrospector::all() const {
    asked(*this);
    return call<&Introspector::all, &hash_list_answer>();
}
std::size_t TrackedIntrospector::query_count_before(const Sel& selector, Location location) const {
    asked(*this);
    // Selector and location both belong to the question, so the same selector asked at another
    // place is a question of its own.
    return call<&Introspector::query_count_before, &hash_count_answer>(selector, location);
}
std::size_t TrackedIntrospector::label_count(foundations::Label label) const {
    asked(*this);
    return call<&Introspector::label_count, &hash_count_answer>(label);
}
std::optional<Location> TrackedIntrospector::locator(morla_utils::Hash128 key, Location base) const {
    asked(*this);
    // The answer may be empty, and hash_location_answer keeps that apart from a found location.
    return call<&Introspector::locator, &hash_location_answer>(key, base);
}
std::size_t TrackedIntrospector::pages(Location location) const {
    asked(*this);
    return call<&Introspector::pages, &hash_count_answer>(location);
}
std::optional<std::uint64_t> TrackedIntrospector::page(Location location) const {
    asked(*this);
    return call<&Introspector::page, &hash_page_answer>(location);
}
std::optional<PagedPosition> TrackedIntrospector::position(Location location) const {
    asked(*this);
    return call<&Introspector::position, &hash_position_answer>(location);
}
const model::numbering::Numbering* TrackedIntrospector::page_numbering(Location location) const {
    asked(*this);
    // The result may be null, so callers have to test it; the hash covers that case as well.
    return call<&Introspector::page_numbering, &hash_numbering_answer>(location);
}
const foundations::content::Content* TrackedIntrospector::page_supplement(Location location) const {
    asked(*this);
    return call<&Introspector::page_supplement, &hash_content_ref_answer>(location);
}
std::optional<morla_utils::CompactStr> TrackedIntrospector::anchor(Location location) const {
    asked(*this);
    return call<&Introspector::anchor, &hash_text_answer>(location);
}
std::optional<Location> TrackedIntrospector::document(Location location) const {
    asked(*this);
    return call<&Introspector::document, &hash_location_answer>(location);
}
std::optional<morla_utils::CompactStr> TrackedIntrospector::document_path(Location location) const {
    asked(*this);
    return call<&Introspector::document_path, &hash_text_answer>(location);
}

TrackedSink::TrackedSink(diag::Sink* sink) noexcept {
    // A null sink gives an empty handle, on which the four push methods panic.
    if (sink) *this = TrackedSink(*sink);
}

void TrackedSink::warn(diag::Diagnostic warning) const {
    if (!has_value()) morla_utils::panic("engine without a sink");
    // Warnings go out once each: a replayed one is recorded once.
    mutate_once<&op_warn>(std::move(warning));
}

void TrackedSink::delay(diag::DiagnosticList errors) const {
    if (!has_value()) morla_utils::panic("engine without a sink");
    // A replayed list is the same list: kept once, so that errors of a
    // block laid out again do not double at every level around it.
    mutate_once<&op_delay>(std::move(errors));
}

void TrackedSink::push_value(diag::TracedValue value) const {
    if (!has_value()) morla_utils::panic("engine without a sink");
    // Unlike the other three, this uses mutate and not mutate_once, so values are not folded
    // together when they repeat.
    mutate<&op_value>(std::move(value));
}

void TrackedSink::push_introspection(morla_utils::Arc<diag::Introspection> introspection) const {
    if (!has_value()) morla_utils::panic("engine without a sink");
    // A read's record checks the same the second time: kept once.
    mutate_once<&op_introspection>(std::move(introspection));
}

void TrackedSink::extend(diag::Sink&& other) const {
    // The contents are taken over into a local, which leaves other moved from, and the const form
    // below then does the work.
    const diag::Sink drained = std::move(other);
    extend(drained);
}

void TrackedSink::extend(const diag::Sink& other) const {
    // The entries go through the handle's own methods, so they are recorded and folded like those
    // pushed one by one. With an empty other none of these methods is called, and even a handle
    // without a sink does not panic.
    for (const auto& i : other.introspections()) push_introspection(i);
    // An empty list is skipped, so that no delay without errors is recorded.
    if (!other.delayed().empty()) delay(other.delayed());
    for (const diag::Diagnostic& w : other.warnings()) warn(w);
    for (std::size_t i = 0; i < other.traced_value_count(); ++i) push_value(other.traced_value(i));
}

TrackedRoute::TrackedRoute(const Route* route) noexcept {
    if (route) *this = TrackedRoute(*route);
}

bool TrackedRoute::contains(PathId id) const {
    // No route means no files, so the answer is no without a panic. This also ends the walk of
    // Route::contains at the outermost segment.
    if (!has_value()) return false;
    return call<&route_contains_raw>(id.raw());
}

bool TrackedRoute::within(std::size_t depth) const {
    // An empty route has no depth and fits within any limit, so an engine without a route passes
    // the depth checks below.
    if (!has_value()) return true;
    return call<&route_within>(depth);
}

// ---- route ----------------------------------------------------------------------------

bool Route::contains(PathId file) const {
    // The segment's own file is compared first. The outer segments are then asked through their
    // tracked handle, one after another, until one matches or the handle is empty.
    if (id && *id == file) return true;
    return outer.contains(file);
}

bool Route::within(std::size_t depth) const {
    // Without a hop the stored depth answers at once. The parameter hides the member of the same
    // name, which is why this-> has to stay.
    if (!hop) return this->depth <= depth;
    // The segments up to the hop add their lens, as asking each would.
    if (depth < hop_skip) return false;
    // The check above keeps the subtraction from wrapping. With hop_skip 3, a limit of 10 asks the
    // hop for 7, while a limit of 2 is refused without asking.
    return hop->within_recorded(depth - hop_skip);
}

bool Route::within_recorded(std::size_t depth) const {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    // Relaxed is enough: the bound is a hint about this segment alone, and
    // the answer never depends on which thread lowered it.
    std::size_t known = upper.load(std::memory_order_relaxed);
    // The sum is held at the maximum. With known at the maximum and len 1 it would otherwise wrap
    // to 0, and the next line would answer yes for any depth.
    const std::size_t reach = known > kMax - len ? kMax : known + len;
    if (reach <= depth) return true;
    // An outermost segment has nothing above it to count, so it fits whatever its len.
    if (!outer) return true;
    // Besides answering no, this keeps depth - len below from wrapping to a huge number.
    if (depth < len) return false;
    // A recursion asks one level stricter each call, and each question is
    // recorded. Where the outer segment's depth shows the answer is yes all
    // the same, a question a few levels stricter is asked instead, so that
    // the next few are answered from the bound. Its yes implies the one
    // asked for, wherever the record is checked again.
    constexpr std::size_t kAskStep = 8;
    const std::size_t below = depth - len;
    // With depth 70 and len 1, below is 69 and ask becomes 64. If the outer depth is 60, 64 is
    // asked, the yes stores 65 in upper, and later questions for 69 down to 66 are answered by the
    // bound.
    std::size_t ask = below - below % kAskStep;
    // If the outer depth is 66 in that example, 64 would be refused although 69 fits, so the exact
    // question is asked at once.
    if (ask < outer.untracked().depth) ask = below;
    bool fits = outer.within(ask);
    // A no to the stricter question does not settle the one the caller asked, so that one is put
    // as well before no is returned.
    if (!fits && ask != below) {
        ask = below;
        fits = outer.within(ask);
    }
    // The bound is built from the question that got the yes, which may be stricter than the
    // caller's. A no stores nothing.
    const std::size_t learnt = ask + len;
    if (fits && learnt < known) {
        // A lost race leaves the other thread's bound; never raise it.
        upper.compare_exchange_strong(known, learnt, std::memory_order_relaxed, std::memory_order_relaxed);
    }
    return fits;
}

// A free function, so that TrackedRoute::within can name it as the operation to call.
bool route_within(const Route& route, std::size_t depth) { return route.within(depth); }

bool route_contains_file(const TrackedRoute& route, PathId id) { return route.contains(id); }

diag::HintedResult<void> call_depth_check(const TrackedRoute& route) {
    // The limit itself is still allowed: a depth equal to kMaxCallDepth passes, and one more is
    // refused.
    if (route.within(Route::kMaxCallDepth)) return {};
    return limit_error(diag::HintedString("maximum function call depth exceeded"));
}

diag::HintedResult<void> show_rule_depth_check(const TrackedRoute& route) {
    if (route.within(Route::kMaxShowRuleDepth)) return {};
    // The hints name two causes, since a rule that matches its own output and deep nesting look
    // the same from the depth alone.
    return limit_error(diag::HintedString(
        morla_utils::CompactStr("maximum show rule depth exceeded"),
        {"maybe a show rule matches its own output", "maybe there are too deeply nested elements"}));
}

diag::HintedResult<void> layout_depth_check(const TrackedRoute& route) {
    // This and the two checks above ask the same route but compare it with limits of their own, so
    // the one with the smallest limit fails first along a growing route.
    if (route.within(Route::kMaxLayoutDepth)) return {};
    return limit_error(diag::HintedString(morla_utils::CompactStr("maximum layout depth exceeded"),
                                          {"try to reduce the amount of nesting in your layout"}));
}

diag::HintedResult<void> import_cycle_check(const TrackedRoute& route, PathId file) {
    // A file found on the route is still being worked on further out, so importing it again would
    // not end. The question has to be put before the file's own segment is added, as contains
    // would then find that one.
    if (!route.contains(file)) return {};
    return limit_error(diag::HintedString("cyclic import"));
}

// ---- engine ----------------------------------------------------------------------------

const Routines& Engine::routines_ref() const {
    // The pointer may be null in an engine that was set up without routines; callers get a
    // reference and need no test of their own.
    if (!routines) morla_utils::panic("engine without routines");
    return *routines;
}

diag::Sink& Engine::sink_ref() const {
    if (!sink) morla_utils::panic("engine without a sink");
    // This is the sink itself and not the handle. What is pushed through it goes past mutate and
    // mutate_once, so code whose effects have to be replayed uses the handle.
    return sink.untracked();
}

// The warning goes through the handle, so it is recorded and folded with an equal one when
// replayed.
void engine_push_warning(Engine& engine, diag::Diagnostic warning) { engine.sink.warn(std::move(warning)); }

void sink_push_introspection(const TrackedSink& sink, morla_utils::Arc<diag::Introspection> introspection) {
    sink.push_introspection(std::move(introspection));
}

// The caller gives up its sink: other is moved from afterwards and must not be read for its old
// entries.
void sink_extend(const TrackedSink& sink, diag::Sink&& other) { sink.extend(std::move(other)); }

}  // namespace morla_library::engine
