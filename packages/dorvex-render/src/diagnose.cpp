// The checks of a compiled document: the frame walk, the templates' notes
// and the warnings made from them.
#include "dorvex_render/diagnose.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/introspection/metadata.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_render::diagnose {

namespace frame = morla_library::layout::frame;
namespace fnd = morla_library::foundations;
using dorvex_core::Warning;
using fnd::Value;
using fnd::ValueKind;

namespace {

// Walks the laid-out frames of a document, measures text runs, shapes and images, and turns the
// measurements and the template's notes into warnings. walk_pages drives walk_frame, which carries
// the transform, page number and clip down through nested groups and tracks open artifacts,
// headings and equations in the shared Walk. A run goes either into check.texts or, when a fold is
// set, straight to TextChecks, which keeps just what a warning needs. Margins have to be set
// before runs are checked, because the overflow test reads them, and finish comes last since it
// gives its lists away.
constexpr double kRawPerPt = 127.0;

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

Affine compose(const Affine& a, const Affine& b) {
    // a after b.
    return {a.sx * b.sx + a.kx * b.ky, a.ky * b.sx + a.sy * b.ky,        a.sx * b.kx + a.kx * b.sy,
            a.ky * b.kx + a.sy * b.sy, a.sx * b.tx + a.kx * b.ty + a.tx, a.ky * b.tx + a.sy * b.ty + a.ty};
}

Affine of(const frame::Transform& t) {
    // The scale and skew parts are plain ratios; the translation is in raw units, so it can be
    // added to frame positions without conversion.
    return {t.sx.get(), t.ky.get(), t.kx.get(), t.sy.get(), t.tx.to_raw(), t.ty.to_raw()};
}

// Clamps both corners rather than the size. With a clip from 0 to 30, a box from 10 to 60 becomes
// 10 to 30, and one from 40 to 50 collapses to zero width at 30. A clipped-away part therefore
// can't count as overflow.
Rect clip_to(Rect r, const std::optional<Rect>& clip) {
    if (!clip) return r;
    const double x0 = std::clamp(r.x, clip->x, clip->x + clip->width);
    const double y0 = std::clamp(r.y, clip->y, clip->y + clip->height);
    const double x1 = std::clamp(r.x + r.width, clip->x, clip->x + clip->width);
    const double y1 = std::clamp(r.y + r.height, clip->y, clip->y + clip->height);
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

// Outline boxes of the glyphs seen so far, by font instance and glyph id:
// reading an outline costs far more than the rest of the walk, and a
// document uses few glyphs many times.
class BoundsCache {
public:
    struct Entry {
        // State 1 is kept apart from 0 so that a glyph without an outline, such as a space, is
        // asked for once and not again at each use.
        std::uint8_t state = 0;  // 0 unknown, 1 no outline, 2 known
        double y_min = 0, y_max = 0;
    };
    // The boxes of one font: a run looks its font up once.
    class Font {
    public:
        explicit Font(const morla_library::text::font::Font& font, std::vector<Entry>& entries)
            : font_(font), entries_(entries) {}
        // The reference points into the vector, which a later call may grow and move, so use it
        // before asking for the next glyph.
        const Entry& get(std::uint16_t glyph) {
            if (glyph >= entries_.size()) entries_.resize(std::size_t(glyph) + 1);
            Entry& e = entries_[glyph];
            if (e.state == 0) {
                const auto b = font_.glyph_bounds(glyph);
                e.state = b ? 2 : 1;
                if (b) {
                    e.y_min = b->y_min;
                    e.y_max = b->y_max;
                }
            }
            return e;
        }

    private:
        const morla_library::text::font::Font& font_;
        std::vector<Entry>& entries_;
    };
    Font of(const morla_library::text::font::Font& font) {
        // Keyed by the shaping face, not by the Font object's address, so Font objects that share
        // a face share their boxes.
        const void* key = font.shaping_face();
        if (key != last_key_) {
            last_key_ = key;
            // The pointer stays good while other fonts are added: an unordered_map may rehash, but
            // it does not move its elements.
            last_ = &fonts_[key];
        }
        return Font(font, *last_);
    }

private:
    std::unordered_map<const void*, std::vector<Entry>> fonts_;
    const void* last_key_ = nullptr;
    std::vector<Entry>* last_ = nullptr;
};

// Top and bottom are tested against the page edge, left and right against the margins. On a page
// 595 wide with a right margin of 70 and a tolerance of 1, a box may reach 526. Artifacts get
// default margins instead of the page's own. Page numbers start at 1; 0 or a page not yet recorded
// never overflows.
bool overflows(const DocumentCheck& check, double t, std::uint64_t page, const Rect& b, bool artifact) {
    if (page == 0 || page > check.page_sizes.size()) return false;
    const auto [pw, ph] = check.page_sizes[page - 1];
    const Margins m = page <= check.margins.size() && !artifact ? check.margins[page - 1] : Margins{};
    return b.x < m.left - t || b.x + b.width > pw - m.right + t || b.y < -t || b.y + b.height > ph + t;
}

// The warnings of text runs, taken one run at a time: a document of
// millions of runs need not keep a record of each. Reads the pages' sizes
// and margins as far as the runs have come.
class TextChecks {
public:
    // Both arguments are held by reference and must outlive this object. The check may still be
    // growing: a run needs just its own page's size and margins to be there when it is added.
    TextChecks(const DocumentCheck& check, const CheckLimits& limits) : check_(check), limits_(limits) {}

    void add(const TextFinding& f, std::string_view text) {
        if (overflows(check_, limits_.overflow_tolerance, f.page, f.bounds, f.in_artifact))
            overflows_.push_back(Warning::Overflow{std::string(text), f.page, f.bounds.x, f.bounds.y,
                                                   f.bounds.width, f.bounds.height});
        // Missing characters are counted over the whole document in order of first appearance, and
        // the warning carries the page of the first one.
        for (char32_t c : f.missing) {
            if (missing_.glyphs.empty()) missing_.page = f.page;
            auto it = std::find_if(missing_.glyphs.begin(), missing_.glyphs.end(),
                                   [&](const auto& p) { return p.first == c; });
            if (it == missing_.glyphs.end()) {
                missing_.glyphs.emplace_back(c, 1);
            } else {
                ++it->second;
            }
        }
        // Of equal sizes the earlier stays.
        const double floor = (f.in_equation ? limits_.min_math : limits_.min_text) - 1e-6;
        // Keeps the smallest offending size, equation or not. The 1e-6 taken off the limit stops a
        // size that rounding left a hair below it from being reported.
        if (f.size < floor && (!tiny_ || f.size < tiny_->size)) tiny_ = Warning::TinyText{f.page, f.size};
    }

    // The warnings in their order: overflow (texts, then boxes), missing
    // glyphs, tiny text, the notes', a large document.
    std::vector<Warning> finish(const std::vector<TemplateNote>& notes) && {
        // Moves the collected list out, so this can run once; the && on the method makes callers
        // give the object up.
        std::vector<Warning> out = std::move(overflows_);
        for (const BoxFinding& b : check_.boxes)
            if (overflows(check_, limits_.overflow_tolerance, b.page, b.bounds, b.in_artifact))
                out.push_back(Warning::Overflow{std::nullopt, b.page, b.bounds.x, b.bounds.y, b.bounds.width,
                                                b.bounds.height});
        if (!missing_.glyphs.empty()) out.push_back(std::move(missing_));
        if (tiny_) out.push_back(*tiny_);
        // Column groups, page margins and unrecognised notes match no branch here and give no
        // warning.
        for (const TemplateNote& note : notes) {
            if (const auto* s = std::get_if<ShrunkTableNote>(&note)) {
                out.push_back(Warning::ShrunkTable{s->from, s->to, s->landscape});
            } else if (const auto* o = std::get_if<TableOverflowNote>(&note)) {
                // The note has a position but no extent, hence the zero width and height.
                out.push_back(Warning::Overflow{std::nullopt, o->page, o->x, o->y, 0, 0});
            } else if (const auto* i = std::get_if<ImageScaledNote>(&note)) {
                out.push_back(Warning::ImageScaledToFit{i->name});
            }
        }
        const std::size_t pages = check_.page_sizes.size();
        // Exactly 500 pages gives no warning, 501 does.
        if (pages > 500) out.push_back(Warning::LargeDocument{pages});
        return out;
    }

private:
    const DocumentCheck& check_;
    const CheckLimits& limits_;
    std::vector<Warning> overflows_;
    Warning::MissingGlyph missing_;
    std::optional<Warning::TinyText> tiny_;
};

// State shared by the whole walk, not reset between pages: an element whose start tag is on one
// page and end tag on a later one stays open across them.
struct Walk {
    DocumentCheck check;
    BoundsCache bounds;
    // Open artifacts, headings and equations by location key.
    std::unordered_set<morla_utils::Hash128> open[3];
    // Where the runs go when they are not kept in `check.texts`.
    TextChecks* fold = nullptr;
};

// The transform t maps this frame's space to the page in raw units, while the clip and the
// measured boxes are in points on the page. Entries must be visited in order, since a tag decides
// how the items after it are marked.
void walk_frame(Walk& w, const frame::Frame& f, const Affine& t, std::uint64_t page,
                const std::optional<Rect>& clip) {
    for (const frame::FrameEntry& entry : f.entries()) {
        if (const auto* copies = entry.item.get_if<frame::RepeatItem>()) {
            // Held at (0, 0): the copies stand where they are.
            walk_frame(w, copies->expanded(), t, page, clip);
            continue;
        }
        Affine it = t;
        const double px = entry.pos.x.to_raw(), py = entry.pos.y.to_raw();
        // Moves the origin to the entry's position while keeping the scale and skew of t. A
        // position that comes out NaN or infinite is set to 0, so it can't spread into the items
        // below.
        it.tx = finite_or_zero(t.sx * px + t.kx * py + t.tx);
        it.ty = finite_or_zero(t.ky * px + t.sy * py + t.ty);
        const frame::FrameItem& item = entry.item;
        if (const auto* group = item.get_if<frame::GroupItem>()) {
            // The group's own transform applies first, then its position and the outer transform.
            const Affine child = compose(it, of(group->transform()));
            std::optional<Rect> next = clip;
            if (const auto& curve = group->clip()) {
                const auto box = curve->bbox();
                // The clip curve lies in the group's own space, so its box goes through the child
                // transform. A rotated clip is thus widened to its upright bounding box.
                const Rect r =
                    transformed_bounds(child, box.min.x.to_raw(), box.min.y.to_raw(),
                                       (box.max.x - box.min.x).to_raw(), (box.max.y - box.min.y).to_raw());
                // Nested clips intersect: the new box is cut down to the outer one before it is
                // handed on.
                next = clip ? clip_to(r, clip) : r;
            }
            walk_frame(w, group->frame, child, page, next);
        } else if (const auto* text = item.get_if<frame::TextItem>()) {
            TextFinding found;
            const auto& font = text->font();
            found.page = page;
            const double size = text->size().to_raw();
            // Turns font design units into raw units. At 10 pt (1270 raw) and 1000 units per em
            // the scale is 1.27, so a glyph top of 700 lies 889 raw, or 7 pt, above the baseline.
            const double scale = size / font.units_per_em();
            double width_em = 0;
            std::optional<double> top, bottom;
            found.glyph_count = text->glyphs.size();
            BoundsCache::Font boxes = w.bounds.of(font);
            for (const frame::Glyph& g : text->glyphs) {
                // Advances are in em: 2.5 em at 1270 raw gives a run 3175 raw, or 25 pt, wide.
                width_em += g.x_advance.get();
                const BoundsCache::Entry& b = boxes.get(g.id);
                if (b.state == 2) {
                    top = top ? std::max(*top, b.y_max) : b.y_max;
                    bottom = bottom ? std::min(*bottom, b.y_min) : b.y_min;
                }
                // Glyph 0 stands for a character the font lacks. Its range is cut to the text's
                // length, and each character in it is recorded.
                if (g.id == 0) {
                    const std::string_view s = text->text.view();
                    std::size_t i = std::min<std::size_t>(g.range.first, s.size());
                    const std::size_t end = std::min<std::size_t>(g.range.second, s.size());
                    while (i < end) {
                        std::size_t len = 1;
                        found.missing.push_back(morla_utils::utf8::decode(s, i, len));
                        // Steps by at least one byte, so the loop ends even if decoding reports a
                        // length of 0.
                        i += std::max<std::size_t>(len, 1);
                    }
                }
            }
            // A run without any outline, such as one of spaces, gets a box of zero height on the
            // baseline.
            const double hi = top ? *top * scale : 0, lo = bottom ? *bottom * scale : 0;
            // Font heights grow upwards and page coordinates downwards, so the box starts at -hi
            // from the baseline.
            found.bounds = clip_to(transformed_bounds(it, 0, -hi, width_em * size, hi - lo), clip);
            found.origin_x = it.tx / kRawPerPt;
            found.origin_y = it.ty / kRawPerPt;
            // The size as seen on the page, taken from how the transform stretches the vertical
            // axis. A 10 pt run in a group scaled by 0.5 counts as 5 pt; a quarter turn has sy 0
            // and ky 1 and leaves it at 10.
            found.size = text->size().to_pt() * std::hypot(it.ky, it.sy);
            found.in_artifact = !w.open[0].empty();
            found.in_heading = !w.open[1].empty();
            found.in_equation = !w.open[2].empty();
            // Other kinds of fill, such as gradients, leave has_color untouched.
            if (const auto* color = std::get_if<morla_library::visualize::Color>(&text->fill())) {
                const auto rgba = morla_library::visualize::color_to_rgba(*color).components();
                found.has_color = true;
                // Packs each component into one byte, the first ending up highest; 0.5 becomes
                // 128. The clamp keeps an out-of-range component from spilling into its neighbour.
                for (float c : rgba)
                    found.color =
                        (found.color << 8) | std::uint32_t(std::clamp(std::lround(c * 255.0), 0L, 255L));
            }
            // When folding, the finding is dropped after use, so its font family and text are not
            // filled in.
            if (w.fold) {
                w.fold->add(found, text->text.view());
            } else {
                found.font_family = font.info().family;
                found.text = std::string(text->text.view());
                w.check.texts.push_back(std::move(found));
            }
        } else if (item.get_if<frame::ShapeItem>()) {
            // The last count belongs to the current page, because walk_pages adds it before
            // walking the frame. Shapes in artifacts are left out.
            if (w.open[0].empty()) ++w.check.shape_counts.back();
        } else if (const auto* image = item.get_if<frame::ImageItem>()) {
            // Image boxes are kept even when runs are folded, since finish reads them at the end.
            w.check.boxes.push_back(
                {page,
                 clip_to(transformed_bounds(it, 0, 0, image->size.x.to_raw(), image->size.y.to_raw()), clip),
                 !w.open[0].empty()});
        } else if (const auto* tag = item.get_if<morla_library::introspection::tag::Tag>()) {
            const morla_utils::Hash128 key = tag->location().hash();
            if (tag->kind() == morla_library::introspection::tag::Tag::Kind::Start) {
                if (!tag->elem()) continue;
                if (tag->elem()->is<morla_library::pdf::ArtifactElem>())
                    w.open[0].insert(key);
                else if (tag->elem()->is<morla_library::model::heading::HeadingElem>())
                    w.open[1].insert(key);
                else if (tag->elem()->is<morla_library::math::equation::EquationElem>())
                    w.open[2].insert(key);
            } else {
                // An end tag brings just its key, so the sets are tried in turn until one held it.
                // Ends of elements that were not tracked change nothing.
                for (auto& set : w.open)
                    if (set.erase(key)) break;
            }
        }
    }
}

// Guards the cast, which is undefined for values that don't fit. NaN, zero and negatives give 0,
// which the page checks reject; 3.9 gives 3; values of 2^64 and above give the largest integer.
std::uint64_t to_page(double v) {
    if (!(v > 0)) return 0;
    if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

bool dict_bool(const fnd::dict::Dict& d, std::string_view key) {
    const Value* v = d.get(key);
    return v && v->is(ValueKind::Bool) && v->as_bool();
}

}  // namespace

// Maps the four corners and takes their extremes, so the result is upright even under rotation. A
// box of 1270 by 254 raw is 10 by 2 pt, and after a quarter turn 2 by 10. Products that are not
// finite count as 0.
Rect transformed_bounds(const Affine& t, double x, double y, double w, double h) {
    auto mul = [](double a, double b) { return finite_or_zero(a * b); };
    auto add = [](double a, double b, double c) {
        const double s = a + b + c;
        return std::isnan(s) ? 0.0 : s;
    };
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    const double xs[2] = {x, x + w}, ys[2] = {y, y + h};
    for (double cx : xs) {
        for (double cy : ys) {
            const double px = add(mul(t.sx, cx), mul(t.kx, cy), t.tx) / kRawPerPt;
            const double py = add(mul(t.ky, cx), mul(t.sy, cy), t.ty) / kRawPerPt;
            min_x = std::min(min_x, px);
            max_x = std::max(max_x, px);
            min_y = std::min(min_y, py);
            max_y = std::max(max_y, py);
        }
    }
    return {min_x, min_y, max_x - min_x, max_y - min_y};
}

namespace {

void walk_pages(Walk& w, const morla_layout::pages::PagedDocument& document) {
    std::uint64_t number = 0;
    for (const morla_layout::pages::Page& page : document.pages) {
        ++number;
        // Size and shape count go in before the walk: walk_frame counts into the last entry, and a
        // folded run is tested against this page's size at once.
        w.check.page_sizes.emplace_back(page.frame.width().to_pt(), page.frame.height().to_pt());
        w.check.shape_counts.push_back(0);
        walk_frame(w, page.frame, Affine{}, number, std::nullopt);
    }
}

// Pages without a note keep default margins. If two notes name the same page, the later one wins;
// page numbers outside the document are ignored.
void set_margins(DocumentCheck& check, std::size_t pages, const std::vector<TemplateNote>& notes) {
    check.margins.assign(pages, Margins{});
    for (const TemplateNote& note : notes)
        if (const auto* m = std::get_if<PageMarginsNote>(&note))
            if (m->page >= 1 && m->page <= pages) check.margins[m->page - 1] = m->margins;
}

}  // namespace

// Keeps the runs and sets neither margins nor warnings; add_warnings does that afterwards.
DocumentCheck walk_document(const morla_layout::pages::PagedDocument& document) {
    Walk w;
    walk_pages(w, document);
    return std::move(w.check);
}

std::optional<std::string> dict_string(const fnd::dict::Dict& dict, std::string_view key) {
    const Value* v = dict.get(key);
    if (!v || !v->is(ValueKind::Str)) return std::nullopt;
    return std::string(v->as_str().view());
}

// Plain numbers pass through unchanged and lengths become points, so 254 raw gives 2. A length
// with an em part is refused, since its size depends on a font size that isn't known here.
std::optional<double> dict_number_pt(const fnd::dict::Dict& dict, std::string_view key) {
    const Value* v = dict.get(key);
    if (!v) return std::nullopt;
    if (v->is(ValueKind::Int)) return double(v->as_int());
    if (v->is(ValueKind::Float)) return v->as_float();
    if (v->is(ValueKind::Length) && v->as_length().em.is_zero())
        return v->as_length().abs.to_raw() / kRawPerPt;
    return std::nullopt;
}

// Gives nothing only when the element is not metadata. Metadata that can't be read becomes an
// UnrecognisedNote holding the value's printed form, so it isn't lost silently.
std::optional<TemplateNote> decode_template_note(const fnd::content::Content& elem) {
    const auto* meta = elem.to_packed<morla_library::introspection::metadata::MetadataElem>();
    if (!meta) return std::nullopt;
    const Value& value = meta->value;
    auto unrecognised = [&](std::string kind) -> TemplateNote {
        return UnrecognisedNote{std::move(kind), std::string(fnd::repr::value_repr(value).view())};
    };
    if (!value.is(ValueKind::Dict)) return unrecognised({});
    const fnd::dict::Dict& d = value.as_dict();
    const std::optional<std::string> kind = dict_string(d, "kind");
    if (!kind) return unrecognised({});
    if (*kind == "table-overflow") {
        auto page = dict_number_pt(d, "page"), x = dict_number_pt(d, "x"), y = dict_number_pt(d, "y");
        if (page && x && y) return TableOverflowNote{to_page(*page), *x, *y};
    } else if (*kind == "column-groups") {
        const Value* groups = d.get("groups");
        if (groups && groups->is(ValueKind::Array)) {
            ColumnGroupsNote note;
            bool ok = true;
            for (const Value& g : groups->as_array()) {
                // Each group must be a pair of integers. One bad entry rejects the whole note, and
                // the pairs read so far are dropped.
                if (!g.is(ValueKind::Array) || g.as_array().size() != 2 ||
                    !g.as_array()[0].is(ValueKind::Int) || !g.as_array()[1].is(ValueKind::Int)) {
                    ok = false;
                    break;
                }
                note.groups.emplace_back(g.as_array()[0].as_int(), g.as_array()[1].as_int());
            }
            note.landscape = dict_bool(d, "landscape");
            if (ok) return note;
        }
    } else if (*kind == "shrunk-table") {
        auto from = dict_number_pt(d, "from"), to = dict_number_pt(d, "to");
        if (from && to) return ShrunkTableNote{*from, *to, dict_bool(d, "landscape")};
    } else if (*kind == "image-scaled") {
        if (auto name = dict_string(d, "name")) return ImageScaledNote{std::move(*name)};
    } else if (*kind == "page-margins") {
        auto page = dict_number_pt(d, "page"), top = dict_number_pt(d, "top"),
             right = dict_number_pt(d, "right"), bottom = dict_number_pt(d, "bottom"),
             left = dict_number_pt(d, "left");
        if (page && top && right && bottom && left)
            return PageMarginsNote{to_page(*page), {*top, *right, *bottom, *left}};
    }
    // Reached by unknown kinds and also by known ones with a missing or mistyped field.
    return unrecognised(*kind);
}

std::vector<TemplateNote> query_template_notes(const morla_layout::pages::PagedDocument& document) {
    std::vector<TemplateNote> notes;
    if (!document.introspector) return notes;
    const auto selector = fnd::selector::Selector::label(fnd::label::label_from_str("dvx-warning"));
    for (const fnd::content::Content& elem : document.introspector->query(selector))
        if (auto note = decode_template_note(elem)) notes.push_back(std::move(*note));
    return notes;
}

// Repeats just the overflow test with another tolerance. It needs a check that kept its runs: one
// from collect_template_warnings has no texts, so only its boxes are tested.
std::vector<Warning> overflow_warnings(const DocumentCheck& check, double t) {
    std::vector<Warning> out;
    for (const TextFinding& f : check.texts)
        if (overflows(check, t, f.page, f.bounds, f.in_artifact))
            out.push_back(
                Warning::Overflow{f.text, f.page, f.bounds.x, f.bounds.y, f.bounds.width, f.bounds.height});
    for (const BoxFinding& b : check.boxes)
        if (overflows(check, t, b.page, b.bounds, b.in_artifact))
            out.push_back(Warning::Overflow{std::nullopt, b.page, b.bounds.x, b.bounds.y, b.bounds.width,
                                            b.bounds.height});
    return out;
}

void add_warnings(DocumentCheck& check, const std::vector<TemplateNote>& notes, const CheckLimits& limits) {
    // Must come before the runs are added, as each is tested against its page's margins on the way
    // in.
    set_margins(check, check.page_sizes.size(), notes);
    TextChecks texts(check, limits);
    for (const TextFinding& f : check.texts) texts.add(f, f.text);
    check.warnings = std::move(texts).finish(notes);
}

DocumentCheck collect_template_warnings(const morla_layout::pages::PagedDocument& document,
                                        const CheckLimits& limits) {
    const std::vector<TemplateNote> notes = query_template_notes(document);
    Walk w;
    // The page count comes from the document because page_sizes is still empty here, and the
    // margins must be ready before the first run is folded.
    set_margins(w.check, document.pages.size(), notes);
    TextChecks texts(w.check, limits);
    w.fold = &texts;
    walk_pages(w, document);
    // texts refers to w.check, so the warnings are finished before the check is moved out.
    w.check.warnings = std::move(texts).finish(notes);
    return std::move(w.check);
}

}  // namespace dorvex_render::diagnose
