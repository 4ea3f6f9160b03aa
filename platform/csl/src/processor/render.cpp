// Renders one entry through a list of style elements into the output tree.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "internal.hpp"
#include "morla_utils/utf8.hpp"

namespace platform_csl::detail {

namespace {

// Takes three bytes in UTF-8, which is why numeric_text compares three-byte slices with it and
// then steps by 3.
constexpr std::string_view kEnDash = "\u2013";

// Compares ASCII ranges directly, so the result does not depend on the C locale, and the bytes of
// multi-byte UTF-8 characters count as neither digit nor letter.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "12", "12a", "A12", "12-15", "1, 3 & 5": numbers with letter affixes,
// joined by hyphens, commas and ampersands.
bool numeric_text(std::string_view s) {
    // Stays false for an empty string or one made up of separators, so neither counts as numeric.
    bool any = false;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '&' || s[i] == '-')) ++i;
        if (i >= s.size()) break;
        // The en dash is several bytes long, so the single-character separator loop above cannot
        // skip it.
        if (s.substr(i, 3) == kEnDash) {
            i += 3;
            continue;
        }
        // One token is letters, digits, letters, and the digits are required: "A12b" passes, while
        // "abc" stops with i == digits and makes the whole text non-numeric.
        std::size_t st = i;
        while (i < s.size() && is_alpha(s[i])) ++i;
        std::size_t digits = i;
        while (i < s.size() && is_digit(s[i])) ++i;
        if (i == digits) return false;
        while (i < s.size() && is_alpha(s[i])) ++i;
        if (i == st) return false;
        any = true;
        // A token must end at a separator or at the end of the text. In "12a3" the token ends
        // after "a", the next character is "3", and the text is rejected.
        if (i < s.size() && s[i] != ' ' && s[i] != ',' && s[i] != '&' && s[i] != '-' &&
            s.substr(i, 3) != kEnDash)
            return false;
    }
    return any;
}

// More than one number: "12-15", "1, 3", "2 & 4".
bool plural_text(std::string_view s) {
    // Counts runs of digits: "12-15" gives 2 and "A12b" gives 1. What stands between the runs is
    // not examined, so callers need not normalise separators first.
    int numbers = 0;
    bool in = false;
    for (char c : s) {
        if (is_digit(c)) {
            if (!in) ++numbers;
            in = true;
        } else {
            in = false;
        }
    }
    return numbers > 1;
}

