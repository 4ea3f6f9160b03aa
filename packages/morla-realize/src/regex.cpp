// Regex show rules: the textual group's pieces are merged into text per
// style segment, searched for the matches of every regex rule left to
// right, cut at the matches' edges, and each match is replaced by its
// rule's output, realised with that rule revoked.
#include <algorithm>

#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/styles/show.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/text/linebreak.hpp"
#include "morla_library/text/smartquote_elem.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"
#include "morla_utils/panic.hpp"
#include "state.hpp"

namespace morla_realize::detail {

namespace fnd = lib::foundations;
using fnd::styles::Recipe;
using fnd::symbol::SymbolElem;
using lib::introspection::tag::TagElem;
using lib::text::LinebreakElem;
using lib::text::SpaceElem;
using lib::text::TextElem;
using lib::text::smartquote::SmartQuoteElem;

namespace {

struct Match {
    std::size_t offset = 0;  // in the merged text of the whole run
    std::size_t len = 0;
    morla_utils::CompactStr text;
    std::size_t index = 0;
    const Recipe* rule = nullptr;
    StyleChain chain;
};

// What each rule of the chain last found in one segment, by the rule's
// place in the chain's list. A rule's leftmost match at or after an earlier
// start is still its leftmost match at any later start up to that match, so
// a rule is searched again only once the search has passed its match:
// otherwise a rule that rarely matches rescans the rest of a long segment
// after every match of another rule.
struct FoundCache {
    struct Entry {
        bool searched = false;
        std::optional<fnd::str::RegexMatch> found;
    };
    std::vector<Entry> entries;
};

// The leftmost match at or after `from` of any regex rule of the chain that
// is not revoked; at an equal start the newest rule wins. Empty matches do
// not count.
std::optional<Match> leftmost_regex_match(std::string_view text, std::size_t from, const StyleChain& chain,
                                          const ChainRules& rules, FoundCache* cache = nullptr) {
    if (cache && cache->entries.size() < rules.regex_rules.size())
        cache->entries.resize(rules.regex_rules.size());
    const ChainRegexRule* best_rule = nullptr;
    std::size_t start = 0, end = 0;
    for (std::size_t k = 0; k < rules.regex_rules.size(); ++k) {
        const ChainRegexRule& rule = rules.regex_rules[k];
        std::optional<fnd::str::RegexMatch> found;
        if (cache) {
            FoundCache::Entry& entry = cache->entries[k];
            if (!entry.searched || (entry.found && entry.found->start() < from)) {
                entry.found = rule.regex->find_at(text, from);
                entry.searched = true;
            }
            found = entry.found;
        } else {
            found = rule.regex->find_at(text, from);
        }
        if (!found || found->end() == found->start()) continue;
        if (best_rule && start <= found->start()) continue;
        best_rule = &rule;
        start = found->start();
        end = found->end();
    }
    if (!best_rule) return std::nullopt;
    return Match{start,
                 end - start,
                 morla_utils::CompactStr(text.substr(start, end - start)),
                 best_rule->index,
                 best_rule->recipe,
                 chain};
}

// Every match of one segment, left to right, each searched after the end
// of the one before.
void search_segment(RealizeState& s, std::string_view segment, std::size_t segment_offset,
                    const StyleChain& chain, std::vector<Match>& out) {
    if (segment.empty()) return;
    const ChainRules& rules = chain_rules(s, chain);
    if (rules.regex_rules.empty()) return;
    std::size_t from = 0;
    FoundCache cache;
    while (from < segment.size()) {
        std::optional<Match> m = leftmost_regex_match(segment, from, chain, rules, &cache);
        if (!m) break;
        from = m->offset + m->len;
        m->offset += segment_offset;
        out.push_back(std::move(*m));
    }
}

std::string_view piece_text(const Content& c) noexcept {
    if (const TextElem* t = c.to_packed<TextElem>()) return t->text.view();
    if (const SymbolElem* t = c.to_packed<SymbolElem>()) return t->text.view();
    return {};
}

bool sliceable(const Content& c) noexcept { return c.is<TextElem>() || c.is<SymbolElem>(); }

// A private copy of a text or symbol piece holding bytes [from, to) of it.
Content slice(const Content& c, std::size_t from, std::size_t to) {
    if (!sliceable(c)) morla_utils::panic("only text and symbols can be sliced");
    Content copy = c;
    const std::string_view text = piece_text(c);
    morla_utils::CompactStr part(text.substr(from, to - from));
    if (copy.is<TextElem>()) {
        copy.as_mut<TextElem>().text = std::move(part);
    } else {
        copy.as_mut<SymbolElem>().text = std::move(part);
    }
    return copy;
}

Status realize_match_output(RealizeState& s, const Match& m, Content piece) {
    const fnd::context::Context context(std::nullopt, &m.chain);
    MORLA_TRY_ASSIGN(Content output,
                     fnd::content::apply_show_transformation(*m.rule, s.engine, context, piece));
    const Styles& revoke =
        s.arenas.store_styles(fnd::styles::styles_from_one(fnd::styles::Revocation{m.index}));
    const StyleChain chain(revoke, s.keep_chain(m.chain));
    return realize_node(s, s.keep(std::move(output)), chain);
}

// Cuts the run at the matches' edges: the parts outside every match are
// realised again with their own chains, each match by its rule's output.
Status realize_regex_matches(RealizeState& s, const Pieces& run, const std::vector<Match>& matches) {
    std::size_t cursor = 0;
    std::size_t mi = 0;
    bool consumed = false;  // of matches[mi]
    for (const StyledPiece& p : run) {
        const Content& c = *p.content;
        if (lib::introspection::tag::is_tag_content(c)) {
            MORLA_TRY(realize_piece(s, p));
            continue;
        }
        const std::size_t len = sliceable(c) ? piece_text(c).size() : 1;
        const std::size_t end = cursor + len;
        std::size_t pos = cursor;
        bool touched = false;
        while (mi < matches.size() && matches[mi].offset < end) {
            touched = true;
            const Match& m = matches[mi];
            const std::size_t m_end = m.offset + m.len;
            if (m.offset > pos) {
                MORLA_TRY(realize_node(s, s.keep(slice(c, pos - cursor, m.offset - cursor)), p.chain()));
                pos = m.offset;
            }
            if (!consumed) {
                consumed = true;
                Content handed = Content::empty();
                if (m_end <= end && sliceable(c)) {
                    handed = slice(c, m.offset - cursor, m_end - cursor);
                } else {
                    handed = fnd::content::content_new(TextElem{m.text});
                    handed.set_span(c.span());
                }
                MORLA_TRY(realize_match_output(s, m, std::move(handed)));
            }
            if (m_end > end) {
                pos = end;
                break;
            }
            pos = m_end;
            ++mi;
            consumed = false;
        }
        if (!touched) {
            MORLA_TRY(realize_piece(s, p));
        } else if (pos < end) {
            MORLA_TRY(realize_node(s, s.keep(slice(c, pos - cursor, len)), p.chain()));
        }
        cursor = end;
    }
    return {};
}

// Every match of the run's merged text, per style segment; spaces collapse
// as squeezing would collapse them.
std::vector<Match> search_run(RealizeState& s, std::size_t start) {
    enum class State : std::uint8_t { Absorbing, Supporting, Space };
    std::vector<Match> matches;
    const Pieces& out = s.output;
    std::string& buf = s.arenas.text_scratch();
    buf.clear();
    State state = State::Absorbing;
    std::size_t segment = 0;
    const StyleChain* current = nullptr;
    for (std::size_t i = start; i < out.size(); ++i) {
        const Content& c = *out[i].content;
        if (lib::introspection::tag::is_tag_content(c)) continue;
        const bool space = c.is<SpaceElem>();
        if (space && state != State::Supporting) continue;
        std::string_view contribution;
        if (space) {
            contribution = " ";
            state = State::Space;
        } else if (c.is<LinebreakElem>()) {
            if (state == State::Space) buf.pop_back();
            contribution = "\n";
            state = State::Absorbing;
        } else if (const SmartQuoteElem* q = c.to_packed<SmartQuoteElem>()) {
            contribution =
                fnd::element::get_resolved<&SmartQuoteElem::double_>(*q, out[i].chain()) ? "\"" : "'";
            state = State::Supporting;
        } else if (const TextElem* t = c.to_packed<TextElem>()) {
            contribution = t->text.view();
            state = State::Supporting;
        } else {
            morla_utils::panic("tried to find regex match in a non-textual element: " +
                               fnd::content::content_debug(c));
        }
        if (current && !(out[i].chain() == *current) && buf.size() > segment) {
            search_segment(s, std::string_view(buf).substr(segment), segment, *current, matches);
            segment = buf.size();
        }
        current = out[i].styles;
        buf += contribution;
    }
    if (current && buf.size() > segment)
        search_segment(s, std::string_view(buf).substr(segment), segment, *current, matches);
    return matches;
}

}  // namespace

Status close_textual_group(RealizeState& s, std::size_t start) {
    std::vector<Match> matches = search_run(s, start);
    if (!matches.empty()) {
        squeeze_spaces(s.output, start);
        const Pieces run(s.output.begin() + static_cast<std::ptrdiff_t>(start), s.output.end());
        s.output.resize(start);
        return realize_regex_matches(s, run, matches);
    }
    auto open_paragraph = [&]() -> bool {
        const OpenGroup* g = s.innermost();
        return g && g->rule->kind == RuleKind::Paragraph && !g->interrupted;
    };
    if (open_paragraph()) return {};
    std::size_t begin = start;
    if (s.group_count) {
        const Pieces run(s.output.begin() + static_cast<std::ptrdiff_t>(start), s.output.end());
        s.output.resize(start);
        std::size_t closings = 0;
        while (s.group_count && !open_paragraph()) {
            if (++closings > kMaxGroupClosings)
                return morla_utils::err(error_without_span("maximum grouping depth exceeded"));
            MORLA_TRY(close_innermost_group(s));
        }
        begin = s.output.size();
        s.output.insert(s.output.end(), run.begin(), run.end());
        if (s.group_count) return {};
    }
    for (const GroupRule* r : s.rules) {
        if (r->kind == RuleKind::Paragraph) {
            s.push_group(OpenGroup{begin, r, false});
            break;
        }
    }
    return {};
}

SourceResult<bool> realize_math_text(RealizeState& s, const Content& content, const StyleChain& chain,
                                     std::string_view text) {
    if (text.empty()) return false;
    const ChainRules& rules = chain_rules(s, chain);
    if (rules.regex_rules.empty()) return false;
    std::optional<Match> m = leftmost_regex_match(text, 0, chain, rules);
    if (!m) return false;
    const Pieces run{StyledPiece{&content, &chain}};
    MORLA_TRY(realize_regex_matches(s, run, std::vector<Match>{std::move(*m)}));
    return true;
}

}  // namespace morla_realize::detail
