/*
 * Parses the XML of a citation style into a Style record, or returns one error text. parse_style
 * builds the element tree and hands its root to a StyleReader, which registers the macro names,
 * reads the children of the root, and then reads the citation and bibliography. Each rendering
 * element passes through read_element, which reads the shared rendering attributes and dispatches
 * on the element name; groups, branches and substitutes come back to it through read_elements.
 * Along the way the reader notes which macros are called from where and how many elements each
 * place holds. check_macros uses those notes last, once the call graph is complete, to refuse
 * cycles and excessive expansion.
 */
#include "platform_csl/style_parser.hpp"

#include <algorithm>
#include <unordered_map>

#include "reader.hpp"

namespace platform_csl {

namespace detail {

namespace {

// Above this many elements once every macro call is expanded, a style is
// refused: macros that call others several times each can ask the
// processor for exponentially much work without any recursion.
constexpr std::uint64_t kMaxExpandedElements = 1'000'000;

// The largest 32-bit value, 4294967295, used as a marker because real macro indices count up from
// 0.
constexpr std::uint32_t kNoMacro = ~std::uint32_t(0);

// Splits at blanks, tabs and line ends, without empty words: " author  editor " gives "author" and
// "editor". The results are views into s, so the text behind s must outlive them.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r') ++i;
        // Trailing blanks bring i to the end with nothing after them; then start equals i and no
        // word is added.
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// Tries plain variables, then name variables, then date variables, and the first table that knows
// the name decides the kind. Used where a condition or sort key may refer to any of the three.
std::optional<AnyVariable> any_variable(std::string_view name) {
    if (auto v = variable_from_name(name)) return AnyVariable(*v);
    if (auto v = name_variable_from_name(name)) return AnyVariable(*v);
    if (auto v = date_variable_from_name(name)) return AnyVariable(*v);
    return std::nullopt;
}

// Searched from the front by lookup with an exact, case-sensitive comparison.
const Names<LocatorType> kLocatorTypes = {
    {"act", LocatorType::act},
    {"appendix", LocatorType::appendix},
    {"article-locator", LocatorType::article_locator},
    {"book", LocatorType::book},
    {"canon", LocatorType::canon},
    {"chapter", LocatorType::chapter},
    {"column", LocatorType::column},
    {"elocation", LocatorType::elocation},
    {"equation", LocatorType::equation},
    {"figure", LocatorType::figure},
    {"folio", LocatorType::folio},
    {"issue", LocatorType::issue},
    {"line", LocatorType::line},
    {"note", LocatorType::note},
    {"opus", LocatorType::opus},
    {"page", LocatorType::page},
    {"paragraph", LocatorType::paragraph},
    {"part", LocatorType::part},
    {"rule", LocatorType::rule},
    {"scene", LocatorType::scene},
    {"section", LocatorType::section},
    {"sub-verbo", LocatorType::sub_verbo},
    {"sub verbo", LocatorType::sub_verbo},
    {"supplement", LocatorType::supplement},
    {"table", LocatorType::table},
    {"timestamp", LocatorType::timestamp},
    {"title-locator", LocatorType::title_locator},
    {"verse", LocatorType::verse},
    {"volume", LocatorType::volume},
};

// The words accepted by a condition's `position` attribute.
const Names<Position> kPositions = {
    {"first", Position::first},         {"subsequent", Position::subsequent},
    {"ibid", Position::ibid},           {"ibid-with-locator", Position::ibid_with_locator},
    {"near-note", Position::near_note},
};

// Reads one style and keeps the bookkeeping for its macros. The maps and counters only grow and
// are never reset, so an object serves for a single call of read. The map keys are views of
// attribute values, so the tree must stay alive meanwhile.
class StyleReader : public Reader {
public:
    using Reader::Reader;
    // Returns false after recording an error; style may then be partly filled and should be
    // dropped.
    bool read(const XmlNode& root, Style& style);

private:
    // Macro names to indices, known before any body is read (a macro may be
    // called before it is defined).
    std::unordered_map<std::string_view, std::uint32_t> macro_index_;
    // For each macro, the macros it calls (with repeats) and its own element count.
    std::vector<std::vector<std::uint32_t>> calls_;
    std::vector<std::uint64_t> own_size_;
    std::uint32_t current_ = kNoMacro;  // the macro being read, if any
    // Macro calls made outside any macro, with repeats: those from the layouts and from sort keys.
    std::vector<std::uint32_t> layout_calls_;
    // Elements found outside macros, with the citation and the bibliography added together.
    std::uint64_t layout_size_ = 0;

