// Raw highlighting: the working lines of a raw text (tabs expanded), the
// choice of highlighter (the typesetting language's own source, a syntax
// definition, or none), and the styled pieces of each line.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/foundations.hpp"
#include "morla_library/foundations/str/str_unicode.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_syntax/highlight.hpp"
#include "morla_syntax/lexer.hpp"
#include "morla_syntax/linked.hpp"
#include "morla_syntax/parser.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::text::raw {

namespace {

namespace fnd = foundations;
namespace ph = platform_highlight;
using fnd::content::content_new;
using fnd::styles::StyleChain;
using morla_utils::CowVec;

// Tab stops further apart than this are taken as this far apart, so that a
// huge `tab-size` cannot blow a short text up beyond memory.
constexpr std::uint64_t kMaxTabSize = 256;

// The length of the line break starting at byte `i`, 0 when there is none:
// "\n", vertical tab, form feed, "\r", "\r\n", U+0085, U+2028, U+2029.
std::size_t newline_len(std::string_view s, std::size_t i) noexcept {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == '\n' || b == 0x0B || b == 0x0C) return 1;
    if (b == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
    if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) return 2;
    if (b == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
        const auto c = static_cast<unsigned char>(s[i + 2]);
        if (c == 0xA8 || c == 0xA9) return 3;
    }
    return 0;
}

// Each tab becomes the spaces up to the next multiple of `tab_size`,
// counted in grapheme clusters from the last line break; a tab size of 0
// removes tabs.
std::string expand_tabs(std::string_view text, std::uint64_t tab_size) {
    const std::uint64_t w = std::min(tab_size, kMaxTabSize);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    std::uint64_t column = 0;
    fnd::str::unicode::each_grapheme(text, [&](std::size_t start, std::size_t end) {
        const std::string_view cluster = text.substr(start, end - start);
        if (newline_len(cluster, 0) == cluster.size()) {
            out += cluster;
            column = 0;
        } else if (cluster == "\t") {
            const std::uint64_t k = w == 0 ? 0 : w - column % w;
            out.append(k, ' ');
            column += k;
        } else {
            out += cluster;
            ++column;
        }
        return true;
    });
    return out;
}

bool contains_tab(std::string_view s) noexcept { return s.find('\t') != std::string_view::npos; }

// Steps 1 to 3: a line list without tabs as it is (spans kept, nothing
// copied); anything else as one string, tabs expanded, split into lines
// that all take the element's span.
CowVec<RawLineText> working_lines(const RawTextValue& text, std::uint64_t tab_size, Span span) {
    if (const auto* lines = text.lines()) {
        const bool tabs = std::any_of(lines->begin(), lines->end(),
                                      [](const RawLineText& l) { return contains_tab(l.text.view()); });
        if (!tabs) return *lines;
    }
    const Str joined = text.joined();
    std::string expanded;
    std::string_view whole = joined.view();
    if (contains_tab(whole)) {
        expanded = expand_tabs(whole, tab_size);
        whole = expanded;
    }
    CowVec<RawLineText> out;
    for (std::string_view part : morla_syntax::lexer::split_newlines(whole)) {
        out.push_back(RawLineText{Str(part), span});
    }
    return out;
}

Content raw_line(std::size_t index, std::size_t count, Str text, Content body, Span span) {
    Content c = content_new(RawLine{static_cast<std::int64_t>(index + 1), static_cast<std::int64_t>(count),
                                    std::move(text), std::move(body)});
    c.set_span(span);
    return c;
}

CowVec<Content> unhighlighted(const CowVec<RawLineText>& lines) {
    CowVec<Content> out;
    out.reserve(lines.size());
    RawLinesIter it{std::span<const RawLineText>(lines.data(), lines.size())};
    while (std::optional<Content> line = raw_lines_next(it)) out.push_back(std::move(*line));
    return out;
}

