/*
 * Turns a document's tag tree into the PDF structure tree in two passes. plan_struct_tree walks
 * the tree once, gives each element an object number and a place in a flat list where parents
 * precede children, and notes which element owns which marked content and annotation.
 * write_struct_tree then follows that list, writes the element objects, and adds the document
 * element, the parent tree, the ID tree and the root. Common elements in compact files take a
 * shortcut that appends bytes directly, the others go through the dictionary writers. The tag tree
 * must not change between the passes, and the second pass empties it as it goes.
 */
#include "struct_tree.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <unordered_set>

#include "nav.hpp"
#include "paint_objects.hpp"

namespace platform_pdf {

namespace {

// One row of kKinds: the name for messages, the structure type for the file and the group the kind
// belongs to.
struct KindInfo {
    const char* message;
    const char* pdf;  // the type written; Hn is written by level
    TagCategory category;
};

// Indexed by the value of TagKind, so the rows have to keep the order of the enumerators. A new
// kind needs its row at the same position: a missing last row would compile and leave null
// pointers. Two kinds may share a written type, as the span and the date time both give Span.
constexpr KindInfo kKinds[kTagKindCount] = {
    {"part (Part)", "Part", TagCategory::Grouping},
    {"article (Art)", "Art", TagCategory::Grouping},
    {"section (Section)", "Sect", TagCategory::Grouping},
    {"division (Div)", "Div", TagCategory::Grouping},
    {"block quote (BlockQuote)", "BlockQuote", TagCategory::Grouping},
    {"caption (Caption)", "Caption", TagCategory::Grouping},
    {"outline (TOC)", "TOC", TagCategory::Grouping},
    {"outline entry (TOCI)", "TOCI", TagCategory::Grouping},
    {"index (Index)", "Index", TagCategory::Grouping},
    {"paragraph (P)", "P", TagCategory::Block},
    {"heading (Hn)", "H", TagCategory::Block},
    {"list (L)", "L", TagCategory::Block},
    {"list item (LI)", "LI", TagCategory::Block},
    {"label (Lbl)", "Lbl", TagCategory::Block},
    {"list body (LBody)", "LBody", TagCategory::Block},
    {"table (Table)", "Table", TagCategory::Block},
    {"table row (TR)", "TR", TagCategory::TablePart},
    {"table header cell (TH)", "TH", TagCategory::TablePart},
    {"table data cell (TD)", "TD", TagCategory::TablePart},
    {"table header (THead)", "THead", TagCategory::TablePart},
    {"table body (TBody)", "TBody", TagCategory::TablePart},
    {"table footer (TFoot)", "TFoot", TagCategory::TablePart},
    {"span (Span)", "Span", TagCategory::Inline},
    {"inline quote (Quote)", "Quote", TagCategory::Inline},
    {"note (Note)", "Note", TagCategory::Inline},
    {"reference (Reference)", "Reference", TagCategory::Inline},
    {"bibliography entry (BibEntry)", "BibEntry", TagCategory::Inline},
    {"raw text (Code)", "Code", TagCategory::Inline},
    {"link (Link)", "Link", TagCategory::Inline},
    {"annotation (Annot)", "Annot", TagCategory::Inline},
    {"figure (Figure)", "Figure", TagCategory::Inline},
    {"equation (Formula)", "Formula", TagCategory::Inline},
    {"form field (Form)", "Form", TagCategory::Inline},
    {"non structural element (NonStruct)", "NonStruct", TagCategory::Grouping},
    {"date time (Span)", "Span", TagCategory::Inline},
    {"terms (P)", "P", TagCategory::Grouping},
    {"title (Title)", "Title", TagCategory::Block},
    {"strong (Strong/Span)", "Strong", TagCategory::Inline},
    {"emph (Em/Span)", "Em", TagCategory::Inline},
};

const KindInfo& info(TagKind k) {
    auto i = static_cast<std::size_t>(k);
    // A value cast from outside the enum would otherwise read past the table.
    if (i >= kTagKindCount) morla_utils::panic("a structure kind out of range");
    return kKinds[i];
}

// Types the standard structure namespace of PDF 1.7 lacks, and the
// standard types they stand for.
const char* role_of(const Tag& tag) {
    // A null result means that the type needs no entry in the role map. A heading of level 7 is
    // written as H7 and mapped to H6, while one of level 6 is written as H6 with no entry.
    switch (tag.kind) {
        case TagKind::Title:
            return "P";
        case TagKind::Strong:
        case TagKind::Em:
            return "Span";
        case TagKind::Hn:
            // H7 and deeper: still headings, of the deepest standard level.
            return tag.level > 6 ? "H6" : nullptr;
        default:
            return nullptr;
    }
}

}  // namespace

std::string_view tag_kind_name(TagKind kind) { return info(kind).message; }
TagCategory tag_kind_category(TagKind kind) { return info(kind).category; }

namespace detail {

std::string struct_type_name(const Tag& tag) {
    if (tag.kind != TagKind::Hn) return info(tag.kind).pdf;
    std::string out = "H";
    // Level 0 is raised to 1, so both give H1. There is no upper bound here, as role_of maps the
    // deep levels.
    push_int(out, std::max<uint16_t>(tag.level, 1));
    return out;
}

namespace {

// The state of one walk over the tag tree. It fills the plan it refers to and gathers the ids seen
// and the elements that name header cells.
struct Planner {
    DocumentImpl& d;
    StructPlan& plan;
    std::unordered_set<std::string> ids;
    std::vector<const TagElement*> header_users;