    // Resolves a macro name to its index and records the call as an edge for check_macros. A new
    // place that can call macros has to come through here, or its cycles and its expansion go
    // unnoticed.
    bool macro_ref(const XmlNode& node, std::string_view name, std::uint32_t& out) {
        const auto it = macro_index_.find(name);
        if (it == macro_index_.end())
            return fail(node, cat("macro `", std::string(name), "` is not defined"));
        // The index is also the macro's position in style.macros, calls_ and own_size_.
        out = it->second;
        (current_ == kNoMacro ? layout_calls_ : calls_[current_]).push_back(out);
        return true;
    }

    // A group holding two texts counts as three. The children `name`, `et-al` and `label` of a
    // `names` and the branches of a `choose` are not counted themselves, but the elements inside a
    // `substitute` or a branch are.
    void count_element() { ++(current_ == kNoMacro ? layout_size_ : own_size_[current_]); }

    // Appends one Element per child on success, in file order, and stops at the first child that
    // fails.
    bool read_elements(const XmlNode& parent, Elements& out) {
        out.reserve(parent.children.size());
        for (const XmlNode& child : parent.children)
            if (!read_element(child, out)) return false;
        return true;
    }

    // Appends the element that `node` describes to `out`.
    bool read_element(const XmlNode& node, Elements& out) {
        // Counted before anything can fail and before the children are read, to whichever macro or
        // layout is current at this point.
        count_element();
        // The rendering attributes are shared by all the kinds, so they are read once here. The
        // kind's own reader moves r into the Element it appends, and r must not be used after
        // that.
        Rendering r;
        if (!read_rendering(node, r)) return false;
        if (node.name == "text") return read_text(node, r, out);
        if (node.name == "number") return read_number(node, r, out);
        if (node.name == "label") return read_label(node, r, out);
        if (node.name == "date") return read_date(node, r, out);
        if (node.name == "names") return read_names(node, r, out);
        // The children are read into the local group first, so the group joins out only once its
        // whole content is valid.
        if (node.name == "group") {
            GroupElem group;
            if (const std::string_view* d = node.attribute("delimiter")) group.delimiter = *d;
            if (!read_elements(node, group.children)) return false;
            out.push_back(Element{std::move(group), std::move(r)});
            return true;
        }
        if (node.name == "choose") return read_choose(node, r, out);
        return fail(node, cat("unknown rendering element `", node.name, "`"));
    }

    // The four sources exclude each other, and attributes that belong to another source are not
    // looked at: `plural`, for example, is read only with `term`.
    bool read_text(const XmlNode& node, Rendering& r, Elements& out) {
        const std::string_view* variable = node.attribute("variable");
        const std::string_view* macro = node.attribute("macro");
        const std::string_view* term = node.attribute("term");
        const std::string_view* value = node.attribute("value");
        // Adds the four tests as 0 or 1. With both `variable` and `term` the sum is 2, with none
        // it is 0, and both are refused. The last branch below relies on this when it reads
        // `value` without a test.
        if ((variable != nullptr) + (macro != nullptr) + (term != nullptr) + (value != nullptr) != 1)
            return fail(node, "a `text` needs exactly one of `variable`, `macro`, `term` and `value`");
        std::optional<TextElem> text;
        if (variable) {
            TextElem::VariableRef ref;
            const auto v = variable_from_name(*variable);
            if (!v) return fail(node, cat("`", *variable, "` is not a variable that `text` can show"));
            ref.variable = *v;
            // Without `form` the long form is used, the same as form="long".
            std::optional<bool> short_form;
            if (!read_enum<bool>(node, "form", {{"short", true}, {"long", false}}, short_form)) return false;
            ref.short_form = short_form.value_or(false);
            text = TextElem{ref};
        } else if (macro) {
            TextElem::Macro ref;
            if (!macro_ref(node, *macro, ref.index)) return false;
            text = TextElem{ref};
        } else if (term) {
            TextElem::Term t;
            t.name = *term;
            if (!read_term_form(node, t.form) || !read_bool(node, "plural", t.plural)) return false;
            text = TextElem{std::move(t)};
        } else {
            text = TextElem{TextElem::Value{std::string(*value)}};
        }
        // The element is appended before the check for children; if that check fails, the whole
        // parse fails with it.
        out.push_back(Element{std::move(*text), std::move(r)});
        return no_children(node);
    }

