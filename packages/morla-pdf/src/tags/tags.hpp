#pragma once
// The tag tree of one export: groups in flat lists addressed by 32-bit
// identifiers (never removed or reused), the sequence of current groups
// that the tagging pass records and page conversion replays, the records
// that tell the replay where groups split or park, the per-element
// contexts (tables, grids, figures, lists, outlines, bounding boxes) and
// the tag stack of the pass. Without tagged output only the root exists.
//
// A broken invariant of the tree panics; the export turns that into an
// internal error of the job.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/model/document_info.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_pdf/options.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/panic.hpp"
#include "platform_pdf/document.hpp"

namespace morla_library::layout::frame {
class Frame;
}

namespace morla_pdf::tags {

using GroupId = std::uint32_t;
using TagId = std::uint32_t;
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
using morla_library::foundations::content::Content;
using morla_library::introspection::location::Location;
using Locale = morla_library::model::DocumentInfo::Locale;

// Empties a container and frees its room (`v = {}` would keep the room).
template <class T>
void give_back(T& v) {
    v = T();
}

// A vector whose push answers the new element's index.
template <class T>
class IdVec {
public:
    std::uint32_t push(T value) {
        if (items_.size() >= 0xFFFFFFFEu) morla_utils::panic("too many tagging identifiers");
        items_.push_back(std::move(value));
        return static_cast<std::uint32_t>(items_.size() - 1);
    }
    T& get(std::uint32_t id) {
        if (id >= items_.size()) morla_utils::panic("tagging identifier out of range");
        return items_[id];
    }
    const T& get(std::uint32_t id) const {
        if (id >= items_.size()) morla_utils::panic("tagging identifier out of range");
        return items_[id];
    }
    std::size_t size() const noexcept { return items_.size(); }
    void reserve(std::size_t n) { items_.reserve(n); }

private:
    std::vector<T> items_;
};

// What a group stands for.
enum class Kind : std::uint8_t {
    Root,
    Artifact,
    LogicalParent,
    LogicalChild,
    Outline,
    OutlineEntry,
    Table,
    TableCell,
    Grid,
    GridCell,
    List,
    ListItemLabel,
    ListItemBody,
    TermsItemLabel,
    TermsItemBody,
    BibEntry,
    FigureWrapper,
    Figure,
    FigureCaption,
    Image,
    Formula,
    Link,
    CodeBlock,
    CodeBlockLine,
    Par,
    TextAttr,
    Transparent,
    Standard,
};

// The tree's artifact types; the library's artifact kinds and the writer's
// artifact types are numbered apart (see artifact.cpp).
enum class ArtifactType : std::uint8_t {
    Header,
    Footer,
    Watermark,
    PageNumber,
    LineNumber,
    Redaction,
    Bates,
    PaginationOther,
    Layout,
    Page,
    Background,
    Other,
};

enum class TextAttrKind : std::uint8_t { Strong, Emph, Super, Sub, Highlight, Underline, Overline, Strike };

struct GroupKind {
    Kind kind = Kind::Root;
    // Artifact type, list numbering, text attribute or the inherit flag of
    // a logical child, by kind.
    std::uint8_t byte = 0;
    // Tag slot (standard groups, table cells), or the index of the kind's
    // context (outline, table, grid, list, figure).
    std::uint32_t index = kNone;
    // Bounding-box slot of tables, figures, captions, images, formulas.
    std::uint32_t bbox = kNone;
    // A logical child's parent group; a term body's remembered label.
    std::uint32_t link = kNone;
    std::optional<Content> elem;
    // The language of the group's content, from its first text run: an
    // index into `TagTree::locales`, or kNone.
    std::uint32_t lang = kNone;
};

struct ChildGroup {
    GroupId id;
};
struct AnnotationChild {
    std::uint32_t slot;
};
// Text attributes of a run of content; all unset forms no run.
struct TextAttrs {
    bool strong = false;
    bool emph = false;
    // Super- and subscripts, in points.
    std::optional<float> baseline_shift;
    std::optional<float> line_height;
    std::optional<platform_pdf::Rgb8> highlight;
    std::optional<std::uint8_t> decoration;  // 0 underline, 1 overline, 2 strike
    std::optional<platform_pdf::Rgb8> decoration_color;
    std::optional<float> decoration_thickness;
    bool any() const noexcept { return strong || emph || baseline_shift || highlight || decoration; }
    friend bool operator==(const TextAttrs&, const TextAttrs&) = default;
};
struct TextRun {
    std::vector<platform_pdf::ContentId> items;
    TextAttrs attrs;
};
// Runs are held apart: most children are groups and plain content, and a
// table holds a child list for every cell and row.
using GroupChild =
    std::variant<ChildGroup, platform_pdf::ContentId, AnnotationChild, std::unique_ptr<TextRun>>;

struct Group {
    std::vector<GroupChild> children;
    GroupKind kind;
    morla_syntax::Span span;
    GroupId parent = kNone;
    // Dropped from the output when it ends without children.
    bool weak = false;
};

struct SplitRecord {
    std::uint32_t position = 0;
    std::uint16_t close = 0;
    std::uint16_t open = 0;
};
struct ParkRecord {
    std::uint32_t position = 0;
    GroupId group = 0;
};

struct BBoxSlot {
    bool present = false;
    bool invalid = false;
    std::uint32_t page = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct StackEntry {
    bool element = true;  // false: a logical-child frame
    Location location;
    GroupId group = 0;
    std::uint32_t position = 0;
};

struct FigureCtx {
    Content elem = Content::empty();
    std::vector<GroupId> captions;
    GroupId group = 0;
    // 0 a Figure tag, 1 a Div, 2 none.
    std::uint8_t mode = 1;
};

// A list's items are built from the label and body groups that close in it.
struct ListState {
    std::uint32_t item_open = 0;
    GroupId item = 0;
};

// The nested table-of-contents groups of one outline.
struct OutlineRecord {
    std::vector<GroupId> stack;
};

// A table cell's role: 0 header, 1 footer, 2 data.
struct TableCellKind {
    std::uint8_t kind = 2;
    std::uint8_t scope = 1;  // 0 both, 1 column, 2 row
    std::uint32_t level = 1;
    friend bool operator==(const TableCellKind&, const TableCellKind&) = default;
};

// A cell side's stroke (absent: no line) and where it came from: 0 the
// table's defaults, 1 the cell itself, 2 an explicit line of the table.
struct SideStroke {
    std::optional<morla_library::layout::SharedStroke> stroke;
    std::uint8_t priority = 0;
};

struct TableCtxCell {
    TableCellKind kind;
    // Left, top, right, bottom.
    std::array<SideStroke, 4> sides;
    std::optional<morla_library::visualize::Paint> fill;
    std::vector<std::string> headers;
    TagId tag = 0;
    std::uint32_t rowspan = 1, colspan = 1, x = 0, y = 0;
    GroupId group = 0;
};
struct Spanned {
    std::uint64_t index;
};
struct Missing {};
// A slot holding a cell names it in `TableCtx::cells`.
struct CellRef {
    std::uint32_t index;
};
using TableSlot = std::variant<Missing, CellRef, Spanned>;

struct TableCtx {
    std::vector<TableCellKind> row_kinds;
    std::vector<TableSlot> slots;
    std::vector<TableCtxCell> cells;
    std::uint64_t width = 0;
    bool border_thickness_known = false;
    float border_thickness = 0;
    std::optional<platform_pdf::Rgb8> border_color;
    Content table = Content::empty();
    GroupId group = 0;
    std::uint32_t table_index = 0;
    std::uint32_t bbox = kNone;
    // The grid's header ranges in cell rows (end exclusive).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> header_blocks;
    bool row_groups = false;
};

struct GridCellSlot {
    std::uint32_t rowspan = 1, colspan = 1, x = 0, y = 0;
    GroupId group = 0;
};
using GridSlot = std::variant<Missing, GridCellSlot, Spanned>;
struct GridCtx {
    std::vector<GridSlot> slots;
    std::uint64_t width = 0;
    GroupId group = 0;
};

struct LocationHasher {
    std::size_t operator()(const morla_utils::Hash128& h) const noexcept {
        return static_cast<std::size_t>(h.lo ^ (h.hi * 0x9e3779b97f4a7c15ull));
    }
};
template <class V>
using LocationMap = std::unordered_map<morla_utils::Hash128, V, LocationHasher>;

// The drawing state that content written in the current group needs.
struct SurfaceTagState {
    // The group whose artifact section is open, if any.
    std::optional<GroupId> artifact_open;
    std::vector<std::uint32_t> bboxes;
    // The text-attribute groups around the content, innermost first.
    std::vector<GroupId> attr_groups;
    bool in_artifact = false;
    // The group that receives the content, and the one whose language it
    // takes.
    GroupId target = 0;
    GroupId lang_group = 0;
    std::optional<platform_pdf::Rect> page_box;
};

struct TagTree {
    std::vector<GroupId> sequence{0};
    std::vector<SplitRecord> splits;
    std::vector<ParkRecord> parks;
    IdVec<Group> groups;
    IdVec<std::unique_ptr<platform_pdf::TagElement>> tags;
    std::vector<TableCtx> tables;
    std::vector<GridCtx> grids;
    std::vector<FigureCtx> figures;
    std::vector<ListState> lists;
    std::vector<OutlineRecord> outlines;
    std::vector<BBoxSlot> bboxes;
    std::vector<StackEntry> stack;
    PdfStandards standards;
    bool tagged = false;
    LocationMap<std::vector<GroupId>> logical_children;
    // Every located group in opening order; after the pass, for the
    // locations that have logical children, the first group opened for it
    // and whether a second was.
    std::vector<std::pair<morla_utils::Hash128, GroupId>> located;
    LocationMap<std::pair<GroupId, bool>> by_location;
    LocationMap<std::vector<StackEntry>> parked;
    morla_library::diag::DiagnosticList diagnostics;
    // Annotations placed during page conversion, taken once by resolution.
    std::vector<std::optional<platform_pdf::AnnotationId>> annotations;
    // The languages met, each once; groups name them by index.
    std::vector<Locale> locales;
    std::unordered_map<std::string, std::uint32_t> locale_ids;
    // The language of the last text run, packed (0: none yet), and its
    // index: a run mostly has the language of the one before.
    std::uint64_t last_text_lang = 0;
    std::uint32_t last_text_lang_id = 0;