    // `self` is the index of the enclosing element in plan.elements, or SIZE_MAX at the top level.
    // An index stays right when the vector grows, which a reference would not.
    void walk(std::vector<TagNode>& nodes, Ref parent, std::size_t self) {
        for (auto& n : nodes) {
            if (auto* e = n.element()) {
                std::size_t at = plan.elements.size();
                // The element enters the list before its children. The page is -1 until content of
                // its own is found, and the end is 0 until the subtree has been walked.
                plan.elements.push_back({e, d.alloc(), parent, -1, 0});
                element(*e, at);
                walk(e->children, plan.elements[at].ref, at);
                // One past the last descendant. An element at 0 with two childless children at 1
                // and 2 gets the end 3, and the children get 2 and 3. The writers use it to step
                // over a subtree.
                plan.elements[at].end = plan.elements.size();
            } else if (auto* c = n.content()) {
                if (self == SIZE_MAX) {
                    // Content straight under the root belongs to the document element.
                    content(*c, plan.document, nullptr);
                } else {
                    // The pointer into the vector is used only during this call, before another
                    // element can be added.
                    content(*c, plan.elements[self].ref, &plan.elements[self].page);
                }
            } else {
                const auto& a = *n.annotation();
                // Both indexes are checked before they are used on the plan's tables, which have
                // the same shape as the pages' links.
                if (a.page >= d.pages.size() || a.index >= d.pages[a.page].links.size())
                    morla_utils::panic("a structure element holds an annotation that does not exist");
                Ref& slot = plan.annot_parent[a.page][a.index];
                // An annotation has one entry in the parent tree, so it can have only one parent.
                if (slot.valid()) morla_utils::panic("an annotation is in the structure tree twice");
                slot = self == SIZE_MAX ? plan.document : plan.elements[self].ref;
                // Continues the numbering that the page keys began, so that no key is used twice
                // in the shared parent tree.
                plan.annot_key[a.page][a.index] = plan.next_key++;
            }
        }
    }

    void content(const ContentId& c, Ref parent, int64_t* page) {
        // A negative identifier is ruled out first, since it is cast to an unsigned index below.
        if (c.mcid < 0 || c.surface >= d.pages.size() || c.mcid >= d.pages[c.surface].mcids)
            morla_utils::panic("a structure element holds content that no page marked");
        Ref& slot = plan.mcid_parent[c.surface][static_cast<std::size_t>(c.mcid)];
        if (slot.valid()) morla_utils::panic("marked content is in the structure tree twice");
        slot = parent;
        // The first content held directly sets the element's page. Content on another page keeps
        // its own page reference when written, and content of child elements does not count.
        if (page && *page < 0) *page = c.surface;
    }

