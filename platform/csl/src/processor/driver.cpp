// The driver: numbering, sorting, positions, disambiguation, collapsing,
// purposes and the reference list, across all requests of one bibliography.
#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "internal.hpp"
#include "morla_utils/utf8.hpp"

namespace platform_csl {

using namespace detail;

namespace {

// Joins the two ends of a collapsed run, whether of citation numbers or of year-suffix letters.
constexpr std::string_view kEnDash = "\u2013";
// Renders spent on disambiguation per style, at most.
constexpr std::size_t kDisambiguationBudget = 50000;

// Sort keys compare case- and accent-insensitively for Latin letters.
std::string sort_fold(std::string_view s) {
    // Indexed by the offset from U+00C0 modulo 32, so that a pair lying 32 apart shares a slot: É
    // (0xC9) and é (0xE9) both give 9. A zero byte marks a slot without a letter.
    static constexpr char kLatin1[] = "aaaaaaaceeeeiiiidnooooo\0ouuuuyts";
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        char32_t c = morla_utils::utf8::decode(s, i, len);
        // Advancing before the branches below means that a `continue` does not read the same
        // character again.
        i += len;
        if (c >= 'A' && c <= 'Z') c += 32;
        if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) {
            char b = kLatin1[(c - 0xC0) % 32];
            if (c == 0xDF) {
                out += "ss";
                continue;
            }
            if (b) {
                out += b;
                continue;
            }
        }
        // Quotes and brackets do not order.
        if (c == '"' || c == '\'' || c == '[' || c == ']' || c == '(' || c == ')' || c == 0x201C ||
            c == 0x201D || c == 0x2018 || c == 0x2019)
            continue;
        // Whatever no rule above replaced is kept as it is, so other scripts still order, by code
        // point.
        morla_utils::utf8::append(out, c);
    }
    return out;
}

// One distinct entry of the whole run. Its index in cited_ is the handle by which states, numbers,
// sort keys and caches are addressed, so cited_ must not be reordered; the reference-list order is
// kept apart in bib_order_.
struct Cited {
    const Entry* entry;
    std::uint32_t first_cite;  // order of first citation
};

// What the renderer needs for one style and locale.
struct StyleCtx {
    const Style* style = nullptr;
    std::unique_ptr<LocaleData> locale;
    bool implicit_suffix = false;
    bool capture_output = false;
};

// A hidden item keeps these defaults, because positions() skips it but still leaves it a slot.
struct ItemPos {
    Position position = Position::first;
    bool near_note = false;
    std::optional<std::uint32_t> first_note;  // the note of the entry's first citation
};

// The first key that differs decides. Zero means a tie, which the stable sorts of the callers turn
// into "keep the order they came in".
int compare_keys(const std::vector<std::string>& a, const std::vector<std::string>& b,
                 const std::vector<SortKey>& keys) {
    for (std::size_t k = 0; k < keys.size() && k < a.size() && k < b.size(); ++k) {
        const std::string& x = a[k];
        const std::string& y = b[k];
        if (x == y) continue;
        // Empty values go last in either direction.
        if (x.empty()) return 1;
        if (y.empty()) return -1;
        // The direction is applied only after both checks for empty values: under a descending key
        // the values "", "a" and "b" come out as b, a, "".
        int c = x < y ? -1 : 1;
        return keys[k].descending ? -c : c;
    }
    return 0;
}

// The work of one finish() call: entries are collected into cited_, per-style state is settled,
// and only then is anything rendered for output. The requests and the bibliography request are
// held by reference and must outlive the object. It is meant for a single go(), since the members
// keep their contents afterwards.
class Run {
public:
    Run(std::uint32_t offset, const std::vector<CitationRequest>& requests, const BibliographyRequest& bib)
        : offset_(offset), requests_(requests), bib_(bib) {}

    // The order matters. Numbering needs the collected entries, and disambiguation needs the
    // reference-list order from number() to hand out year letters. Citations read positions_ and
    // the final states, so they come after all of these. One failed render anywhere turns the
    // whole run into an error instead of a partial result.
    morla_utils::Result<Rendered, std::string> go() {
        collect();
        number();
        for (auto& [style, states] : states_) disambiguate(style, states);
        positions();
        Rendered out;
        for (std::size_t r = 0; r < requests_.size() && !failed_; ++r) out.citations.push_back(citation(r));
        if (bib_.style && bib_.style->bibliography && !failed_) out.bibliography = bibliography();
        if (failed_)
            return morla_utils::err(
                std::string("CSL style is too large to render: macros nested over 64 deep or over 100000 "
                            "elements for one entry"));
        return out;
    }

private:
    std::uint32_t offset_;
    const std::vector<CitationRequest>& requests_;
    const BibliographyRequest& bib_;
    // Set by a render that reports failure and not cleared again, so go() can test it once at the
    // end.
    bool failed_ = false;
    // Read when a style context is built, so no context may be created before collect() is
    // through.
    bool any_purpose_ = false;

    std::vector<Cited> cited_;
    std::unordered_map<const Entry*, std::uint32_t> index_;  // entry to index in cited_
    std::vector<std::uint32_t> bib_order_;                   // cited_ indices in reference-list order
    // The inverse of bib_order_, shifted by the offset: with bib_order_ {2, 0, 1} and an offset of
    // 10, entry 2 gets number 11, entry 0 gets 12 and entry 1 gets 13.
    std::vector<std::uint32_t> numbers_;                     // per cited_, the citation number
    // Per style, per cited entry.
    std::map<const Style*, std::vector<ItemState>> states_;
    // Has an element only for styles whose given-name rule works on persons rather than on single
    // cites; for the others input() passes no levels.
    std::map<const Style*, PersonLevels> person_levels_;
    // Map nodes stay where they are when others are inserted. Callers hold references to a
    // context, and the two caches below use its address as a key, so a container that moves its
    // elements would break both.
    std::map<std::pair<const Style*, std::string>, StyleCtx> ctx_;
    std::vector<std::vector<ItemPos>> positions_;

