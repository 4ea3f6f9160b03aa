// The developer form of math items.
#include "morla_library/math/ir/debug.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::math::ir {

namespace {

// Turns a tree of math items into indented text, one line per item and parents before their
// children. math_ir_debug builds one Printer, whose item() writes the indent, the label and the
// line from head(), then lets children() call item() again one level deeper. For components,
// head() adds the words of payload() between the kind name and the shared properties. The output
// string and the table of location numbers are shared by the whole walk, so the numbers follow
// print order. The name tables are indexed by enum value and must keep the order of their enums.
constexpr const char* kKindNames[] = {
    "group", "lines",   "radical", "fenced", "fraction",       "skewed-fraction",
    "table", "scripts", "accent",  "cancel", "line",           "primes",
    "text",  "number",  "glyph",   "box",    "mathml-element", "external"};
// Indexed by the size level of a component's properties without a bounds check, so a new level
// needs its name at the matching place.
constexpr const char* kSizeNames[] = {"script-script", "script", "text", "display"};
// Indexed by a table's align value; payload() checks that it is below 3 first and prints "?" for
// anything else.
constexpr const char* kAlignNames[] = {"left", "center", "right"};

// At most two decimals, no trailing zeros.
std::string num(double v) {
    // Infinities and NaN have no decimal form to trim, so they print as plain zero.
    if (!std::isfinite(v)) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s(buf);
    while (s.back() == '0') s.pop_back();
    // The trimming loop stops at the point at the latest, so zeros of the whole part survive:
    // "100.00" becomes "100." and then "100", while "1.50" becomes "1.5".
    if (s.back() == '.') s.pop_back();
    // A small negative value rounds to a signed zero: -0.001 gives "-0.00", trimmed to "-0".
    // Dropping the sign keeps dumps equal when only rounding noise differs.
    if (s == "-0") s = "0";
    return s;
}

// A ratio (1 = 100 %), an absolute part in raw units and an em part.
std::string size_text(double ratio, double abs, double em) {
    // Parts that are exactly zero are skipped and the rest joined with plus signs: ratio 0.5, no
    // absolute part and 1 em give "50%+1em".
    std::string out;
    auto part = [&](std::string p) {
        if (!out.empty()) out += '+';
        out += p;
    };
    if (ratio != 0.0) part(num(ratio * 100.0) + "%");
    // The absolute part arrives in the raw units of layout::Abs and has to go through to_pt before
    // it is printed.
    if (abs != 0.0) part(num(layout::Abs::raw(abs).to_pt()) + "pt");
    if (em != 0.0) part(num(em) + "em");
    // With all three parts zero the string would be empty, which would leave a bare "acc=" or
    // "font=" in the dump.
    return out.empty() ? "0pt" : out;
}

// Names a space only if it equals one of the constants exactly. A value that is merely close
// prints as a number of ems, so a difference from the standard space stays visible.
std::string space_text(double em) {
    if (em == kThinSpace) return "thin";
    if (em == kMediumSpace) return "med";
    if (em == kThickSpace) return "thick";
    return num(em) + "em";
}

// Writes the state, then the sizes in a fixed order, with the optional ones left out. A single
// stretch with an accumulated ratio of 1, a short fall of 0.1 and the explicit flag reads
// "single(acc=100%, short=0.1em, explicit)".
std::string stretch_text(const GlyphStretch& s) {
    std::string out;
    // Callers filter with plain_none first, so a state of None gets here only with the explicit
    // flag set, and the fixed text is right.
    if (s.state == GlyphStretch::State::None) return "none(explicit)";
    out = s.state == GlyphStretch::State::Single ? "single(" : "composed(";
    out += "acc=" + size_text(s.accumulated.ratio, s.accumulated.abs, 0.0);
    // The target is printed for composed stretches only; a single one shows just what it has
    // accumulated.
    if (s.state == GlyphStretch::State::Composed)
        out += ", target=" + size_text(s.target.ratio, s.target.abs, 0.0);
    // A requested size carries an em part besides the ratio and the absolute length, unlike the
    // accumulated and target sizes, which pass 0 for it.
    if (s.requested_size)
        out += ", req=" + size_text(s.requested_size->rel.get(), s.requested_size->abs.abs.to_raw(),
                                    s.requested_size->abs.em.get());
    out += ", short=" + num(s.short_fall) + "em";
    if (s.explicit_) out += ", explicit";
    return out + ")";
}

// Tells an untouched stretch, which the dump omits, from one set to None on purpose, which it
// shows. write_delimiter_stretch produces the second kind for the horizontal axis.
bool plain_none(const GlyphStretch& s) noexcept {
    return s.state == GlyphStretch::State::None && !s.explicit_;
}

// Escapes quotes, backslashes and line feeds, so a text with a line feed still takes one line of
// the dump. Other bytes are copied as they are; working by byte is fine for UTF-8, whose
// multi-byte sequences hold no ASCII bytes.
void quoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    out += '"';
}