    void element(const TagElement& e, std::size_t) {
        const Tag& t = e.tag;
        // A repeated id is reported as an error and the walk goes on, unlike the broken
        // references, which panic.
        if (t.id && !ids.insert(*t.id).second)
            d.errors.push_back({ErrorKind::DuplicateTagId, "duplicate tag id", t.location, {}, {}});
        // Header ids can name cells that come later in the tree, so they are looked up after the
        // walk, once the set of ids is complete.
        if (!t.attrs.headers.empty()) header_users.push_back(&e);
        if (t.attrs.bbox && t.attrs.bbox->page >= d.pages.size())
            morla_utils::panic("a bounding box on a page that does not exist");
    }
};

// Counts the elements at all depths: a table with two rows of three cells gives 1 + 2 + 6 = 9.
std::size_t count_elements(const std::vector<TagNode>& nodes) {
    std::size_t n = 0;
    for (const auto& c : nodes)
        if (const TagElement* e = c.element()) n += 1 + count_elements(e->children);
    return n;
}

}  // namespace

// Without a tag tree the plan comes back with page keys of -1 and no root, which write_struct_tree
// takes as nothing to write.
StructPlan plan_struct_tree(DocumentImpl& d) {
    StructPlan plan;
    std::size_t n = d.pages.size();
    plan.page_key.assign(n, -1);
    plan.annot_key.resize(n);
    plan.mcid_parent.resize(n);
    plan.annot_parent.resize(n);
    if (!d.tag_tree) return plan;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = d.pages[i];
        // A page without marked content keeps the key -1 and gets no entry in the parent tree.
        if (p.mcids > 0) {
            plan.page_key[i] = plan.next_key++;
            plan.mcid_parent[i].assign(static_cast<std::size_t>(p.mcids), Ref{});
        }
        // One slot for each link, with -1 meaning that no structure element holds it.
        plan.annot_key[i].assign(p.links.size(), -1);
        plan.annot_parent[i].assign(p.links.size(), Ref{});
    }
    // The document element needs its number before the walk, as the top-level elements name it as
    // their parent.
    plan.root = d.alloc();
    plan.document = d.alloc();
    plan.elements.reserve(count_elements(d.tag_tree->children));
    Planner pl{d, plan, {}, {}};
    pl.walk(d.tag_tree->children, plan.document, SIZE_MAX);
    for (const TagElement* e : pl.header_users)
        for (const auto& h : e->tag.attrs.headers)
            if (!pl.ids.count(h)) {
                d.errors.push_back({ErrorKind::UnknownTagId, "unknown tag id", e->tag.location, {}, {}});
                // One error for an element is enough, however many unknown ids it names.
                break;
            }
    return plan;
}

namespace {

const char* numbering_name(ListNumbering n) {
    static constexpr const char* k[] = {"None",       "Disc",       "Circle",     "Square",    "Decimal",
                                        "LowerRoman", "UpperRoman", "LowerAlpha", "UpperAlpha"};
    // The names above have to keep the order of the ListNumbering enumerators.
    return k[static_cast<int>(n)];
}

// A short array of items known to be written as they are, in one piece:
// items are parted by single spaces in either form of the file, and no
// limit counts them. Every cell of a table has such arrays.
class ShortArray {
public:
    ShortArray() { buf_[n_++] = '['; }
    ShortArray& item(std::string_view s) {
        // The 2 reserves room for the separating space and for the closing bracket, so text() can
        // write the bracket without a check. An array that is still empty takes an item of up to
        // 125 bytes: 1 + 125 + 2 = 128.
        if (n_ + s.size() + 2 > sizeof buf_) morla_utils::panic("a short array too long");
        if (items_++ > 0) buf_[n_++] = ' ';
        std::memcpy(buf_ + n_, s.data(), s.size());
        n_ += s.size();
        return *this;
    }
    ShortArray& rgb(Rgb8 c) {
        // Builds the inner array on its own. item() copies its bytes, so the temporary may go
        // afterwards.
        ShortArray a;
        a.item(unit_byte(c.r)).item(unit_byte(c.g)).item(unit_byte(c.b));
        return item(a.text());
    }
    // Does not advance n_, so a later item would overwrite the bracket. The view points into buf_
    // and is good only while this object lives and is not changed.
    std::string_view text() {
        buf_[n_] = ']';
        return {buf_, n_ + 1};
    }

private:
    char buf_[128];
    std::size_t n_ = 0;
    std::size_t items_ = 0;
};

void rgb_value(Obj o, Rgb8 c) {
    ShortArray a;
    a.item(unit_byte(c.r)).item(unit_byte(c.g)).item(unit_byte(c.b));
    o.raw(a.text());
}

void write_layout(DocumentImpl& d, Dict& l, const TagAttributes& at) {
    // Names written here need no escapes: they go in as their syntax.
    l.key("O").raw("/Layout");
    if (at.placement) l.key("Placement").raw(*at.placement == Placement::Block ? "/Block" : "/Inline");
    if (at.bbox) {
        // The page index was checked while planning, so it is not checked again here.
        const Rect r = d.pages[at.bbox->page].to_default(at.bbox->rect);
        Array b = l.key("BBox").array();
        b.push_real(r.x0).push_real(r.y0).push_real(r.x1).push_real(r.y1);
    }
    if (at.border_style) {
        ShortArray b;
        for (auto s : *at.border_style)
            b.item(s == BorderStyle::None ? "/None" : s == BorderStyle::Solid ? "/Solid" : "/Dashed");
        l.key("BorderStyle").raw(b.text());
    }
    if (at.border_thickness) {
        Array b = l.key("BorderThickness").array();
        for (float v : *at.border_thickness) b.push_real(v);
    }
    if (at.border_color) {
        ShortArray b;
        for (auto c : *at.border_color) b.rgb(c);
        l.key("BorderColor").raw(b.text());
    }
    if (at.background_color) rgb_value(l.key("BackgroundColor"), *at.background_color);
    if (at.baseline_shift) l.pair_real("BaselineShift", *at.baseline_shift);
    if (at.line_height) l.pair_real("LineHeight", *at.line_height);
    if (at.decoration_type) {
        static constexpr const char* k[] = {"/None", "/Underline", "/Overline", "/LineThrough"};
        // The mask keeps the index inside the four names.
        l.key("TextDecorationType").raw(k[static_cast<int>(*at.decoration_type) & 3]);
    }
    if (at.decoration_color) rgb_value(l.key("TextDecorationColor"), *at.decoration_color);
    if (at.decoration_thickness) l.pair_real("TextDecorationThickness", *at.decoration_thickness);
}

// The borders and fill of the table cell written last, and the layout
// dictionary written for them: a table's cells mostly share theirs, and a
// cell like the one before takes the same bytes. Kept only for the compact
// form, where a dictionary's bytes do not depend on its depth.
struct CellLayoutMemo {
    // False until the first keep(). Without it, the empty fields of a new memo would match a cell
    // that sets none of them, and empty text would be handed out.
    bool valid = false;
    std::optional<Sides4<BorderStyle>> style;
    std::optional<Sides4<float>> thickness;
    std::optional<Sides4<Rgb8>> color;
    std::optional<Rgb8> background;
    std::string text;