ph::Color default_foreground(const ph::Theme& theme) noexcept {
    return theme.settings.foreground.value_or(ph::kBlack);
}

fnd::styles::Property source_offset(std::uint64_t offset) {
    return fnd::styles::Property::make<std::uint64_t>(fnd::content::element_of<TextElem>(),
                                                      TextElem::kSourceOffset, offset);
}

// Makes the pieces of one highlighting run. Pieces are immutable: listings
// repeat their spaces, punctuation and keywords, often at the same places
// of their lines, and a piece of the same short text, style and offset is
// the same piece. Otherwise pieces of one short text share its text
// element, pieces of one colour share its fill property, and pieces of one
// colour at one offset share their style list.
class PieceMaker {
public:
    PieceMaker(ph::Color default_foreground, const PieceTarget& target) noexcept
        : fg_(default_foreground), target_(target) {}

    Content make(std::string_view text, const ph::Style& style, Span span, std::uint64_t offset) {
        const bool shared = text.size() <= kSharedTextSize && target_.target != fnd::target::Target::Html;
        const PieceKey key{text, span.raw(), offset, color_bits(style.foreground), style.font_style};
        if (shared) {
            if (auto it = pieces_.find(key); it != pieces_.end()) return it->second;
        }
        Content c = build(text, style, span, offset);
        if (shared && pieces_.size() < kSharedTexts) {
            // The key's text is the piece's own.
            pieces_.emplace(PieceKey{last_text_, key.span, offset, key.color, key.font_style}, c);
        }
        return c;
    }

private:
    Content build(std::string_view text, const ph::Style& style, Span span, std::uint64_t offset) {
        Content c = text_of(text, span);
        if (style.foreground != fg_) {
            const ph::Color f = style.foreground;
            const std::size_t fill = fill_index(f);
            if (target_.target == fnd::target::Target::Html) {
                if (!target_.routines || !target_.routines->color_wrap) {
                    morla_utils::panic("the routines lack the HTML colour wrapper");
                }
                if (offset != 0)
                    c = fnd::styles::content_styled_with_map(std::move(c), styles(kNoFill, offset));
                c = target_.routines->color_wrap(c, fills_[fill].color);
            } else {
                c = fnd::styles::content_styled_with_map(std::move(c), styles(fill, offset));
            }
        } else if (offset != 0) {
            c = fnd::styles::content_styled_with_map(std::move(c), styles(kNoFill, offset));
        }
        if (style.font_style & ph::kBold)
            c = content_new(model::strong::StrongElem{std::nullopt, std::move(c)});
        if (style.font_style & ph::kItalic) c = content_new(model::emph::EmphElem{std::move(c)});
        if (style.font_style & ph::kUnderline) {
            deco::UnderlineElem u;
            u.body = std::move(c);
            c = content_new(std::move(u));
        }
        return c;
    }

    static constexpr std::size_t kNoFill = SIZE_MAX;
    // Texts up to this long are shared, up to this many of them.
    static constexpr std::size_t kSharedTextSize = 32;
    static constexpr std::size_t kSharedTexts = 8192;

    struct TextKey {
        std::string_view text;  // the shared element's own text
        std::uint64_t span;
        friend bool operator==(const TextKey&, const TextKey&) = default;
    };
    static std::uint64_t hash_text(std::string_view text, std::uint64_t seed) noexcept {
        std::uint64_t h = 0xcbf29ce484222325ull ^ seed;
        for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        return h ^ (h >> 29);
    }
    struct TextKeyHash {
        std::size_t operator()(const TextKey& k) const noexcept { return hash_text(k.text, k.span); }
    };
    struct PieceKey {
        std::string_view text;  // the piece's own text
        std::uint64_t span;
        std::uint64_t offset;
        std::uint32_t color;
        std::uint8_t font_style;
        friend bool operator==(const PieceKey&, const PieceKey&) = default;
    };
    struct PieceKeyHash {
        std::size_t operator()(const PieceKey& k) const noexcept {
            return hash_text(k.text,
                             k.span ^ (k.offset << 20) ^ (std::uint64_t{k.color} << 28) ^ k.font_style);
        }
    };
    static std::uint32_t color_bits(ph::Color c) noexcept {
        return std::uint32_t{c.r} << 24 | std::uint32_t{c.g} << 16 | std::uint32_t{c.b} << 8 | c.a;
    }

