#pragma once
// The flow: realised children collected into flow children, composed
// column by column with floats and footnotes, distributed into regions.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "morla_layout/flow/fragment.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/runtime/realize.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/spin.hpp"
#include "morla_utils/stable_list.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::layout::container {
struct BlockElem;
}
namespace morla_library::foundations::str {
class Regex;
}
namespace morla_library::native_rules {
class NativeRuleMap;
}
namespace morla_library::foundations::selector {
class Selector;
struct ElemSelector;
}  // namespace morla_library::foundations::selector
namespace morla_library::layout::place {
struct PlaceElem;
}

namespace morla_layout::flow {

using morla_library::introspection::location::Location;
using morla_library::introspection::tag::Tag;
using morla_library::layout::AxisAlignment;
using morla_library::layout::Point;
using morla_library::realize::StyledPiece;
using morla_utils::Hash128;

// The key of the flow's steps that have no key of their own (the collected
// children's locator among them).
inline constexpr Hash128 kFixedKey{0x6c61796f75742d31ull, 0x666c6f772d6b6579ull};

enum class FlowKind : std::uint8_t { PageFlow = 0, BlockFlow = 1, InlineRun = 2 };

// A one-entry cache of a child's latest layout request, keyed by the hash
// of the region asked for.
template <class R>
struct LastLayoutCell {
    std::optional<std::pair<Hash128, SourceResult<R>>> last;
    bool borrowed = false;
};

struct FixedAlign {
    AxisAlignment x = AxisAlignment::Start;
    AxisAlignment y = AxisAlignment::Start;
};

// The style chain's part of the block and fragment memo keys: its digest
// (style_chain_digest), so that a body's chain with one link more hashes
// that link on its block's key instead of the chain again.
struct ChainKey {
    Hash128 digest;
};

// A chain whose key is known, with the key.
struct KnownChain {
    StyleChain chain;
    const ChainKey* key = nullptr;
};

struct BlockRecord {
    BlockRecord() = default;
    BlockRecord(const Content& e, const StyleChain& s, Locator l, FixedAlign a, bool st, bool al)
        : elem(&e), styles(&s), locator(l), align(a), sticky(st), alone(al) {}
    // The chain is kept by address: never a temporary.
    BlockRecord(const Content&, StyleChain&&, Locator, FixedAlign, bool, bool) = delete;

    // The flow's own child and its chain, alive as long as the flow: kept
    // by address, so that page runs on other threads write nothing into
    // shared content, and a long flow's records stay small (the chain lives
    // where the child's piece found it, beside the links below it).
    const Content* elem = nullptr;
    const StyleChain* styles = &kNoStyles;
    Locator locator;
    // The key of the flow's chain when known, and how many links the
    // block's chain has on top of that one.
    const ChainKey* flow_chain = nullptr;
    FixedAlign align;
    bool sticky = false;
    bool alone = false;
    std::uint8_t chain_on = 0;

    // The chain of a record made without one.
    static const StyleChain kNoStyles;
};

struct UnbreakableBlock : BlockRecord {
    using BlockRecord::BlockRecord;
    // Unbreakable blocks of fractional height.
    std::optional<double> fr;
    LastLayoutCell<Frame> cell;
};
// A breakable block while the flow lays blocks out ahead.
struct BlockAhead {
    // Whether it is laid out ahead or taken by the composition.
    morla_utils::AheadState state;
    // The natural layout's entry, published with the state.
    platform_memo::Memo<SourceResult<std::optional<Frame>>>::Made made;
};
struct BreakableBlock : BlockRecord {
    using BlockRecord::BlockRecord;
    LastLayoutCell<Fragment> cell;
    BlockAhead* ahead = nullptr;
};
// A long flow holds one for each of its blocks: four to a list's node.
static_assert(sizeof(BreakableBlock) <= 128);

// The vertical side of a placed element: auto, none given, or one.
enum class PlacedV : std::uint8_t { Auto, None, Top, Horizon, Bottom };

struct PlacedEntry {
    double dx_ratio = 0.0;
    Abs dx;
    double dy_ratio = 0.0;
    Abs dy;
    Locator locator;
    LastLayoutCell<Frame> cell;
    Abs clearance;
    Content elem = Content::empty();
    StyleChain styles;
    // Auto (no value) or an alignment.
    std::optional<morla_library::layout::Alignment> alignment;
    PlacedV v = PlacedV::None;
    AxisAlignment x = AxisAlignment::Start;
    bool parent_scope = false;
    bool float_ = false;
    std::optional<Location> location() const { return elem.location(); }
};

// A paragraph's lines, shared with their cache entry, with the leading
// between them, their alignment and whether orphans and widows are
// avoided: what the flow needs to place each line.
struct ParagraphLines {
    morla_utils::Arc<const Fragment> lines;
    Abs leading;
    FixedAlign align;
    bool orphans = false;
    bool widows = false;