    // True when no layout attribute is set beyond those that matches() compares. One that is not
    // compared would let a cell take the bytes of a different one, so a new layout attribute has
    // to be added here and in has_layout.
    static bool cell_only(const TagAttributes& at) {
        return !at.placement && !at.bbox && !at.baseline_shift && !at.line_height && !at.decoration_type &&
               !at.decoration_color && !at.decoration_thickness;
    }
    bool matches(const TagAttributes& at) const {
        // Both sides must agree on having a value before the data is read. The floats are compared
        // by their bytes, so 0.0 and -0.0 count as different and the layout is simply written
        // again.
        const bool same_thickness = thickness.has_value() == at.border_thickness.has_value() &&
                                    (!thickness || std::memcmp(thickness->data(), at.border_thickness->data(),
                                                               sizeof(*thickness)) == 0);
        return valid && style == at.border_style && same_thickness && color == at.border_color &&
               background == at.background_color;
    }
    // Stores what the text was made from, so the caller has to fill memo.text for the same
    // attributes.
    void keep(const TagAttributes& at) {
        valid = true;
        style = at.border_style;
        thickness = at.border_thickness;
        color = at.border_color;
        background = at.background_color;
    }
};

// Has to name each attribute write_layout can write. One left out here would be lost on an element
// that sets nothing else.
bool has_layout(const TagAttributes& at) {
    return at.placement || at.bbox || at.border_style || at.border_thickness || at.border_color ||
           at.background_color || at.baseline_shift || at.line_height || at.decoration_type ||
           at.decoration_color || at.decoration_thickness;
}
bool has_table(const TagAttributes& at) {
    return at.scope || !at.headers.empty() || at.row_span || at.col_span || at.summary;
}

// The compact bytes of a cell's layout dictionary (cell_only), made again
// only when they differ from the last cell's.
const std::string& cell_layout(DocumentImpl& d, const TagAttributes& at, CellLayoutMemo& memo) {
    if (!memo.matches(at)) {
        memo.text.clear();
        Writer w(memo.text, false, &d.limits);
        {
            // The inner scope ends the dictionary before memo.text is used.
            Dict l = w.value().dict();
            write_layout(d, l, at);
        }
        memo.keep(at);
    }
    // The reference is to the memo's own string, which the next differing cell overwrites.
    return memo.text;
}

void write_attributes(DocumentImpl& d, Dict& el, const TagAttributes& at, CellLayoutMemo& memo) {
    bool layout = has_layout(at);
    bool list = at.list_numbering.has_value();
    bool table = has_table(at);
    // Leaves out the A key altogether rather than writing an empty array.
    if (!layout && !list && !table) return;
    Array a = el.key("A").array();
    if (layout) {
        // The memo holds compact bytes for borders and fill alone, so the readable form and any
        // other layout attribute are written directly.
        if (d.settings.readable || !CellLayoutMemo::cell_only(at)) {
            Dict l = a.item().dict();
            write_layout(d, l, at);
        } else {
            a.item().raw(cell_layout(d, at, memo));
        }
    }
    if (list) {
        Dict l = a.item().dict();
        l.pair_name("O", "List");
        l.pair_name("ListNumbering", numbering_name(*at.list_numbering));
    }
    if (table) {
        Dict t = a.item().dict();
        t.key("O").raw("/Table");
        if (at.scope) {
            static constexpr const char* k[] = {"/Both", "/Column", "/Row"};
            t.key("Scope").raw(k[static_cast<int>(*at.scope)]);
        }
        if (!at.headers.empty()) {
            Array h = t.key("Headers").array();
            for (const auto& id : at.headers) h.item().string(id);
        }
        if (at.row_span) t.pair("RowSpan", *at.row_span);
        if (at.col_span) t.pair("ColSpan", *at.col_span);
        if (at.summary) t.pair_text("Summary", *at.summary);
    }
}

// `next` has to come in as the index of the first child element in plan.elements. It moves along
// in step with the nodes, so the tree and the plan must still agree. An own_page of -1 matches no
// page.
void write_kids(DocumentImpl& d, Dict& el, const std::vector<TagNode>& nodes, const StructPlan& plan,
                std::size_t& next, int64_t own_page, const std::vector<std::vector<Ref>>& annots) {
    if (nodes.empty()) return;
    Array k = el.key("K").array();
    for (const auto& n : nodes) {
        if (n.element()) {
            // Elements are numbered in tree order: a child follows the
            // subtree of the one before.
            if (plan.elements[next].e != n.element())
                morla_utils::panic("the structure tree changed while written");
            k.push_ref(plan.elements[next].ref);
            // Jumps over the child's subtree: with a child at 5 whose end is 9, the next sibling
            // is at 9.
            next = plan.elements[next].end;
        } else if (auto* c = n.content()) {
            // A bare number is read against the Pg entry of the element, so content on another
            // page needs a dictionary that names its page.
            if (static_cast<int64_t>(c->surface) == own_page) {
                k.push(c->mcid);
            } else {
                Dict m = k.item().dict();
                m.pair_name("Type", "MCR");
                m.pair_ref("Pg", d.pages[c->surface].ref);
                m.pair("MCID", c->mcid);
            }
        } else {
            const auto& a = *n.annotation();
            Ref r = annots[a.page][a.index];
            // An annotation for which no object was written is left out here, as it is from the
            // parent tree.
            if (!r.valid()) continue;
            Dict o = k.item().dict();
            o.pair_name("Type", "OBJR");
            o.pair_ref("Pg", d.pages[a.page].ref);
            o.pair_ref("Obj", r);
        }
    }
}

// Appends pieces of a few bytes each through a buffer of its own, which
// goes to the string when full and at the end: an append each would cost
// more than the bytes.
class Pieces {
public:
    explicit Pieces(std::string& out) : out_(out) {}
    // The last bytes reach the string only here, so the string must not be read while a Pieces on
    // it is alive.
    ~Pieces() { flush(); }
    // A copy would write the same buffered bytes a second time.
    Pieces(const Pieces&) = delete;
    Pieces& operator=(const Pieces&) = delete;
    [[gnu::always_inline]] void put(std::string_view s) {
        if (s.size() > kRoom) {
            // Text larger than the buffer goes straight to the string, after the bytes already
            // waiting, so that the order holds.
            flush();
            out_.append(s);
            return;
        }
        room(s.size());
        std::memcpy(buf_ + n_, s.data(), s.size());
        n_ += s.size();
    }
    [[gnu::always_inline]] void put(char c) {
        room(1);
        buf_[n_++] = c;
    }
    [[gnu::always_inline]] void integer(int64_t v) {
        room(kIntRoom);
        // The longest 64-bit integer takes 20 characters with its sign, so 24 bytes are enough and
        // the result of to_chars needs no check.
        n_ = static_cast<std::size_t>(std::to_chars(buf_ + n_, buf_ + n_ + kIntRoom, v).ptr - buf_);
    }
    [[gnu::always_inline]] void ref(Ref r) {
        integer(r.num);
        put(std::string_view(" 0 R"));
    }
    // A literal string, as push_literal writes it in the compact form.
    void literal(std::string_view bytes) {
        for (char c : bytes)
            if (c == '(' || c == ')' || c == '\\' || c == '\n' || c == '\r') {
                // One byte that needs care sends the whole string through push_literal. The buffer
                // is emptied first because push_literal appends to the string directly.
                flush();
                push_literal(out_, bytes, false);
                return;
            }
        put('(');
        put(bytes);
        put(')');
    }

private:
    static constexpr std::size_t kRoom = 256, kIntRoom = 24;
    // Expects n to be at most kRoom, as flushing cannot make more room than that.
    void room(std::size_t n) {
        if (n_ + n > kRoom) flush();
    }
    void flush() {
        out_.append(buf_, n_);
        n_ = 0;
    }
    std::string& out_;
    char buf_[kRoom];
    std::size_t n_ = 0;
};

// The object of an element as the writers above make it in the compact
// form, when the element holds only what most hold (its type, parent and
// page, a cell's borders and fill, a list's numbering, a header's scope or
// a cell's headers and spans, and kids that are elements or content on its
// page): its pieces are appended, as the writers' calls cost far more than
// the bytes. False, with nothing written, for any other element.
bool write_plain_element(DocumentImpl& d, std::string& out, const StructPlan& plan, std::size_t i,
                         std::string_view type, CellLayoutMemo& memo) {
    using namespace std::string_view_literals;
    const StructPlan::Element& pe = plan.elements[i];
    const Tag& t = pe.e->tag;
    const TagAttributes& at = t.attrs;
    // These entries are text strings or ids, which the shortcut does not write. The refusals come
    // before anything is appended, so the caller can turn to the dictionary writers with nothing
    // to undo.
    if (d.settings.readable || t.id || (t.kind == TagKind::Hn && t.title) || at.lang || at.alt ||
        at.actual_text || at.expansion || at.summary)
        return false;
    const bool layout = has_layout(at);
    if (layout && !CellLayoutMemo::cell_only(at)) return false;
    const std::vector<TagNode>& kids = pe.e->children;
    // Annotations and content on another page need dictionaries of their own.
    for (const TagNode& n : kids)
        if (!n.element() && (!n.content() || static_cast<int64_t>(n.content()->surface) != pe.page))
            return false;
    Limits& limits = d.limits;
    // The layout's bytes are made before any piece goes out.
    const std::string* cell = layout ? &cell_layout(d, at, memo) : nullptr;
    // The caller hands in the same string again and again, and clearing it keeps its memory.
    out.clear();
    Pieces w(out);
    w.integer(pe.ref.num);
    // The type is one of the writer's own names, which need no escapes.
    w.put(" 0 obj\n<</Type /StructElem/S /"sv);
    // No Writer is at work here to notice the limits, so names, strings and arrays are measured by
    // hand. Without this, check_archival_limits would miss what the shortcut writes.
    if (limits.archival && type.size() > Limits::kMaxName) limits.name_too_long = true;
    w.put(type);
    w.put("/P "sv);
    w.ref(pe.parent);
    if (pe.page >= 0) {
        w.put("/Pg "sv);
        w.ref(d.pages[static_cast<std::size_t>(pe.page)].ref);
    }
    const bool list = at.list_numbering.has_value();
    const bool table = has_table(at);
    if (layout || list || table) {
        w.put("/A ["sv);
        if (cell) w.put(*cell);
        if (list) {
            // Items of the array are parted by one space, and there is one only when the layout
            // came before.
            if (layout) w.put(' ');
            w.put("<</O /List/ListNumbering /"sv);
            w.put(numbering_name(*at.list_numbering));
            w.put(">>"sv);
        }
        if (table) {
            if (layout || list) w.put(' ');
            w.put("<</O /Table"sv);
            if (at.scope) {
                static constexpr std::string_view k[] = {"/Scope /Both", "/Scope /Column", "/Scope /Row"};
                w.put(k[static_cast<int>(*at.scope)]);
            }
            if (!at.headers.empty()) {
                w.put("/Headers ["sv);
                for (std::size_t k = 0; k < at.headers.size(); ++k) {
                    if (k) w.put(' ');
                    if (limits.archival && at.headers[k].size() > Limits::kMaxString)
                        limits.string_too_long = true;
                    w.literal(at.headers[k]);
                }
                w.put(']');
                if (limits.strict && at.headers.size() > Limits::kMaxArray) limits.array_too_long = true;
            }
            if (at.row_span) {
                w.put("/RowSpan "sv);
                w.integer(*at.row_span);
            }
            if (at.col_span) {
                w.put("/ColSpan "sv);
                w.integer(*at.col_span);
            }
            w.put(">>"sv);
        }
        w.put(']');
    }
    if (!kids.empty()) {
        w.put("/K ["sv);
        // In the list the first child directly follows its parent. From there the index moves as
        // in write_kids, from the end of one subtree to the start of the next.
        std::size_t next = i + 1;
        for (std::size_t k = 0; k < kids.size(); ++k) {
            if (k) w.put(' ');
            if (const TagElement* e = kids[k].element()) {
                if (plan.elements[next].e != e)
                    morla_utils::panic("the structure tree changed while written");
                w.ref(plan.elements[next].ref);
                next = plan.elements[next].end;
            } else {
                w.integer(kids[k].content()->mcid);
            }
        }
        w.put(']');
        if (limits.strict && kids.size() > Limits::kMaxArray) limits.array_too_long = true;
    }
    w.put(">>\nendobj\n"sv);
    return true;
}

}  // namespace

// Returns an empty Ref when nothing was planned. `annots` is indexed by page and then by link,
// like the plan's annotation tables.
Ref write_struct_tree(DocumentImpl& d, const StructPlan& plan, const std::vector<std::vector<Ref>>& annots) {
    if (!plan.root.valid()) return {};
    // A map holds each type once and in sorted order, so the role map does not depend on where in
    // the tree a type first appeared.
    std::map<std::string, const char*> roles;
    std::vector<std::pair<std::string, Ref>> ids;
    const std::vector<TagNode>& top = d.tag_tree->children;

    // Elements: each child's position follows its parent's in `elements`.
    // Once an element's subtree is written its children are given back, so
    // that the tree shrinks while the objects that say it grow.
    std::vector<std::size_t> open;
    CellLayoutMemo memo;
    std::string plain;
    for (std::size_t i = 0; i < plan.elements.size(); ++i) {
        // With the ends 4, 3, 3 and 4 for elements 0 to 3, reaching element 3 closes 2 and then 1,
        // while 0 stays open.
        while (!open.empty() && plan.elements[open.back()].end <= i) {
            // Swapping with an empty vector gives the memory back, where clear() would keep it.
            // Inner elements go first, as their parents own them. The top-level vector is not
            // emptied here, since the document element still reads it below.
            std::vector<TagNode>().swap(plan.elements[open.back()].e->children);
            open.pop_back();
        }
        open.push_back(i);
        const auto& pe = plan.elements[i];
        const Tag& t = pe.e->tag;
        std::string type = struct_type_name(t);
        if (const char* role = role_of(t)) roles.emplace(type, role);
        if (t.id) ids.emplace_back(*t.id, pe.ref);
        // The memo is shared by both paths, so a layout made on one can serve the other. An
        // element the shortcut refuses falls through to the dictionary writers.
        if (struct_shortcuts && write_plain_element(d, plain, plan, i, type, memo)) {
            // Stores a copy, so that the buffer keeps its memory for the next element.
            d.put(pe.ref, std::string(plain));
            continue;
        }
        std::size_t next = i + 1;
        d.put_object(pe.ref, [&](Obj o) {
            Dict el = o.dict();
            el.key("Type").raw("/StructElem");
            el.pair_name("S", type);
            el.pair_ref("P", pe.parent);
            if (pe.page >= 0) el.pair_ref("Pg", d.pages[static_cast<std::size_t>(pe.page)].ref);
            if (t.id) el.key("ID").string(*t.id);
            if (t.kind == TagKind::Hn && t.title) el.pair_text("T", *t.title);
            if (t.attrs.lang) el.pair_text("Lang", *t.attrs.lang);
            if (t.attrs.alt) el.pair_text("Alt", *t.attrs.alt);
            if (t.attrs.actual_text) el.pair_text("ActualText", *t.attrs.actual_text);
            if (t.attrs.expansion) el.pair_text("E", *t.attrs.expansion);
            write_attributes(d, el, t.attrs, memo);
            write_kids(d, el, pe.e->children, plan, next, pe.page, annots);
        });
    }

    // The document element holds the top level; content straight under it
    // is referenced with its page.
    d.put_object(plan.document, [&](Obj o) {
        Dict el = o.dict();
        el.pair_name("Type", "StructElem");
        el.pair_name("S", "Document");
        el.pair_ref("P", plan.root);
        // The first element at the top level is the first in the list.
        std::size_t next = 0;
        write_kids(d, el, top, plan, next, -1, annots);
    });

    // Parent tree: a page's key gives the elements of its marked content by
    // identifier, an annotation's key its element.
    NumberEntries entries;
    for (std::size_t p = 0; p < d.pages.size(); ++p) {
        if (plan.page_key[p] < 0) continue;
        const auto& parents = plan.mcid_parent[p];
        // The reference stays good because the plan outlives the call of write_number_tree below.
        entries.push_back({plan.page_key[p], [&parents](Obj o) {
                               Array a = o.array();
                               // The position in the array is the content's identifier, so an
                               // unclaimed one needs a null to hold its place: with 1 unclaimed
                               // among 0 to 2, the array is a reference, null and a reference.
                               for (Ref r : parents) {
                                   if (r.valid())
                                       a.push_ref(r);
                                   else
                                       a.item().null();
                               }
                           }});
    }
    for (std::size_t p = 0; p < d.pages.size(); ++p)
        for (std::size_t i = 0; i < plan.annot_key[p].size(); ++i)
            if (plan.annot_key[p][i] >= 0 && annots[p][i].valid())
                entries.push_back({plan.annot_key[p][i], [r = plan.annot_parent[p][i]](Obj o) { o.ref(r); }});
    // A number tree needs ascending keys. Annotation keys were given out in tree order, which need
    // not be the page order they are collected in here.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Ref parent_tree = write_number_tree(d, entries);

    Ref id_tree;
    if (!ids.empty()) {
        // A name tree needs its keys in order too, and the ids were collected in tree order.
        std::sort(ids.begin(), ids.end());
        NameEntries named;
        named.reserve(ids.size());
        for (const auto& [id, ref] : ids) named.push_back({id, [r = ref](Obj o) { o.ref(r); }});
        id_tree = write_name_tree(d, named);
    }

    d.put_object(plan.root, [&](Obj o) {
        Dict r = o.dict();
        r.pair_name("Type", "StructTreeRoot");
        {
            Array k = r.key("K").array();
            k.push_ref(plan.document);
        }
        r.pair_ref("ParentTree", parent_tree);
        // The first key not yet used, for whoever adds entries to the parent tree later.
        r.pair("ParentTreeNextKey", plan.next_key);
        if (!roles.empty()) {
            Dict m = r.key("RoleMap").dict();
            for (const auto& [type, role] : roles) m.pair_name(type, role);
        }
        if (id_tree.valid()) r.pair_ref("IDTree", id_tree);
    });
    return plan.root;
}

}  // namespace detail

}  // namespace platform_pdf
