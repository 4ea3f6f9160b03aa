// The line machine: a stack of contexts carried from line to line; at each
// place the earliest match of the top context's patterns wins (ties by
// order), its text is scoped and its stack operation applied.
#include <algorithm>
#include <bitset>
#include <deque>
#include <map>
#include <span>
#include <unordered_map>

#include "highlight_scopes.hpp"
#include "match_filter.hpp"
#include "morla_utils/utf8.hpp"
#include "platform_highlight/syntax.hpp"
#include "rules.hpp"

namespace platform_highlight {

namespace detail {

namespace {

// Limits of one line: contexts on the stack, and steps of the machine.
constexpr std::size_t kMaxDepth = 512;
constexpr std::size_t kBaseSteps = 4096;
constexpr std::size_t kStepsPerByte = 64;
// A match wanted at most this many bytes ahead is tried at each place
// rather than searched for.
constexpr std::size_t kNearPlaces = 2;
// Places a filter lets a match start at that are tried one by one before
// the rest is searched for.
constexpr std::size_t kFilteredTries = 4;
// The most places a filter's answer for a line may hold.
constexpr std::size_t kMaxFilteredStarts = 4096;

// One stack of scopes, as a node of a tree of all stacks seen, with the
// theme's style for it worked out once.
struct ScopeNode {
    const ScopeNode* parent = nullptr;
    std::string_view scope;
    std::uint32_t depth = 0;
    Style style;
    mutable std::vector<std::pair<std::string_view, const ScopeNode*>> children;
    // Lists of scopes of the rules pushed on it, and where they led.
    mutable std::vector<std::pair<const void*, const ScopeNode*>> pushed;
};

class ScopeTree {
public:
    explicit ScopeTree(const Theme& theme) : theme_(theme) {
        ScopeNode& r = nodes_.emplace_back();
        r.style = style_for_stack(theme_, {}, theme_default_style(theme_));
        root_ = &r;
    }

    const ScopeNode* root() const noexcept { return root_; }

    const ScopeNode* child(const ScopeNode* n, std::string_view scope) {
        for (const auto& [s, c] : n->children) {
            if (s.data() == scope.data() || s == scope) return c;
        }
        ScopeNode& c = nodes_.emplace_back();
        c.parent = n;
        c.scope = scope;
        c.depth = n->depth + 1;
        stack_.resize(c.depth);
        const ScopeNode* at = &c;
        for (std::size_t i = c.depth; i-- > 0; at = at->parent) stack_[i] = at->scope;
        c.style = style_for_stack(theme_, stack_, theme_default_style(theme_));
        n->children.emplace_back(scope, &c);
        return &c;
    }

    // The rules' lists of scopes stay where they are: the node a list leads
    // to from a node is found by the list's address.
    const ScopeNode* push(const ScopeNode* n, const Scopes& scopes) {
        if (scopes.empty()) return n;
        for (const auto& [list, to] : n->pushed) {
            if (list == &scopes) return to;
        }
        const ScopeNode* to = n;
        for (std::string_view s : scopes) to = child(to, s);
        n->pushed.emplace_back(&scopes, to);
        return to;
    }

    const ScopeNode* clear(const ScopeNode* n, std::uint32_t count) const noexcept {
        if (count == kClearAll) return root_;
        for (std::uint32_t i = 0; i < count && n->parent; ++i) n = n->parent;
        return n;
    }

private:
    const Theme& theme_;
    std::deque<ScopeNode> nodes_;
    const ScopeNode* root_;
    std::vector<std::string_view> stack_;
};

constexpr std::size_t kNoAnchor = SIZE_MAX;

// Whether `\G` in the patterns of `c` holds only where the match that
// pushed it ended.
bool begin_anchored(const Context* c) noexcept { return c->owner && c->owner->begin_anchors; }

// with_prototype patterns in force, innermost last.
struct ProtoLink {
    const Context* context;
    const ProtoLink* parent;
};

// The texts of the groups of a match that pushed a context, for the
// context's patterns that refer to them.
struct Groups {
    std::uint64_t id;
    std::vector<std::string> texts;
};

struct Frame {
    const Context* context;
    const ScopeNode* base;     // the scopes it was pushed on
    const ScopeNode* meta;     // base, cleared, with its meta scope
    const ScopeNode* content;  // and its meta content scope
    const ProtoLink* protos;
    std::shared_ptr<const Groups> groups;
    const Pattern* escape;  // set when an embed pushed it
    std::uint32_t escape_id = 0;
    // Where the match that pushed it ended on the current line (0: it took
    // the previous line's break), for definitions where `\G` holds only
    // there.
    std::size_t anchor = kNoAnchor;

    // The same state: groups are the same when they are the same object.
    friend bool operator==(const Frame& a, const Frame& b) noexcept {
        return a.context == b.context && a.base == b.base && a.meta == b.meta && a.content == b.content &&
               a.protos == b.protos && a.groups == b.groups && a.escape == b.escape &&
               a.escape_id == b.escape_id && a.anchor == b.anchor;
    }
};

// Lines that come again in the same state (blank lines, braces, repeated
// statements) are highlighted once: what a line gives depends only on its
// text and the stack it starts with.
class LineMemo {
public:
    struct Piece {
        std::uint32_t offset, length;
        Style style;
        const ScopeNode* node;
    };
    struct Entry {
        std::string text;
        std::vector<Frame> before, after;
        std::vector<Piece> pieces;
    };

    static std::size_t key(std::string_view text, const std::vector<Frame>& frames) noexcept {
        std::size_t h = std::hash<std::string_view>()(text);
        auto mix = [&](const void* p) {
            h ^= reinterpret_cast<std::uintptr_t>(p) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        };
        for (const Frame& f : frames) {
            mix(f.context);
            mix(f.content);
        }
        return h;
    }