    std::size_t size() const noexcept { return lines->size(); }
    const Frame& line(std::size_t i) const { return (*lines)[i]; }
    // The room line `i` needs with the lines kept with it: the first two
    // (and the last, in a paragraph of three) where orphans are avoided,
    // the last two where widows are.
    Abs need(std::size_t i) const;
};

struct FlowChild {
    enum class Kind : std::uint8_t {
        Tag,
        RelSpacing,
        FrSpacing,
        // A paragraph's lines, one child for all of them: the flow takes
        // them one at a time (`FlowWork::line`), and a whole run's prose
        // has tens of thousands.
        Lines,
        Unbreakable,
        Breakable,
        Placed,
        Flush,
        ColumnBreak,
        TagRun
    };
    Kind kind = Kind::Flush;
    std::uint8_t byte = 0;  // weakness, or the column break's weak flag
    // A spacing's length.
    Abs abs;

    FlowChild() noexcept : ratio_(0.0) {}
    // A spacing has its ratio and no record; any other child has a record
    // (or nothing) and no ratio: the two share their room.
    FlowChild(Kind k, std::uint8_t b, double ratio, Abs a, const void* ptr) noexcept
        : kind(k), byte(b), abs(a) {
        if (ptr) {
            ptr_ = ptr;
        } else {
            ratio_ = ratio;
        }
    }

    // A spacing's relative part or fraction.
    double ratio() const noexcept { return ratio_; }

    // A tag child points at its element's shared tag; a tag run child at
    // the shared tags of a run realisation set aside (a long list leaves
    // two for each of its items after it), which stays one child.
    const morla_utils::Arc<Tag>& shared_tag() const {
        return *static_cast<const morla_utils::Arc<Tag>*>(ptr_);
    }
    const Tag* tag() const { return shared_tag().get(); }
    std::span<const morla_utils::Arc<Tag>> tag_run() const {
        return *static_cast<const std::vector<morla_utils::Arc<Tag>>*>(ptr_);
    }
    // `f` with each shared tag the child holds, in order (none unless a tag).
    template <class F>
    void each_shared_tag(F&& f) const {
        if (kind == Kind::Tag) {
            f(shared_tag());
        } else if (kind == Kind::TagRun) {
            for (const morla_utils::Arc<Tag>& t : tag_run()) f(t);
        }
    }
    // A lines child points at its paragraph's lines. A line after the first
    // also stands for the weak spacing of the leading before it, which is
    // not a child of its own.
    const ParagraphLines& lines() const { return *static_cast<const ParagraphLines*>(ptr_); }
    UnbreakableBlock* unbreakable() const { return static_cast<UnbreakableBlock*>(const_cast<void*>(ptr_)); }
    BreakableBlock* breakable() const { return static_cast<BreakableBlock*>(const_cast<void*>(ptr_)); }
    PlacedEntry* placed() const { return static_cast<PlacedEntry*>(const_cast<void*>(ptr_)); }