    Content text_of(std::string_view text, Span span) {
        const bool shared = text.size() <= kSharedTextSize;
        if (shared) {
            if (auto it = texts_.find(TextKey{text, span.raw()}); it != texts_.end()) {
                last_text_ = it->first.text;
                return it->second;
            }
        }
        Content c = text_elem_from_str(Str(text));
        c.set_span(span);
        last_text_ = c.as<TextElem>().text.view();
        if (shared && texts_.size() < kSharedTexts) texts_.emplace(TextKey{last_text_, span.raw()}, c);
        return c;
    }
    // Offsets up to this share their lists; lines are rarely longer.
    static constexpr std::uint64_t kSharedOffsets = 512;

    struct Fill {
        ph::Color key;
        visualize::Color color;
        fnd::styles::Property property;
        std::vector<fnd::styles::Styles> at_offset;
    };

    std::size_t fill_index(ph::Color f) {
        for (std::size_t i = 0; i < fills_.size(); ++i) {
            if (fills_[i].key == f) return i;
        }
        const visualize::Color color = visualize::Color::in_space(
            visualize::ColorSpace::Srgb, {f.r / 255.0f, f.g / 255.0f, f.b / 255.0f, f.a / 255.0f});
        fills_.push_back(
            Fill{f, color, fnd::element::property<TextElem, TextElem::kFill>(visualize::Paint(color)), {}});
        return fills_.size() - 1;
    }

    // The fill of colour `fill` (or none) and the source offset (when not 0).
    fnd::styles::Styles make_styles(std::size_t fill, std::uint64_t offset) const {
        fnd::styles::Styles out;
        out.entries_mut().reserve((fill != kNoFill ? 1 : 0) + (offset != 0 ? 1 : 0));
        if (fill != kNoFill) out.push(fills_[fill].property);
        if (offset != 0) out.push(source_offset(offset));
        return out;
    }

    fnd::styles::Styles styles(std::size_t fill, std::uint64_t offset) {
        if (offset >= kSharedOffsets) return make_styles(fill, offset);
        std::vector<fnd::styles::Styles>& shared = fill == kNoFill ? plain_ : fills_[fill].at_offset;
        if (shared.size() <= offset) shared.resize(offset + 1);
        if (shared[offset].empty()) shared[offset] = make_styles(fill, offset);
        return shared[offset];
    }

    ph::Color fg_;
    PieceTarget target_;
    std::vector<Fill> fills_;
    std::vector<fnd::styles::Styles> plain_;  // no fill, by offset
    std::unordered_map<TextKey, Content, TextKeyHash> texts_;
    std::unordered_map<PieceKey, Content, PieceKeyHash> pieces_;
    std::string_view last_text_;  // the text of the text element made or found last
};

// ---- the typesetting language's own source ---------------------------------------

// Collects the pieces of the walk into lines.
class LineCollector {
public:
    LineCollector(std::string_view text, std::span<const RawLineText> lines, ph::Color fg, PieceTarget target)
        : text_(text), lines_(lines), pieces_of_(fg, target) {}

    // A leaf's text at byte `at`: its parts between line breaks, each a
    // piece, the line finished at every break.
    void leaf(std::string_view leaf, std::size_t at, const ph::Style& style) {
        std::size_t part = 0;
        for (std::size_t i = 0; i < leaf.size();) {
            const std::size_t n = newline_len(leaf, i);
            if (n == 0) {
                ++i;
                continue;
            }
            piece(leaf.substr(part, i - part), at + part, style);
            finish(at + i);
            line_start_ = at + i + n;
            i += n;
            part = i;
        }
        piece(leaf.substr(part), at + part, style);
    }