    const Entry* find(std::size_t key, std::string_view text, const std::vector<Frame>& frames) const {
        auto [first, last] = entries_.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if (it->second.text == text && it->second.before == frames) return &it->second;
        }
        return nullptr;
    }

    // Remembers a line, while there is room: its text, the stacks before
    // and after it, and its pieces.
    void add(std::size_t key, std::string_view text, std::vector<Frame> before,
             const std::vector<Frame>& after, std::span<const HighlightedPiece> pieces,
             std::span<const ScopeNode* const> nodes) {
        const std::size_t size = text.size() + (before.size() + after.size()) * sizeof(Frame) +
                                 pieces.size() * sizeof(Piece) + sizeof(Entry);
        if (text.size() > kMaxLineBytes || bytes_ + size > kMaxBytes || entries_.size() >= kMaxLines) return;
        bytes_ += size;
        Entry& e = entries_.emplace(key, Entry{})->second;
        e.text.assign(text);
        e.before = std::move(before);
        e.after = after;
        e.pieces.reserve(pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            e.pieces.push_back(Piece{static_cast<std::uint32_t>(pieces[i].text.data() - text.data()),
                                     static_cast<std::uint32_t>(pieces[i].text.size()), pieces[i].style,
                                     i < nodes.size() ? nodes[i] : nullptr});
        }
    }

private:
    static constexpr std::size_t kMaxLineBytes = 1024;
    static constexpr std::size_t kMaxLines = 16384;
    static constexpr std::size_t kMaxBytes = 4 << 20;
    std::unordered_multimap<std::size_t, Entry> entries_;
    std::size_t bytes_ = 0;
};

// Search results of the current line, by pattern: an answer found from an
// earlier place still holds where it starts at or after the current place,
// and "no match" holds for the rest of the line. Patterns are known by
// number, and each context's patterns by a table of their numbers, so that
// a step of the machine finds its answers without hashing.
class SearchCache {
public:
    struct Entry {
        const Regex* regex = nullptr;
        std::uint64_t line = 0;  // the line the rest is about
        bool searched = false;
        bool found = false;
        bool absent = false;    // the line lacks what the pattern needs
        bool anchored = false;  // the pattern uses \G
        std::size_t from = 0;   // where the search started
        // Without a match: none starts before this (a search that only had
        // to find one earlier than another pattern's stops there).
        std::size_t until = SIZE_MAX;
        int start = 0;
        int end = 0;
        std::unique_ptr<Region> region;
        // Where the pattern's filter lets a match start, from `starts_from`
        // on (the places do not depend on where the filter is asked from);
        // `filtered` when it could tell.
        std::size_t starts_from = SIZE_MAX;
        bool filtered = false;
        std::vector<std::uint32_t> starts;
    };
    // In a context's table: the pattern refers to groups of the match that
    // pushed the context, so its regex depends on the frame.
    static constexpr std::uint32_t kPerFrame = UINT32_MAX;

    void next_line() noexcept { ++line_; }

    std::uint32_t id(const Regex* re) {
        auto [it, fresh] = ids_.try_emplace(re, static_cast<std::uint32_t>(entries_.size()));
        if (fresh) {
            Entry& e = entries_.emplace_back();
            e.anchored = re->anchored_at_start();
            e.regex = re;
            need_at_.push_back(static_cast<std::uint32_t>(needs_.size()));
            needs_.push_back(static_cast<std::uint32_t>(re->required().size()));
            for (const std::vector<std::string>& set : re->required()) {
                needs_.push_back(static_cast<std::uint32_t>(set.size()));
                for (const std::string& text : set) {
                    auto [t, added] =
                        need_ids_.try_emplace(text, static_cast<std::uint32_t>(need_texts_.size()));
                    if (added) need_texts_.push_back(&t->first);
                    needs_.push_back(t->second);
                }
            }
        }
        return it->second;
    }

    // What a line must hold for pattern `id` to match in it: a count of
    // sets, then for each set the count and the numbers of its strings
    // (the line must hold one string of each set).
    const std::uint32_t* needs(std::uint32_t id) const noexcept { return needs_.data() + need_at_[id]; }
    // The strings patterns need, by number.
    const std::string& need_text(std::uint32_t n) const noexcept { return *need_texts_[n]; }
    std::size_t need_count() const noexcept { return need_texts_.size(); }

    // Pattern `id` matches nowhere on the current line: it lacks what the
    // pattern needs.
    void set_absent(std::uint32_t id) noexcept {
        Entry& e = entries_[id];
        e.line = line_;
        e.starts_from = SIZE_MAX;
        e.searched = true;
        e.found = false;
        e.absent = true;
        e.from = 0;
    }
    std::uint64_t line() const noexcept { return line_; }
    const Regex* regex(std::uint32_t id) const noexcept { return entries_[id].regex; }

    // The entry of pattern `id` when it is about the current line.
    const Entry* current(std::uint32_t id) const noexcept {
        const Entry& e = entries_[id];
        return e.line == line_ ? &e : nullptr;
    }

    // Whether `e` answers a search from `pos` for a match that starts
    // before `before`; `match` is then the match, or null for none.
    static bool answers(const Entry& e, std::size_t pos, std::size_t before, const Entry*& match) noexcept {
        if (e.absent) {
            match = nullptr;
            return true;
        }
        // A match passed, or \G somewhere else than where the search began.
        if (!e.searched || e.from > pos || (e.found && static_cast<std::size_t>(e.start) < pos) ||
            (e.anchored && e.from != pos))
            return false;
        if (!e.found && before > e.until) return false;
        match = e.found ? &e : nullptr;
        return true;
    }