    // For elements described by attributes alone. The error is placed at the first child, not at
    // the parent.
    bool no_children(const XmlNode& node) {
        if (!node.children.empty())
            return fail(node.children.front(),
                        cat("unexpected `", node.children.front().name, "` in `", node.name, "`"));
        return true;
    }

    // Shared by `number` and `label`, so the messages take the element's name from the node. It
    // accepts only what variable_from_name knows; a name known only as a name or date variable is
    // refused.
    bool number_variable(const XmlNode& node, Variable& out) {
        const std::string_view* name = node.attribute("variable");
        if (!name) return fail(node, cat("a `", node.name, "` needs a `variable`"));
        const auto v = variable_from_name(*name);
        if (!v) return fail(node, cat("`", *name, "` is not a variable that `", node.name, "` can show"));
        out = *v;
        return true;
    }

    // A missing `form` leaves the initial form of NumberElem in place.
    bool read_number(const XmlNode& node, Rendering& r, Elements& out) {
        NumberElem number;
        if (!number_variable(node, number.variable) ||
            !read_enum<NumberForm>(node, "form",
                                   {{"numeric", NumberForm::numeric},
                                    {"ordinal", NumberForm::ordinal},
                                    {"long-ordinal", NumberForm::long_ordinal},
                                    {"roman", NumberForm::roman}},
                                   number.form))
            return false;
        out.push_back(Element{number, std::move(r)});
        return no_children(node);
    }

    // The part that a label on its own and a label inside `names` have in common. The variable is
    // left out, since only a label on its own names one.
    bool read_label_attributes(const XmlNode& node, LabelElem& label) {
        return read_term_form(node, label.form) &&
               read_enum<LabelPlural>(node, "plural",
                                      {{"contextual", LabelPlural::contextual},
                                       {"always", LabelPlural::always},
                                       {"never", LabelPlural::never}},
                                      label.plural);
    }

    bool read_label(const XmlNode& node, Rendering& r, Elements& out) {
        LabelElem label;
        if (!number_variable(node, label.variable) || !read_label_attributes(node, label)) return false;
        out.push_back(Element{label, std::move(r)});
        return no_children(node);
    }

    // Reads either a date in a given form, which may also carry parts, or a date made up of its
    // `date-part` children alone.
    bool read_date(const XmlNode& node, Rendering& r, Elements& out) {
        DateElem date;
        const std::string_view* name = node.attribute("variable");
        if (!name) return fail(node, "a `date` needs a `variable`");
        const auto v = date_variable_from_name(*name);
        if (!v) return fail(node, cat("`", *name, "` is not a date variable"));
        date.variable = *v;
        if (const std::string_view* d = node.attribute("delimiter")) date.delimiter = *d;
        if (!read_enum<DateForm>(node, "form", {{"text", DateForm::text}, {"numeric", DateForm::numeric}},
                                 date.form) ||
            !read_enum<DatePartsShown>(node, "date-parts",
                                       {{"year-month-day", DatePartsShown::year_month_day},
                                        {"year-month", DatePartsShown::year_month},
                                        {"year", DatePartsShown::year}},
                                       date.shown))
            return false;
        if (!read_date_parts(node, date.parts)) return false;
        // Tested after the parts are read, since either one is enough. With neither there would be
        // nothing to say how the date is laid out.
        if (!date.form && date.parts.empty()) return fail(node, "a `date` needs a `form` or `date-part`s");
        out.push_back(Element{std::move(date), std::move(r)});
        return true;
    }