std::string roman(long n) {
    // Numerals are built for 1 to 3999; zero, negatives and larger numbers come back as decimal
    // digits.
    if (n <= 0 || n >= 4000) return std::to_string(n);
    // Values must stay in descending order, with the subtractive pairs in their places, because
    // the loop below takes the largest value that still fits. 1994 becomes "m" (994 left), "cm"
    // (94), "xc" (4), "iv" (0).
    static const std::pair<int, const char*> table[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    std::string out;
    for (auto [v, s] : table) {
        while (n >= v) {
            out += s;
            n -= v;
        }
    }
    return out;
}

std::string two_digits(unsigned n) {
    char buf[8];
    // The remainder keeps the last two digits, so 1984 gives "84" and 2005 gives "05"; days and
    // months pass through with a leading zero where needed.
    std::snprintf(buf, sizeof buf, "%02u", n % 100);
    return buf;
}

std::string_view name_of(Variable v) { return variable_name(v); }

// Walks a style's element tree for one entry. element() dispatches on the kind of element, the
// handlers gather Out nodes, wrap() adds affixes and formatting, and join() places delimiters
// between items that are not empty. The flags and counters below are shared by the whole walk and
// depend on document order, so an instance serves one rendering: render_elements and
// render_macro_plain each build a fresh one.
struct Renderer {
    // The renderer holds references and copies none of these four, so the input and what it points
    // to must outlive it. The constructor dereferences the style, locale and entry pointers, which
    // must not be null.
    const RenderInput& in;
    const Style& style;
    const LocaleData& loc;
    const Entry& entry;
    // Filled once, by the first names element that renders names outside sort mode; capture.found
    // guards against a later one overwriting it.
    NamesCapture capture;
    // Once set it stays set, and element() then returns at once, so the rest of the walk unwinds
    // quickly and whatever was built so far is incomplete.
    bool failed = false;
    // Current nesting of macro calls, raised and lowered around each macro body.
    std::uint32_t depth = 0;
    // Total elements visited during the walk; unlike depth it does not go down again.
    std::uint32_t visits = 0;
    // Counts variables that elements asked for, and nonempty counts those that gave something.
    // group() compares the two to decide whether to drop itself, so a handler that reads a
    // variable for output has to keep both up to date.
    int called = 0;
    int nonempty = 0;
    std::vector<AnyVariable> suppressed;  // substituted: not rendered again
    // Points at a local list in names() while a substitute is being tried, and is null otherwise.
    // What gets recorded moves to suppressed if that substitute renders.
    std::vector<AnyVariable>* recording = nullptr;
    // Set when the year suffix has been placed, either by an explicit variable or by date_part, so
    // that date_part does not append it again.
    bool year_suffix_done = false;
    // Tells the first names element from later ones; the first supplies the capture and is the one
    // that suppress_author and author_substitute act on.
    bool author_done = false;
    // Marks that the first names element is already being rendered into a discarded list, which
    // stops names() from redirecting itself a second time when it recurses.
    bool suppressing_author = false;
    bool english = true;
    // Name options in force for the whole walk: the style's own, overlaid by those of the citation
    // or bibliography section. names() overlays the element's options on a copy.
    NameOptions inherited;

    explicit Renderer(const RenderInput& i) : in(i), style(*i.style), loc(*i.locale), entry(*i.entry) {
        inherited = style.name_options;
        // Sort mode also takes the citation's options here, as does a bibliography rendering of a
        // style that has no bibliography section.
        const NameOptions& section = in.mode == Mode::bibliography && style.bibliography
                                         ? style.bibliography->name_options
                                         : style.citation.name_options;
        // The order gives precedence: the style-wide options are already in place, and whatever
        // the section sets replaces them.
        merge(inherited, section);
        // Title case is for English; an entry without a language counts as English.
        if (const RichText* lang = entry.get(Variable::language); lang && !lang->text.empty()) {
            std::string_view l = lang->text;
            // OR with 0x20 lowercases an ASCII letter, so "en", "EN-US" and "en_GB" match. A third
            // character other than "-" or "_" fails, which keeps out other codes that begin with
            // the same two letters.
            english = l.size() >= 2 && (l[0] | 0x20) == 'e' && (l[1] | 0x20) == 'n' &&
                      (l.size() == 2 || l[2] == '-' || l[2] == '_');
            // Written-out names need their own test, since "english" has "g" as its third
            // character and fails the code test above.
            if (l == "english" || l == "English" || l == "american" || l == "british") english = true;
        }
    }

    static void merge(NameOptions& into, const NameOptions& o) {
        // Copies a value only if the overlay has one, so an unset option leaves the inherited
        // value alone. A field added to NameOptions needs its own line below, or it will not pass
        // from style to section to element.
        auto m = [](auto& a, const auto& b) {
            if (b) a = b;
        };
        m(into.and_, o.and_);
        m(into.delimiter, o.delimiter);
        m(into.delimiter_precedes_et_al, o.delimiter_precedes_et_al);
        m(into.delimiter_precedes_last, o.delimiter_precedes_last);
        m(into.et_al_min, o.et_al_min);
        m(into.et_al_use_first, o.et_al_use_first);
        m(into.et_al_subsequent_min, o.et_al_subsequent_min);
        m(into.et_al_subsequent_use_first, o.et_al_subsequent_use_first);
        m(into.et_al_use_last, o.et_al_use_last);
        m(into.form, o.form);
        m(into.initialize, o.initialize);
        m(into.initialize_with, o.initialize_with);
        m(into.name_as_sort_order, o.name_as_sort_order);
        m(into.sort_separator, o.sort_separator);
        m(into.names_delimiter, o.names_delimiter);
    }

    bool is_suppressed(const AnyVariable& v) const {
        // A linear search is enough for a list that grows only by what successful substitutes
        // rendered.
        return std::find(suppressed.begin(), suppressed.end(), v) != suppressed.end();
    }
    void record(const AnyVariable& v) {
        if (recording) recording->push_back(v);
    }

    // ------------------------------------------------------------ lists

    using Items = std::vector<std::vector<Out>>;

    void elements(const Elements& els, Items& items) {
        // Children write into the caller's list, and one child may add no item, one, or several.
        for (const Element& e : els) element(e, items);
    }

    // Moves the nodes out of the items, so the list must not be read afterwards.
    static std::vector<Out> join(Items& items, const std::string& delimiter) {
        std::vector<Out> out;
        bool first = true;
        for (auto& it : items) {
            // Empty items are passed over before the delimiter is considered: "a", "", "b" with ",
            // " gives "a, b" and not "a, , b".
            if (out_empty(it)) continue;
            if (!first && !delimiter.empty()) out.push_back(Out::plain(delimiter));
            first = false;
            for (Out& o : it) out.push_back(std::move(o));
        }
        return out;
    }

    std::vector<Out> render_list(const Elements& els, const std::string& delimiter) {
        Items items;
        elements(els, items);
        return join(items, delimiter);
    }

    // Affixes, formatting, quotes, display, text-case and strip-periods
    // around an element's content.
    void wrap(std::vector<Out> content, const Rendering& r, Items& items) {
        // Without content there is no item at all, so the affixes disappear along with it and the
        // surrounding join() adds no delimiter.
        if (out_empty(content)) return;
        // Runs before the affixes are attached, so periods in the prefix and suffix survive; the
        // text case likewise leaves affixes as the style wrote them.
        if (r.strip_periods) strip_periods(content);
        // Sort keys keep the entry's own case, and title case is skipped for entries in other
        // languages.
        if (r.text_case != TextCase::none && in.mode != Mode::sort &&
            !(r.text_case == TextCase::title && !english))
            apply_text_case(content, r.text_case);
        // Formatting and quotes sit on an inner group, with the affixes as its siblings, so a
        // prefix "(" is neither italic nor inside the quotes.
        Out body = Out::group(std::move(content));
        body.formatting = r.formatting;
        body.quotes = r.quotes && in.mode != Mode::sort;
        std::vector<Out> out;
        // Affixes are left out of sort keys, where a prefix would otherwise take part in the
        // comparison.
        if (in.mode == Mode::sort) {
            out.push_back(std::move(body));
        } else {
            if (!r.prefix.empty()) out.push_back(Out::plain(r.prefix));
            out.push_back(std::move(body));
            if (!r.suffix.empty()) out.push_back(Out::plain(r.suffix));
        }
        if (r.display != DisplayMode::none) {
            // The display group goes around the affixes too, so prefix and suffix stay in the same
            // block as the content. The vector is cleared after the move to bring it back to a
            // known state before reuse.
            Out d = Out::group(std::move(out));
            d.display = r.display;
            out.clear();
            out.push_back(std::move(d));
        }
        items.push_back(std::move(out));
    }

    void element(const Element& e, Items& items) {
        if (failed) return;
        // The depth limit alone does not bound the work: macros that each call the next one twice
        // double the visits at each level. This total stops such growth.
        if (++visits > kMaxElementVisits) {
            failed = true;
            return;
        }
        std::visit(
            [&](const auto& k) {
                using K = std::decay_t<decltype(k)>;
                // Branch children go straight into the caller's list without a wrapper, so the
                // enclosing delimiter falls between them: two items from a branch inside a group
                // delimited by ", " come out as "a, b".
                if constexpr (std::is_same_v<K, ChooseElem>) {
                    choose(k, items);
                } else if constexpr (std::is_same_v<K, GroupElem>) {
                    // The group gets its rendering passed in because it has to decide on its own
                    // suppression before anything is wrapped.
                    group(k, e.rendering, items);
                } else {
                    std::vector<Out> content;
                    if constexpr (std::is_same_v<K, TextElem>) text(k, content);
                    if constexpr (std::is_same_v<K, NumberElem>) number(k, content);
                    if constexpr (std::is_same_v<K, LabelElem>) label(k, content);
                    if constexpr (std::is_same_v<K, DateElem>) date(k, content);
                    // names() wraps its own output, since it may drop it or add a substitute;
                    // returning here keeps wrap() from being applied again.
                    if constexpr (std::is_same_v<K, NamesElem>) {
                        names(k, e.rendering, items);
                        return;
                    }
                    wrap(std::move(content), e.rendering, items);
                }
            },
            e.kind);
    }

    void group(const GroupElem& g, const Rendering& r, Items& items) {
        // The counters are set aside and restarted, so the test below sees this group's own
        // descendants, including those reached through macros, and not earlier siblings.
        int saved_called = called, saved_nonempty = nonempty;
        called = nonempty = 0;
        std::vector<Out> content = render_list(g.children, g.delimiter);
        // Variables were asked for and none gave anything, so fixed text in the group goes too:
        // "In " before a missing container title leaves called at 1 and nonempty at 0. A group of
        // plain terms has called at 0 and stays.
        bool suppress = called > 0 && nonempty == 0;
        // Inner counts are added back even if this group is dropped, so an outer group also knows
        // that a variable was called here and came up empty.
        called += saved_called;
        nonempty += saved_nonempty;
        if (suppress) return;
        wrap(std::move(content), r, items);
    }

    void choose(const ChooseElem& c, Items& items) {
        for (const Branch& b : c.branches) {
            // The first branch that holds ends the search, even if its body then renders nothing;
            // with no match nothing is added.
            if (holds(b.condition)) {
                elements(b.body, items);
                return;
            }
        }
    }

    // ------------------------------------------------------- conditions

    bool variable_present(const AnyVariable& v) const {
        // A variable already used by a substitute counts as absent, so conditions agree with what
        // variable() would print.
        if (is_suppressed(v)) return false;
        if (const auto* nv = std::get_if<NameVariable>(&v)) {
            const auto* p = entry.get(*nv);
            return p && !p->empty();
        }
        if (const auto* dv = std::get_if<DateVariable>(&v)) return entry.get(*dv) != nullptr;
        Variable var = std::get<Variable>(v);
        // variable_text returns an empty string for the locator, so presence has to be read from
        // the input itself.
        if (var == Variable::locator) return in.locator.has_value();
        // These depend on the citation state or on a computed text rather than just a stored
        // field, so the test goes through variable_text and matches what would be printed.
        switch (var) {
            case Variable::citation_number:
            case Variable::year_suffix:
            case Variable::citation_label:
            case Variable::citation_key:
            case Variable::first_reference_note_number:
                return !variable_text(in, var).empty();
            default: {
                const RichText* t = entry.get(var);
                return t && !t->empty();
            }
        }
    }

    bool position_holds(Position p) const {
        // Position has a meaning for citations alone; in a bibliography or a sort key each
        // position test fails, Position::first included.
        if (in.mode != Mode::cite) return false;
        switch (p) {
            case Position::first:
                return in.position == Position::first;
            case Position::subsequent:
                // The tests overlap on purpose: an ibid with locator satisfies subsequent, ibid
                // and ibid_with_locator together, so a style's branches must put the narrower test
                // first.
                return in.position != Position::first;
            case Position::ibid:
                return in.position == Position::ibid || in.position == Position::ibid_with_locator;
            case Position::ibid_with_locator:
                return in.position == Position::ibid_with_locator;
            case Position::near_note:
                return in.position != Position::first && in.near_note;
        }
        return false;
    }

    bool holds(const Condition& c) const {
        if (c.is_else()) return true;
        // Each listed value is a separate test, so two types give two tests and the match mode
        // combines them with the variable and position tests. With no tests counted, "all" and
        // "none" hold and "any" does not.
        int tests = 0, passed = 0;
        auto test = [&](bool b) {
            ++tests;
            if (b) ++passed;
        };
        // Without citation state this counts as a failed test, whichever value the condition asks
        // for.
        if (c.disambiguate) test(in.state && in.state->disambiguate == *c.disambiguate);
        for (Variable v : c.is_numeric) {
            if (v == Variable::locator) {
                test(false);  // the caller's locator is opaque
                continue;
            }
            // An empty or missing value is not numeric, as numeric_text returns false for it.
            test(!is_suppressed(v) && numeric_text(variable_text(in, v)));
        }
        for (DateVariable v : c.is_uncertain_date) {
            const Date* d = entry.get(v);
            // A missing date is a failed test rather than a skipped one, so it counts against
            // "all" and in favour of "none".
            test(d && d->circa);
        }
        for (LocatorType t : c.locator) {
            (void)t;
            test(false);  // custom locators are of no CSL kind
        }
        for (Position p : c.position) test(position_holds(p));
        for (ItemType t : c.type) test(entry.type == t);
        for (const AnyVariable& v : c.variable) test(variable_present(v));
        // Tests recorded as false above, such as those on the locator, still weigh here: one of
        // them breaks "all" but leaves "none" intact.
        switch (c.match) {
            case Match::all:
                return passed == tests;
            case Match::any:
                return passed > 0;
            case Match::none:
                return passed == 0;
        }
        return false;
    }

    // ----------------------------------------------------------- text

    void text(const TextElem& t, std::vector<Out>& out) {
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                // Fixed values and terms leave called and nonempty untouched, so they cannot keep
                // a group alive whose variables are all empty.
                if constexpr (std::is_same_v<S, TextElem::Value>) {
                    out.push_back(Out::plain(s.text));
                } else if constexpr (std::is_same_v<S, TextElem::Term>) {
                    out.push_back(Out::plain(std::string(loc.text(s.name, s.form, s.plural))));
                } else if constexpr (std::is_same_v<S, TextElem::Macro>) {
                    macro(s.index, out);
                } else {
                    variable(s.variable, s.short_form, out);
                }
            },
            t.source);
    }

    void macro(std::uint32_t index, std::vector<Out>& out) {
        // The depth check ends macros that call themselves, directly or in a circle, and a bad
        // index ends the render the same way: failed is set and no text is added.
        if (index >= style.macros.size() || depth >= kMaxMacroDepth) {
            failed = true;
            return;
        }
        ++depth;
        // The body is joined without a delimiter. The counters are not saved as in group(), so
        // variables inside the macro count toward the group that calls it.
        std::vector<Out> body = render_list(style.macros[index].body, {});
        --depth;
        for (Out& o : body) out.push_back(std::move(o));
    }

    void variable(Variable var, bool short_form, std::vector<Out>& out) {
        // Counted before the suppression check, so a group whose one variable was already used by
        // a substitute drops out together with its fixed text.
        ++called;
        if (is_suppressed(var)) return;
        // The caller's list may already hold nodes; checking from this index on judges just what
        // this call added.
        std::size_t before = out.size();
        variable_out(var, short_form, out);
        bool produced = false;
        for (std::size_t k = before; k < out.size() && !produced; ++k) {
            const Out& o = out[k];
            // Text must be non-empty and a group must have content, while links and supplements
            // count as output by being there.
            produced = o.kind == Out::Kind::text    ? !o.text.empty()
                       : o.kind == Out::Kind::group ? !out_empty(o.children)
                                                    : true;
        }
        if (produced) {
            ++nonempty;
            record(var);
        }
    }

    // Appends the nodes without touching the counters, so number() can use it for the citation
    // number after doing its own counting.
    void variable_out(Variable var, bool short_form, std::vector<Out>& out) {
        switch (var) {
            case Variable::locator:
                if (in.locator) {
                    // The locator is left as a supplement node that carries the item's index; its
                    // text is not rendered here.
                    Out o;
                    o.kind = Out::Kind::supplement;
                    o.item = in.item;
                    out.push_back(std::move(o));
                }
                return;
            case Variable::citation_number: {
                std::string n = variable_text(in, var);
                if (n.empty()) return;
                if (in.mode == Mode::sort) {
                    // Zero padding to ten characters makes text order agree with numeric order:
                    // "7" becomes "0000000007" and sorts before "0000000012". The min keeps the
                    // unsigned subtraction from wrapping for longer texts.
                    out.push_back(Out::plain(std::string(10 - std::min<std::size_t>(10, n.size()), '0') + n));
                    return;
                }
                Out o = Out::plain(std::move(n));
                // The mark identifies the node as a citation number, which its digits alone would
                // not show.
                o.mark = Mark{Mark::Kind::citation_number, 0};
                out.push_back(std::move(o));
                return;
            }
            case Variable::year_suffix:
            case Variable::citation_label:
            case Variable::first_reference_note_number:
                out.push_back(Out::plain(variable_text(in, var)));
                // An explicit suffix takes the place of the implicit one: with the flag set,
                // date_part leaves a later issued year bare.
                if (var == Variable::year_suffix) year_suffix_done = true;
                return;
            default:
                break;
        }
        const RichText* v = nullptr;
        // Two variables have short counterparts here. If the entry lacks the short one, v stays
        // null and the full variable is used instead.
        if (short_form) {
            if (var == Variable::title) v = entry.get(Variable::title_short);
            if (var == Variable::container_title) v = entry.get(Variable::container_title_short);
        }
        if (!v) v = entry.get(var);
        if (!v || v->empty()) return;
        if (var == Variable::url || var == Variable::doi) {
            Out o;
            o.kind = Out::Kind::link;
            o.text = v->text;
            // A value that already begins with "http" is used as the target unchanged; a bare DOI
            // gets the resolver prefix. The shown text is the stored value in both cases.
            if (var == Variable::doi && v->text.rfind("http", 0) != 0) {
                o.url = "https://doi.org/" + v->text;
            } else {
                o.url = v->text;
            }
            // Sort keys need plain text, so the link is reduced to its shown text.
            if (in.mode == Mode::sort) o.kind = Out::Kind::text;
            out.push_back(std::move(o));
            return;
        }
        if (var == Variable::page || var == Variable::page_first) {
            out.push_back(Out::plain(page_range(v->text)));
            return;
        }
        for (Out& o : rich_to_out(*v)) out.push_back(std::move(o));
    }

    // Page ranges in the style's page-range-format, with the locale's
    // range delimiter.
    std::string page_range(std::string_view s) const {
        std::string delim(loc.text("page-range-delimiter"));
        // A locale without this term falls back to the en dash.
        if (delim.empty()) delim = kEnDash;
        std::string out;
        std::size_t i = 0;
        while (i < s.size()) {
            // One "a-b" or "a" up to the next comma.
            std::size_t comma = s.find(',', i);
            if (comma == std::string_view::npos) comma = s.size();
            std::string_view part = s.substr(i, comma - i);
            std::size_t dash = part.find('-');
            std::size_t dash_len = 1;
            // Takes whichever dash comes first. npos is the largest size_t, so an en dash also
            // wins when the part has no hyphen.
            if (std::size_t en = part.find(kEnDash); en != std::string_view::npos && en < dash) {
                dash = en;
                dash_len = kEnDash.size();
            }
            if (dash == std::string_view::npos) {
                // Single pages are copied with their spaces, which keeps the blank after a comma
                // in "3, 7".
                out += part;
            } else {
                // Splits at the first dash; the loop below then removes further hyphens, so for
                // "12--15" b goes from "-15" to "15".
                std::string_view a = part.substr(0, dash), b = part.substr(dash + dash_len);
                while (!b.empty() && b.front() == '-') b.remove_prefix(1);  // "12--15"
                auto trim = [](std::string_view x) {
                    while (!x.empty() && x.front() == ' ') x.remove_prefix(1);
                    while (!x.empty() && x.back() == ' ') x.remove_suffix(1);
                    return x;
                };
                std::string_view ta = trim(a), tb = trim(b);
                // Counts the leading blanks of a, so they can be put back after trimming. In "1-3,
                // 20-25" the second part has a = " 20" and lead = 1, which keeps the space after
                // the comma. If a is all blanks, find_first_not_of gives npos and the whole length
                // counts.
                std::size_t lead = a.size() - std::string_view(a)
                                                  .substr(a.find_first_not_of(' ') == std::string_view::npos
                                                              ? a.size()
                                                              : a.find_first_not_of(' '))
                                                  .size();
                out += std::string(a.substr(0, lead));
                out += std::string(ta);
                out += delim;
                out += format_range_end(ta, tb);
            }
            if (comma < s.size()) out += ',';
            // For the last part comma equals s.size(), so this moves past the end and stops the
            // loop.
            i = comma + 1;
        }
        return out;
    }

    std::string format_range_end(std::string_view a, std::string_view b) const {
        // Shortening is tried for plain digits alone. Fewer than ten digits keeps std::stol in
        // range even for a 32-bit long, and b may not be longer than a, or the subtraction in the
        // next step would wrap. "99-101" therefore keeps its end as written.
        bool digits = !a.empty() && !b.empty() && std::all_of(a.begin(), a.end(), is_digit) &&
                      std::all_of(b.begin(), b.end(), is_digit) && a.size() < 10 && b.size() <= a.size();
        if (!digits || !style.options.page_range_format) return std::string(b);
        // Restores the digits an abbreviated end leaves out: "321" and "28" give "328".
        std::string full = std::string(a.substr(0, a.size() - b.size())) + std::string(b);
        long na = std::stol(std::string(a)), nb = std::stol(full);
        // An end that is not above the start, even after filling in, is no ascending range and
        // stays as written.
        if (nb <= na) return std::string(b);
        // Drops the leading digits shared with the start but keeps at least the given number. For
        // 1321 and 1328, k is 3, so minimal(1) gives "8" and minimal(2) gives "28". full has the
        // length of a here, so indexing both with k is in range.
        auto minimal = [&](std::size_t keep_at_least) {
            std::size_t k = 0;
            while (k < a.size() && a[k] == full[k]) ++k;
            std::size_t keep = std::max(full.size() - k, std::min(keep_at_least, full.size()));
            return full.substr(full.size() - keep);
        };
        switch (*style.options.page_range_format) {
            case PageRangeFormat::expanded:
                return full;
            case PageRangeFormat::minimal:
                return minimal(1);
            case PageRangeFormat::minimal_two:
                return minimal(2);
            case PageRangeFormat::chicago:
            case PageRangeFormat::chicago16: {
                // Starts below 100 and multiples of 100 show the end in full: 71–72, 100–104.
                if (na < 100 || na % 100 == 0) return full;
                // Starts ending in 01 to 09 show just the digits that change: 107–8, 1002–6.
                if (na % 100 < 10) return minimal(1);
                std::string two = minimal(2);
                // Tells the two variants apart: from 1496 to 1504 three digits change, so chicago
                // prints "1504" and chicago16 prints "504".
                if (*style.options.page_range_format == PageRangeFormat::chicago && a.size() == 4 &&
                    two.size() >= 3)
                    return full;
                return two;
            }
        }
        return full;
    }

    // --------------------------------------------------------- numbers

    std::string ordinal_suffix(long n, std::optional<Gender> gender) const {
        char name[16];
        // Two-digit terms are tried first, so that a locale's term for 11 wins over its term for
        // 1. For 111 the lookup is again "ordinal-11", but it counts only if the term matches on
        // the last two digits, as a whole-number match needs n below 100.
        if (n % 100 >= 10 || n >= 10) {
            std::snprintf(name, sizeof name, "ordinal-%02ld", n % 100);
            if (const Term* t = loc.find(name, TermForm::long_form, gender)) {
                if (t->match == OrdinalMatch::last_two_digits ||
                    (t->match == OrdinalMatch::whole_number && n < 100))
                    return t->single;
            }
        }
        // Falls back to the last digit, so 21 looks up "ordinal-01". A term that matches on two
        // digits is accepted here for 1 or 101 but not for 21, and a whole-number term for 1 to 9
        // but not for 101.
        std::snprintf(name, sizeof name, "ordinal-%02ld", n % 10);
        if (const Term* t = loc.find(name, TermForm::long_form, gender)) {
            if (t->match == OrdinalMatch::last_digit ||
                (t->match == OrdinalMatch::last_two_digits && n % 100 < 10) ||
                (t->match == OrdinalMatch::whole_number && n < 10))
                return t->single;
        }
        // The general suffix applies when no numbered term fits; without it the number stays bare.
        if (const Term* t = loc.find("ordinal", TermForm::long_form, gender)) return t->single;
        return {};
    }

    std::string format_number(long n, NumberForm form, std::optional<Gender> gender) const {
        switch (form) {
            case NumberForm::numeric:
                return std::to_string(n);
            case NumberForm::roman:
                return roman(n);
            case NumberForm::ordinal:
                return std::to_string(n) + ordinal_suffix(n, gender);
            case NumberForm::long_ordinal:
                // Words are looked up for 1 to 10; beyond that, or if the locale lacks the term,
                // the number gets digits and an ordinal suffix.
                if (n >= 1 && n <= 10) {
                    char name[24];
                    std::snprintf(name, sizeof name, "long-ordinal-%02ld", n);
                    if (const Term* t = loc.find(name, TermForm::long_form, gender)) return t->single;
                }
                return std::to_string(n) + ordinal_suffix(n, gender);
        }
        return std::to_string(n);
    }

    void number(const NumberElem& ne, std::vector<Out>& out) {
        ++called;
        if (is_suppressed(ne.variable)) return;
        std::string s = variable_text(in, ne.variable);
        // Has to come before the empty check, because variable_text gives an empty string for the
        // locator even when there is one.
        if (ne.variable == Variable::locator) {
            if (in.locator) {
                ++nonempty;
                Out o;
                o.kind = Out::Kind::supplement;
                o.item = in.item;
                out.push_back(std::move(o));
            }
            return;
        }
        if (s.empty()) return;
        ++nonempty;
        record(ne.variable);
        if (ne.variable == Variable::citation_number) {
            // Calls variable_out and not variable, since the counters were raised above and would
            // otherwise count the same variable twice.
            variable_out(ne.variable, false, out);
            return;
        }
        // Text that is not purely numeric is printed unchanged, whatever number form the style
        // asks for.
        if (!numeric_text(s)) {
            out.push_back(Out::plain(std::move(s)));
            return;
        }
        if (in.mode == Mode::sort) {
            // Zero-padded first number: sorts numerically as text.
            std::size_t i = 0;
            while (i < s.size() && !is_digit(s[i])) ++i;
            std::size_t j = i;
            while (j < s.size() && is_digit(s[j])) ++j;
            std::string num = s.substr(i, j - i);
            // "12-15" gives "000000000012": the first run of digits alone, padded to twelve. The
            // test on the size keeps the unsigned subtraction from wrapping.
            out.push_back(Out::plain(std::string(num.size() < 12 ? 12 - num.size() : 0, '0') + num));
            return;
        }
        // The gender belongs to the locale's term for this variable, and it selects among gendered
        // ordinal terms.
        std::optional<Gender> gender = loc.gender(name_of(ne.variable));
        std::string result;
        std::size_t i = 0;
        while (i < s.size()) {
            // Digit runs are formatted while the text between them is kept, so "12-15" in roman
            // form becomes "xii–xv". At most nine digits go into one conversion, which fits a
            // 32-bit long.
            if (is_digit(s[i])) {
                std::size_t j = i;
                while (j < s.size() && is_digit(s[j]) && j - i < 9) ++j;
                long n = 0;
                std::from_chars(s.data() + i, s.data() + j, n);
                result += format_number(n, ne.form, gender);
                i = j;
            } else if (s[i] == '-') {
                result += kEnDash;
                ++i;
            } else {
                // Copied byte by byte, which carries over an en dash or other UTF-8 text intact.
                result += s[i];
                ++i;
            }
        }
        // Plain page numbers go back to the original text, so that page_range can apply the
        // style's range format instead of the simple hyphen replacement above.
        if (ne.variable == Variable::page && ne.form == NumberForm::numeric) result = page_range(s);
        out.push_back(Out::plain(std::move(result)));
    }

    // ---------------------------------------------------------- labels

    void label(const LabelElem& l, std::vector<Out>& out) {
        if (l.variable == Variable::locator) return;  // the supplement carries its own label
        // Labels leave the counters alone: a group with "vol." and a missing volume still has
        // nonempty at 0 and is dropped.
        std::string s = variable_text(in, l.variable);
        if (s.empty() || is_suppressed(l.variable)) return;
        bool plural =
            l.plural == LabelPlural::always || (l.plural == LabelPlural::contextual && plural_text(s));
        // The value is itself a quantity, so "250" pages is plural although it holds a single
        // number. If the text does not begin with digits, n stays 0 and the contextual choice is
        // singular.
        if (l.variable == Variable::number_of_pages || l.variable == Variable::number_of_volumes) {
            long n = 0;
            std::from_chars(s.data(), s.data() + s.size(), n);
            if (l.plural == LabelPlural::contextual) plural = n > 1;
        }
        std::string_view t = loc.text(name_of(l.variable), l.form, plural);
        if (!t.empty()) out.push_back(Out::plain(std::string(t)));
    }

    // ----------------------------------------------------------- dates

    std::string date_part_text(const DatePart& p, const DateParts& d, bool* empty) const {
        *empty = false;
        switch (p.name) {
            case DatePartName::year: {
                // All three fields at zero mean there is no date; year 0 with a month or day is a
                // real year and goes on to the next test.
                if (d.year == 0 && d.month == 0 && d.day == 0) break;
                DatePartForm f = p.form.value_or(DatePartForm::long_form);
                // Years count through zero, so 0 is printed as 1 and -43 as 44, followed by the
                // locale's "bc" term. This comes before the short form, so such years are not cut
                // to two digits.
                if (d.year <= 0) return std::to_string(1L - d.year) + std::string(loc.text("bc"));
                if (f == DatePartForm::short_form) return two_digits(unsigned(d.year));
                std::string y = std::to_string(d.year);
                // Early years get the "ad" term in the long form, so 476 is not mistaken for a
                // bare number.
                if (d.year < 1000) y += std::string(loc.text("ad"));
                return y;
            }
            case DatePartName::month: {
                // Leaving the switch reports the part as empty, which lets date_part put a season
                // in the month's place.
                if (d.month < 1 || d.month > 12) break;
                DatePartForm f = p.form.value_or(DatePartForm::long_form);
                if (f == DatePartForm::numeric) return std::to_string(d.month);
                if (f == DatePartForm::numeric_leading_zeros) return two_digits(d.month);
                char name[16];
                std::snprintf(name, sizeof name, "month-%02u", unsigned(d.month));
                return std::string(loc.text(
                    name, f == DatePartForm::short_form ? TermForm::short_form : TermForm::long_form));
            }
            case DatePartName::day: {
                if (d.day < 1 || d.day > 31) break;
                DatePartForm f = p.form.value_or(DatePartForm::numeric);
                if (f == DatePartForm::numeric_leading_zeros) return two_digits(d.day);
                // Some locales limit ordinals to the first day of the month; other days then fall
                // through to plain digits.
                if (f == DatePartForm::ordinal && (!loc.limit_day_ordinals() || d.day == 1)) {
                    char name[16];
                    // The ordinal agrees in gender with the month's term; a date without a month
                    // uses that of month 1.
                    std::snprintf(name, sizeof name, "month-%02u", unsigned(d.month ? d.month : 1));
                    return std::to_string(d.day) + ordinal_suffix(d.day, loc.gender(name));
                }
                return std::to_string(d.day);
            }
        }
        *empty = true;
        return {};
    }

    // One date part with its affixes and formatting.
    void date_part(const DatePart& p, const DateParts& d, std::uint8_t season, bool is_issued, bool first,
                   bool last, bool drop_prefix, bool drop_suffix, std::vector<Out>& out) {
        bool empty = false;
        std::string s = date_part_text(p, d, &empty);
        // The season stands in for a month that the date lacks, and takes over the month part's
        // affixes and formatting.
        if (empty && p.name == DatePartName::month && season >= 1 && season <= 4) {
            char name[16];
            std::snprintf(name, sizeof name, "season-%02u", unsigned(season));
            s = std::string(loc.text(name));
            empty = s.empty();
        }
        if (empty) return;
        std::vector<Out> content{Out::plain(std::move(s))};
        // The suffix joins the first issued year that is rendered, giving "1984a". It is added
        // before the text case and grouping, so it shares the year's formatting and stands ahead
        // of its suffix.
        if (p.name == DatePartName::year && is_issued && in.implicit_year_suffix && !year_suffix_done &&
            in.state && !in.state->year_suffix.empty()) {
            content.push_back(Out::plain(in.state->year_suffix));
            year_suffix_done = true;
        }
        if (p.rendering.strip_periods) strip_periods(content);
        apply_text_case(content, p.rendering.text_case);
        Out body = Out::group(std::move(content));
        body.formatting = p.rendering.formatting;
        (void)first;
        (void)last;
        // The drop flags serve ranges, where the affixes next to the range delimiter would
        // separate it from the dates.
        if (!drop_prefix && !p.rendering.prefix.empty()) out.push_back(Out::plain(p.rendering.prefix));
        out.push_back(std::move(body));
        if (!drop_suffix && !p.rendering.suffix.empty()) out.push_back(Out::plain(p.rendering.suffix));
    }

    void date(const DateElem& de, std::vector<Out>& out) {
        ++called;
        if (is_suppressed(de.variable)) return;
        const Date* d = entry.get(de.variable);
        if (!d) return;
        // An existing date counts as output at this point, before its parts are rendered.
        ++nonempty;
        record(de.variable);
        // Free-text dates are printed as they are, and they also serve as the sort key in that
        // form.
        if (d->is_literal()) {
            out.push_back(Out::plain(d->literal));
            return;
        }
        if (in.mode == Mode::sort) {
            // The offset keeps the year positive, so that negative years sort first as text: 3 May
            // 1984 gives "05000001984" then "05" and "03", while year -43 starts "04999999957".
            // Missing months and days are 00 and sort ahead of known ones.
            auto key = [](const DateParts& p) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%011lld%02u%02u", (long long)p.year + 5000000000LL,
                              unsigned(p.month), unsigned(p.day));
                return std::string(buf);
            };
            // The end of a range is appended, so a single date sorts before a range with the same
            // start.
            out.push_back(Out::plain(key(d->start) + (d->end ? key(*d->end) : std::string())));
            return;
        }

        // The parts to show, in order.
        std::vector<DatePart> parts;
        std::string delimiter;
        // With a form, the locale supplies the parts, their order and affixes, and the style's own
        // parts merely adjust them. The delimiter stays empty on this path, as the locale's
        // affixes do the separating.
        if (de.form) {
            const LocaleDate* f = loc.date_format(*de.form);
            if (!f) return;
            for (const DatePart& lp : f->parts) {
                if (de.shown == DatePartsShown::year && lp.name != DatePartName::year) continue;
                if (de.shown == DatePartsShown::year_month && lp.name == DatePartName::day) continue;
                DatePart p = lp;
                for (const DatePart& o : de.parts) {
                    if (o.name != p.name) continue;
                    if (o.form) p.form = o.form;
                    if (o.range_delimiter) p.range_delimiter = o.range_delimiter;
                    // Formatting is replaced outright, while form, range delimiter, text case and
                    // strip-periods override just when set. The locale's prefix and suffix stay in
                    // place.
                    p.rendering.formatting = o.rendering.formatting;
                    if (o.rendering.text_case != TextCase::none)
                        p.rendering.text_case = o.rendering.text_case;
                    if (o.rendering.strip_periods) p.rendering.strip_periods = true;
                }
                parts.push_back(std::move(p));
            }
            // The last shown part ends the date: a locale suffix meant as a
            // delimiter before a dropped part goes.
            if (!parts.empty() && parts.size() < f->parts.size()) parts.back().rendering.suffix.clear();
        } else {
            parts = de.parts;
            delimiter = de.delimiter;
        }

        // Renders the parts in [from, to) into dst. A part that comes out empty adds no delimiter,
        // so a date without a day leaves no stray separator. The drop flags apply to the parts at
        // the two ends of the span.
        auto render_run = [&](const DateParts& dp, std::size_t from, std::size_t to, bool drop_first_prefix,
                              bool drop_last_suffix, std::vector<Out>& dst) {
            bool any = false;
            for (std::size_t k = from; k < to; ++k) {
                std::vector<Out> one;
                date_part(parts[k], dp, d->season, de.variable == DateVariable::issued, k == from,
                          k + 1 == to, drop_first_prefix && k == from, drop_last_suffix && k + 1 == to, one);
                if (one.empty()) continue;
                if (any && !delimiter.empty()) dst.push_back(Out::plain(delimiter));
                any = true;
                for (Out& o : one) dst.push_back(std::move(o));
            }
        };

        // An end equal to the start is shown as a single date.
        if (!d->end || *d->end == d->start) {
            render_run(d->start, 0, parts.size(), false, false, out);
            return;
        }
        // A range: the parts that differ are shown twice around the range
        // delimiter of the largest differing part, the rest once.
        const DateParts& a = d->start;
        const DateParts& b = *d->end;
        DatePartName largest = a.year != b.year     ? DatePartName::year
                               : a.month != b.month ? DatePartName::month
                                                    : DatePartName::day;
        // Parts smaller than the largest difference are repeated as well: if the months differ,
        // days are shown on both sides, and if the years differ, everything is.
        auto differs = [&](DatePartName n) {
            if (largest == DatePartName::year) return true;
            if (largest == DatePartName::month) return n != DatePartName::year;
            return n == DatePartName::day;
        };
        // The span runs from the first to the last differing part, so a part lying between them is
        // repeated too even if it is the same in both dates.
        std::size_t lo = parts.size(), hi = 0;
        std::string range_delim(kEnDash);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (differs(parts[k].name)) {
                lo = std::min(lo, k);
                hi = k + 1;
            }
            if (parts[k].name == largest && parts[k].range_delimiter) range_delim = *parts[k].range_delimiter;
        }
        // None of the shown parts differ, as when only the year is shown for May to June 2020, so
        // the date is printed once.
        if (lo >= hi) {
            render_run(a, 0, parts.size(), false, false, out);
            return;
        }
        std::vector<Out> start_run, end_run;
        // The start loses its last suffix and the end its first prefix. For 3 to 5 May in a
        // month-day-year format with ", " after the day, this gives "May 3–5, 2020". The start is
        // rendered first, so an implicit year suffix lands on the start year when both years are
        // shown.
        render_run(a, lo, hi, false, true, start_run);
        render_run(b, lo, hi, true, false, end_run);
        std::vector<Out> before, after;
        render_run(a, 0, lo, false, false, before);
        render_run(a, hi, parts.size(), false, false, after);
        for (Out& o : before) out.push_back(std::move(o));
        // The shared parts were rendered as separate runs, so the delimiter at each seam has to be
        // added here.
        if (!before.empty() && !delimiter.empty()) out.push_back(Out::plain(delimiter));
        for (Out& o : start_run) out.push_back(std::move(o));
        out.push_back(Out::plain(range_delim));
        for (Out& o : end_run) out.push_back(std::move(o));
        if (!after.empty() && !delimiter.empty()) out.push_back(Out::plain(delimiter));
        for (Out& o : after) out.push_back(std::move(o));
    }

    // ----------------------------------------------------------- names

    static bool ends_joined(std::string_view particle) {
        // Such particles attach without a space: "d'" with "Alembert" gives "d'Alembert". The
        // typographic apostrophe is several bytes, so it needs ends_with.
        return !particle.empty() &&
               (particle.back() == '\'' || particle.back() == '-' || particle.ends_with("\u2019"));
    }

    std::string initials(std::string_view given, const std::string& with) const {
        std::string trimmed = with;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        // A trailing space in the mark means a space between initials rather than part of each
        // one, so ". " is split into "." and a separator. With hyphens kept, "Jean-Luc Marie"
        // gives "J.-L. M." without a trailing blank.
        bool spaced = !with.empty() && with.back() == ' ';
        std::string out;
        std::size_t i = 0;
        bool first_word = true;
        while (i < given.size()) {
            while (i < given.size() && (given[i] == ' ' || given[i] == '.')) ++i;
            if (i >= given.size()) break;
            std::size_t st = i;
            while (i < given.size() && given[i] != ' ') ++i;
            std::string_view word = given.substr(st, i - st);
            if (!first_word) out += spaced ? " " : "";
            first_word = false;
            // Each hyphenated part gives an initial.
            std::size_t p = 0;
            bool first_part = true;
            while (p < word.size()) {
                while (p < word.size() && (word[p] == '-' || word[p] == '.')) ++p;
                if (p >= word.size()) break;
                std::size_t len = 1;
                // Sets len to the byte length of the character, so "Émile" yields the whole "É"
                // and not its first byte.
                morla_utils::utf8::decode(word, p, len);
                if (!first_part) out += style.options.initialize_with_hyphen ? "-" : "";
                first_part = false;
                out += word.substr(p, len);
                out += trimmed;
                // Jumps to the next hyphen in the word, and the loop takes the letter after it as
                // the next initial.
                std::size_t dash = word.find('-', p);
                p = dash == std::string_view::npos ? word.size() : dash;
            }
        }
        return out;
    }

    // One person. `level`: 1 adds initials, 2 the full given name.
    std::vector<Out> person(const Person& p, const NameOptions& o, const Name* ne, bool inverted,
                            std::uint8_t level) const {
        std::vector<Out> out;
        // Literal names, such as institutions, are printed whole: no initials, inversion,
        // particles or name-part formatting. substitute_author relies on this for its replacement
        // text.
        if (p.is_literal()) {
            out.push_back(Out::plain(p.literal));
            return out;
        }
        // Stay null if the style has no name-part element of that kind; part() then adds a plain
        // group.
        const Rendering* given_r = nullptr;
        const Rendering* family_r = nullptr;
        if (ne) {
            for (const NamePart& np : ne->parts) {
                (np.which == NamePart::Which::given ? given_r : family_r) = &np.rendering;
            }
        }
        // Text case and formatting go on an inner group and the affixes outside it, the same
        // layering as in wrap().
        auto part = [&](std::string s, const Rendering* r) {
            std::vector<Out> c{Out::plain(std::move(s))};
            if (!r) return Out::group(std::move(c));
            apply_text_case(c, r->text_case);
            Out g = Out::group(std::move(c));
            g.formatting = r->formatting;
            std::vector<Out> w;
            if (!r->prefix.empty()) w.push_back(Out::plain(r->prefix));
            w.push_back(std::move(g));
            if (!r->suffix.empty()) w.push_back(Out::plain(r->suffix));
            return Out::group(std::move(w));
        };
        NameForm form = o.form.value_or(NameForm::long_form);
        std::string given = p.given;
        bool init = o.initialize_with.has_value() && o.initialize.value_or(true);
        if (form == NameForm::short_form) {
            // The short form normally shows the family name alone. Disambiguation adds to it:
            // level 1 gives initials, or the full given name if the style sets no initials mark,
            // and level 2 keeps the full given name assigned above.
            if (level == 0) given.clear();
            if (level == 1 && o.initialize_with) given = initials(p.given, *o.initialize_with);
            if (level == 1 && !o.initialize_with) given = p.given;
        } else if (init && level < 2) {
            // In the long form initials are the default, and level 2 restores the full given name
            // for people whose initials coincide.
            given = initials(p.given, *o.initialize_with);
        }
        // Uses p.given rather than the shortened value, so two people with the same initials still
        // sort by their full names.
        if (in.mode == Mode::sort) {
            // Family first, particles by the demotion rule, then given.
            bool demote = style.options.demote_non_dropping_particle != DemoteParticle::never;
            std::string key;
            // With "van" and "Gogh", demotion gives "Gogh van Vincent", filed under G; without it
            // the key is "van Gogh Vincent".
            if (!demote && !p.non_dropping_particle.empty()) key += p.non_dropping_particle + " ";
            key += p.family;
            if (demote && !p.non_dropping_particle.empty()) key += " " + p.non_dropping_particle;
            if (!p.dropping_particle.empty()) key += " " + p.dropping_particle;
            if (!p.given.empty()) key += " " + p.given;
            if (!p.suffix.empty()) key += " " + p.suffix;
            out.push_back(Out::plain(std::move(key)));
            return out;
        }
        std::string family = p.family;
        const std::string& ndp = p.non_dropping_particle;
        const std::string& dp = p.dropping_particle;
        auto join_particle = [](std::string a, const std::string& b) {
            if (a.empty()) return b;
            if (b.empty()) return a;
            return ends_joined(a) ? a + b : a + " " + b;
        };
        if (form == NameForm::short_form && given.empty()) {
            out.push_back(part(join_particle(ndp, family), family_r));
            return out;
        }
        std::string sep = o.sort_separator.value_or(", ");
        if (!inverted) {
            // The dropping particle travels with the given name and takes its formatting, while
            // the non-dropping one belongs to the family name.
            std::string g = join_particle(given, dp);
            if (!g.empty()) {
                out.push_back(part(std::move(g), given_r));
                out.push_back(Out::plain(" "));
            }
            out.push_back(part(join_particle(ndp, family), family_r));
            if (!p.suffix.empty() && form != NameForm::short_form) out.push_back(Out::plain(" " + p.suffix));
            // "Jean de" reads "Jean de La Fontaine" when the given name is
            // empty: nothing more to do.
            return out;
        }
        // Display needs the stricter setting, whereas the sort key above demotes for any value
        // other than never. Demoted, the name reads "Gogh, Vincent van"; otherwise "van Gogh,
        // Vincent".
        bool demote = style.options.demote_non_dropping_particle == DemoteParticle::display_and_sort;
        std::string fam = demote ? family : join_particle(ndp, family);
        out.push_back(part(std::move(fam), family_r));
        std::string g = join_particle(given, dp);
        if (demote) g = join_particle(g, ndp);
        if (!g.empty()) {
            out.push_back(Out::plain(sep));
            out.push_back(part(std::move(g), given_r));
        }
        // In an inverted name the suffix follows the separator, as in "King, Martin Luther, Jr.".
        if (!p.suffix.empty() && form != NameForm::short_form) out.push_back(Out::plain(sep + p.suffix));
        return out;
    }

    std::uint8_t person_level(const Person& p, std::size_t index) const {
        std::uint8_t level = 0;
        if (in.state) {
            GivennameRule rule = style.citation.options.givenname_disambiguation_rule;
            bool primary =
                rule == GivennameRule::primary_name || rule == GivennameRule::primary_name_with_initials;
            // Under the primary-name rules the entry's shared level applies to the first person
            // alone; others stay at 0 unless the per-person map raises them.
            if (!primary || index == 0) level = in.state->given_level;
        }
        if (in.person_levels && in.mode == Mode::cite) {
            // The control character between the two fields keeps different splits of the same
            // letters from sharing a key. The larger of the two levels wins, so the map can add
            // detail but not take it away.
            auto it = in.person_levels->find(p.family + '\x1f' + p.given);
            if (it != in.person_levels->end()) level = std::max(level, it->second);
        }
        return level;
    }

    // A name list: et-al, delimiters, "and".
    std::vector<Out> name_list(const std::vector<Person>& persons, const NameOptions& o, const Name* ne,
                               const EtAl* et_al, std::vector<std::string>* plain_names) const {
        std::size_t n = persons.size();
        std::optional<std::uint32_t> min = o.et_al_min, use_first = o.et_al_use_first;
        // Later citations may have their own thresholds; each replaces the general one separately,
        // and just when it is set.
        if (in.mode == Mode::cite && in.position != Position::first) {
            if (o.et_al_subsequent_min) min = o.et_al_subsequent_min;
            if (o.et_al_subsequent_use_first) use_first = o.et_al_subsequent_use_first;
        }
        bool use_last = o.et_al_use_last.value_or(false);
        if (in.mode == Mode::sort) {
            // Sorting takes its limits from the input, even when they are unset, so the style's
            // display truncation does not carry over into the keys.
            min = in.names_min;
            use_first = in.names_use_first;
            if (in.names_use_last) use_last = *in.names_use_last;
        }
        std::size_t shown = n;
        bool truncated = false;
        // Both limits must be set, and something must be left to cut. With 5 names, min 4 and
        // use-first 1, one name is shown; extra_names of 2 raises that to 3 to tell similar
        // citations apart.
        if (min && use_first && n >= *min && *use_first < n) {
            std::size_t extra = in.state && in.mode == Mode::cite ? in.state->extra_names : 0;
            shown = std::min<std::size_t>(n, std::size_t(*use_first) + extra);
            if (shown == 0) shown = 1;
            // Extra names may bring back the full list, in which case no "et al." follows.
            truncated = shown < n;
        }
        // The count form gives the number of names that would be shown, after truncation, in place
        // of the names.
        if (o.form == NameForm::count) {
            return {Out::plain(std::to_string(shown))};
        }
        NameAsSortOrder order = o.name_as_sort_order.value_or(NameAsSortOrder::none);
        std::string delim = o.delimiter.value_or(", ");
        auto contextual = [&](std::optional<DelimiterBehavior> b, std::size_t count, bool prev_inverted) {
            switch (b.value_or(DelimiterBehavior::contextual)) {
                case DelimiterBehavior::contextual:
                    // Three items or more take the delimiter, so two names read "A and B" and
                    // three read "A, B, and C".
                    return count >= 3;
                case DelimiterBehavior::after_inverted_name:
                    return prev_inverted;
                case DelimiterBehavior::always:
                    return true;
                case DelimiterBehavior::never:
                    return false;
            }
            return false;
        };
        std::vector<Out> out;
        bool last_inverted = false;
        for (std::size_t i = 0; i < shown; ++i) {
            const Person& p = persons[i];
            bool inverted = in.mode == Mode::sort || order == NameAsSortOrder::all ||
                            (order == NameAsSortOrder::first && i == 0);
            // Keeps the after-inverted-name rule from treating an institution as inverted.
            if (p.is_literal()) inverted = false;
            if (i > 0) {
                // A truncated list goes on with "et al." or an ellipsis, so its last shown name
                // gets the plain delimiter and no "and".
                bool is_last = i + 1 == shown && !truncated;
                if (is_last && o.and_ && *o.and_ != NameAnd::none && in.mode != Mode::sort) {
                    std::string and_text =
                        *o.and_ == NameAnd::symbol ? std::string("&") : std::string(loc.text("and"));
                    bool d = contextual(o.delimiter_precedes_last, shown, last_inverted);
                    out.push_back(Out::plain((d ? delim : std::string(" ")) + and_text + " "));
                } else {
                    out.push_back(Out::plain(delim));
                }
            }
            std::vector<Out> one = person(p, o, ne, inverted, person_level(p, i));
            // Takes the text of the name by itself, before delimiters and labels come in, one
            // entry per shown name.
            if (plain_names) plain_names->push_back(out_plain(one));
            for (Out& x : one) out.push_back(std::move(x));
            last_inverted = inverted;
        }
        if (truncated && in.mode != Mode::sort) {
            // The ellipsis needs at least one omitted name between the shown ones and the last:
            // with 7 names and 6 shown, 6 + 2 exceeds 7 and the "et al." path is used.
            if (use_last && shown + 2 <= n) {
                out.push_back(Out::plain(delim + "\u2026 "));
                std::vector<Out> one = person(persons[n - 1], o, ne, order == NameAsSortOrder::all, 0);
                for (Out& x : one) out.push_back(std::move(x));
            } else {
                std::string term = et_al ? et_al->term : std::string("et-al");
                std::string_view t = loc.text(term);
                if (!t.empty()) {
                    // "Et al." counts as one more item, so the contextual rule gives "A et al."
                    // for one shown name and "A, B, et al." for two.
                    bool d = contextual(o.delimiter_precedes_et_al, shown + 1, last_inverted);
                    if (o.delimiter_precedes_et_al.value_or(DelimiterBehavior::contextual) ==
                        DelimiterBehavior::contextual)
                        d = shown >= 2;
                    out.push_back(Out::plain(d ? delim : std::string(" ")));
                    Out e = Out::plain(std::string(t));
                    if (et_al) e.formatting = et_al->formatting;
                    out.push_back(std::move(e));
                }
            }
        }
        return out;
    }

    void names(const NamesElem& ne, const Rendering& r, Items& items) {
        NameOptions o = inherited;
        if (ne.name) merge(o, ne.name->options);
        bool first_names = !author_done;
        // The recursive call runs with the flag set and fills a list that is thrown away. Its side
        // effects remain: the counters, the capture and the variables marked as suppressed by a
        // substitute.
        if (first_names && in.suppress_author && !suppressing_author) {
            // Rendered for the capture and the substitution, then dropped.
            suppressing_author = true;
            Items dropped;
            names(ne, r, dropped);
            return;
        }
        author_done = true;

        std::vector<std::pair<NameVariable, const std::vector<Person>*>> present;
        for (NameVariable v : ne.variables) {
            ++called;
            // Each variable was counted as called above, so one that is suppressed or missing
            // still weighs toward dropping the group.
            if (is_suppressed(v)) continue;
            const std::vector<Person>* p = entry.get(v);
            if (p && !p->empty()) present.push_back({v, p});
        }
        // Editor and translator alike: once, with the joint label.
        bool joint = false;
        if (present.size() >= 2) {
            auto find = [&](NameVariable v) -> const std::vector<Person>* {
                for (auto& [pv, pp] : present)
                    if (pv == v) return pp;
                return nullptr;
            };
            const auto* ed = find(NameVariable::editor);
            const auto* tr = find(NameVariable::translator);
            // Compares the whole lists, so the same people in a different order stay two separate
            // lists. The translator entry is removed and the editor's list gets the joint term
            // further down.
            if (ed && tr && *ed == *tr) {
                joint = true;
                std::erase_if(present, [](auto& x) { return x.first == NameVariable::translator; });
            }
        }

        if (present.empty()) {
            if (ne.substitute.empty()) return;
            // The first substitute that renders; what it rendered is not
            // rendered again.
            for (const Element& e : ne.substitute) {
                Items sub;
                std::vector<AnyVariable> used;
                auto* saved = recording;
                // The earlier target is saved and restored because a substitute may itself contain
                // names with substitutes.
                recording = &used;
                // Each attempt gets back the state from before this element, so names inside the
                // substitute still count as the first ones and fill the capture.
                author_done = !first_names;
                // A bare names substitute takes over the name, et-al and label settings of the
                // element it replaces. It works on a copy, as the style tree is const.
                if (const auto* sn = std::get_if<NamesElem>(&e.kind); sn && !sn->name && ne.name) {
                    NamesElem filled = *sn;
                    filled.name = ne.name;
                    filled.et_al = ne.et_al;
                    filled.label = ne.label;
                    names(filled, e.rendering, sub);
                } else {
                    element(e, sub);
                }
                recording = saved;
                std::vector<Out> content = join(sub, {});
                if (!out_empty(content)) {
                    // Done only after the substitute produced content, so variables of a failed
                    // attempt remain available later.
                    for (auto& v : used) suppressed.push_back(v);
                    // Keeps the enclosing group: the element's own variables were called and
                    // empty, but something is shown in their place.
                    ++nonempty;
                    wrap(std::move(content), r, items);
                    return;
                }
            }
            return;
        }
        nonempty += int(present.size());
        for (auto& [v, p] : present) record(v);

        std::vector<std::string> plain_names;
        Items parts;
        for (auto& [v, persons] : present) {
            std::vector<Out> list =
                name_list(*persons, o, ne.name ? &*ne.name : nullptr, ne.et_al ? &*ne.et_al : nullptr,
                          first_names ? &plain_names : nullptr);
            // The name element's affixes and formatting enclose the list of people but not the
            // label, which is attached afterwards.
            if (ne.name) {
                Out g = Out::group(std::move(list));
                g.formatting = ne.name->rendering.formatting;
                list.clear();
                if (!ne.name->rendering.prefix.empty()) list.push_back(Out::plain(ne.name->rendering.prefix));
                list.push_back(std::move(g));
                if (!ne.name->rendering.suffix.empty()) list.push_back(Out::plain(ne.name->rendering.suffix));
            }
            // A label would disturb a sort key, and next to a bare count it has no names to
            // describe.
            if (ne.label && in.mode != Mode::sort && o.form != NameForm::count) {
                std::string term = joint && v == NameVariable::editor ? std::string("editortranslator")
                                                                      : std::string(name_variable_name(v));
                bool plural = ne.label->label.plural == LabelPlural::always ||
                              (ne.label->label.plural == LabelPlural::contextual && persons->size() > 1);
                std::string_view t = loc.text(term, ne.label->label.form, plural);
                if (!t.empty()) {
                    Items li;
                    wrap({Out::plain(std::string(t))}, ne.label->rendering, li);
                    std::vector<Out> lab = join(li, {});
                    if (ne.label->before_name) {
                        lab.insert(lab.end(), std::make_move_iterator(list.begin()),
                                   std::make_move_iterator(list.end()));
                        list = std::move(lab);
                    } else {
                        for (Out& x : lab) list.push_back(std::move(x));
                    }
                }
            }
            parts.push_back(std::move(list));
        }
        std::string delim = ne.delimiter ? *ne.delimiter : o.names_delimiter.value_or("");
        std::vector<Out> content = join(parts, delim);

        // The order matters: substitution comes first, so the captured output shows the replaced
        // text, while plain_names still holds the real names. Its size is read as the number of
        // shown names before it is moved into the capture.
        if (first_names && in.mode != Mode::sort) {
            if (in.author_substitute && in.author_substitute->text) {
                content = substitute_author(std::move(content), present, o, ne, plain_names.size());
            }
            if (!capture.found) {
                capture.found = true;
                if (in.capture_output) {
                    // Formatted as the names are, without their affixes.
                    Rendering bare = r;
                    bare.prefix.clear();
                    bare.suffix.clear();
                    bare.display = DisplayMode::none;
                    Items tmp;
                    std::vector<Out> copy = content;
                    wrap(std::move(copy), bare, tmp);
                    capture.output = join(tmp, {});
                }
                capture.names = std::move(plain_names);
            }
        }
        wrap(std::move(content), r, items);
    }

    std::vector<Out> substitute_author(
        std::vector<Out> content,
        const std::vector<std::pair<NameVariable, const std::vector<Person>*>>& present, const NameOptions& o,
        const NamesElem& ne, std::size_t shown) const {
        const AuthorSubstitute& s = *in.author_substitute;
        // No names in common with the compared entry, so the list stays as rendered.
        if (s.matching == 0) return content;
        switch (s.rule) {
            case SubstituteRule::complete_all:
                // The whole list is replaced by a single text just when the match covers all the
                // shown names.
                if (s.matching < shown) return content;
                return {Out::plain(*s.text)};
            case SubstituteRule::complete_each:
            case SubstituteRule::partial_each:
            case SubstituteRule::partial_first: {
                if (s.rule == SubstituteRule::complete_each && s.matching < shown) return content;
                // Re-render the list with the matching leading names replaced.
                if (present.empty()) return content;
                // The entry is const, so the replacement works on a copy. It takes the first
                // variable that has names.
                std::vector<Person> persons = *present.front().second;
                // partial_first replaces one name, the other rules as many as match: with 2
                // matching names out of 3, partial_each gives two replacement texts and then the
                // third name.
                std::size_t replace = s.rule == SubstituteRule::partial_first ? 1 : s.matching;
                for (std::size_t i = 0; i < std::min(replace, persons.size()); ++i) {
                    persons[i] = Person{};
                    persons[i].literal = *s.text;
                }
                // The list has the same length as before, so the et-al limits and delimiters come
                // out the same. A null plain_names keeps the replacement text out of the captured
                // names.
                return name_list(persons, o, ne.name ? &*ne.name : nullptr, ne.et_al ? &*ne.et_al : nullptr,
                                 nullptr);
            }
        }
        return content;
    }
};