// Keeps references to the position callback and the output string, so both must outlive it. A new
// Printer starts counting locations from 1 again.
class Printer {
public:
    Printer(const SpanPosition& position, std::string& out) : position_(position), out_(out) {}

    // The line is finished before the children are visited, so a parent gets its location number
    // before its descendants do. Depth counts levels of two spaces, so depth 3 indents by six.
    void item(const MathItem& it, std::size_t depth, std::string_view label) {
        out_.append(depth * 2, ' ');
        if (!label.empty()) {
            out_ += label;
            out_ += ": ";
        }
        head(it);
        out_ += '\n';
        children(it, depth + 1);
    }

private:
    // Replaces location hashes by small numbers in order of first sight. The size is read before
    // the insertion, so the first location gets 1 and the next new one 2; a known key leaves the
    // map alone and returns its old number. Items with equal locations can thus be matched by eye.
    std::size_t loc_number(const Location& loc) {
        const auto key = std::pair(loc.hash().lo, loc.hash().hi);
        return locs_.try_emplace(key, locs_.size() + 1).first->second;
    }
    // Puts the separating space in front, so a line never ends in a blank and callers need not
    // know whether more words follow.
    void word(std::string_view w) {
        out_ += ' ';
        out_ += w;
    }

    // Items that are not components are written in full inside the switch and return there. Only
    // components go on to the kind name and the properties below it.
    void head(const MathItem& it) {
        switch (it.variant()) {
            case MathItemVariant::Spacing: {
                const auto& s = *it.get_if<SpacingPayload>();
                out_ += "spacing ";
                // The amount may mix absolute and em parts, so 2pt plus 1em prints "2pt+1em"; the
                // font size on the same line lets a reader work out the em part.
                out_ += size_text(0.0, s.amount.abs.to_raw(), s.amount.em.get());
                if (s.weak) word("weak");
                word("font=" + size_text(0.0, s.font_size, 0.0));
                return;
            }
            case MathItemVariant::Space:
                out_ += "space";
                return;
            case MathItemVariant::Tag: {
                // The variant was checked by the switch, so the pointer from get_if is used
                // without a null test.
                const auto& t = *it.get_if<TagPayload>()->tag;
                out_ += "tag ";
                out_ += t.kind() == introspection::tag::Tag::Kind::Start ? "start" : "end";
                word("loc#" + std::to_string(loc_number(t.location())));
                return;
            }
            case MathItemVariant::Linebreak:
                out_ += "linebreak";
                return;
            case MathItemVariant::AlignPoint:
                out_ += "align-point";
                return;
            case MathItemVariant::Component:
                // Leaves the switch to reach the code for components after it.
                break;
        }
        out_ += kKindNames[static_cast<std::size_t>(it.kind())];
        payload(it);
        const MathItemProps& p = it.props();
        // The class is optional, and an item without one prints no class word, which differs from
        // an item whose class is named.
        if (p.class_)
            word(std::string("class=") + std::string(foundations::enums::math_class_name(*p.class_)));
        word(std::string("size=") + kSizeNames[static_cast<std::size_t>(p.size)]);
        if (p.cramped) word("cramped");
        // LimitsMode::Never gets no word, so a missing limits word can be read as that mode.
        if (p.limits == LimitsMode::Display) word("limits=display");
        if (p.limits == LimitsMode::Always) word("limits=always");
        if (p.has_left_space()) word("lspace=" + space_text(p.left_space));
        if (p.has_right_space()) word("rspace=" + space_text(p.right_space));
        if (p.suppress_left_space) word("suppress-left");
        if (p.keeps_spaces) word("keeps-spaces");
        if (p.transparent) word("transparent");
        // glyph() is null for the other kinds, so the stretch words appear on glyphs only.
        if (const GlyphItem* g = it.glyph()) {
            if (!plain_none(g->horizontal_stretch)) word("h=" + stretch_text(g->horizontal_stretch));
            if (!plain_none(g->vertical_stretch)) word("v=" + stretch_text(g->vertical_stretch));
        }
        // Styles may be null, and features matter only where text is shaped, so containers do not
        // repeat the features that their leaves would show.
        if (it.styles() &&
            (it.glyph() || it.is_kind(ComponentKind::Text) || it.is_kind(ComponentKind::Number)))
            features(*it.styles());
        // A position needs both an attached span and a callback that is set. The callback may also
        // return an empty string to leave the position out.
        if (!p.span.is_detached() && position_) {
            const std::string at = position_(p.span);
            if (!at.empty()) word("@" + at);
        }
    }