    // Collects the variables, then the optional children. `name`, `et-al` and `label` may each
    // appear once, and `substitute`, if present, has to close the list.
    bool read_names(const XmlNode& node, Rendering& r, Elements& out) {
        NamesElem names;
        if (const std::string_view* vars = node.attribute("variable")) {
            // The variables stay in the order written, and a repeated name is kept twice. One
            // unknown word fails the whole element.
            for (std::string_view w : words(*vars)) {
                const auto v = name_variable_from_name(w);
                if (!v) return fail(node, cat("`", std::string(w), "` is not a name variable"));
                names.variables.push_back(*v);
            }
        }
        if (const std::string_view* d = node.attribute("delimiter")) names.delimiter = *d;
        for (const XmlNode& child : node.children) {
            // The first test catches anything that follows a substitute already read, a second
            // `substitute` included. The second looks back through the siblings of the current
            // child.
            if (names.substitute.size() > 0 || (child.name != "substitute" && substitute_seen_(node, child)))
                return fail(child, "`substitute` must be the last element in `names`");
            if (child.name == "name") {
                if (names.name) return fail(child, "a `names` has one `name`");
                // Emplaced before it is read, so that the presence of a `name` is known to the
                // siblings that follow, both to refuse a second one and to place the label.
                Name& name = names.name.emplace();
                if (!read_name_options(child, name.options) || !read_rendering(child, name.rendering))
                    return false;
                for (const XmlNode& part : child.children) {
                    if (part.name != "name-part")
                        return fail(part, cat("unexpected `", part.name, "` in `name`"));
                    NamePart& p = name.parts.emplace_back();
                    if (!part.attribute("name")) return fail(part, "a `name-part` needs a `name`");
                    if (!read_enum<NamePart::Which>(
                            part, "name",
                            {{"given", NamePart::Which::given}, {"family", NamePart::Which::family}},
                            p.which) ||
                        !read_rendering(part, p.rendering))
                        return false;
                }
            } else if (child.name == "et-al") {
                if (names.et_al) return fail(child, "a `names` has one `et-al`");
                EtAl& et_al = names.et_al.emplace();
                // The term is stored as text, but only these two spellings pass. Each maps to
                // itself, so the list serves purely as a check.
                if (!read_enum<std::string>(child, "term", {{"et-al", "et-al"}, {"and others", "and others"}},
                                            et_al.term) ||
                    !read_formatting(child, et_al.formatting))
                    return false;
            } else if (child.name == "label") {
                if (names.label) return fail(child, "a `names` has one `label`");
                // Braces, since clang finds no default constructor for a nested aggregate.
                NamesElem::NameLabel& label =
                    names.label.emplace(NamesElem::NameLabel{LabelElem{}, {}, false});
                // Position in the file decides: a label that comes before `name`, or in a `names`
                // that has no `name`, gets true; one that comes after it gets false. The children
                // must therefore be read in order.
                label.before_name = !names.name;
                if (!read_label_attributes(child, label.label) || !read_rendering(child, label.rendering))
                    return false;
            } else if (child.name == "substitute") {
                if (child.children.empty()) return fail(child, "a `substitute` needs at least one element");
                if (!read_elements(child, names.substitute)) return false;
            } else {
                return fail(child, cat("unexpected `", child.name, "` in `names`"));
            }
        }
        // A missing `variable` is an error. One that is present but holds no words passes, with an
        // empty list of variables.
        if (names.variables.empty() && !node.attribute("variable"))
            return fail(node, "a `names` needs a `variable`");
        out.push_back(Element{std::move(names), std::move(r)});
        return true;
    }

    // Whether a <substitute> came before `child` among the children of `node`.
    static bool substitute_seen_(const XmlNode& node, const XmlNode& child) {
        // Compares addresses, not content, so child has to be a reference to an element of
        // node.children and not a copy.
        for (const XmlNode& c : node.children) {
            if (&c == &child) return false;
            if (c.name == "substitute") return true;
        }
        return false;
    }

    // Each word of a list-valued attribute, looked up by `find`.
    template <class F, class T>
    bool read_words(const XmlNode& node, std::string_view key, std::string_view value, F&& find,
                    std::vector<T>& out) {
        // On an unknown word the error quotes that word alone, not the whole attribute. Words
        // accepted before it are already in out.
        for (std::string_view w : words(value)) {
            const std::optional<T> v = find(w);
            if (!v) return bad_value(node, key, w);
            out.push_back(*v);
        }
        return true;
    }