    // The entry of pattern `id` for the current line. A reference that
    // holds until the next call of `id` or `table_of`.
    Entry& at(std::uint32_t id) {
        Entry& e = entries_[id];
        if (e.line != line_) {
            e.line = line_;
            e.searched = false;
            e.absent = false;
            e.starts_from = SIZE_MAX;
        }
        if (!e.region) e.region = std::make_unique<Region>();
        return e;
    }

    // The numbers of a pattern's regex where `\G` may hold (the start of
    // the context, where it holds only there) and elsewhere.
    struct Ids {
        std::uint32_t at_start, elsewhere;
    };
    // A context's patterns by number, in order, and those of them that may
    // still match on the current line: a pattern that matches nowhere from
    // some place to the end of the line is not looked at again on it.
    struct Table {
        const std::vector<const Pattern*>* patterns = nullptr;
        std::vector<Ids> ids;
        std::vector<std::uint32_t> all;   // 0 to the count of patterns
        std::vector<std::uint32_t> live;  // indices into `ids`, in order
        std::uint64_t line = 0;
    };
    Table& table_of(const Context* c) {
        auto [it, fresh] = tables_.try_emplace(c);
        Table& t = it->second;
        if (fresh) {
            const bool anchors = begin_anchored(c);
            t.patterns = &c->patterns();
            for (const Pattern* p : *t.patterns) {
                if (p->backrefs) {
                    t.ids.push_back({kPerFrame, kPerFrame});
                } else {
                    const std::uint32_t own = id(&p->regex);
                    t.ids.push_back({own, anchors ? id(&p->regex.without_start_anchor()) : own});
                }
                t.all.push_back(static_cast<std::uint32_t>(t.all.size()));
            }
        }
        if (t.line != line_) {
            t.line = line_;
            t.live = t.all;
        }
        return t;
    }

    // Whether pattern `id` matches nowhere from `pos` to the end of the
    // line, whatever is asked later on it. (Entries of patterns that use
    // \G never tell: their answers depend on where a search starts.)
    bool spent(std::uint32_t id, std::size_t pos) const noexcept {
        const Entry& e = entries_[id];
        return e.line == line_ &&
               (e.absent || (e.searched && !e.found && !e.anchored && e.from <= pos && e.until == SIZE_MAX));
    }

private:
    std::vector<Entry> entries_;
    std::unordered_map<const Regex*, std::uint32_t> ids_;
    std::vector<std::uint32_t> need_at_;
    std::vector<std::uint32_t> needs_;
    std::unordered_map<std::string, std::uint32_t> need_ids_;
    std::vector<const std::string*> need_texts_;
    std::unordered_map<const Context*, Table> tables_;
    std::uint64_t line_ = 1;
};

}  // namespace

class HighlightState {
public:
    HighlightState(const SyntaxDefinition& syntax, const Theme& theme) : tree_(theme) {
        static const Context kEmpty;
        const Context* main = syntax.rules ? syntax.rules->ready().main : nullptr;
        const ScopeNode* root = tree_.root();
        if (main) {
            frames_.push_back(frame_for(main, root, nullptr, nullptr, nullptr, nullptr));
        } else {
            // A definition without rules: its lines in its own scope.
            const ScopeNode* top = syntax.scope.empty() ? root : tree_.child(root, intern(syntax.scope));
            frames_.push_back(Frame{&kEmpty, root, root, top, nullptr, nullptr, nullptr});
        }
    }

    morla_utils::Result<std::vector<HighlightedPiece>, std::string> line(std::string_view text);

    // Keeps the scopes of each piece, joining only pieces of one scope.
    void record_scopes() { record_ = true; }
    // Highlights every line afresh, even one seen before in the same state.
    void forget_lines() { remember_ = false; }
    std::string scopes_of(std::size_t piece) const {
        std::vector<std::string_view> names;
        for (const ScopeNode* n = nodes_[piece]; n && n->parent; n = n->parent) names.push_back(n->scope);
        std::string out;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            if (!out.empty()) out += ' ';
            out += *it;
        }
        return out;
    }

private:
    struct Match {
        const Pattern* pattern = nullptr;
        std::size_t escape_frame = 0;  // for an escape: the frame its embed pushed
        bool is_escape = false;
        int start = 0;
        int end = 0;
        const Region* region = nullptr;
    };

    std::string_view intern(std::string_view s) { return owned_.emplace_back(s); }

    static std::size_t pair_bit(char a, char b) noexcept {
        return (static_cast<unsigned char>(a) * 131u + static_cast<unsigned char>(b)) % kPairBits;
    }

    // Whether the current line holds `s`: its bytes and pairs of bytes
    // answer most questions without a search.
    bool line_has(const std::string& s) const {
        if (s.empty()) return true;
        if (!bytes_[static_cast<unsigned char>(s[0])]) return false;
        if (s.size() == 1) return true;
        if (!pairs_[pair_bit(s[0], s[1])]) return false;
        return buf_.find(s) != std::string::npos;
    }

    // Whether the current line holds the `n`th string patterns need,
    // worked out once a line.
    bool holds(std::uint32_t n) {
        if (n >= held_.size()) held_.resize(cache_.need_count());
        Held& h = held_[n];
        if (h.line != cache_.line()) {
            h.line = cache_.line();
            h.yes = line_has(cache_.need_text(n));
        }
        return h.yes;
    }

    // Whether the current line lacks what pattern `id` needs.
    bool lacks_needs(std::uint32_t id) {
        const std::uint32_t* at = cache_.needs(id);
        for (std::uint32_t sets = *at++; sets > 0; --sets) {
            const std::uint32_t count = *at++;
            const std::uint32_t* end = at + count;
            bool any = false;
            for (; at != end && !any; ++at) any = holds(*at);
            if (!any) return true;
            at = end;
        }
        return false;
    }