    StyleCtx& ctx(const Style* style, const std::string& code, const LocaleFiles* files) {
        auto key = std::make_pair(style, code);
        auto it = ctx_.find(key);
        if (it != ctx_.end()) return it->second;
        StyleCtx c;
        c.style = style;
        c.locale = std::make_unique<LocaleData>(*style, code, files);
        c.implicit_suffix = !style_calls_year_suffix(*style);
        const CitationOptions& o = style->citation.options;
        // The names' output is needed to group cites by author and to print the author apart from
        // the rest, so it is captured when the style groups or collapses, or when a citation item
        // in the run has a purpose.
        c.capture_output = o.collapse != Collapse::none || o.cite_group_delimiter.has_value() || any_purpose_;
        return ctx_.emplace(key, std::move(c)).first->second;
    }

    // Entries are told apart by address, not by key or content. Hidden items are collected like
    // shown ones, so they too get a number and a place in the reference list.
    void collect() {
        for (const CitationRequest& req : requests_) {
            if (!req.style) morla_utils::panic("citation request without a style");
            for (const CitationItem& it : req.items) {
                if (!it.entry) morla_utils::panic("citation item without an entry");
                if (it.purpose != Purpose::none) any_purpose_ = true;
                // The size before the insertion is the index the new entry will have. For an entry
                // already known, emplace changes nothing and the first index stands.
                if (index_.emplace(it.entry, std::uint32_t(cited_.size())).second)
                    cited_.push_back({it.entry, std::uint32_t(cited_.size())});
            }
            // Creates the style's element even if the citation has no items, so that later loops
            // over states_ meet the style.
            states_[req.style];
        }
        if (bib_.style) states_[bib_.style];
        // Sized only now, when the number of distinct entries is final. Each style gets a state
        // for every entry, including those it does not cite itself.
        for (auto& [style, states] : states_) states.resize(cited_.size());
    }

    // The input points into states_ and person_levels_ instead of copying, so a render sees the
    // state as it is at that moment, and the state vectors must not be resized once rendering has
    // begun. Position, locator and item are left for the caller to fill in.
    RenderInput input(StyleCtx& c, std::uint32_t cited, Mode mode) {
        RenderInput in;
        in.style = c.style;
        in.locale = c.locale.get();
        in.entry = cited_[cited].entry;
        in.state = &states_[c.style][cited];
        in.mode = mode;
        in.implicit_year_suffix = c.implicit_suffix;
        in.capture_output = c.capture_output;
        auto pl = person_levels_.find(c.style);
        if (pl != person_levels_.end()) in.person_levels = &pl->second;
        return in;
    }

    // Gives one folded string per sort key, in the order of `keys`, because compare_keys() pairs
    // values and directions by index.
    std::vector<std::string> sort_keys(StyleCtx& c, std::uint32_t cited, const std::vector<SortKey>& keys) {
        std::vector<std::string> out;
        for (const SortKey& k : keys) {
            RenderInput in = input(c, cited, Mode::sort);
            in.names_min = k.names_min;
            in.names_use_first = k.names_use_first;
            in.names_use_last = k.names_use_last;
            std::string s;
            if (const auto* m = std::get_if<SortKey::MacroRef>(&k.key)) {
                bool failed = false;
                s = render_macro_plain(in, m->index, &failed);
                if (failed) failed_ = true;
            } else {
                // A bare variable has no layout to render, so a single element is made up for it
                // and sent through the same renderer as the citations, in sort mode.
                Element e;
                const AnyVariable& v = std::get<AnyVariable>(k.key);
                if (const auto* nv = std::get_if<NameVariable>(&v)) {
                    NamesElem n;
                    n.variables.push_back(*nv);
                    e.kind = std::move(n);
                } else if (const auto* dv = std::get_if<DateVariable>(&v)) {
                    DateElem d;
                    d.variable = *dv;
                    e.kind = d;
                } else {
                    Variable var = std::get<Variable>(v);
                    if (is_number_variable(var) && var != Variable::citation_number) {
                        NumberElem n;
                        n.variable = var;
                        e.kind = n;
                    } else {
                        TextElem t;
                        t.source = TextElem::VariableRef{var, false};
                        e.kind = t;
                    }
                }
                Elements els{std::move(e)};
                RenderOutput r = render_elements(in, els);
                s = out_plain(r.nodes);
            }
            out.push_back(sort_fold(s));
        }
        return out;
    }

    // Citation sort keys once per entry: by the time citations render,
    // numbers and suffixes are settled.
    std::map<std::pair<const StyleCtx*, const void*>, std::vector<std::optional<std::vector<std::string>>>>
        key_cache_;
    // Per entry, the first-position rendering disambiguation settled on.
    std::map<const StyleCtx*, std::vector<std::optional<RenderOutput>>> first_cache_;

    // The keys are identified by the address of the style's own sort list, so pass that list and
    // not a temporary copy. The returned reference stays valid: the slots are sized once, and map
    // insertions do not move them.
    const std::vector<std::string>& cited_sort_keys(StyleCtx& c, std::uint32_t cited,
                                                    const std::vector<SortKey>& keys) {
        auto& slots = key_cache_[{&c, &keys}];
        if (slots.empty()) slots.resize(cited_.size());
        if (!slots[cited]) slots[cited] = sort_keys(c, cited, keys);
        return *slots[cited];
    }