    // Fills one branch's condition from the attributes of an `if` or `else-if`. The single-valued
    // attributes are read first, the word lists in the loop below.
    bool read_condition(const XmlNode& node, Condition& c) {
        if (!read_enum<Match>(node, "match",
                              {{"all", Match::all}, {"any", Match::any}, {"none", Match::none}}, c.match) ||
            !read_bool(node, "disambiguate", c.disambiguate))
            return false;
        // Walks the attributes in the order the node holds them. A key without a branch here, such
        // as `match`, leaves ok at true and is passed over.
        for (const auto& [key, value] : node.attributes) {
            bool ok = true;
            if (key == "is-numeric") {
                ok = read_words(node, key, value, variable_from_name, c.is_numeric);
            } else if (key == "is-uncertain-date") {
                ok = read_words(node, key, value, date_variable_from_name, c.is_uncertain_date);
            } else if (key == "locator") {
                // "sub verbo" is one value with a blank in it.
                std::string rest(value);
                // words would split "sub verbo" in two, so it is joined by a hyphen first: "page
                // sub verbo" becomes "page sub-verbo" and gives two locators. The replacement no
                // longer matches the search, so the loop ends. rest has to live until read_words
                // returns, because the words are views into it.
                for (std::size_t at; (at = rest.find("sub verbo")) != std::string::npos;)
                    rest.replace(at, 9, "sub-verbo");
                ok = read_words(
                    node, key, rest, [](std::string_view w) { return lookup(kLocatorTypes, w); }, c.locator);
            } else if (key == "position") {
                ok = read_words(
                    node, key, value, [](std::string_view w) { return lookup(kPositions, w); }, c.position);
            } else if (key == "type") {
                ok = read_words(node, key, value, item_type_from_name, c.type);
            } else if (key == "variable") {
                ok = read_words(node, key, value, any_variable, c.variable);
            }
            if (!ok) return false;
        }
        // Asked only after all the attributes are in. A condition that still looks like an `else`
        // would otherwise be taken for one by its content.
        if (c.is_else()) return fail(node, cat("an `", node.name, "` needs a condition"));
        return true;
    }

    // Reads the branches in file order, each with a condition and a body.
    bool read_choose(const XmlNode& node, Rendering& r, Elements& out) {
        ChooseElem choose;
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            const XmlNode& child = node.children[i];
            const bool first = i == 0, last = i + 1 == node.children.size();
            Branch& branch = choose.branches.emplace_back();
            // Each name yields the test that makes it wrong at this position. In the order if,
            // else, else-if, the `else` at index 1 is not the last child and is refused; a second
            // `if` fails because it is not first. A name outside the three is wrong anywhere.
            if (child.name == "if"        ? !first
                : child.name == "else-if" ? first
                : child.name == "else"    ? first || !last
                                          : true)
                return fail(child, "a `choose` holds an `if`, then any `else-if`s, then at most one `else`");
            // An `else` skips this and keeps the condition its Branch was created with.
            if (child.name != "else" && !read_condition(child, branch.condition)) return false;
            if (!read_elements(child, branch.body)) return false;
        }
        // Only a `choose` without children gets here with no branches, as the loop either adds one
        // or fails.
        if (choose.branches.empty()) return fail(node, "a `choose` needs an `if`");
        out.push_back(Element{std::move(choose), std::move(r)});
        return true;
    }

    // The keys keep their file order, and each one is a variable or a macro.
    bool read_sort(const XmlNode& node, std::vector<SortKey>& out) {
        for (const XmlNode& k : node.children) {
            if (k.name != "key") return fail(k, cat("unexpected `", k.name, "` in `sort`"));
            SortKey& key = out.emplace_back();
            const std::string_view* variable = k.attribute("variable");
            const std::string_view* macro = k.attribute("macro");
            // Equal means both are given or neither is, and both cases are refused.
            if ((variable != nullptr) == (macro != nullptr))
                return fail(k, "a sort `key` needs either a `variable` or a `macro`");
            if (variable) {
                const auto v = any_variable(*variable);
                if (!v) return bad_value(k, "variable", *variable);
                key.key = *v;
            } else {
                SortKey::MacroRef ref;
                // No macro is current while a section is read, so this call lands in layout_calls_
                // and a macro used only for sorting still counts towards the expansion limit.
                if (!macro_ref(k, *macro, ref.index)) return false;
                key.key = ref;
            }
            if (!read_enum<bool>(k, "sort", {{"ascending", false}, {"descending", true}}, key.descending) ||
                !read_uint(k, "names-min", key.names_min) ||
                !read_uint(k, "names-use-first", key.names_use_first) ||
                !read_bool(k, "names-use-last", key.names_use_last))
                return false;
        }
        return true;
    }

    // The <sort> and <layout> of a <citation> or <bibliography>.
    bool read_section(const XmlNode& node, std::vector<SortKey>& sort, Layout& layout) {
        // Serves two rules: `sort` may not follow the layout, and there is exactly one layout.
        bool has_layout = false;
        for (const XmlNode& child : node.children) {
            if (child.name == "sort") {
                if (has_layout) return fail(child, "`sort` must come before `layout`");
                if (!read_sort(child, sort)) return false;
            } else if (child.name == "layout") {
                if (has_layout) return fail(child, cat("a `", node.name, "` has one `layout`"));
                has_layout = true;
                if (const std::string_view* d = child.attribute("delimiter")) layout.delimiter = *d;
                if (!read_rendering(child, layout.rendering) || !read_elements(child, layout.elements))
                    return false;
            } else {
                return fail(child, cat("unexpected `", child.name, "` in `", node.name, "`"));
            }
        }
        // The layout is required even when a `sort` was read.
        if (!has_layout) return fail(node, cat("a `", node.name, "` needs a `layout`"));
        return true;
    }