    CowVec<Content> done() && {
        if (!pieces_.empty()) finish(text_.size());
        return std::move(out_);
    }

private:
    Span line_span() const noexcept {
        return line_ < lines_.size() ? lines_[line_].span : morla_syntax::span::span_detached();
    }

    void piece(std::string_view t, std::size_t pos, const ph::Style& style) {
        pieces_.push_back(pieces_of_.make(t, style, line_span(), pos - line_start_));
    }

    void finish(std::size_t end) {
        const std::size_t count = pieces_.size();
        Content body = fnd::content::content_sequence(std::move(pieces_));
        pieces_ = CowVec<Content>();
        // Lines of a listing are much alike: room for as many as the last.
        pieces_.reserve(count);
        // The text joins the working lines, so its line is the working line's.
        Str text =
            line_ < lines_.size() ? lines_[line_].text : Str(text_.substr(line_start_, end - line_start_));
        out_.push_back(raw_line(line_, lines_.size(), std::move(text), std::move(body), line_span()));
        ++line_;
    }

    std::string_view text_;
    std::span<const RawLineText> lines_;
    PieceMaker pieces_of_;
    CowVec<Content> out_;
    CowVec<Content> pieces_;
    std::size_t line_start_ = 0;
    std::size_t line_ = 0;
};

morla_syntax::SyntaxNode parse_as(std::string_view lang, std::string_view text) {
    if (lang == "mrlc") return morla_syntax::parser::parse_code(text);
    if (lang == "mrlm") return morla_syntax::parser::parse_math(text);
    return morla_syntax::parser::parse(text);
}

// Whether `text` breaks lines with "\n" only, so that its lines joined
// with "\n" give it back.
bool only_line_feeds(std::string_view text) noexcept {
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\r' || b == 0x0B || b == 0x0C || b == 0xC2 || b == 0xE2) {
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] != '\n' && newline_len(text, i) != 0) return false;
            }
            return true;
        }
    }
    return true;
}

// The walk's place: the inner nodes from the root down to the parent of the
// node at hand, each with the children still to walk.
namespace hl = morla_syntax::highlight;
using morla_syntax::LinkedNode;
using morla_syntax::SyntaxKind;

struct WalkFrame {
    LinkedNode node;
    morla_syntax::LinkedChildren children;
    bool pushed;  // a scope was pushed for the node
    // For a field access: the frame of the outermost field access of the
    // chain it is part of, and whether a `#` comes before that one.
    std::size_t chain_top = 0;
    std::optional<bool> hash_before;
};

// Classifies the nodes of one walk, in the walk's order. An identifier in a
// field chain ("a.b.c") takes the class of the identifier before its dot
// unless its own neighbours decide; this is what the node-by-node
// classification does, but there each identifier climbs the whole chain
// above it, which is quadratic in long chains. Here the walk's frames give
// the top of the chain, and the class of the identifier before the dot is
// the last one worked out.
class WalkClassifier {
public:
    std::optional<hl::HighlightTag> classify(const LinkedNode& n, std::vector<WalkFrame>& frames) {
        std::optional<hl::HighlightTag> tag;
        const bool ident = n.kind() == SyntaxKind::Ident;
        if (ident && !frames.empty() && frames.back().node.kind() == SyntaxKind::FieldAccess) {
            tag = in_chain(n, frames);
        } else {
            tag = hl::classify_node(n);
        }
        if (ident || n.kind() == SyntaxKind::MathIdent) last_ident_ = {&n.get(), tag};
        return tag;
    }

private:
    static std::optional<SyntaxKind> kind_of(const std::optional<LinkedNode>& n) {
        if (n) return n->kind();
        return std::nullopt;
    }