    // Where the character of the line at `at` ends.
    std::size_t next_char(std::size_t at) const noexcept {
        std::size_t len = 1;
        (void)morla_utils::utf8::decode(buf_, at, len);
        return at + len;
    }

    Frame frame_for(const Context* c, const ScopeNode* base, const ProtoLink* protos,
                    std::shared_ptr<const Groups> groups, const Pattern* escape, const Scopes* embed_scope) {
        const ScopeNode* meta = tree_.clear(base, c->clear_scopes);
        if (embed_scope) meta = tree_.push(meta, *embed_scope);
        meta = tree_.push(meta, c->meta_scope);
        const ScopeNode* content = tree_.push(meta, c->meta_content_scope);
        Frame f{c, base, meta, content, protos, std::move(groups), escape};
        if (escape) f.escape_id = cache_.id(escape->backrefs ? regex_of(*escape, f) : &escape->regex);
        return f;
    }

    const ProtoLink* with_proto(const ProtoLink* parent, const Context* c) {
        if (!c) return parent;
        auto [it, fresh] = protos_.try_emplace({parent, c});
        if (fresh) it->second = &links_.emplace_back(ProtoLink{c, parent});
        return it->second;
    }

    const Regex* regex_of(const Pattern& p, const Frame& f) {
        if (!p.backrefs) return &p.regex;
        const std::uint64_t id = f.groups ? f.groups->id : 0;
        auto [it, fresh] = dynamic_.try_emplace({id, &p});
        if (fresh) {
            const std::span<const std::string> texts =
                f.groups ? std::span<const std::string>(f.groups->texts) : std::span<const std::string>();
            std::string src = substitute_backreferences(p.regex.source(), texts);
            auto [rit, added] = compiled_.try_emplace(src, nullptr);
            if (added) rit->second = std::make_unique<Regex>(std::move(src));
            it->second = rit->second.get();
        }
        return it->second;
    }

    // Whether `filter` tells where matches may start from `at` on, into
    // `e`: once for each line, from the first place asked.
    bool filter_starts(const MatchFilter& filter, SearchCache::Entry& e, std::size_t at) {
        if (e.starts_from > at) {
            e.filtered = filter.starts(buf_, at, e.starts);
            e.starts_from = at;
            // Many places tell little, and would hold much on a long line.
            if (e.starts.size() > kMaxFilteredStarts) {
                e.filtered = false;
                std::vector<std::uint32_t>().swap(e.starts);
            }
        }
        return e.filtered;
    }