// Searches the tree without an entry, so all branches of a choose count whether or not they would
// hold. Macro calls are not followed, which also keeps macros that call each other from looping;
// style_calls_year_suffix goes through the macro bodies itself.
bool calls_year_suffix(const Elements& els) {
    for (const Element& e : els) {
        bool hit = std::visit(
            [](const auto& k) -> bool {
                using K = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<K, TextElem>) {
                    const auto* v = std::get_if<TextElem::VariableRef>(&k.source);
                    return v && v->variable == Variable::year_suffix;
                } else if constexpr (std::is_same_v<K, GroupElem>) {
                    return calls_year_suffix(k.children);
                } else if constexpr (std::is_same_v<K, ChooseElem>) {
                    for (const Branch& b : k.branches)
                        if (calls_year_suffix(b.body)) return true;
                    return false;
                } else if constexpr (std::is_same_v<K, NamesElem>) {
                    return calls_year_suffix(k.substitute);
                } else {
                    return false;
                }
            },
            e.kind);
        if (hit) return true;
    }
    return false;
}

// A label from authors and year: "Knu84", "LSS97", "ABC+10".
std::string form_citation_label(const Entry& entry) {
    const std::vector<Person>* persons = entry.get(NameVariable::author);
    if (!persons || persons->empty()) persons = entry.get(NameVariable::editor);
    // Counts characters rather than bytes and passes over spaces, so three characters of "de
    // Gaulle" give "deG".
    auto leading = [](std::string_view s, std::size_t chars) {
        std::string out;
        std::size_t i = 0;
        while (i < s.size() && chars > 0) {
            std::size_t len = 1;
            morla_utils::utf8::decode(s, i, len);
            if (s[i] != ' ') {
                out += s.substr(i, len);
                --chars;
            }
            i += len;
        }
        return out;
    };
    // Institutions have no family name, so their literal name supplies the letters.
    auto family = [](const Person& p) -> std::string_view { return p.is_literal() ? p.literal : p.family; };
    std::string label;
    if (persons && !persons->empty()) {
        if (persons->size() == 1) {
            label = leading(family((*persons)[0]), 3);
        } else {
            // Up to four names give one letter each; from five on, the first three stand for the
            // list and "+" marks the rest.
            std::size_t n = std::min<std::size_t>(persons->size(), persons->size() > 4 ? 3 : 4);
            for (std::size_t i = 0; i < n; ++i) label += leading(family((*persons)[i]), 1);
            if (persons->size() > 4) label += '+';
        }
    } else if (const RichText* t = entry.get(Variable::title)) {
        label = leading(t->text, 3);
    }
    // Free-text dates and years before 1 add nothing, so the label may be letters alone.
    if (const Date* d = entry.get(DateVariable::issued); d && !d->is_literal() && d->start.year > 0)
        label += two_digits(unsigned(d->start.year));
    return label;
}

}  // namespace