    // Numbers are assigned twice: first provisionally in the order of first citation, so that sort
    // keys can read them, then finally from the sorted reference list. Without a bibliography sort
    // both passes give the same numbers.
    void number() {
        bib_order_.resize(cited_.size());
        for (std::uint32_t i = 0; i < cited_.size(); ++i) bib_order_[i] = i;
        // Citation numbers before sorting are the order of first citation,
        // which a sort by citation-number reads.
        for (auto& [style, states] : states_)
            for (std::uint32_t i = 0; i < cited_.size(); ++i) states[i].citation_number = i + 1 + offset_;
        if (bib_.style && bib_.style->bibliography && !bib_.style->bibliography->sort.empty()) {
            StyleCtx& c = ctx(bib_.style, bib_.locale, bib_.locale_files);
            std::vector<std::vector<std::string>> keys(cited_.size());
            for (std::uint32_t i = 0; i < cited_.size(); ++i)
                keys[i] = sort_keys(c, i, bib_.style->bibliography->sort);
            const auto& sk = bib_.style->bibliography->sort;
            // Stable, so entries with equal keys stay in the order they were first cited.
            std::stable_sort(bib_order_.begin(), bib_order_.end(), [&](std::uint32_t a, std::uint32_t b) {
                return compare_keys(keys[a], keys[b], sk) < 0;
            });
        }
        numbers_.assign(cited_.size(), 0);
        for (std::uint32_t k = 0; k < bib_order_.size(); ++k) numbers_[bib_order_[k]] = k + 1 + offset_;
        // Written into the states of every style, so an entry shows one number even where a run
        // mixes styles.
        for (auto& [style, states] : states_)
            for (std::uint32_t i = 0; i < cited_.size(); ++i) states[i].citation_number = numbers_[i];
    }

    // ------------------------------------------------------ disambiguation

    void disambiguate(const Style* style, std::vector<ItemState>& states) {
        // Renders each entry as a first cite in plain text and takes equal texts as ambiguous. The
        // stages run from more names through fuller given names and year letters to the
        // `disambiguate` flag. Each stage groups the entries afresh, so it deals only with what
        // the stages before it left equal. The results stay in `states`, where all later renders
        // of this style find them.
        const CitationOptions& o = style->citation.options;
        if (!o.disambiguate_add_names && !o.disambiguate_add_givenname && !o.disambiguate_add_year_suffix) {
            // Still: a style may test `disambiguate`.
        }
        // The entries cited with this style.
        std::vector<std::uint32_t> mine;
        std::vector<bool> seen(cited_.size(), false);
        const CitationRequest* first = nullptr;
        for (const CitationRequest& req : requests_) {
            if (req.style != style) continue;
            if (!first) first = &req;
            for (const CitationItem& it : req.items) {
                std::uint32_t i = index_.at(it.entry);
                if (!seen[i]) {
                    seen[i] = true;
                    mine.push_back(i);
                }
            }
        }
        // A lone entry has nothing to be confused with. Otherwise the texts are compared in the
        // locale of the first request using this style, and the outcome holds for its other
        // locales too.
        if (!first || mine.size() < 2) return;
        StyleCtx& c = ctx(style, first->locale, first->locale_files);

        // Must come before the first call of `key`, since input() hands these levels to the
        // renderer and the texts compared below depend on them.
        if (o.disambiguate_add_givenname && o.givenname_disambiguation_rule != GivennameRule::by_cite)
            person_levels_[style] = global_person_levels(style, mine);

        std::size_t budget = kDisambiguationBudget;
        // Renders entry i with its present state, keeps the full output in first_cache_ and
        // returns the plain text. It has to be called again after each change of the state;
        // otherwise both the comparison and the cached rendering are out of date.
        auto key = [&](std::uint32_t i) {
            if (budget > 0) --budget;
            RenderInput in = input(c, i, Mode::cite);
            RenderOutput r = render_elements(in, style->citation.layout.elements);
            if (r.failed) failed_ = true;
            std::string plain = out_plain(r.nodes);
            auto& slots = first_cache_[&c];
            if (slots.empty()) slots.resize(cited_.size());
            slots[i] = std::move(r);
            return plain;
        };
        std::vector<std::string> keys(cited_.size());
        for (std::uint32_t i : mine) keys[i] = key(i);

        // The result is a snapshot: the loops below change `keys` while they walk it, and the
        // groups they walk do not shift under them.
        auto groups = [&]() {
            std::map<std::string, std::vector<std::uint32_t>> g;
            for (std::uint32_t i : mine) g[keys[i]].push_back(i);
            std::vector<std::vector<std::uint32_t>> out;
            for (auto& [k, v] : g)
                if (v.size() > 1) out.push_back(std::move(v));
            return out;
        };
        // Counts the entries of the group that share their text with another one in it: texts A,
        // A, B give 2, and A, A, B, B give 4. Zero means the group is resolved.
        auto collisions = [&](const std::vector<std::uint32_t>& g) {
            std::map<std::string, int> count;
            for (std::uint32_t i : g) count[keys[i]]++;
            int n = 0;
            for (auto& [k, v] : count)
                if (v > 1) n += v;
            return n;
        };
        // Raises a per-entry setting for a group while that lowers its
        // collisions.
        auto step = [&](const std::vector<std::uint32_t>& g, auto&& raise, auto&& lower, int max_steps) {
            int best = collisions(g);
            std::vector<std::string> saved(g.size());
            // One step renders the whole group again, so it starts only while the budget exceeds
            // the group's size.
            for (int s = 0; s < max_steps && best > 0 && budget > g.size(); ++s) {
                for (std::size_t n = 0; n < g.size(); ++n) {
                    raise(states[g[n]]);
                    saved[n] = std::move(keys[g[n]]);
                    keys[g[n]] = key(g[n]);
                }
                int now = collisions(g);
                // No gain: this last step is undone for the whole group, states and texts alike,
                // while earlier steps that did help are kept.
                if (now >= best) {
                    for (std::size_t n = 0; n < g.size(); ++n) {
                        lower(states[g[n]]);
                        keys[g[n]] = std::move(saved[n]);
                        // The cached output belongs to the raised state that was just undone.
                        // Dropping it makes render_cite() render the entry anew.
                        first_cache_[&c][g[n]].reset();
                    }
                    break;
                }
                best = now;
            }
        };

        // More names or given names cannot tell apart works by the same
        // people (one author's two books of a year): skip to the suffixes.
        auto same_people = [&](const std::vector<std::uint32_t>& g) {
            // Comparing with the front entry is enough, since equality with one common entry makes
            // them all equal.
            for (std::uint32_t i : g)
                if (cited_[i].entry->names != cited_[g.front()].entry->names) return false;
            return true;
        };
        if (o.disambiguate_add_names) {
            for (auto& g : groups()) {
                if (same_people(g)) continue;
                // The longest name list in the group, over all name variables, bounds the steps:
                // once that many names are added, nobody is left to show.
                int max_names = 0;
                for (std::uint32_t i : g) {
                    for (const auto& [v, persons] : cited_[i].entry->names)
                        max_names = std::max(max_names, int(persons.size()));
                }
                step(
                    g, [](ItemState& s) { ++s.extra_names; }, [](ItemState& s) { --s.extra_names; },
                    max_names);
            }
        }
        if (o.disambiguate_add_givenname) {
            // Level 1 stands for initials and level 2 for the full given name, so the initials
            // rules allow one step and the others two.
            bool initials_only = o.givenname_disambiguation_rule == GivennameRule::all_names_with_initials ||
                                 o.givenname_disambiguation_rule == GivennameRule::primary_name_with_initials;
            for (auto& g : groups()) {
                if (same_people(g)) continue;
                step(
                    g, [](ItemState& s) { ++s.given_level; }, [](ItemState& s) { --s.given_level; },
                    initials_only ? 1 : 2);
            }
        }
        if (o.disambiguate_add_year_suffix) {
            // Letters in reference-list order.
            std::vector<std::uint32_t> rank(cited_.size());
            // Turns the order around, from position to entry into entry to position, so that the
            // group can be sorted by place in the list. An entry listed earlier thus gets the
            // earlier letter.
            for (std::uint32_t k = 0; k < bib_order_.size(); ++k) rank[bib_order_[k]] = k;
            for (auto& g : groups()) {
                std::sort(g.begin(), g.end(),
                          [&](std::uint32_t a, std::uint32_t b) { return rank[a] < rank[b]; });
                for (std::size_t k = 0; k < g.size(); ++k) states[g[k]].year_suffix = suffix_letters(k);
                // Refreshes text and cache with the letter in place; the grouping below then finds
                // only entries that the letters did not separate.
                for (std::uint32_t i : g) keys[i] = key(i);
            }
        }
        // Last resort for texts that are still equal: the flag lets a style's own `disambiguate`
        // condition choose another form. The cites are rendered again so that the cache holds that
        // form.
        for (auto& g : groups()) {
            for (std::uint32_t i : g) {
                states[i].disambiguate = true;
                keys[i] = key(i);
            }
        }
    }