    // Reads the options of the citation element, then its name options, then its children. The
    // delimiters are free text and are stored without a check.
    bool read_citation(const XmlNode& node, Citation& c) {
        CitationOptions& o = c.options;
        if (const std::string_view* v = node.attribute("cite-group-delimiter")) o.cite_group_delimiter = *v;
        if (const std::string_view* v = node.attribute("year-suffix-delimiter")) o.year_suffix_delimiter = *v;
        if (const std::string_view* v = node.attribute("after-collapse-delimiter"))
            o.after_collapse_delimiter = *v;
        // read_section comes last, so a bad attribute on the citation itself is reported before
        // any error inside its layout.
        return read_bool(node, "disambiguate-add-names", o.disambiguate_add_names) &&
               read_bool(node, "disambiguate-add-givenname", o.disambiguate_add_givenname) &&
               read_enum<GivennameRule>(
                   node, "givenname-disambiguation-rule",
                   {{"all-names", GivennameRule::all_names},
                    {"all-names-with-initials", GivennameRule::all_names_with_initials},
                    {"primary-name", GivennameRule::primary_name},
                    {"primary-name-with-initials", GivennameRule::primary_name_with_initials},
                    {"by-cite", GivennameRule::by_cite}},
                   o.givenname_disambiguation_rule) &&
               read_bool(node, "disambiguate-add-year-suffix", o.disambiguate_add_year_suffix) &&
               read_enum<Collapse>(node, "collapse",
                                   {{"citation-number", Collapse::citation_number},
                                    {"year", Collapse::year},
                                    {"year-suffix", Collapse::year_suffix},
                                    {"year-suffix-ranged", Collapse::year_suffix_ranged}},
                                   o.collapse) &&
               read_uint(node, "near-note-distance", o.near_note_distance) &&
               read_name_options(node, c.name_options) && read_section(node, c.sort, c.layout);
    }

    // Follows the same order as read_citation: own options, name options, then sort keys and
    // layout.
    bool read_bibliography(const XmlNode& node, BibliographySection& b) {
        BibliographyOptions& o = b.options;
        if (const std::string_view* v = node.attribute("subsequent-author-substitute"))
            o.subsequent_author_substitute = *v;
        return read_bool(node, "hanging-indent", o.hanging_indent) &&
               read_enum<SecondFieldAlign>(
                   node, "second-field-align",
                   {{"flush", SecondFieldAlign::flush}, {"margin", SecondFieldAlign::margin}},
                   o.second_field_align) &&
               read_uint(node, "line-spacing", o.line_spacing) &&
               read_uint(node, "entry-spacing", o.entry_spacing) &&
               read_enum<SubstituteRule>(node, "subsequent-author-substitute-rule",
                                         {{"complete-all", SubstituteRule::complete_all},
                                          {"complete-each", SubstituteRule::complete_each},
                                          {"partial-each", SubstituteRule::partial_each},
                                          {"partial-first", SubstituteRule::partial_first}},
                                         o.subsequent_author_substitute_rule) &&
               read_name_options(node, b.name_options) && read_section(node, b.sort, b.layout);
    }

    // Takes what the record needs and ignores the other children. If an element is repeated, the
    // last one wins. It has no failure of its own.
    bool read_info(const XmlNode& node, Info& info, std::optional<std::string_view>& parent) {
        for (const XmlNode& child : node.children) {
            if (child.name == "id") info.id = child.text;
            if (child.name == "title") info.title = child.text;
            if (child.name == "title-short") info.title_short = child.text;
            if (child.name == "link") {
                const std::string_view* rel = child.attribute("rel");
                const std::string_view* href = child.attribute("href");
                // The link's presence matters as well as its address: without an `href` parent
                // still becomes set, to an empty view, and read can still tell that the style
                // depends on another.
                if (rel && *rel == "independent-parent") parent = href ? *href : std::string_view();
            }
        }
        return true;
    }