    // The features a leaf is shaped with beyond the defaults (an accent's
    // base drops the dots of i and j this way).
    void features(const StyleChain& styles) {
        const text::FontFeatures list = text::custom_features_from_styles(styles);
        if (list.empty()) return;
        std::string out = "features=";
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0) out += ',';
            // The tag is appended with its length, as it need not end in a zero byte.
            out.append(list[i].tag.data(), list[i].tag.size());
            // A value of 1 means simply switched on and is implied: "dtls" with 1 and "ssty" with
            // 2 print as "features=dtls,ssty:2".
            if (list[i].value != 1) out += ':' + std::to_string(list[i].value);
        }
        word(out);
    }

    // Adds the details specific to a kind; nested items are left to children(). Each case must
    // name the alternative that its kind holds, since std::get throws on a mismatch. Kinds with
    // nothing to add end in the default.
    void payload(const MathItem& it) {
        const MathPayload& pl = it.payload();
        switch (it.kind()) {
            case ComponentKind::Lines:
                if (std::get<LinesPayload>(pl).text_lines) word("text-lines");
                break;
            case ComponentKind::Fenced:
                if (std::get<std::unique_ptr<FencedPayload>>(pl)->axis) word("axis");
                break;
            case ComponentKind::Fraction:
                word(std::get<std::unique_ptr<FractionPayload>>(pl)->line ? "line" : "no-line");
                break;
            case ComponentKind::Table: {
                const auto& t = *std::get<std::unique_ptr<TablePayload>>(pl);
                // The column count is taken from the first row, and a table without rows counts 0
                // columns instead of reading a row that is not there. Two rows of three cells
                // print "2x3".
                const std::size_t cols = t.cells.empty() ? 0 : t.cells.front().size();
                word(std::to_string(t.cells.size()) + "x" + std::to_string(cols));
                word(std::string("align=") + (t.align < 3 ? kAlignNames[t.align] : "?"));
                word("alt=" + std::to_string(t.alternation));
                // Either part of a gap is enough to print it; a gap of zero in both is left out.
                if (t.gaps.column_ratio != 0.0 || t.gaps.column_abs != 0.0)
                    word("column-gap=" + size_text(t.gaps.column_ratio, t.gaps.column_abs, 0.0));
                if (t.gaps.row_ratio != 0.0 || t.gaps.row_abs != 0.0)
                    word("row-gap=" + size_text(t.gaps.row_ratio, t.gaps.row_abs, 0.0));
                if (t.augment) augment(*t.augment);
                break;
            }
            case ComponentKind::Accent: {
                const auto& a = *std::get<std::unique_ptr<AccentPayload>>(pl);
                word(a.position == 0 ? "above" : "below");
                if (a.dotless) word("dotless");
                if (a.delimiter) word("delimiter");
                break;
            }
            case ComponentKind::Cancel: {
                const auto& c = *std::get<std::unique_ptr<CancelPayload>>(pl);
                // The length keeps its ratio apart from the absolute part, whose em share
                // resolve_cancel has already turned into a length. Ratio 1 and 3pt print
                // "100%+3pt".
                word("length=" + size_text(c.length_ratio, c.length_abs.to_raw(), 0.0));
                stroke(c.stroke);
                // Three cases: no word when get_if yields null, degrees for a fixed angle, and
                // "function" for the remaining alternative, which cannot be written as a number.
                if (const auto* angle = c.angle.get_if()) {
                    const auto* a = std::get_if<layout::Angle>(angle);
                    word(a ? "angle=" + num(a->to_deg()) + "deg" : std::string("angle=function"));
                }
                if (c.inverted) word("inverted");
                if (c.cross) word("cross");
                break;
            }
            case ComponentKind::Line:
                word(std::get<std::unique_ptr<LinePayload>>(pl)->position == 0 ? "above" : "below");
                break;
            case ComponentKind::Primes:
                word(std::to_string(std::get<std::unique_ptr<PrimesPayload>>(pl)->count));
                break;
            case ComponentKind::Text: {
                const auto& t = std::get<TextPayload>(pl);
                // quoted() appends straight to the output, so the separating space that word()
                // would add is written by hand.
                out_ += ' ';
                quoted(out_, t.text.view());
                word("loc#" + std::to_string(loc_number(t.location)));
                break;
            }
            case ComponentKind::Number:
                out_ += ' ';
                quoted(out_, std::get<NumberPayload>(pl).text.view());
                break;
            case ComponentKind::Glyph: {
                const GlyphItem& g = *it.glyph();
                out_ += ' ';
                quoted(out_, g.text.view());
                // The code points follow the quoted text, so characters that look alike or are
                // invisible, such as variation selectors, can be told apart.
                const std::string_view text = g.text.view();
                for (std::size_t i = 0; i < text.size();) {
                    std::size_t len = 0;
                    const char32_t c = morla_utils::utf8::decode(text, i, len);
                    // The longest code point, U+10FFFF, needs nine characters with the leading
                    // space plus the closing zero, which fits in 16.
                    char buf[16];
                    std::snprintf(buf, sizeof buf, " U+%04X", static_cast<unsigned>(c));
                    out_ += buf;
                    // Moves on by one byte if the decoder reports no length, so the loop always
                    // ends.
                    i += len ? len : 1;
                }
                if (g.mid != 2) word("mid=" + std::to_string(g.mid));
                if (g.flac) word("flac");
                break;
            }
            case ComponentKind::Box:
                word("loc#" + std::to_string(loc_number(std::get<BoxPayload>(pl).location)));
                break;
            case ComponentKind::External:
                word("loc#" + std::to_string(loc_number(std::get<ExternalPayload>(pl).location)));
                break;
            default:
                break;
        }
    }

    // The parts of a drawn line that differ from a plain one, the paint
    // always.
    void stroke(const visualize::FixedStroke& s) {
        word("thickness=" + size_text(0.0, s.thickness.to_raw(), 0.0));
        word("paint=" + std::string(visualize::paint_repr(s.paint).view()));
        if (s.cap != visualize::LineCap::Butt) word("cap=" + std::string(visualize::line_cap_name(s.cap)));
        if (s.join != visualize::LineJoin::Miter)
            word("join=" + std::string(visualize::line_join_name(s.join)));
        if (s.dash) word("dashed");
        if (s.miter_limit != 4.0) word("miter-limit=" + num(s.miter_limit));
    }

    // The lines of a matrix: offsets in order, the stroke as given.
    void augment(const matrix::Augment& a) {
        // Joins with commas and no trailing one: offsets 1 and 3 give "1,3". Callers skip empty
        // lists, so no bare "hline=" is written.
        auto offsets = [](const matrix::AugmentOffsets& o) {
            std::string out;
            for (const std::int64_t v : o.view()) out += (out.empty() ? "" : ",") + std::to_string(v);
            return out;
        };
        if (!a.hline.empty()) word("hline=" + offsets(a.hline));
        if (!a.vline.empty()) word("vline=" + offsets(a.vline));
        if (a.stroke) word("augment-stroke=" + visualize::stroke_repr(*a.stroke));
    }

    // A missing optional part writes no line at all, so a radical without an index shows only its
    // radicand and sign.
    void opt(const std::optional<MathItem>& it, std::size_t depth, std::string_view label) {
        if (it) item(*it, depth, label);
    }

    // Expects the depth already raised by item(). A kind that gains nested items needs a case
    // here, since kinds not listed end silently in the default and are shown as leaves.
    void children(const MathItem& it, std::size_t depth) {
        // Only components have a kind and a payload to look into; spacing, tags and the like end
        // here.
        if (!it.is_component()) return;
        const MathPayload& pl = it.payload();
        switch (it.kind()) {
            case ComponentKind::Group:
                for (const MathItem& c : std::get<GroupPayload>(pl).items) item(c, depth, "");
                break;
            case ComponentKind::Lines: {
                // Labels count rows and columns from 0, so the second cell of the first row is
                // "r0c1".
                const auto& rows = std::get<LinesPayload>(pl).rows;
                for (std::size_t r = 0; r < rows.size(); ++r)
                    for (std::size_t c = 0; c < rows[r].size(); ++c)
                        item(rows[r][c], depth, "r" + std::to_string(r) + "c" + std::to_string(c));
                break;
            }
            case ComponentKind::Radical: {
                const auto& p = *std::get<std::unique_ptr<RadicalPayload>>(pl);
                item(p.radicand, depth, "radicand");
                item(p.sign, depth, "sign");
                opt(p.index, depth, "index");
                break;
            }
            case ComponentKind::Fenced: {
                const auto& p = *std::get<std::unique_ptr<FencedPayload>>(pl);
                opt(p.open, depth, "open");
                opt(p.close, depth, "close");
                // The body is either owned by the fence or a place in a list shared with others. A
                // shared body prints under whichever fence refers to it, so the same list may
                // yield bodies for several fences.
                if (const auto* b = std::get_if<MathItem>(&p.body)) {
                    item(*b, depth, "body");
                } else {
                    const auto& s = std::get<SharedBody>(p.body);
                    // The index is checked against the current length of the shared list, because
                    // the list is emptied once its last strong reference goes. Without that check
                    // the read would run past the end; with it the body line is just left out.
                    if (s.index < s.list.get().items.size()) item(s.list.get().items[s.index], depth, "body");
                }
                break;
            }
            case ComponentKind::Fraction: {
                const auto& p = *std::get<std::unique_ptr<FractionPayload>>(pl);
                item(p.numerator, depth, "num");
                item(p.denominator, depth, "denom");
                break;
            }
            case ComponentKind::SkewedFraction: {
                const auto& p = *std::get<std::unique_ptr<SkewedFractionPayload>>(pl);
                item(p.numerator, depth, "num");
                item(p.denominator, depth, "denom");
                item(p.slash, depth, "slash");
                break;
            }
            case ComponentKind::Table: {
                // A cell holds a list of items, hence the third number: "r1c0p2" is the third part
                // of the first cell in the second row. An empty cell prints no line.
                const auto& cells = std::get<std::unique_ptr<TablePayload>>(pl)->cells;
                for (std::size_t r = 0; r < cells.size(); ++r)
                    for (std::size_t c = 0; c < cells[r].size(); ++c)
                        for (std::size_t k = 0; k < cells[r][c].size(); ++k)
                            item(cells[r][c][k], depth,
                                 "r" + std::to_string(r) + "c" + std::to_string(c) + "p" + std::to_string(k));
                break;
            }
            case ComponentKind::Scripts: {
                // The base comes first and the attachments follow in a fixed order, so two dumps
                // can be compared line by line.
                const auto& p = *std::get<std::unique_ptr<ScriptsPayload>>(pl);
                item(p.base, depth, "base");
                opt(p.t, depth, "t");
                opt(p.b, depth, "b");
                opt(p.tl, depth, "tl");
                opt(p.bl, depth, "bl");
                opt(p.tr, depth, "tr");
                opt(p.br, depth, "br");
                break;
            }
            case ComponentKind::Accent: {
                const auto& p = *std::get<std::unique_ptr<AccentPayload>>(pl);
                item(p.base, depth, "base");
                item(p.accent, depth, "accent");
                break;
            }
            case ComponentKind::Cancel:
                item(std::get<std::unique_ptr<CancelPayload>>(pl)->body, depth, "body");
                break;
            case ComponentKind::Line:
                item(std::get<std::unique_ptr<LinePayload>>(pl)->body, depth, "body");
                break;
            case ComponentKind::MathmlElement:
                opt(std::get<std::unique_ptr<MathmlPayload>>(pl)->body, depth, "body");
                break;
            default:
                break;
        }
    }

    const SpanPosition& position_;
    std::string& out_;
    // Keyed by both halves of the location hash; the value is the number shown after "loc#".
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> locs_;
};

}  // namespace

// The indent is a depth, not a count of blanks: 2 puts the root four spaces in. The root has no
// label, and the result ends in a newline.
std::string math_ir_debug(const MathItem& root, const SpanPosition& position, std::size_t indent) {
    std::string out;
    Printer(position, out).item(root, indent, "");
    return out;
}

}  // namespace morla_library::math::ir