    // The earliest match of `re` (known as `id`) at or after `pos`, through
    // the cache; null when there is none. Only a match that starts before
    // `before` is wanted: the search may stop there.
    const SearchCache::Entry* search(const Regex& re, std::uint32_t id, std::size_t pos, std::size_t before) {
        SearchCache::Entry& e = cache_.at(id);
        if (!e.searched && lacks_needs(id)) {
            // A line without any text the pattern needs: no search at all.
            cache_.set_absent(id);
            return nullptr;
        }
        const SearchCache::Entry* known = nullptr;
        if (SearchCache::answers(e, pos, before, known)) return known;
        const CompiledRegex* compiled = re.get();
        // Proves for most searches that find nothing that they find nothing.
        const MatchFilter* filter = compiled ? re.filter() : nullptr;
        if (compiled && e.anchored && e.searched && e.from < pos &&
            !(e.found && static_cast<std::size_t>(e.start) < pos)) {
            // \G held where that search started and holds here now; the
            // earlier answer stands for every other place.
            const bool excluded = filter && filter_starts(*filter, e, pos) &&
                                  !std::binary_search(e.starts.begin(), e.starts.end(), pos);
            const SearchOutcome here =
                excluded ? SearchOutcome::NotFound : searcher_.match_at(compiled, buf_, pos, *e.region);
            switch (here) {
                case SearchOutcome::Found:
                    e.from = pos;
                    e.found = true;
                    e.start = static_cast<int>(pos);
                    e.end = e.region->end(0);
                    return &e;
                case SearchOutcome::NotFound:
                    // The region may have been written: search afresh when
                    // the earlier match is what is wanted.
                    if (!e.found) return nullptr;
                    break;
                case SearchOutcome::Limit:
                    limit("a pattern search took too long");
                    e.searched = false;
                    return nullptr;
            }
        }
        // No match starts where an earlier search that stopped short looked.
        std::size_t from = pos;
        if (e.searched && !e.found && !e.anchored && e.from <= pos && e.until != SIZE_MAX && e.until > pos) {
            from = e.until;
        } else {
            e.from = pos;
        }
        e.searched = true;
        e.found = false;
        e.until = SIZE_MAX;
        if (const std::optional<std::string>& text = re.plain_text()) {
            // Plain text is found where it stands.
            const std::size_t at = buf_.find(*text, from);
            if (at == std::string::npos) return nullptr;
            e.found = true;
            e.start = static_cast<int>(at);
            e.end = static_cast<int>(at + text->size());
            e.region->set_whole(e.start, e.end);
            return &e;
        }
        if (!compiled) return nullptr;
        if (const std::optional<CharClass>& cls = re.char_class()) {
            // One character of a class: ASCII decides here, Unicode classes
            // past it are left to the regex engine.
            using Beyond = CharClass::Beyond;
            for (; from < buf_.size(); ++from) {
                const auto b = static_cast<unsigned char>(buf_[from]);
                std::size_t len = 1;
                if (b >= 0x80) {
                    if (cls->beyond == Beyond::Maybe) break;
                    (void)morla_utils::utf8::decode(buf_, from, len);
                }
                if (b < 0x80 ? cls->ascii[b] : cls->beyond == Beyond::Always) {
                    e.found = true;
                    e.start = static_cast<int>(from);
                    e.end = static_cast<int>(from + len);
                    e.region->set_whole(e.start, e.end);
                    return &e;
                }
                from += len - 1;
            }
            if (from >= buf_.size()) return nullptr;
        }
        const bool filtered = filter && filter_starts(*filter, e, from);
        const auto first_start =
            filtered ? std::lower_bound(e.starts.begin(), e.starts.end(), from) : e.starts.end();
        if (filtered && first_start == e.starts.end()) return nullptr;
        // Places whose byte begins no match are passed over. (\G stands where
        // the search starts: those are searched from where they were asked.)
        const std::optional<MatchStarts>& starts = re.starts();
        const bool skips = starts && !re.anchored_at_start();
        if (skips) {
            while (from < buf_.size() && !starts->may_start(buf_, from)) from = next_char(from);
            if (from >= buf_.size()) return nullptr;
        }
        const bool near = before < buf_.size() && before <= from + kNearPlaces;
        // A match that starts at `at`, into `e`.
        const auto try_at = [&](std::size_t at) {
            const SearchOutcome o = searcher_.match_at(compiled, buf_, at, *e.region);
            if (o == SearchOutcome::Found) {
                e.found = true;
                e.start = static_cast<int>(at);
                e.end = e.region->end(0);
            } else if (o == SearchOutcome::Limit) {
                limit("a pattern search took too long");
                e.searched = false;
            }
            return o;
        };
        if (filtered && !e.anchored) {
            // Only where the filter lets a match start is it tried; where it
            // lets many, the engine's own search from the next of them is
            // quicker than a try at each.
            std::size_t tries = 0;
            for (auto it = first_start; it != e.starts.end(); ++it) {
                const std::uint32_t at = *it;
                if (near && at >= before) break;
                if (at < from || (skips && !starts->may_start(buf_, at))) continue;
                if (!near && ++tries > kFilteredTries) {
                    from = at;
                    break;
                }
                if (const SearchOutcome o = try_at(at); o != SearchOutcome::NotFound)
                    return o == SearchOutcome::Found ? &e : nullptr;
            }
            if (tries <= kFilteredTries) {
                if (near) e.until = std::max(before, from);
                return nullptr;
            }
        }
        // A match is wanted only a few places ahead: it is tried at each of
        // them, rather than searched for in all the rest of the line. (\G
        // stands where a search starts: those are searched whole.)
        if (!e.anchored && near) {
            for (std::size_t at = from; at < before; at = next_char(at)) {
                if (skips && !starts->may_start(buf_, at)) continue;
                if (const SearchOutcome o = try_at(at); o != SearchOutcome::NotFound)
                    return o == SearchOutcome::Found ? &e : nullptr;
            }
            e.until = std::max(before, from);
            return nullptr;
        }
        switch (searcher_.search(compiled, buf_, from, *e.region)) {
            case SearchOutcome::Found:
                e.found = true;
                e.start = e.region->begin(0);
                e.end = e.region->end(0);
                return &e;
            case SearchOutcome::NotFound:
                return nullptr;
            case SearchOutcome::Limit:
                limit("a pattern search took too long");
                e.searched = false;
                return nullptr;
        }
        return nullptr;
    }

    bool excluded(const Pattern* p) const noexcept {
        return std::find(excluded_.begin(), excluded_.end(), p) != excluded_.end();
    }

    // Consider `p` (its regex known as `id`, unless that depends on the
    // frame or the place; from the top frame, or the escape of frame
    // `escape_of`). `anchors`: `\G` holds only where `f` was entered.
    // `wins_ties`: `p` comes before the pattern of `best`, so a match at
    // the same start is taken.
    void consider(const Pattern* p, std::uint32_t id, const Frame& f, std::size_t pos, Match& best,
                  bool is_escape, std::size_t escape_of, bool anchors, bool wins_ties = false,
                  std::size_t bound = SIZE_MAX) {
        if (excluded(p)) return;
        const Regex* re;
        if (id != SearchCache::kPerFrame) {
            re = cache_.regex(id);
        } else {
            re = p->backrefs ? regex_of(*p, f) : &p->regex;
            if (anchors && f.anchor != pos) re = &re->without_start_anchor();
            id = cache_.id(re);
        }
        const std::size_t before =
            best.pattern ? static_cast<std::size_t>(best.start) + (wins_ties ? 1 : 0) : bound;
        const SearchCache::Entry* e = search(*re, id, pos, before);
        if (!e || (best.pattern && (wins_ties ? e->start > best.start : e->start >= best.start))) return;
        best = Match{p, escape_of, is_escape, e->start, e->end, e->region.get()};
    }

    // Whether nothing considered later can change `best`.
    bool settled(const Match& best, std::size_t pos) const noexcept {
        return limit_ || (best.pattern && best.start == static_cast<int>(pos));
    }

    // Whether a search for `re` can pass over no place of a line.
    static bool scans_every_place(const Regex& re) {
        return !re.plain_text() && !re.char_class() && !re.starts() && re.get() && !re.filter();
    }