    // Counts in letters without a zero digit, which is why k is lowered before each division: 0
    // gives "a", 25 gives "z", 26 gives "aa" and 27 gives "ab".
    static std::string suffix_letters(std::size_t k) {
        std::string s;
        ++k;
        while (k > 0) {
            --k;
            s.insert(s.begin(), char('a' + k % 26));
            k /= 26;
        }
        return s;
    }

    // The all-names rules: a person whose family name another cited person
    // shares is shown with initials, or the full given name when the
    // initials are the same too.
    PersonLevels global_person_levels(const Style* style, const std::vector<std::uint32_t>& mine) {
        // Works on all persons cited with the style at once, whether or not their cites collide.
        // The primary rules look only at the first person of each name list, and literal names are
        // left out because they have no given name to expand.
        GivennameRule rule = style->citation.options.givenname_disambiguation_rule;
        bool primary =
            rule == GivennameRule::primary_name || rule == GivennameRule::primary_name_with_initials;
        bool initials_only = rule == GivennameRule::all_names_with_initials ||
                             rule == GivennameRule::primary_name_with_initials;
        std::map<std::string, std::vector<const Person*>> by_family;
        for (std::uint32_t i : mine) {
            for (const auto& [v, persons] : cited_[i].entry->names) {
                for (std::size_t k = 0; k < persons.size(); ++k) {
                    if (primary && k > 0) break;
                    if (persons[k].is_literal()) continue;
                    // The particle is part of the grouping, so "van Berg" and "Berg" do not count
                    // as the same family name.
                    by_family[persons[k].non_dropping_particle + persons[k].family].push_back(&persons[k]);
                }
            }
        }
        PersonLevels out;
        for (auto& [fam, ps] : by_family) {
            for (const Person* p : ps) {
                bool other_given = false, same_initial = false;
                // An equal given name is taken for the same person and asks for nothing. With
                // John, Jane and Adam Smith, John and Jane share an initial and get level 2, or 1
                // under an initials rule, while Adam gets 1.
                for (const Person* q : ps) {
                    if (q->given == p->given) continue;
                    other_given = true;
                    if (!q->given.empty() && !p->given.empty() && q->given[0] == p->given[0])
                        same_initial = true;
                }
                if (!other_given) continue;
                std::uint8_t level = same_initial && !initials_only ? 2 : 1;
                // The separator keeps family and given name apart, so that "ab" + "c" and "a" +
                // "bc" stay different keys. A lookup has to build its key in the same way. A
                // person can come up more than once, and the highest level wins.
                auto& slot = out[p->family + '\x1f' + p->given];
                slot = std::max(slot, level);
            }
        }
        return out;
    }