    std::optional<hl::HighlightTag> in_chain(const LinkedNode& n, std::vector<WalkFrame>& frames) {
        using K = SyntaxKind;
        // Called or given a content block directly: a function.
        const std::optional<LinkedNode> next = morla_syntax::node::linked_node_next_leaf(n);
        if (next && next->offset() == n.offset() + n.len()) {
            const std::optional<LinkedNode> parent = morla_syntax::node::linked_node_parent(*next);
            const std::optional<K> pk = kind_of(parent);
            if (next->kind() == K::LeftBracket && pk == K::ContentBlock) return hl::HighlightTag::Function;
            if (next->kind() == K::LeftParen && (pk == K::MathArgs || pk == K::Args || pk == K::Params))
                return hl::HighlightTag::Function;
        }
        const std::size_t top = frames.back().chain_top;
        const std::optional<LinkedNode> prev = morla_syntax::node::linked_node_prev_leaf(n);
        const std::optional<K> top_parent =
            top > 0 ? std::optional<K>(frames[top - 1].node.kind()) : std::optional<K>();
        if (top_parent == K::ShowRule && (kind_of(next) == K::Colon || kind_of(prev) == K::Colon))
            return hl::HighlightTag::Function;
        // After a `#`, the whole chain is interpolated.
        WalkFrame& chain = frames[top];
        if (!chain.hash_before)
            chain.hash_before = kind_of(morla_syntax::node::linked_node_prev_leaf(chain.node)) == K::Hash;
        if (*chain.hash_before) return hl::HighlightTag::Interpolated;
        if (prev && prev->kind() == K::Dot) {
            const std::optional<LinkedNode> before = morla_syntax::node::linked_node_prev_leaf(*prev);
            if (before && (before->kind() == K::Ident || before->kind() == K::MathIdent)) {
                if (last_ident_.first == &before->get()) return last_ident_.second;
                return hl::classify_identifier(*before);
            }
        }
        return std::nullopt;
    }

    std::pair<const morla_syntax::SyntaxNode*, std::optional<hl::HighlightTag>> last_ident_{nullptr, {}};
};

// Walks the tree depth first on an explicit stack, with the scope of every
// classified node pushed while its subtree is walked.
CowVec<Content> highlight_morla(const CowVec<RawLineText>& lines, const RawTextValue& text,
                                std::string_view lang, const ph::Theme& theme, const PieceTarget& target) {
    // The lines joined with "\n": the text itself when that is what it is.
    std::string owned;
    std::string_view joined;
    const Str* whole = text.str();
    if (whole && !contains_tab(whole->view()) && only_line_feeds(whole->view())) {
        joined = whole->view();
    } else {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) owned += '\n';
            owned += lines[i].text.view();
        }
        joined = owned;
    }
    const morla_syntax::SyntaxNode root = parse_as(lang, joined);
    const ph::Color fg = default_foreground(theme);
    LineCollector collector(joined, std::span<const RawLineText>(lines.data(), lines.size()), fg, target);

    std::vector<std::string_view> scopes;
    // Every stack of tags met so far as a node of a tree, with its style
    // worked out once; `path` holds the node of each depth, the root first.
    struct StyleNode {
        ph::Style style;
        std::array<std::int32_t, hl::kHighlightTagCount> child;
    };
    std::vector<StyleNode> tree;
    auto new_node = [&](const ph::Style& style) {
        tree.push_back(StyleNode{style, {}});
        tree.back().child.fill(-1);
        return static_cast<std::int32_t>(tree.size() - 1);
    };
    new_node(ph::style_for_stack(theme, {}, ph::Style{fg, ph::kWhite, 0}));
    std::vector<std::int32_t> path{0};
    auto push_tag = [&](hl::HighlightTag tag) {
        scopes.push_back(hl::scope_name(tag));
        const auto t = static_cast<std::size_t>(tag);
        std::int32_t next = tree[static_cast<std::size_t>(path.back())].child[t];
        if (next < 0) {
            next = new_node(ph::style_for_stack(theme, scopes, ph::Style{fg, ph::kWhite, 0}));
            tree[static_cast<std::size_t>(path.back())].child[t] = next;
        }
        path.push_back(next);
    };
    auto style_now = [&]() -> const ph::Style& { return tree[static_cast<std::size_t>(path.back())].style; };
    std::vector<WalkFrame> stack;
    WalkClassifier classifier;
    auto enter = [&](const LinkedNode& n, bool pushed) {
        std::size_t top = stack.size();
        if (n.kind() == SyntaxKind::FieldAccess && !stack.empty() &&
            stack.back().node.kind() == SyntaxKind::FieldAccess)
            top = stack.back().chain_top;
        stack.push_back(WalkFrame{n, morla_syntax::node::linked_node_children(n), pushed, top, std::nullopt});
    };

    const LinkedNode top = morla_syntax::node::linked_node_new(root);
    if (morla_syntax::node::node_children(root).empty()) {
        collector.leaf(morla_syntax::node::node_text(root).view(), 0, style_now());
    } else {
        enter(top, false);
    }
    auto pop_scope = [&] {
        scopes.pop_back();
        path.pop_back();
    };
    while (!stack.empty()) {
        std::optional<LinkedNode> child = stack.back().children.next();
        if (!child) {
            if (stack.back().pushed) pop_scope();
            stack.pop_back();
            continue;
        }
        bool pushed = false;
        if (std::optional<hl::HighlightTag> tag = classifier.classify(*child, stack)) {
            push_tag(*tag);
            pushed = true;
        }
        if (morla_syntax::node::node_children(child->get()).empty()) {
            collector.leaf(morla_syntax::node::node_text(child->get()).view(), child->offset(), style_now());
            if (pushed) pop_scope();
        } else {
            enter(*child, pushed);
        }
    }
    return std::move(collector).done();
}