    // Refuses macros that call themselves and macro calls that expand too far.
    bool check_macros(const XmlNode& root, const std::vector<Macro>& macros);
};

// Works out the expanded size of each macro after those it calls, so one visit per macro is
// enough. The outer loop starts from every macro, so a cycle is refused even among macros that no
// layout uses. The size limit applies only to what the layouts and sort keys reach.
bool StyleReader::check_macros(const XmlNode& root, const std::vector<Macro>& macros) {
    const std::size_t n = macros.size();
    // Depth-first over the call graph on an explicit stack: a file may hold
    // many thousands of macros in one chain.
    enum : std::uint8_t { kNew, kOpen, kDone };
    // New macros have not been visited, open ones have a frame on the stack, and done ones have
    // their final value in size.
    std::vector<std::uint8_t> state(n, kNew);
    std::vector<std::uint64_t> size(n, 0);
    struct Frame {
        std::uint32_t macro;
        std::size_t next;
    };
    std::vector<Frame> stack;
    // Macros already finished through an earlier start are skipped.
    for (std::uint32_t start = 0; start < n; ++start) {
        if (state[start] != kNew) continue;
        stack.push_back({start, 0});
        state[start] = kOpen;
        while (!stack.empty()) {
            // This reference dies when the stack grows. The push below is therefore followed at
            // once by a return to the loop head, which fetches the top again.
            Frame& top = stack.back();
            const std::vector<std::uint32_t>& out = calls_[top.macro];
            if (top.next < out.size()) {
                // next moves on before the callee is entered, so the frame resumes with the
                // following call when the callee is done.
                const std::uint32_t callee = out[top.next++];
                // An open callee is still waiting for its own calls to finish, so reaching it
                // again closes a cycle. It is sure to have a frame for the search below to find.
                if (state[callee] == kOpen) {
                    // The cycle runs from the callee's frame to the top.
                    std::string message = "macro `" + macros[callee].name + "` calls itself";
                    auto it = std::find_if(stack.begin(), stack.end(),
                                           [&](const Frame& f) { return f.macro == callee; });
                    // A long loop is named by its first few macros.
                    constexpr std::ptrdiff_t kNamed = 8;
                    // Counts the frames above the callee's. For a macro that calls itself directly
                    // this is 0 and nothing is added to the message; for a that calls b that calls
                    // a it is 1, giving "calls itself through `b`".
                    const std::ptrdiff_t through = stack.end() - it - 1;
                    const char* sep = " through `";
                    for (std::ptrdiff_t named = 0; ++it != stack.end() && named < kNamed;
                         ++named, sep = ", `")
                        message.append(sep).append(macros[it->macro].name) += '`';
                    // With 10 macros in between, 8 are named and the message ends in "and 2 more".
                    if (through > kNamed) message += " and " + std::to_string(through - kNamed) + " more";
                    return fail(root, message);
                }
                if (state[callee] == kNew) {
                    state[callee] = kOpen;
                    stack.push_back({callee, 0});
                }
                continue;
            }
            // Every callee is done here, so the sizes added below are final. A macro with 2
            // elements of its own that calls one of size 3 twice gets 2 + 3 + 3 = 8.
            std::uint64_t total = own_size_[top.macro];
            // Stopping at one above the limit prevents overflow yet still shows that the limit was
            // passed. Let one macro hold a single element and each further one hold two calls of
            // the previous: the sizes run 1, 4, 10, 22 and so on, and the nineteenth step would
            // reach 1572862, which is kept as 1000001.
            for (std::uint32_t callee : out) total = std::min(total + size[callee], kMaxExpandedElements + 1);
            size[top.macro] = total;
            state[top.macro] = kDone;
            stack.pop_back();
        }
    }
    // The layouts are summed like one more macro, made of their own elements plus the size of each
    // call.
    std::uint64_t total = layout_size_;
    for (std::uint32_t callee : layout_calls_)
        total = std::min(total + size[callee], kMaxExpandedElements + 1);
    // Exactly 1000000 elements still pass.
    if (total > kMaxExpandedElements)
        return fail(root, "the style's macro calls expand to more than a million elements");
    return true;
}

// Checks the root, reads its options, then goes over its children twice: once for macro names and
// once for content. The citation and bibliography follow, and the macro check closes the work
// because it needs all the calls recorded.
bool StyleReader::read(const XmlNode& root, Style& style) {
    if (root.name != "style") return fail(root, cat("the root element is `", root.name, "`, not `style`"));
    if (!read_enum<StyleClass>(root, "class", {{"in-text", StyleClass::in_text}, {"note", StyleClass::note}},
                               style.info.style_class) ||
        !read_bool(root, "initialize-with-hyphen", style.options.initialize_with_hyphen) ||
        !read_enum<PageRangeFormat>(root, "page-range-format",
                                    {{"chicago", PageRangeFormat::chicago},
                                     {"chicago-15", PageRangeFormat::chicago},
                                     {"chicago-16", PageRangeFormat::chicago16},
                                     {"expanded", PageRangeFormat::expanded},
                                     {"minimal", PageRangeFormat::minimal},
                                     {"minimal-two", PageRangeFormat::minimal_two}},
                                    style.options.page_range_format) ||
        !read_enum<DemoteParticle>(root, "demote-non-dropping-particle",
                                   {{"never", DemoteParticle::never},
                                    {"sort-only", DemoteParticle::sort_only},
                                    {"display-and-sort", DemoteParticle::display_and_sort}},
                                   style.options.demote_non_dropping_particle) ||
        !read_name_options(root, style.name_options))
        return false;
    if (const std::string_view* v = root.attribute("default-locale")) style.default_locale = *v;

    // Macro names first: calls may come before definitions.
    for (const XmlNode& child : root.children) {
        if (child.name != "macro") continue;
        const std::string_view* name = child.attribute("name");
        if (!name) return fail(child, "a `macro` needs a `name`");
        // The index is taken before the macro is appended, so it equals the position the macro is
        // about to get.
        const auto index = static_cast<std::uint32_t>(style.macros.size());
        if (!macro_index_.emplace(*name, index).second)
            return fail(child, cat("macro `", *name, "` is defined twice"));
        style.macros.emplace_back().name = *name;
    }
    // Must come after all the names are known and before any body is read, since macro_ref and
    // count_element index these by macro.
    calls_.resize(style.macros.size());
    own_size_.resize(style.macros.size());

    std::optional<std::string_view> parent;
    // The loop only remembers these two nodes, which also exposes duplicates. They are read after
    // it, when current_ is back at kNoMacro.
    const XmlNode* citation = nullptr;
    const XmlNode* bibliography = nullptr;
    std::uint32_t macro = 0;
    for (const XmlNode& child : root.children) {
        if (child.name == "info") {
            if (!read_info(child, style.info, parent)) return false;
        } else if (child.name == "locale") {
            if (!read_locale(child, style.locales.emplace_back())) return false;
        } else if (child.name == "macro") {
            // macro counts up in the same order as the naming pass, so it matches the index stored
            // in macro_index_. While current_ is set, calls and element counts go to this macro;
            // resetting it afterwards keeps the layouts' counts separate.
            current_ = macro;
            if (!read_elements(child, style.macros[macro].body)) return false;
            current_ = kNoMacro;
            ++macro;
        } else if (child.name == "citation") {
            if (citation) return fail(child, "a style has one `citation`");
            citation = &child;
        } else if (child.name == "bibliography") {
            if (bibliography) return fail(child, "a style has one `bibliography`");
            bibliography = &child;
        } else {
            return fail(child, cat("unexpected `", child.name, "` in `style`"));
        }
    }
    if (!citation) {
        // Without a citation, a parent link explains why, so this case gets the more helpful
        // message. A style that has both a citation and a parent link is read normally.
        if (parent)
            return fail(root,
                        cat("this is a dependent style: it has no layouts of its own and only refers to "
                            "its parent style `",
                            *parent, "`; use the parent style instead"));
        return fail(root, "a style needs a `citation`");
    }
    if (!read_citation(*citation, style.citation)) return false;
    // The section is created only if the element exists, so an empty optional means that the style
    // has no bibliography.
    if (bibliography && !read_bibliography(*bibliography, style.bibliography.emplace())) return false;
    return check_macros(root, style.macros);
}

}  // namespace

}  // namespace detail

// The tree and the reader live only for this call, and the caller gets either a complete Style or
// one error text.
morla_utils::Result<Style, std::string> parse_style(std::string_view xml) {
    auto tree = detail::read_xml(xml);
    // An XML error is passed on as it is, before any reader exists.
    if (!tree) return morla_utils::err(std::move(tree).error());
    detail::StyleReader reader(*tree);
    Style style;
    // The error is dereferenced without a test, so each path on which the reader returns false has
    // to have gone through fail.
    if (!reader.read(tree->root(), style)) return morla_utils::err(*reader.error());
    return style;
}

}  // namespace platform_csl