// Plain text of a variable, shared by conditions, numbers and labels so that they agree on the
// value. Absence is an empty string, not an error; suppression by substitutes is not known here
// and callers check it themselves.
std::string variable_text(const RenderInput& in, Variable var) {
    switch (var) {
        case Variable::citation_number:
            // Zero means no number has been assigned, and it reads as absent.
            return in.state && in.state->citation_number ? std::to_string(in.state->citation_number)
                                                         : std::string();
        case Variable::year_suffix:
            return in.state ? in.state->year_suffix : std::string();
        case Variable::citation_label: {
            // A label stored on the entry is used as it is; the year suffix is added just to a
            // label formed from names and year.
            if (const RichText* t = in.entry->get(var); t && !t->empty()) return t->text;
            return form_citation_label(*in.entry) + (in.state ? in.state->year_suffix : std::string());
        }
        case Variable::locator:
            // Callers read in.locator for the locator, so an empty text here must not be taken as
            // a sign that there is none.
            return {};
        case Variable::first_reference_note_number:
            return in.first_note ? std::to_string(*in.first_note) : std::string();
        case Variable::citation_key:
            return in.entry->key;
        default:
            break;
    }
    const RichText* t = in.entry->get(var);
    return t ? t->text : std::string();
}

bool style_calls_year_suffix(const Style& style) {
    if (calls_year_suffix(style.citation.layout.elements)) return true;
    if (style.bibliography && calls_year_suffix(style.bibliography->layout.elements)) return true;
    // Looks at each macro in the style, called or not, so a suffix in an unused macro also gives
    // true.
    for (const Macro& m : style.macros)
        if (calls_year_suffix(m.body)) return true;
    return false;
}

// Runs one independent walk. If failed is set in the result, nodes can hold a partial rendering,
// so callers should check it before using the output.
RenderOutput render_elements(const RenderInput& in, const Elements& elements, const std::string& delimiter) {
    Renderer r(in);
    RenderOutput out;
    out.nodes = r.render_list(elements, delimiter);
    // Taken after render_list returns, as the capture is filled during the walk.
    out.names = std::move(r.capture);
    out.failed = r.failed;
    return out;
}

std::string render_macro_plain(const RenderInput& in, std::uint32_t macro, bool* failed) {
    Renderer r(in);
    std::vector<Out> out;
    // Enters the macro directly, so no delimiter or outer affixes apply and the depth count starts
    // at this macro.
    r.macro(macro, out);
    // The flag is raised but not cleared, so one variable can gather the outcome of several calls;
    // the caller sets it to false beforehand. A null pointer is accepted.
    if (r.failed && failed) *failed = true;
    return out_plain(out);
}

}  // namespace platform_csl::detail