    void consider_context(const Context* c, const Frame& f, std::size_t pos, Match& best) {
        SearchCache::Table& table = cache_.table_of(c);
        const std::vector<const Pattern*>& patterns = *table.patterns;
        std::vector<std::uint32_t>& live = table.live;
        const bool anchors = begin_anchored(c);
        const bool at_start = f.anchor == pos;
        // Spent patterns are dropped from `live` as the walk passes them.
        std::size_t kept = 0;
        std::size_t r = 0;
        for (; r < live.size() && !settled(best, pos); ++r) {
            const std::uint32_t k = live[r];
            const SearchCache::Ids ids = table.ids[k];
            const std::uint32_t id = at_start ? ids.at_start : ids.elsewhere;
            // Most answers are in the cache already: take them without
            // looking at the pattern.
            const SearchCache::Entry* e = id == SearchCache::kPerFrame ? nullptr : cache_.current(id);
            const SearchCache::Entry* known = nullptr;
            const std::size_t before = best.pattern ? static_cast<std::size_t>(best.start) : SIZE_MAX;
            if (e && SearchCache::answers(*e, pos, before, known)) {
                if (known && (!best.pattern || known->start < best.start) && !excluded(patterns[k]))
                    best = Match{patterns[k], 0, false, known->start, known->end, known->region.get()};
            } else if (!e && id != SearchCache::kPerFrame && lacks_needs(id)) {
                // Most patterns need text most lines lack.
                cache_.set_absent(id);
            } else if (!best.pattern && id != SearchCache::kPerFrame &&
                       scans_every_place(*cache_.regex(id))) {
                // With no bound it tries every place to the end of the line,
                // most of them inside the tokens other patterns take: it is
                // tried at the next few places, and past them once a later
                // pattern's match bounds the search.
                consider(patterns[k], id, f, pos, best, false, 0, anchors, false, pos + kNearPlaces);
                if (!best.pattern) deferred_.push_back({k, id});
                live[kept++] = k;
                continue;
            } else {
                consider(patterns[k], id, f, pos, best, false, 0, anchors);
            }
            // Where `\G` holds only at the start, the pattern's answer there
            // says nothing of the rest, nor the rest of there.
            const bool removable = ids.at_start == ids.elsewhere && id != SearchCache::kPerFrame;
            if (!removable || !cache_.spent(id, pos)) live[kept++] = k;
        }
        if (kept != r)
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(kept),
                       live.begin() + static_cast<std::ptrdiff_t>(r));
        // Last first: each comes before every pattern considered so far, so
        // it takes a tie.
        for (auto it = deferred_.rbegin(); it != deferred_.rend() && !limit_; ++it)
            consider(patterns[it->first], it->second, f, pos, best, false, 0, anchors, true);
        deferred_.clear();
    }

    // The earliest match at or after `pos`, ties to the earlier pattern:
    // escapes of enclosing embeds, with_prototype patterns (outermost
    // first), then the context's own.
    Match find(std::size_t pos) {
        Match best;
        for (std::size_t i = 0; i < frames_.size() && !settled(best, pos); ++i) {
            const Frame& f = frames_[i];
            if (!f.escape) continue;
            const bool anchors = begin_anchored(f.context);
            const bool moved = anchors && f.anchor != pos && f.escape->regex.anchored_at_start();
            consider(f.escape, moved ? SearchCache::kPerFrame : f.escape_id, f, pos, best, true, i, anchors);
        }
        const Frame& top = frames_.back();
        if (top.protos) {
            protos_scratch_.clear();
            for (const ProtoLink* l = top.protos; l; l = l->parent) protos_scratch_.push_back(l->context);
            for (auto it = protos_scratch_.rbegin(); it != protos_scratch_.rend(); ++it)
                consider_context(*it, top, pos, best);
        }
        consider_context(top.context, top, pos, best);
        return best;
    }

    void emit(std::size_t a, std::size_t b, const ScopeNode* node) {
        b = std::min(b, line_.size());
        if (a >= b) return;
        const bool same = record_ ? !nodes_.empty() && nodes_.back() == node
                                  : !pieces_.empty() && pieces_.back().style == node->style;
        if (same && pieces_.back().text.data() + pieces_.back().text.size() == line_.data() + a) {
            pieces_.back().text =
                std::string_view(pieces_.back().text.data(), pieces_.back().text.size() + b - a);
            return;
        }
        pieces_.push_back(HighlightedPiece{node->style, line_.substr(a, b - a)});
        if (record_) nodes_.push_back(node);
    }

    // The text of a match: the pattern's scope on `node`, and the scopes of
    // its groups, nested as the groups nest.
    void emit_match(const Match& m, const ScopeNode* node, const Pattern& p) {
        node = tree_.push(node, p.scope);
        const auto s = static_cast<std::size_t>(m.start);
        const auto e = static_cast<std::size_t>(m.end);
        if (p.captures.empty() || s == e) return emit(s, e, node);
        spans_.clear();
        for (const Capture& c : p.captures) {
            if (c.group >= m.region->groups() || m.region->begin(c.group) < 0) continue;
            const auto b = std::clamp<std::size_t>(static_cast<std::size_t>(m.region->begin(c.group)), s, e);
            const auto en = std::clamp<std::size_t>(static_cast<std::size_t>(m.region->end(c.group)), s, e);
            if (b < en) spans_.push_back({b, en, &c.scopes, c.group});
        }
        std::sort(spans_.begin(), spans_.end(), [](const auto& x, const auto& y) {
            if (x.begin != y.begin) return x.begin < y.begin;
            if (x.end != y.end) return x.end > y.end;
            return x.group < y.group;
        });
        open_.clear();
        std::size_t cursor = s;
        for (const auto& sp : spans_) {
            while (!open_.empty() && open_.back().first <= sp.begin) {
                emit(cursor, open_.back().first, open_.back().second);
                cursor = open_.back().first;
                open_.pop_back();
            }
            const ScopeNode* current = open_.empty() ? node : open_.back().second;
            emit(cursor, sp.begin, current);
            cursor = sp.begin;
            const std::size_t end = open_.empty() ? sp.end : std::min(sp.end, open_.back().first);
            open_.emplace_back(end, tree_.push(current, *sp.scopes));
        }
        while (!open_.empty()) {
            emit(cursor, open_.back().first, open_.back().second);
            cursor = open_.back().first;
            open_.pop_back();
        }
        emit(cursor, e, node);
    }

    std::shared_ptr<const Groups> groups_for(const Match& m, bool needed) {
        if (!needed || m.region->groups() <= 1) return nullptr;
        auto g = std::make_shared<Groups>();
        g->id = ++groups_id_;
        const int count = std::min(m.region->groups(), 10);
        g->texts.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const int b = m.region->begin(i);
            const int e = m.region->end(i);
            if (b >= 0 && e >= b) g->texts[static_cast<std::size_t>(i)] = buf_.substr(b, e - b);
        }
        return g;
    }

    static bool needs_groups(const Context* c, const Pattern& p) {
        return c->uses_backrefs() || (p.with_prototype && p.with_prototype->uses_backrefs());
    }

    void push(Frame f) {
        if (frames_.size() >= kMaxDepth) return limit("contexts nest too deeply");
        frames_.push_back(std::move(f));
    }

    void limit(const char* message) {
        if (!limit_) limit_ = message;
    }

    // The top of the stack after `m`, to tell a loop: depth and context.
    std::pair<std::size_t, const Context*> state_after(const Match& m) {
        const std::size_t d = frames_.size();
        if (m.is_escape) return {m.escape_frame, frames_[m.escape_frame - 1].context};
        const Pattern& p = *m.pattern;
        switch (p.op) {
            case Pattern::Op::Push:
            case Pattern::Op::Set: {
                const Context* last = nullptr;
                std::size_t n = 0;
                for (const ContextRef* r : p.targets) {
                    if (const Context* c = r->resolve()) {
                        last = c;
                        ++n;
                    }
                }
                if (!last)
                    return p.op == Pattern::Op::Set && d > 1 ? std::pair{d - 1, frames_[d - 2].context}
                                                             : std::pair{d, frames_.back().context};
                return {p.op == Pattern::Op::Push ? d + n : d - 1 + n, last};
            }
            case Pattern::Op::Pop: {
                const std::size_t k = std::min<std::size_t>(p.pop_count, d - 1);
                return {d - k, frames_[d - k - 1].context};
            }
            case Pattern::Op::Embed: {
                const Context* c = p.targets[0]->resolve();
                return {d + 1, c};
            }
            case Pattern::Op::None:
                break;
        }
        return {d, frames_.back().context};
    }

    void apply(const Match& m) {
        static const Context kEmpty;
        if (m.is_escape) {
            const Frame& embedded = frames_[m.escape_frame];
            emit_match(m, embedded.base, *m.pattern);
            frames_.resize(m.escape_frame);
            return;
        }
        const Pattern& p = *m.pattern;
        const Frame& top = frames_.back();
        switch (p.op) {
            case Pattern::Op::None:
                emit_match(m, top.content, p);
                return;
            case Pattern::Op::Pop: {
                emit_match(m, top.meta, p);
                const std::size_t k = std::min<std::size_t>(p.pop_count, frames_.size() - 1);
                frames_.resize(frames_.size() - k);
                return;
            }
            case Pattern::Op::Push:
            case Pattern::Op::Set: {
                // The bottom context is never taken away: there a set pushes.
                const bool replace = p.op == Pattern::Op::Set && frames_.size() > 1;
                const ScopeNode* base = replace ? top.base : top.content;
                const ProtoLink* protos = with_proto(top.protos, p.with_prototype);
                const ScopeNode* node = base;
                for (const ContextRef* r : p.targets) {
                    if (const Context* c = r->resolve())
                        node = tree_.push(tree_.clear(node, c->clear_scopes), c->meta_scope);
                }
                emit_match(m, node, p);
                if (replace) frames_.pop_back();
                for (const ContextRef* r : p.targets) {
                    const Context* c = r->resolve();
                    if (!c) continue;
                    Frame f = frame_for(c, base, protos, groups_for(m, needs_groups(c, p)), nullptr, nullptr);
                    f.anchor = static_cast<std::size_t>(m.end);
                    push(std::move(f));
                    base = frames_.back().content;
                }
                return;
            }
            case Pattern::Op::Embed: {
                emit_match(m, top.content, p);
                const Context* c = p.targets[0]->resolve();
                if (!c) c = &kEmpty;
                const ProtoLink* protos = with_proto(top.protos, p.with_prototype);
                const bool groups = p.escape->backrefs || needs_groups(c, p);
                Frame f = frame_for(c, top.content, protos, groups_for(m, groups), p.escape, &p.embed_scope);
                f.anchor = static_cast<std::size_t>(m.end);
                push(std::move(f));
                return;
            }
        }
    }

    ScopeTree tree_;
    LineMemo memo_;
    Searcher searcher_;
    SearchCache cache_;
    std::vector<Frame> frames_;
    std::vector<Frame> saved_;
    std::deque<std::string> owned_;
    std::deque<ProtoLink> links_;
    std::map<std::pair<const ProtoLink*, const Context*>, const ProtoLink*> protos_;
    std::map<std::pair<std::uint64_t, const Pattern*>, const Regex*> dynamic_;
    std::unordered_map<std::string, std::unique_ptr<Regex>> compiled_;
    std::uint64_t groups_id_ = 0;
    bool record_ = false;
    bool remember_ = true;
    std::vector<const ScopeNode*> nodes_;
    const char* limit_ = nullptr;  // the limit hit on this line
    std::size_t last_end_ = 0;     // the end of the last line, its break included

    // Per line.
    std::string_view line_;
    std::string buf_;
    std::bitset<256> bytes_;  // the bytes of the line
    static constexpr std::size_t kPairBits = 4096;
    std::bitset<kPairBits> pairs_;  // its neighbouring bytes, hashed
    struct Held {
        std::uint64_t line = 0;
        bool yes = false;
    };
    std::vector<Held> held_;  // by number of needed string
    std::vector<HighlightedPiece> pieces_;
    std::vector<const Pattern*> excluded_;
    std::vector<std::pair<std::size_t, const Context*>> seen_;
    std::vector<const Context*> protos_scratch_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> deferred_;  // pattern, regex id
    std::vector<std::pair<std::size_t, const ScopeNode*>> open_;
    struct CaptureSpan {
        std::size_t begin, end;
        const Scopes* scopes;
        int group;
    };
    std::vector<CaptureSpan> spans_;
};