    // Page conversion's replay.
    std::size_t cursor = 0, split_cursor = 0, park_cursor = 0;
    GroupId current = 0;
    SurfaceTagState surface;

    TagTree(const morla_library::model::DocumentInfo& info, const PdfOptions& options);

    std::uint32_t intern_locale(const Locale& l) {
        std::string key = l.region ? l.lang + "-" + *l.region : l.lang;
        auto [it, fresh] = locale_ids.try_emplace(std::move(key), static_cast<std::uint32_t>(locales.size()));
        if (fresh) locales.push_back(l);
        return it->second;
    }
    Group& group(GroupId id) { return groups.get(id); }
    const Group& group(GroupId id) const { return groups.get(id); }
    GroupId last() const {
        if (sequence.empty()) morla_utils::panic("tag sequence is empty");
        return sequence.back();
    }
    std::uint32_t new_bbox() {
        bboxes.push_back({});
        return static_cast<std::uint32_t>(bboxes.size() - 1);
    }
    // A tag slot holding `tag`.
    TagId push_element(std::unique_ptr<platform_pdf::TagElement> e) { return tags.push(std::move(e)); }
    TagId push_tag(platform_pdf::Tag tag) {
        return tags.push(
            std::make_unique<platform_pdf::TagElement>(platform_pdf::TagElement{std::move(tag), {}}));
    }
    // The slot's element, taken out; resolution takes each once.
    std::unique_ptr<platform_pdf::TagElement> take_tag(TagId id) {
        auto& slot = tags.get(id);
        if (!slot) morla_utils::panic("tag");
        return std::move(slot);
    }
    const platform_pdf::Tag& peek_tag(TagId id) const {
        const auto& slot = tags.get(id);
        if (!slot) morla_utils::panic("tag");
        return slot->tag;
    }
};

// ---- the group store -----------------------------------------------------------

GroupId push_group_raw(TagTree& tree, GroupKind kind, morla_syntax::Span span, GroupId parent, bool weak);
// A group of kind Standard for a fresh tag of `kind`, appended to `parent`.
GroupId push_tagged_group(TagTree& tree, GroupId parent, platform_pdf::TagKind kind);
void push_child(TagTree& tree, GroupId parent, GroupId child);
void prepend_children(TagTree& tree, GroupId parent, const std::vector<GroupId>& children);
// Content appended to a child list; runs merge pieces with equal attributes.
void push_content(std::vector<GroupChild>& children, const TextAttrs& attrs, platform_pdf::ContentId id);
// A copy of the group under a new parent: weak, same kind and span; a
// standard group gets a copy of its tag. Only artifact, link, paragraph,
// text-attribute and standard groups are ever duplicated.
GroupId duplicate_group(TagTree& tree, GroupId group, GroupId parent);
// Whether `ancestor` is among the parents of `g` (not `g` itself).
bool is_ancestor(const TagTree& tree, GroupId ancestor, GroupId g);

// How a group may split when an element ends while groups opened after it
// are still open: none (a block), or (class, level) with class 1
// unsplittable inline, 2 splittable inline.
struct SplitClass {
    std::uint8_t cls = 0;
    std::uint8_t level = 0;
};
std::optional<SplitClass> split_class(const TagTree& tree, const Group& group);

// List items from labels and bodies.
GroupId list_push_label(TagTree& tree, ListState& state, GroupId list, GroupId label);
GroupId list_take_item(TagTree& tree, ListState& state, GroupId list);
void list_push_body(TagTree& tree, ListState& state, GroupId list, GroupId body);
void list_push_body_direct(TagTree& tree, ListState& state, GroupId list, GroupId body);

// Nested table-of-contents groups are made for missing levels, at most this
// many per entry: a deeper level nests no further.
inline constexpr std::int64_t kMaxOutlineGap = 64;
void outline_push_entry(TagTree& tree, OutlineRecord& record, GroupId outline, std::int64_t level,
                        GroupId entry);

// Tagged elements nest at most this deep: the structure tree is resolved
// and written by recursion.
inline constexpr std::size_t kMaxTagDepth = 1024;

// ---- the tagging pass ----------------------------------------------------------

// Walks one page's frame; the first error ends the export.
morla_library::diag::SourceResult<void> build_frame(TagTree& tree,
                                                    const morla_library::layout::frame::Frame& frame);
// After the pass: the stack balanced, logical children attached.
morla_library::diag::SourceResult<void> finish_pass(TagTree& tree);

// ---- page conversion ------------------------------------------------------------

// Surface handling of one page.
// `page_box` is the page in points: background artifacts of PDF 1.7 files
// carry it as their box.
void tags_page_start(TagTree& tree, platform_pdf::Surface& surface,
                     std::optional<platform_pdf::Rect> page_box = {});
void tags_page_end(TagTree& tree, platform_pdf::Surface& surface);
// A start or end tag met (tagged elements only), and logical-child frames.
void tags_advance(TagTree& tree, platform_pdf::Surface& surface, bool leaving_logical_child = false);
// Text and images: a marked span in the current group (none inside an
// artifact) with the run's language; `end_content` closes it.
// `text_size` is the run's size (raw units) for text, none for images.
struct OpenContent {
    platform_pdf::ContentId id;
    TextAttrs attrs;
};
std::optional<OpenContent> begin_content(TagTree& tree, platform_pdf::Surface& surface,
                                         const std::optional<Locale>& lang, std::optional<double> text_size);
// The same for a text run in `lang` and `region`.
std::optional<OpenContent> begin_text_content(
    TagTree& tree, platform_pdf::Surface& surface, morla_library::text::lang::Lang lang,
    const std::optional<morla_library::foundations::enums::Region>& region, double text_size);
void end_content(TagTree& tree, platform_pdf::Surface& surface, std::optional<OpenContent> content);
// A solid or spot colour in 8-bit sRGB; none for gradients and tilings.
std::optional<platform_pdf::Rgb8> paint_rgb(const morla_library::visualize::Paint& paint);
// Shapes are artifacts of layout unless already inside one.
bool begin_shape_artifact(TagTree& tree, platform_pdf::Surface& surface, ArtifactType type);
// Whether content widens a box now: callers skip working out its bounds
// when not.
inline bool wants_bboxes(const TagTree& tree) {
    return tree.tagged && tree.standards.ua1 && !tree.surface.bboxes.empty();
}
// Widens the boxes of the enclosing tables, figures and formulas.
void extend_bboxes(TagTree& tree, std::uint32_t page, const platform_pdf::Rect& rect);
GroupId leave_group(TagTree& tree, platform_pdf::Surface& surface, GroupId group);

// ---- finishing -----------------------------------------------------------------

struct FinishedTags {
    std::optional<Locale> language;
    platform_pdf::TagTree tree;
};
morla_library::diag::SourceResult<FinishedTags> finish_tags(TagTree& tree);
// Gives back the memory of the groups, tags and contexts once the tree is
// finished (their structure lives on in the finished tree).
void release_tree(TagTree& tree);

// Tables: the row kinds and cells as the grid laid them out, and their rows,
// header cells, scopes and borders when the tree is finished.
TableCtx table_ctx_new(GroupId group, std::uint32_t index, Content table);
void table_ctx_insert(TableCtx& ctx, const Content& cell, TagId tag, GroupId group);
GridCtx grid_ctx_new(GroupId group, const Content& grid);
void grid_ctx_insert(GridCtx& ctx, const Content& cell, GroupId group);
void finish_table(TagTree& tree, TableCtx& ctx);
std::string table_cell_id(std::uint32_t table_index, std::uint32_t x, std::uint32_t y);

// The writer's structure tree from the finished groups.
platform_pdf::TagTree resolve_tree(TagTree& tree, std::optional<Locale>& language);

// The library's artifact kind as the tree numbers it, and the tree's type as
// the writer writes it.
ArtifactType artifact_type_of_kind(std::uint8_t library_kind);
std::pair<platform_pdf::ArtifactType, platform_pdf::ArtifactSubtype> writer_artifact(ArtifactType type);

}  // namespace morla_pdf::tags