    static FlowChild rel(double ratio, Abs abs, std::uint8_t weakness) {
        return {Kind::RelSpacing, weakness, ratio, abs, nullptr};
    }
    static FlowChild fr(double fr, std::uint8_t weakness) {
        return {Kind::FrSpacing, weakness, fr, {}, nullptr};
    }
    // The lines of `par`, which has at least one.
    static FlowChild lines(const ParagraphLines& par) { return {Kind::Lines, 0, 0.0, {}, &par}; }

private:
    union {
        double ratio_;
        const void* ptr_;
    };
};
// A long run's prose holds about three for each paragraph.
static_assert(sizeof(FlowChild) == 24);

// The records behind the children of one flow; addresses stay put. A
// nested flow mostly has one or two children of a kind, held in place.
struct FlowArena {
    // The paragraphs' lines, shared with their cache entries: the line
    // children point into them.
    morla_utils::InlineStableList<ParagraphLines, 2> paragraphs;
    morla_utils::InlineStableList<UnbreakableBlock, 2> unbreakables;
    morla_utils::InlineStableList<BreakableBlock, 2> breakables;
    morla_utils::InlineStableList<PlacedEntry, 1> placed;
    // Keys of style chains the flow's blocks share.
    morla_utils::InlineStableList<ChainKey, 1> chain_keys;
};

struct ColumnSettings {
    std::size_t count = 1;
    Abs width;
    Abs gutter;
    bool rtl = false;
};

struct NoteSettings {
    Content separator = Content::empty();
    Abs clearance;
    Abs gap;
    bool expand = false;
};

struct FlowSettings {
    ColumnSettings columns;
    // 0 document, 1 page, 2 absent.
    std::uint8_t line_number_scope = 2;
    Abs line_number_clearance;
    StyleChain shared;
    NoteSettings notes;
    FlowKind kind = FlowKind::BlockFlow;
};

// The heights a spilled block was given so far, one for each region: a
// list and the run of bit-identical heights that ends it, so that a block
// spilled over many regions of one height is copied with the flow's work
// (at every checkpoint) in constant time.
class SpillHeights {
public:
    std::size_t size() const { return head_.size() + run_count_; }
    void push_back(Abs h);
    // The first `n` heights, then `tail` (the incoming backlog), less the
    // heights equal to `last` at the end, but no shorter than `min_len`.
    std::vector<Abs> backlog(std::span<const Abs> tail, std::optional<Abs> last, std::size_t min_len) const;

private:
    std::vector<Abs> head_;
    Abs run_;
    std::size_t run_count_ = 0;
};

struct BlockSpill {
    BreakableBlock* block = nullptr;
    Abs first;
    Abs full;
    SpillHeights committed;
    std::size_t min_backlog_len = 0;
    bool any_non_empty = false;
};

// The locations of the floats and footnotes placed in earlier regions.
// The copies of a flow's work (its checkpoints) share one log that only
// grows, each seeing its entries up to its own count: adding to the log's
// end costs what is added, and a copy that adds where another has gone on
// takes a log of its own.
class HandledLocations {
public:
    bool contains(Hash128 location) const;
    void add(std::span<const Location> locations);

private:
    // Each location with its place in the order of adding.
    std::shared_ptr<std::unordered_map<Hash128, std::size_t>> log_;
    std::size_t count_ = 0;
};

struct FlowWork {
    std::optional<BlockSpill> spill;
    std::span<const FlowChild> children;
    // The line to take next when the first child is a paragraph's lines.
    std::uint32_t line = 0;
    morla_utils::Arc<const std::vector<PlacedEntry*>> queued_floats;
    morla_utils::Arc<const std::vector<Content>> queued_footnotes;
    // The tags waiting for the next frame: the tag children from this one
    // up to the current child (none when null).
    const FlowChild* pending_from = nullptr;
    HandledLocations handled;
    std::optional<std::vector<Frame>> note_spill;
    // Line numbers: how many the flow has counted so far, and (numbering
    // across the document) how many came before the flow.
    std::uint64_t lines_counted = 0;
    std::optional<std::uint64_t> lines_before;

    bool done() const;
    void advance_child();
    template <class F>
    void each_pending_tag(F&& f) const {
        if (!pending_from) return;
        for (const FlowChild* c = pending_from; c != children.data(); ++c)
            c->each_shared_tag([&](const morla_utils::Arc<Tag>& t) { f(t.get()); });
    }
};

enum class PlacementScope : std::uint8_t { Column, Parent };

struct FlowStop {
    enum class Kind : std::uint8_t { EndRegion, Restart, Fail };
    Kind kind = Kind::EndRegion;
    bool forced = false;
    PlacementScope scope = PlacementScope::Column;
    morla_library::diag::DiagnosticList errors;

    static FlowStop end_region(bool forced) { return {Kind::EndRegion, forced, {}, {}}; }
    static FlowStop restart(PlacementScope s) { return {Kind::Restart, false, s, {}}; }
    static FlowStop fail(morla_library::diag::DiagnosticList e) {
        return {Kind::Fail, false, {}, std::move(e)};
    }
};

// Ok, or why a step stopped.
using FlowResult = std::optional<FlowStop>;
template <class T>
using FlowValue = std::variant<T, FlowStop>;

struct PlacedFloat {
    PlacedEntry* placed;
    Frame frame;
};

struct InsertionArea {
    std::optional<Frame> separator;
    std::vector<PlacedFloat> top_floats;
    std::vector<PlacedFloat> bottom_floats;
    std::vector<Frame> footnotes;
    std::vector<Location> handled;
    Abs top_size;
    Abs bottom_size;
    Abs width;