    // ------------------------------------------------------------ positions

    void positions() {
        // Walks all citations in document order and fills positions_ with one slot per request and
        // item, hidden ones included, so that render_cite() can index it by the same r and k. What
        // counts as seen is shared by all styles of the run.
        std::vector<bool> seen(cited_.size(), false);
        std::vector<std::optional<std::uint32_t>> first_note(cited_.size()), last_note(cited_.size());
        // The previous shown citation: its items' entries and locators.
        std::vector<const CitationItem*> prev;
        for (const CitationRequest& req : requests_) {
            std::vector<ItemPos> pos(req.items.size());
            std::vector<const CitationItem*> shown;
            for (std::size_t k = 0; k < req.items.size(); ++k) {
                const CitationItem& it = req.items[k];
                if (it.hidden) continue;
                std::uint32_t i = index_.at(it.entry);
                const CitationItem* before = nullptr;
                if (!shown.empty()) {
                    // Within a citation the item just before counts. For the first shown item it
                    // is the previous citation, but only if that one showed a single item; after a
                    // citation of two works, "ibid." would not say which is meant.
                    before = shown.back();
                } else if (prev.size() == 1) {
                    before = prev.front();
                }
                if (!seen[i]) {
                    pos[k].position = Position::first;
                } else if (before && before->entry == it.entry) {
                    bool same_locator = before->locator == it.locator;
                    // After a cite with locator p. 5, the same entry at p. 5 is ibid, at p. 7
                    // ibid_with_locator, and without a locator subsequent, because a bare "ibid."
                    // would be read as p. 5 again.
                    pos[k].position = it.locator && !same_locator      ? Position::ibid_with_locator
                                      : !it.locator && before->locator ? Position::subsequent
                                                                       : Position::ibid;
                } else {
                    pos[k].position = Position::subsequent;
                }
                if (req.note_number) {
                    std::uint32_t note = *req.note_number;
                    // The numbers are unsigned, so a note before the last one is ruled out first;
                    // the difference would wrap around. With a distance of 5, a cite in note 8 is
                    // near one in note 3, but a cite in note 9 is not.
                    if (last_note[i] && note >= *last_note[i])
                        pos[k].near_note =
                            note - *last_note[i] <= req.style->citation.options.near_note_distance;
                    if (!first_note[i]) first_note[i] = note;
                    last_note[i] = note;
                }
                // Read after the update above, so the very first cite in a note carries that
                // note's own number.
                pos[k].first_note = first_note[i];
                seen[i] = true;
                shown.push_back(&it);
            }
            // A citation with nothing shown leaves the previous one in place, so it does not
            // interrupt a run of ibids.
            if (!shown.empty()) prev = std::move(shown);
            positions_.push_back(std::move(pos));
        }
    }

    // ------------------------------------------------------------ citations

    struct Cite {
        std::size_t item;  // index within the request
        std::uint32_t cited;
        const CitationItem* src;
        std::vector<Out> nodes;  // the layout's elements for this item, marked
        std::string author;      // the first names, plain, for grouping
        std::vector<Out> author_out;
    };

    // Wraps the nodes of one item in a group that carries the item's index, which ties the output
    // back to the item after sorting and collapsing.
    static Out marked(std::vector<Out> nodes, std::size_t item) {
        Out g = Out::group(std::move(nodes));
        g.mark = Mark{Mark::Kind::entry, std::uint32_t(item)};
        return g;
    }

    // Needs positions() to have run. k is the item's index in the request, not its place after
    // sorting, since it selects both the position and the mark.
    Cite render_cite(StyleCtx& c, const CitationRequest& req, std::size_t r, std::size_t k,
                     bool suppress_author) {
        const CitationItem& it = req.items[k];
        std::uint32_t i = index_.at(it.entry);
        RenderInput in = input(c, i, Mode::cite);
        in.position = positions_[r][k].position;
        in.near_note = positions_[r][k].near_note;
        in.first_note = positions_[r][k].first_note;
        in.locator = it.locator;
        in.item = std::uint32_t(k);
        in.suppress_author = suppress_author;
        RenderOutput o;
        auto cached = first_cache_.find(&c);
        // The cached output was made for a first cite with its author, without locator or note, so
        // only such a cite may take it. It is moved out and can serve once; a second cite of the
        // entry is rendered normally.
        if (!suppress_author && !it.locator && !req.note_number && in.position == Position::first &&
            cached != first_cache_.end() && cached->second[i]) {
            // Disambiguation rendered exactly this last.
            o = std::move(*cached->second[i]);
            cached->second[i].reset();
        } else {
            o = render_elements(in, c.style->citation.layout.elements);
        }
        if (o.failed) failed_ = true;
        if (!o.names.found && c.style->bibliography) {
            // Numeric styles name no authors in citations: take them from
            // the reference.
            RenderInput b = in;
            // Only the names of this second render are used. The author is switched back on,
            // because a reference rendered without it would have none to give.
            b.mode = Mode::bibliography;
            b.suppress_author = false;
            RenderOutput ref = render_elements(b, c.style->bibliography->layout.elements);
            o.names = std::move(ref.names);
        }
        // Braced initialisers are evaluated from left to right, so the plain author text is read
        // before the names' output is moved away. Swapping these two members would leave `author`
        // empty.
        Cite cite{k, i, &it, std::move(o.nodes), out_plain(o.names.output), std::move(o.names.output)};
        return cite;
    }