// ---- syntax definitions -------------------------------------------------------------

// The user's sets in their order, then the built-in one.
const ph::SyntaxDefinition* find_syntax(const RawSyntaxes& syntaxes, std::string_view token) {
    for (const morla_utils::Arc<RawSyntax>& s : syntaxes.syntaxes) {
        if (const ph::SyntaxDefinition* d = s->set.find_by_token(token)) return d;
    }
    return ph::builtin_syntax_set().find_by_token(token);
}

// The lines, and whether the highlighter hit a limit on any of them.
struct Highlighted {
    CowVec<Content> lines;
    bool limited = false;
};

Highlighted highlight_with_syntax(const CowVec<RawLineText>& lines, const ph::SyntaxDefinition& syntax,
                                  const ph::Theme& theme, const PieceTarget& target) {
    const ph::Color fg = default_foreground(theme);
    ph::LineHighlighter highlighter(syntax, theme);
    PieceMaker pieces_of(fg, target);
    Highlighted out;
    out.lines.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const RawLineText& line = lines[i];
        CowVec<Content> pieces;
        auto highlighted = highlighter.highlight_line(line.text.view());
        if (highlighted.is_ok()) {
            pieces.reserve(highlighted.value().size());
            std::uint64_t offset = 0;
            for (const ph::HighlightedPiece& p : highlighted.value()) {
                pieces.push_back(pieces_of.make(p.text, p.style, line.span, offset));
                offset += p.text.size();
            }
        } else if (!line.text.view().empty()) {
            // A line the highlighter gave up on keeps its text, unstyled.
            out.limited = true;
            pieces.push_back(pieces_of.make(line.text.view(), ph::Style{fg, ph::kWhite, 0}, line.span, 0));
        } else {
            out.limited = true;
        }
        out.lines.push_back(raw_line(i, lines.size(), line.text,
                                     fnd::content::content_sequence(std::move(pieces)), line.span));
    }
    return out;
}

// ---- the memo key -------------------------------------------------------------------