    Abs height() const { return top_size + bottom_size; }
    bool handles(Location loc) const;
    void push_separator(Abs clearance, Frame frame);
    void push_footnote(Abs gap, Frame frame);
};

struct FlowComposer {
    Engine* engine;
    FlowWork* work;
    const FlowSettings* config;
    std::size_t column = 0;
    Size parent_base;
    InsertionArea parent_area;
    InsertionArea column_area;
    std::vector<Content> note_queue;
    std::optional<std::vector<Frame>> note_spill;
    // How deep the footnotes being processed are nested.
    std::size_t note_depth = 0;

    Abs insertion_width() const;
};

// ---- memo keys ----------------------------------------------------------------------

// A fragment laid out some faster way to what the flow would give, or none.
using DirectFragmentFn = std::optional<Fragment> (*)(Engine& engine, const Content& content, Locator locator,
                                                     StyleChain styles, const Regions& regions);

ChainKey chain_key(const StyleChain& chain);
// The key of `chain`, whose `links` newest links lie on top of the chain of
// `base` (at most kChainLinksOn).
inline constexpr std::size_t kChainLinksOn = 4;
ChainKey chain_key_on(const ChainKey& base, const StyleChain& chain, std::size_t links = 1);

// `layout_fragment_in_columns` with the chain's key known, or (null) made
// only where the memo needs it: bypassed, nothing reads it.
SourceResult<Fragment> layout_fragment_keyed(Engine& engine, const Content& content, Locator locator,
                                             StyleChain styles, const ChainKey* chain, Regions regions,
                                             std::size_t count, Gutter gutter,
                                             DirectFragmentFn direct = nullptr);
inline SourceResult<Fragment> layout_fragment_keyed(Engine& engine, const Content& content, Locator locator,
                                                    StyleChain styles, const ChainKey& chain, Regions regions,
                                                    std::size_t count, Gutter gutter,
                                                    DirectFragmentFn direct = nullptr) {
    return layout_fragment_keyed(engine, content, locator, styles, &chain, regions, count, gutter, direct);
}

// ---- plain runs laid out directly (direct.cpp) ------------------------------------

// Whether no axis is asked to expand into an unbounded size: a body laid
// out in place (rather than through its own entry) needs regions so.
inline bool finite_where_expanded(const Regions& regions) noexcept {
    return (regions.size.x.is_finite() || !regions.expand.x) &&
           (regions.size.y.is_finite() || !regions.expand.y);
}

// Whether realisation passes the piece (a text or a space) on as it is:
// unlabelled, unlocated, unshown, of no kind it locates, tags or shows.
bool plain_piece(const Content& c) noexcept;
// The pieces realisation gives a body of plain text under `chain` when no
// rule touches them: a text, or texts with single spaces between them.
// False for any other body.
bool plain_text_pieces(const Content& body, const StyleChain& chain, std::vector<StyledPiece>& out);
// What `test` says of the engine's native rules, asked once per set of
// rules and test on each thread; false without rules.
using NativeRulesTest = bool (*)(const morla_library::native_rules::NativeRuleMap&);
bool native_rules_pass(const Engine& engine, NativeRulesTest test);
// A show rule as the direct paths judge it: one that cannot reach what they
// lay out (a rule on everything applies where it is written; what they lay
// out has no label and no location), a regex rule to try on the text, a
// rule on an element, or one they cannot judge (a revocation, any other
// selector).
struct DirectRule {
    enum class Kind : std::uint8_t { Passes, Regex, Element, Unknown };
    Kind kind = Kind::Unknown;
    const morla_library::foundations::str::Regex* regex = nullptr;
    const morla_library::foundations::selector::Selector* selector = nullptr;
    const morla_library::foundations::selector::ElemSelector* element = nullptr;
};
DirectRule direct_rule(const morla_library::foundations::styles::Recipe* recipe);
// Whether realisation gives plain pieces under `chain` as they are, but
// for the chain's regex rules (into `regexes`): no other rule of the chain
// or of the engine can touch them, the target is paged and they are in no
// link and not hidden.
bool plain_run_chain(const Engine& engine, const StyleChain& chain,
                     std::vector<const morla_library::foundations::str::Regex*>& regexes);
// Whether one of `regexes` matches the pieces (of one chain) as
// realisation searches them: a rule whose first match is empty finds none.
bool plain_run_matched(std::span<const StyledPiece> pieces,
                       std::span<const morla_library::foundations::str::Regex* const> regexes);
// The frame a container body's flow (by `locator`) makes of a run of plain
// inline pieces in the first of `regions`, between the tags `start` and
// `end` if given, without collecting and composing it: the run's one line
// placed as distribution places it. None where the run makes more lines or
// an error, the line is not narrower than `narrower_than` (if given) or
// does not fit the region's height, or the flow would make a frame for each
// region; the width watch is then as it was, and the caller lays the body
// out through the flow. With `moved_on`, a line that does not fit the
// first region but fits the next, where distribution moves it on, gives
// the next region's frame and `*moved_on` true: the flow makes an empty
// frame of the first region's width (none where it does not expand) before
// it.
//
// With `several`, a run of more lines (without `narrower_than`, and where
// no width watch looks on) gives none and, in `several->frames`, the frames
// the flow composes of them in `regions` under `several->styles` (the
// chain the body is laid out under): the same children the flow collects
// of the run and its tags, composed by the flow itself. Left empty where
// the flow would fail (the caller then lays the body out through it, which
// reports that) or where its children would not count as lines only (a
// negative leading).
struct PlainRunLines {
    StyleChain styles;
    std::optional<Fragment> frames;
};
std::optional<Frame> flow_plain_run(Engine& engine, std::span<const StyledPiece> pieces, Locator locator,
                                    const Regions& regions, std::optional<Abs> narrower_than,
                                    const morla_utils::Arc<Tag>* start = nullptr,
                                    const morla_utils::Arc<Tag>* end = nullptr, bool* moved_on = nullptr,
                                    PlainRunLines* several = nullptr);

// What distribution makes of children that are one paragraph's one line
// with tags and weak spacing around it, where it makes one frame of the
// line in the first region (the line fits there, has a size, and the
// regions ask for no frames after it); none otherwise.
std::optional<Frame> lone_line_frame(std::span<const FlowChild> children, const Regions& regions);
// The same for children that are one unbreakable block (not fractional)
// with tags and weak spacing around it, in regions that end with the first:
// the block laid out as distribution lays it out, or its error.
std::optional<SourceResult<Frame>> lone_block_frame(Engine& engine, std::span<const FlowChild> children,
                                                    const Regions& regions);

// `layout_fragment` whose body, when run, tries `direct` first.
SourceResult<Fragment> layout_fragment_or_direct(Engine& engine, const Content& content, Locator locator,
                                                 StyleChain styles, Regions regions, DirectFragmentFn direct);

// ---- the driver ---------------------------------------------------------------------

FlowSettings flow_settings(StyleChain shared, const Regions& regions, std::size_t count, Gutter gutter,
                           FlowKind kind);
// `layout_fragment` without its cache, for callers whose keys never recur.
SourceResult<Fragment> layout_fragment_uncached(Engine& engine, const Content& content, Locator locator,
                                                StyleChain styles, Regions regions);
// `layout_fragment` without its own cache entry, for a layouter's body laid
// out only under the block memo: the block's key holds the body, the styles,
// the locator and the regions the body's are made from, and its entry
// records every read of the body, so an entry of its own would never hit
// where the block's misses; and for a page's header, footer, background
// and foreground (`layout_marginal`). Its chain's key is made as
// `layout_fragment` makes it, so the entries further down stay the same.
// With `lines_only`, as `layout_fragment_if_lines` lays it out.
SourceResult<Fragment> layout_fragment_in_block(Engine& engine, const Content& content, Locator locator,
                                                StyleChain styles, Regions regions,
                                                bool* lines_only = nullptr);
// The fragment of content that makes only lines and spacing, laid out
// without the memo; `lines_only` says whether it does (if not, the
// fragment is to be dropped).
SourceResult<Fragment> layout_fragment_if_lines(Engine& engine, const Content& content, Locator locator,
                                                StyleChain styles, Regions regions, bool& lines_only);
// `collected`, where given, is called once the children are collected: the
// flow reads them no more after (what it keeps of them, the arenas hold).
SourceResult<Fragment> flow_into_regions(Engine& engine, std::span<const StyledPiece> children,
                                         Locator locator, StyleChain shared, Regions regions,
                                         std::size_t count, Gutter gutter, FlowKind kind,
                                         const std::function<void()>* collected = nullptr);
// The part after collection: compose the collected children region by region.
SourceResult<Fragment> compose_flow(Engine& engine, std::span<const FlowChild> children,
                                    const FlowSettings& settings, Locator locator, Regions regions);

// ---- collection ---------------------------------------------------------------------

// An inline run's lines laid out under `shared` (their common chain), as
// collection makes them one child: with the leading between them and what
// distribution keeps together.
void collect_run_lines(FlowArena& arena, std::vector<FlowChild>& out, Fragment lines, StyleChain shared);
SourceResult<std::vector<FlowChild>> collect_flow_children(Engine& engine, FlowArena& arena,
                                                           std::span<const StyledPiece> children,
                                                           Locator locator, Size base, bool expand,
                                                           FlowKind kind, KnownChain known = {});

// ---- composition --------------------------------------------------------------------

FlowValue<Frame> compose_column(FlowComposer& composer, Locator locator, Regions regions);
FlowResult place_float(FlowComposer& composer, PlacedEntry* placed, Regions regions, bool clearance,
                       bool migratable);
FlowResult process_footnotes(FlowComposer& composer, const Regions& regions, const Frame& frame,
                             Abs flow_need, bool breakable, bool migratable);
SourceResult<Frame> finalize_insertions(InsertionArea area, FlowWork& work, Abs clearance, Abs gap,
                                        Frame inner);
// Numbers the marked lines of a finished column in its margins.
SourceResult<void> layout_line_numbers(Engine& engine, const FlowSettings& settings, FlowWork& work,
                                       Locator locator, std::size_t column, Frame& output);

// ---- distribution -------------------------------------------------------------------

FlowValue<Frame> distribute(FlowComposer& composer, Regions pod);

// ---- blocks and placed elements -----------------------------------------------------

SourceResult<Frame> layout_unbreakable_block(UnbreakableBlock& block, Engine& engine, SingleRegion region);
// The result stays in the block's cell until the block is laid out again.
// With `upto`, for a flow that takes region `upto` of it and needs only
// to know whether more follow: a table, grid or list there may leave the
// other regions empty and stand for all that follows with one empty frame.
const SourceResult<Fragment>& layout_breakable_block(BreakableBlock& block, Engine& engine,
                                                     const Regions& regions,
                                                     std::optional<std::size_t> upto = std::nullopt);
// Whether the block's cell holds its whole layout into `regions`.
bool breakable_block_holds(const BreakableBlock& block, const Regions& regions);
// The region a table, grid or list laid out now as a block's body is asked
// for (see `layout_breakable_block`), taken once.
std::optional<std::size_t> take_layout_upto() noexcept;
// A layout that goes on from a state of itself at its first break in
// region c (a table's rows, a list's items): what the part before that
// state read of its regions. The width, the full height and expansion, the
// heights of regions 0 to c + 1 (what moves on from region c is measured in
// the next), whether region c + 2 exists, the last height, and whether a
// later region is taller than those (`may_gain_room` asks). Nothing else
// of what comes later.
void hash_regions_through(morla_utils::Hasher& h, const Regions& regions, std::size_t c);
// A state in region c is built from the one in region c - 1 this many
// levels deep at most; deeper, the layout starts from the beginning.
inline constexpr std::size_t kResumeStateDepth = 32;
// Whether breakable blocks of lines reuse their layout in the full height
// (and so do the items of a list laid out again, `lists::layout_items`).
bool natural_blocks() noexcept;
// Lays a breakable block out in the full height of `regions` into the memo,
// where `layout_breakable_block` finds it when the block's content is only
// lines and spacing that fit (the same layout in any region that holds it).
void lay_out_block_ahead(BreakableBlock& block, Engine& engine, const Regions& regions);
SourceResult<Frame> place_child_layout(PlacedEntry& placed, Engine& engine, Size base);

// Whether moving on could give what does not fit here more room: the
// region holds something already, or a later one is taller. An empty
// region with none taller after it keeps what it is given, so that a
// layout into it does not hang on the heights of the regions after it: a
// spilled block laid out again after notes shortened its current region
// must fill its earlier regions as it did.
bool may_gain_room(const Regions& regions);

// Resolves a length against the font size of the chain.
Abs resolve_length(const morla_library::layout::Length& length, StyleChain styles);
// The horizontal position of width `w` in `avail` under an alignment.
Abs align_position(AxisAlignment a, Abs avail);

}  // namespace morla_layout::flow