    std::vector<Out> layout_wrap(const Layout& l, std::vector<Out> content) {
        // Empty content yields nothing at all, so no pair of bare brackets appears. The layout's
        // formatting covers only the content; prefix and suffix stay outside it.
        if (out_empty(content)) return {};
        Out body = Out::group(std::move(content));
        body.formatting = l.rendering.formatting;
        std::vector<Out> out;
        if (!l.rendering.prefix.empty()) out.push_back(Out::plain(l.rendering.prefix));
        out.push_back(std::move(body));
        if (!l.rendering.suffix.empty()) out.push_back(Out::plain(l.rendering.suffix));
        return out;
    }

    // Plain cites: sorted, grouped by author, collapsed, joined.
    std::vector<Out> plain_cites(StyleCtx& c, const CitationRequest& req, std::size_t r,
                                 const std::vector<std::size_t>& items) {
        // Takes item indices of one unbroken run of plain items. All cites are rendered first,
        // since sorting, grouping and collapsing only rearrange, drop or replace finished cites.
        // The layout's prefix and suffix are added by the caller.
        const Citation& cit = c.style->citation;
        const CitationOptions& o = cit.options;
        std::vector<Cite> cites;
        for (std::size_t k : items) cites.push_back(render_cite(c, req, r, k, false));
        const std::string& delim = cit.layout.delimiter;

        if (!cit.sort.empty()) {
            std::vector<std::vector<std::string>> keys;
            for (const Cite& x : cites) keys.push_back(cited_sort_keys(c, x.cited, cit.sort));
            std::vector<std::size_t> order(cites.size());
            for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return compare_keys(keys[a], keys[b], cit.sort) < 0;
            });
            // The keys belong to the old order, so the order is settled on indices first and the
            // cites are moved once at the end.
            std::vector<Cite> sorted;
            for (std::size_t k : order) sorted.push_back(std::move(cites[k]));
            cites = std::move(sorted);
        }

        std::vector<Out> out;
        auto push_delim = [&](const std::string& d) {
            if (!out.empty() && !d.empty()) out.push_back(Out::plain(d));
        };

        if (o.collapse == Collapse::citation_number) {
            const std::string& after = o.after_collapse_delimiter ? *o.after_collapse_delimiter : delim;
            std::size_t k = 0;
            bool prev_range = false;
            while (k < cites.size()) {
                std::size_t e = k;
                auto num = [&](std::size_t x) { return states_[c.style][cites[x].cited].citation_number; };
                // A locator on either side ends the run, because a page reference would be lost
                // inside a range.
                while (e + 1 < cites.size() && !cites[e].src->locator && !cites[e + 1].src->locator &&
                       num(e + 1) == num(e) + 1)
                    ++e;
                push_delim(prev_range ? after : delim);
                // Only three or more numbers become a range: 1, 2, 3, 5 gives 1–3 and then 5,
                // while 1, 2 stays two cites. The cites in the middle of a range are not output.
                if (e >= k + 2) {
                    out.push_back(marked(std::move(cites[k].nodes), cites[k].item));
                    out.push_back(Out::plain(std::string(kEnDash)));
                    out.push_back(marked(std::move(cites[e].nodes), cites[e].item));
                    prev_range = true;
                    k = e + 1;
                } else {
                    out.push_back(marked(std::move(cites[k].nodes), cites[k].item));
                    prev_range = false;
                    ++k;
                }
            }
            return out;
        }

        bool grouping = o.collapse != Collapse::none || o.cite_group_delimiter.has_value();
        if (!grouping) {
            for (Cite& x : cites) {
                push_delim(delim);
                out.push_back(marked(std::move(x.nodes), x.item));
            }
            return out;
        }

        // Cites by the same authors move next to the first of them.
        std::vector<std::vector<std::size_t>> groups;
        // Compares the plain author text with the first cite of each group, so A, B, A becomes A,
        // A, B. Cites without an author text are never merged and each forms its own group.
        for (std::size_t k = 0; k < cites.size(); ++k) {
            bool placed = false;
            if (!cites[k].author.empty()) {
                for (auto& g : groups) {
                    if (cites[g.front()].author == cites[k].author) {
                        g.push_back(k);
                        placed = true;
                        break;
                    }
                }
            }
            if (!placed) groups.push_back({k});
        }
        const std::string group_delim = o.cite_group_delimiter.value_or(", ");
        const std::string& after = o.after_collapse_delimiter ? *o.after_collapse_delimiter : delim;
        const std::string& ys_delim = o.year_suffix_delimiter ? *o.year_suffix_delimiter : delim;
        bool prev_collapsed = false;
        for (auto& g : groups) {
            push_delim(prev_collapsed ? after : delim);
            prev_collapsed = g.size() > 1;
            if (g.size() == 1 || o.collapse == Collapse::none) {
                for (std::size_t n = 0; n < g.size(); ++n) {
                    if (n > 0) out.push_back(Out::plain(delim));
                    out.push_back(marked(std::move(cites[g[n]].nodes), cites[g[n]].item));
                }
                continue;
            }
            // The first in full, the rest without their authors; with
            // year-suffix collapsing, a cite of the same year as the one
            // before shows its suffix alone.
            bool suffixes = o.collapse == Collapse::year_suffix || o.collapse == Collapse::year_suffix_ranged;
            std::size_t n = 0;
            std::string prev_year;
            while (n < g.size()) {
                Cite& x = cites[g[n]];
                std::string year = issued_year(x.cited);
                const ItemState& st = states_[c.style][x.cited];
                // A bare letter can be read only next to a cite of the same year, so it needs a
                // known year equal to the one before, a suffix to show and no locator that would
                // have to be shown with it.
                bool suffix_only = suffixes && n > 0 && !st.year_suffix.empty() && !x.src->locator &&
                                   year == prev_year && !year.empty();
                if (n > 0) out.push_back(Out::plain(suffix_only ? ys_delim : group_delim));
                if (n == 0) {
                    out.push_back(marked(std::move(x.nodes), x.item));
                } else if (suffix_only) {
                    out.push_back(marked({Out::plain(st.year_suffix)}, x.item));
                } else {
                    // The first rendering includes the names, so the cite is rendered again with
                    // the author suppressed.
                    Cite again = render_cite(c, req, r, x.item, true);
                    out.push_back(marked(std::move(again.nodes), x.item));
                }
                // Three or more letters in a row of one year become a range.
                std::size_t e = n;
                if (o.collapse == Collapse::year_suffix_ranged && !x.src->locator &&
                    st.year_suffix.size() == 1) {
                    while (e + 1 < g.size()) {
                        const Cite& y = cites[g[e + 1]];
                        const ItemState& sy = states_[c.style][y.cited];
                        const ItemState& sp = states_[c.style][cites[g[e]].cited];
                        // Letters are compared as single characters, so longer suffixes such as
                        // "aa" end a range, as do a gap in the letters, another year or a locator.
                        if (y.src->locator || issued_year(y.cited) != year || sy.year_suffix.size() != 1 ||
                            sy.year_suffix[0] != sp.year_suffix[0] + 1)
                            break;
                        ++e;
                    }
                }
                // The cite at n is already out, so only the dash and the last letter follow:
                // suffixes a, b, c, d of 2004 end up as 2004a–d. With just a and b, e is n + 1 and
                // b is left to the next round.
                if (e >= n + 2) {
                    out.push_back(Out::plain(std::string(kEnDash)));
                    const Cite& last = cites[g[e]];
                    out.push_back(marked({Out::plain(states_[c.style][last.cited].year_suffix)}, last.item));
                    // Together with the increment below this continues after the last cite of the
                    // range.
                    n = e;
                }
                prev_year = year;
                ++n;
            }
        }
        return out;
    }

    // A date range counts by its start year, and a literal date is compared by its text. An
    // undated entry gives an empty string, which the callers test for.
    std::string issued_year(std::uint32_t cited) const {
        const Date* d = cited_[cited].entry->get(DateVariable::issued);
        if (!d) return {};
        if (d->is_literal()) return d->literal;
        return std::to_string(d->start.year);
    }

    // Consecutive items without a purpose are gathered and handled as one plain run, and a
    // purposed item closes the run before it. Items plain, plain, prose, plain give three
    // segments, so sorting and collapsing do not reach across the prose cite, and each plain
    // segment gets the layout's prefix and suffix.
    DisplayTree citation(std::size_t r) {
        const CitationRequest& req = requests_[r];
        StyleCtx& c = ctx(req.style, req.locale, req.locale_files);
        const Layout& layout = req.style->citation.layout;
        std::vector<std::vector<Out>> segments;
        std::vector<std::size_t> plain;
        auto flush = [&]() {
            if (plain.empty()) return;
            segments.push_back(layout_wrap(layout, plain_cites(c, req, r, plain)));
            plain.clear();
        };
        for (std::size_t k = 0; k < req.items.size(); ++k) {
            const CitationItem& it = req.items[k];
            if (it.hidden) continue;
            if (it.purpose == Purpose::none) {
                plain.push_back(k);
                continue;
            }
            flush();
            segments.push_back(purposed(c, req, r, k));
        }
        flush();
        std::vector<Out> all;
        for (auto& s : segments) {
            // Skipping empty segments before the delimiter is added avoids a doubled or leading
            // one.
            if (out_empty(s)) continue;
            if (!all.empty())
                all.push_back(Out::plain(layout.delimiter.empty() ? std::string(" ") : layout.delimiter));
            for (Out& o : s) all.push_back(std::move(o));
        }
        return to_display(all, *c.locale);
    }

    // Prose, full, author-only and year-only cites.
    std::vector<Out> purposed(StyleCtx& c, const CitationRequest& req, std::size_t r, std::size_t k) {
        const CitationItem& it = req.items[k];
        std::uint32_t i = index_.at(it.entry);
        const Layout& layout = req.style->citation.layout;
        switch (it.purpose) {
            case Purpose::author_only: {
                // Rendered in full and then reduced to the names it captured, so the names take
                // the same form as in an ordinary cite.
                Cite x = render_cite(c, req, r, k, false);
                return {marked(std::move(x.author_out), k)};
            }
            case Purpose::year_only: {
                // Put together without the style's layout: year 2004 with suffix b gives 2004b,
                // and an undated entry gets the locale's short "no date" term before its suffix.
                std::string y = issued_year(i);
                if (y.empty()) y = std::string(c.locale->text("no date", TermForm::short_form));
                y += states_[c.style][i].year_suffix;
                return {marked({Out::plain(std::move(y))}, k)};
            }
            case Purpose::full: {
                const Style& s = *req.style;
                const Layout& l = s.bibliography ? s.bibliography->layout : s.citation.layout;
                RenderInput in = input(c, i, s.bibliography ? Mode::bibliography : Mode::cite);
                in.locator = it.locator;
                in.item = std::uint32_t(k);
                // The reference without its margin label.
                Elements body(l.elements.begin(), l.elements.end());
                // With second-field alignment the layout's first element is the label, the same
                // one bibliography() splits off. It is removed from a copy, because the style is
                // shared and constant.
                if (s.bibliography && s.bibliography->options.second_field_align != SecondFieldAlign::none &&
                    !body.empty())
                    body.erase(body.begin());
                RenderOutput o = render_elements(in, body);
                if (o.failed) failed_ = true;
                return {marked(layout_wrap(l, std::move(o.nodes)), k)};
            }
            case Purpose::prose: {
                Cite x = render_cite(c, req, r, k, false);
                if (x.author_out.empty()) return layout_wrap(layout, {marked(std::move(x.nodes), k)});
                // The entry is rendered twice, with the author to obtain the names and without it
                // for the rest. Only the rest goes through the layout, so a layout with round
                // brackets gives Smith (2004). Without names, the whole cite goes into the layout
                // instead.
                Cite rest = render_cite(c, req, r, k, true);
                std::vector<Out> out{marked(std::move(x.author_out), k)};
                std::vector<Out> tail = layout_wrap(layout, {marked(std::move(rest.nodes), k)});
                if (!out_empty(tail)) {
                    out.push_back(Out::plain(" "));
                    for (Out& o : tail) out.push_back(std::move(o));
                }
                return out;
            }
            case Purpose::none:
                break;
        }
        return {};
    }

    // ---------------------------------------------------------- reference list

    RenderedBibliography bibliography() {
        // Goes through the entries in bib_order_ because author substitution compares each entry
        // with the one listed just before it.
        const BibliographySection& sec = *bib_.style->bibliography;
        StyleCtx& c = ctx(bib_.style, bib_.locale, bib_.locale_files);
        RenderedBibliography out;
        out.hanging_indent = sec.options.hanging_indent;
        bool split = sec.options.second_field_align != SecondFieldAlign::none && !sec.layout.elements.empty();
        Elements first_el, rest_el;
        if (split) {
            first_el.push_back(sec.layout.elements.front());
            rest_el.assign(sec.layout.elements.begin() + 1, sec.layout.elements.end());
        }
        std::vector<std::string> prev_names;
        for (std::uint32_t i : bib_order_) {
            RenderInput in = input(c, i, Mode::bibliography);
            RenderedItem item;
            item.key = cited_[i].entry->key;
            // Called once without a substitute to learn the names and, if they repeat, a second
            // time with one, so it works on a copy of the input and leaves `in` unchanged.
            auto render = [&](const AuthorSubstitute* sub) {
                RenderInput x = in;
                x.author_substitute = sub;
                RenderOutput first, rest;
                if (split) {
                    first = render_elements(x, first_el);
                    rest = render_elements(x, rest_el);
                    // If the names stand in the split-off first field, they are taken from there,
                    // so that the comparison below still sees them.
                    if (!rest.names.found) rest.names = std::move(first.names);
                } else {
                    rest = render_elements(x, sec.layout.elements);
                }
                if (first.failed || rest.failed) failed_ = true;
                return std::make_pair(std::move(first), std::move(rest));
            };
            auto [first, rest] = render(nullptr);
            // Copied before a second render can replace `rest`. The comparison thus uses the real
            // names, and a third entry by the same author is still recognised after the second one
            // was substituted.
            std::vector<std::string> names = rest.names.names;
            if (sec.options.subsequent_author_substitute && !names.empty() && !prev_names.empty()) {
                std::uint32_t matching = 0;
                // Counts the equal names from the front only: Doe, Roe, Poe after Doe, Roe, Lee
                // gives 2. The complete rules need both lists to be equal, while the others apply
                // from one match on.
                while (matching < names.size() && matching < prev_names.size() &&
                       names[matching] == prev_names[matching])
                    ++matching;
                bool all = names == prev_names;
                SubstituteRule rule = sec.options.subsequent_author_substitute_rule;
                bool apply = rule == SubstituteRule::complete_all || rule == SubstituteRule::complete_each
                                 ? all
                                 : matching > 0;
                if (apply) {
                    AuthorSubstitute sub{&*sec.options.subsequent_author_substitute, rule,
                                         all ? std::uint32_t(names.size()) : matching};
                    auto again = render(&sub);
                    first = std::move(again.first);
                    rest = std::move(again.second);
                }
            }
            // Stored even when empty, so an entry without names ends the run and the next one
            // shows its author in full.
            prev_names = std::move(names);
            if (split && !out_empty(first.nodes)) {
                DisplayNode f;
                f.kind = DisplayNode::Kind::element;
                f.children = to_display(first.nodes, *c.locale);
                item.first_field = std::move(f);
            }
            // The layout's prefix and suffix go around the body alone; a split-off first field is
            // converted without them.
            item.body = to_display(layout_wrap(sec.layout, std::move(rest.nodes)), *c.locale);
            out.items.push_back(std::move(item));
        }
        return out;
    }
};

}  // namespace

// Rendering waits until all citations are known, because numbers, year letters and sorting depend
// on the whole set. The stored requests are left untouched.
morla_utils::Result<Rendered, std::string> Driver::finish(const BibliographyRequest& request) {
    Run run(offset_, requests_, request);
    return run.go();
}

// Only stores the request, so the styles and entries it points to must stay alive until finish()
// returns. The order of the calls is the order of citation, and the rendered citations come back
// in that order.
void Driver::citation(CitationRequest request) { requests_.push_back(std::move(request)); }

}  // namespace platform_csl