void hash_text(const RawTextValue& text, morla_utils::Hasher& h) {
    if (const Str* s = text.str()) {
        h.write_variant(0);
        h.write_str(s->view());
        return;
    }
    const auto& lines = *text.lines();
    h.write_variant(1);
    h.write_usize(lines.size());
    for (const RawLineText& l : lines) {
        h.write_str(l.text.view());
        h.write_u64(l.span.raw());
    }
}

void hash_theme(const RawTheming& theme, morla_utils::Hasher& h) {
    if (theme.is_auto()) {
        h.write_variant(0);
    } else if (!theme.get()) {
        h.write_variant(1);
    } else {
        h.write_variant(2);
        h.write_hash(theme.get()->theme->hash);
    }
}

template <std::size_t I, class T>
const T& resolved_ref(const std::optional<T>& own, const StyleChain& chain, const T& fallback) {
    if (own) return *own;
    if (const T* v = fnd::styles::style_chain_get<T>(chain, fnd::content::element_of<RawElem>(),
                                                     static_cast<std::uint8_t>(I)))
        return *v;
    return fallback;
}

}  // namespace

// ---- the default theme ----------------------------------------------------------------

const ph::Theme& default_raw_theme() {
    static const ph::Theme theme = [] {
        struct Rule {
            std::string_view selector;
            std::string_view color;  // empty: no colour
            std::uint8_t font_style;
            bool sets_font_style;
        };
        static constexpr Rule kRules[] = {
            {"comment", "#74747c", 0, false},
            {"constant.character.escape", "#1d6c76", 0, false},
            {"markup.bold", "", ph::kBold, true},
            {"markup.italic", "", ph::kItalic, true},
            {"markup.underline", "", ph::kUnderline, true},
            {"markup.raw", "#6b6b6f", 0, false},
            {"string.other.math.morla", "", 0, false},
            {"punctuation.definition.math", "#198810", 0, false},
            {"keyword.operator.math, punctuation.math.morla", "#1d6c76", 0, false},
            {"markup.heading, entity.name.section", "", ph::kBold, true},
            {"markup.heading.morla", "", ph::kBold | ph::kUnderline, true},
            {"punctuation.definition.list", "#8b41b1", 0, false},
            {"markup.list.term", "", ph::kBold, true},
            {"entity.name.label, markup.other.reference", "#1d6c76", 0, false},
            {"keyword, constant.language, variable.language", "#d73948", 0, false},
            {"storage.type, storage.modifier", "#d73948", 0, false},
            {"constant", "#b60157", 0, false},
            {"string", "#198810", 0, false},
            {"entity.name, variable.function, support", "#4b69c6", 0, false},
            {"support.macro", "#16718d", 0, false},
            {"meta.annotation", "#301414", 0, false},
            {"entity.other, meta.interpolation", "#8b41b1", 0, false},
            {"meta.diff.range", "#8b41b1", 0, false},
            {"markup.inserted, meta.diff.header.to-file", "#198810", 0, false},
            {"markup.deleted, meta.diff.header.from-file", "#d73948", 0, false},
            {"meta.mapping.key.json string.quoted.double.json", "#4b69c6", 0, false},
            {"meta.mapping.value.json string.quoted.double.json", "#198810", 0, false},
        };
        ph::Theme t;
        t.name = "Morla Light";
        t.author = "The Morla developers";
        for (const Rule& r : kRules) {
            auto selectors = ph::ScopeSelectors::parse(r.selector);
            if (selectors.is_err()) morla_utils::panic("a selector of the default theme does not parse");
            ph::StyleModifier style;
            if (!r.color.empty()) {
                style.foreground = ph::color_from_hex(r.color);
                if (!style.foreground) morla_utils::panic("a colour of the default theme does not parse");
            }
            if (r.sets_font_style) style.font_style = r.font_style;
            t.scopes.push_back(ph::ThemeItem{std::move(selectors).value(), style});
        }
        return t;
    }();
    return theme;
}