morla_utils::Result<std::vector<HighlightedPiece>, std::string> HighlightState::line(std::string_view text) {
    if (!morla_utils::utf8::is_valid(text))
        return morla_utils::err(std::string("the line is not valid UTF-8"));
    // Anchors of the line before are gone, but for one at its very end.
    for (Frame& f : frames_) f.anchor = f.anchor == last_end_ ? 0 : kNoAnchor;
    last_end_ = text.size() + 1;
    const std::size_t memo_key = LineMemo::key(text, frames_);
    if (const LineMemo::Entry* known = remember_ ? memo_.find(memo_key, text, frames_) : nullptr) {
        pieces_.clear();
        nodes_.clear();
        for (const LineMemo::Piece& p : known->pieces) {
            pieces_.push_back(HighlightedPiece{p.style, text.substr(p.offset, p.length)});
            if (record_) nodes_.push_back(p.node);
        }
        frames_ = known->after;
        return std::move(pieces_);
    }
    line_ = text;
    // Patterns see the line break, so that `\n` and `$\n?` match at its end.
    buf_.assign(text);
    buf_ += '\n';
    bytes_.reset();
    pairs_.reset();
    for (std::size_t i = 0; i < buf_.size(); ++i) {
        bytes_.set(static_cast<unsigned char>(buf_[i]));
        if (i + 1 < buf_.size()) pairs_.set(pair_bit(buf_[i], buf_[i + 1]));
    }
    cache_.next_line();
    saved_ = frames_;
    pieces_.clear();
    nodes_.clear();
    excluded_.clear();
    seen_.clear();
    const std::size_t n = text.size();
    const std::size_t max_steps = kBaseSteps + kStepsPerByte * n;
    std::size_t pos = 0;
    limit_ = nullptr;
    for (std::size_t steps = 0; !limit_; ++steps) {
        if (steps > max_steps) {
            limit("the line takes too many steps");
            break;
        }
        const Match m = find(pos);
        if (limit_) break;
        // In the built-in definitions matches may start up to the end of
        // the line break: one that took the break may still start, at the
        // very end, what it means to hold from the next line on.
        const std::size_t last = begin_anchored(frames_.back().context) ? n + 1 : n;
        if (!m.pattern || static_cast<std::size_t>(m.start) > last) {
            emit(pos, n, frames_.back().content);
            break;
        }
        const auto start = static_cast<std::size_t>(m.start);
        if (start > pos) {
            emit(pos, start, frames_.back().content);
            pos = start;
            excluded_.clear();
            seen_.clear();
        }
        const bool empty = m.end == m.start;
        if (empty) {
            if (!m.is_escape && m.pattern->op == Pattern::Op::None) {
                // Nothing to take and nothing to do: try the others here.
                excluded_.push_back(m.pattern);
                continue;
            }
            const auto state = state_after(m);
            if (std::find(seen_.begin(), seen_.end(), state) != seen_.end()) {
                // It would come back to where it was: step over one character.
                if (pos >= n) break;
                std::size_t len = 1;
                (void)morla_utils::utf8::decode(text, pos, len);
                emit(pos, pos + len, frames_.back().content);
                pos += len;
                excluded_.clear();
                seen_.clear();
                continue;
            }
            seen_.push_back(state);
        }
        apply(m);
        excluded_.clear();
        if (!empty) {
            pos = static_cast<std::size_t>(m.end);
            seen_.clear();
            if (pos > n && !begin_anchored(frames_.back().context)) break;
        }
    }
    if (limit_) {
        frames_ = std::move(saved_);
        return morla_utils::err(std::string(limit_));
    }
    if (remember_) memo_.add(memo_key, text, std::move(saved_), frames_, pieces_, nodes_);
    return std::move(pieces_);
}

std::vector<ScopedLine> highlight_scopes(const SyntaxDefinition& syntax,
                                         std::span<const std::string_view> lines, bool remember_lines) {
    static const Theme kPlain;
    HighlightState state(syntax, kPlain);
    state.record_scopes();
    if (!remember_lines) state.forget_lines();
    std::vector<ScopedLine> out;
    for (std::string_view l : lines) {
        ScopedLine line;
        auto pieces = state.line(l);
        if (pieces.is_err()) {
            line.error = pieces.error();
        } else {
            for (std::size_t i = 0; i < pieces.value().size(); ++i) {
                line.pieces.push_back({std::string(pieces.value()[i].text), state.scopes_of(i)});
            }
        }
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace detail

LineHighlighter::LineHighlighter(const SyntaxDefinition& syntax, const Theme& theme)
    : state_(std::make_unique<detail::HighlightState>(syntax, theme)) {}

LineHighlighter::~LineHighlighter() = default;

morla_utils::Result<std::vector<HighlightedPiece>, std::string> LineHighlighter::highlight_line(
    std::string_view line) {
    return state_->line(line);
}

}  // namespace platform_highlight