// ---- pieces and lines -------------------------------------------------------------------

Content styled_piece(std::string_view text, ph::Color default_foreground, const ph::Style& style, Span span,
                     std::uint64_t offset, const PieceTarget& target) {
    return PieceMaker(default_foreground, target).make(text, style, span, offset);
}

std::optional<Content> raw_lines_next(RawLinesIter& it) {
    if (it.next >= it.lines.size()) return std::nullopt;
    const std::size_t i = it.next++;
    const RawLineText& line = it.lines[i];
    Content body = text_elem_from_str(line.text);
    body.set_span(line.span);
    return raw_line(i, it.lines.size(), line.text, std::move(body), line.span);
}

// ---- the highlighter ----------------------------------------------------------------------

namespace {

Highlighted highlight_raw_lines(const engine::Routines* routines, const StyleChain& styles,
                                const RawElem& elem, Span span) {
    static const std::optional<Str> kNoLang;
    static const RawSyntaxes kNoSyntaxes;
    static const RawTheming kAutoTheme = RawTheming::auto_();
    const std::uint64_t tab_size = fnd::element::get_resolved<&RawElem::tab_size>(elem, styles);
    const std::optional<Str>& lang = resolved_ref<2>(elem.lang, styles, kNoLang);
    const RawTheming& theming = resolved_ref<5>(elem.theme, styles, kAutoTheme);
    const RawSyntaxes& syntaxes = resolved_ref<4>(elem.syntaxes, styles, kNoSyntaxes);
    const PieceTarget target{fnd::target_from_styles(styles), routines};

    morla_utils::Hasher h;
    h.write_u64(engine::routines_identity(routines));
    hash_text(elem.text, h);
    h.write_u64(span.raw());
    h.write_u64(tab_size);
    h.write_usize(lang ? 1 : 0);
    if (lang) h.write_str(lang->view());
    hash_theme(theming, h);
    h.write_usize(syntaxes.syntaxes.size());
    for (const morla_utils::Arc<RawSyntax>& s : syntaxes.syntaxes) h.write_hash(s->hash);
    h.write_u8(static_cast<std::uint8_t>(target.target));

    static platform_memo::Memo<Highlighted>& memo = *new platform_memo::Memo<Highlighted>("highlight_raw");
    return memo.call(h.finish128(), [&]() -> Highlighted {
        const CowVec<RawLineText> lines = working_lines(elem.text, tab_size, span);
        const std::string_view language = lang ? lang->view() : std::string_view("txt");
        if (!theming.is_auto() && !theming.get()) return {unhighlighted(lines)};
        const ph::Theme& theme = theming.is_auto() ? default_raw_theme() : theming.get()->theme->theme;
        if (language == "mrl" || language == "morla" || language == "mrlc" || language == "mrlm") {
            return {highlight_morla(lines, elem.text, language, theme, target)};
        }
        if (const ph::SyntaxDefinition* syntax = find_syntax(syntaxes, language)) {
            return highlight_with_syntax(lines, *syntax, theme, target);
        }
        return {unhighlighted(lines)};
    });
}

}  // namespace

CowVec<Content> highlight_raw(const engine::Routines* routines, const StyleChain& styles, const RawElem& elem,
                              Span span) {
    return highlight_raw_lines(routines, styles, elem, span).lines;
}

diag::SourceResult<void> raw_synthesize(Content& elem, engine::Engine& engine, const StyleChain& styles) {
    Highlighted done = highlight_raw_lines(engine.routines, styles, elem.as<RawElem>(), elem.span());
    if (done.limited) {
        engine::engine_push_warning(
            engine,
            diag::Diagnostic::warning(
                elem.span(), morla_utils::CompactStr("some lines of this raw text are too complex to "
                                                     "highlight and are shown without highlighting")));
    }
    elem.as_mut<RawElem>().lines = std::move(done.lines);
    return {};
}

}  // namespace morla_library::text::raw
