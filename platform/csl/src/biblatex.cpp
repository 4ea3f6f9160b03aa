/*
 * Turns BibLaTeX source into CSL entries in three passes. Parser produces raw entries whose field
 * values are views of the input or of the parser's own arena, Crossrefs copies parent fields into
 * children, and Converter maps the fields to CSL variables, names and dates. read_biblatex runs
 * the passes in that order and stops after a pass that left errors, so a caller gets either a
 * whole library or the list of errors. The parser must stay alive until conversion ends because
 * raw values point into its arena. Parent entries are attached last, when every entry has its
 * final fields.
 */
#include "platform_csl/biblatex.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "dates.hpp"
#include "morla_utils/ascii.hpp"
#include "names.hpp"
#include "tex.hpp"

namespace platform_csl {

std::string_view bib_error_kind_name(BibError::Kind kind) {
    // There is no default label, so a compiler can warn when a new kind is added without a text.
    switch (kind) {
        case BibError::Kind::unexpected_eof:
            return "unexpected end of file";
        case BibError::Kind::unexpected_closing_brace:
            return "unexpected closing brace";
        case BibError::Kind::expected_entry_type:
            return "expected an entry type";
        case BibError::Kind::expected_opening:
            return "expected an opening brace or parenthesis";
        case BibError::Kind::expected_key:
            return "expected a citation key";
        case BibError::Kind::expected_field_name:
            return "expected a field name";
        case BibError::Kind::expected_equals:
            return "expected an equals sign";
        case BibError::Kind::expected_value:
            return "expected a field value";
        case BibError::Kind::expected_comma:
            return "expected a comma or the end of the entry";
        case BibError::Kind::unknown_abbreviation:
            return "unknown abbreviation";
        case BibError::Kind::duplicate_field:
            return "duplicate field";
        case BibError::Kind::field_type:
            return "invalid field value";
        case BibError::Kind::limit:
            return "limit exceeded";
    }
    return "unknown error";
}

// A specific message wins, such as the one that names a duplicate field. Errors recorded without a
// message fall back to the fixed text of their kind.
std::string BibError::text() const {
    return message.empty() ? std::string(bib_error_kind_name(kind)) : message;
}

namespace {

using Kind = BibError::Kind;

// One `name = value` pair before its TeX is interpreted. Copying it copies the view, not the text,
// so an inherited field shares its value and source range with the parent's field.
struct RawField {
    std::string name;  // lowercase
    // TeX source, abbreviations expanded, outer delimiters gone: a view of
    // the input, or of the parser's arena for what # joined.
    std::string_view value;
    // The range includes the delimiters: for `title = {Abc}` it starts at the opening brace and
    // ends one past the closing one. With # it runs from the first part to the end of the last.
    std::size_t start = 0;  // the value's range in the input
    std::size_t end = 0;
};

// Field names are unique within an entry: the parser rejects duplicates and inheritance skips
// names already taken. Inherited fields sit after the entry's own, and Converter relies on that
// order when two names map to the same target.
struct RawEntry {
    std::string type;  // lowercase
    std::string key;
    std::vector<RawField> fields;
};

// A fixed ASCII set, so the locale plays no part and bytes above 127 can be passed without a cast.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Characters of entry types, keys, field names and abbreviations.
bool is_name_char(char c) {
    // Everything not listed passes, including `:`, `-`, `/` and the bytes of UTF-8 letters.
    // Citation keys are read in Parser::item with a stop set of their own.
    return !is_space(c) && c != '=' && c != ',' && c != '{' && c != '}' && c != '(' && c != ')' && c != '"' &&
           c != '#' && c != '%' && c != '@' && c != '\'';
}

using morla_utils::ascii_lowercase;

// The comparison is exact, so `name` has to be lowercase as the stored names are. The pointer goes
// into the vector and is invalid once a push_back reallocates it.
const RawField* find_field(const std::vector<RawField>& fields, std::string_view name) {
    for (const RawField& f : fields) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

// Whether a growing list of fields has a name: a scan while it is short, a
// hash set past that, so that an entry of thousands of fields stays linear.
class FieldNames {
public:
    // Holds a reference to the list, so the vector object must outlive this one and stay where it
    // is. New fields are pushed to the list itself; nothing has to be announced here.
    explicit FieldNames(const std::vector<RawField>& fields) : fields_(fields) {}

    bool has(std::string_view name) {
        // Up to 16 fields the list is scanned. The first lookup at 17 fields inserts all 17 names
        // into the set, and after one more push the next lookup inserts just that one.
        if (fields_.size() <= kScan) return find_field(fields_, name) != nullptr;
        while (synced_ < fields_.size()) set_.insert(fields_[synced_++].name);
        return set_.count(std::string(name)) != 0;
    }

private:
    static constexpr std::size_t kScan = 16;
    const std::vector<RawField>& fields_;
    // Number of leading fields whose names are already in the set. This works because the list
    // only grows at its end; removing or renaming a field would leave stale names behind.
    std::size_t synced_ = 0;
    std::unordered_set<std::string> set_;
};

// A recursive descent parser over one cursor, pos_. The parsing methods return true with pos_ just
// after what they read, or false after recording one error, with pos_ left at the fault so that
// run can resume from there. A caller that gets false returns false at once and adds no second
// error.
class Parser {
public:
    explicit Parser(std::string_view in) : in_(in) {
        // The months, as BibLaTeX defines them.
        static constexpr std::array<std::string_view, 12> kMonths = {
            "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
        // `month = mar` therefore yields the text "3", which dates::parse_month reads later. The
        // months are ordinary abbreviations, so a @string of the same name replaces them.
        for (std::size_t i = 0; i < kMonths.size(); ++i)
            strings_.emplace(kMonths[i], arena_.emplace_back(std::to_string(i + 1)));
    }

    void run() {
        // An item records at most one error, so testing the count before each item keeps the list
        // within kBibMaxErrors.
        while (pos_ < in_.size() && errors_.size() < kBibMaxErrors) {
            // Text between entries is skipped without being read, so a % there hides nothing: an @
            // after it still opens an entry.
            const std::size_t at = in_.find('@', pos_);
            if (at == std::string_view::npos) break;
            pos_ = at + 1;
            // The search restarts at the fault itself, not after it. In `@book{k, title @misc{m}`
            // the missing equals sign is found at the second @, and the @misc entry is still read.
            if (!item(at)) {
                // Go on at the next '@' after the fault.
                if (pos_ <= at) pos_ = at + 1;
            }
        }
    }

    std::vector<RawEntry> entries;
    std::vector<BibError> errors_;

private:
    // Returns false so that callers can write `return fail(...)`. The end is clamped because
    // callers pass one past the faulty character.
    bool fail(Kind kind, std::size_t start, std::size_t end, std::string message = {}) {
        errors_.push_back({start, std::min(end, in_.size()), kind, std::move(message)});
        return false;
    }
    // Marks an empty range at the very end of the input.
    bool eof_error() { return fail(Kind::unexpected_eof, in_.size(), in_.size()); }

    // Blanks and, inside entries, % comments to the end of the line.
    void skip_ws() {
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (is_space(c)) {
                ++pos_;
            } else if (c == '%') {
                // A comment on the last line may have no newline; it then runs to the end of the
                // input.
                const std::size_t nl = in_.find('\n', pos_);
                pos_ = nl == std::string_view::npos ? in_.size() : nl + 1;
            } else {
                break;
            }
        }
    }

    // May return an empty view without moving pos_; the callers test for that and pick the error
    // that fits their place.
    std::string_view name() {
        const std::size_t start = pos_;
        while (pos_ < in_.size() && is_name_char(in_[pos_])) ++pos_;
        return in_.substr(start, pos_ - start);
    }

    // Reads one item, with pos_ just after the @ found at `at`. @string fills the abbreviations,
    // @comment and @preamble are read and dropped, and any other type word becomes an entry, known
    // or not; item_type later maps unknown ones to a document.
    bool item(std::size_t at) {
        skip_ws();
        const std::string type = ascii_lowercase(name());
        if (type.empty()) {
            if (pos_ >= in_.size()) return eof_error();
            return fail(Kind::expected_entry_type, at, pos_ + 1);
        }
        skip_ws();
        if (type == "comment") {
            // The rest of a braced comment is skipped whole; a bare
            // @comment is a comment to nothing.
            if (pos_ < in_.size() && (in_[pos_] == '{' || in_[pos_] == '(')) {
                std::string_view ignored;
                const char open = in_[pos_];
                if (open == '{') return delimited(ignored);
                // The parenthesised form ends at the first closing parenthesis, with no nesting,
                // whereas the braced form needs balanced braces.
                const std::size_t close = in_.find(')', pos_);
                if (close == std::string_view::npos) return eof_error();
                pos_ = close + 1;
            }
            // For a bare @comment just the word is consumed, so an entry that follows on the same
            // line is still read.
            return true;
        }
        if (pos_ >= in_.size()) return eof_error();
        const char open = in_[pos_];
        if (open != '{' && open != '(') return fail(Kind::expected_opening, pos_, pos_ + 1);
        // The closing delimiter must match the opening one, so `@book(k, year = 1999)` ends at the
        // parenthesis. It is handed down to `fields`, which knows the end of the entry by it.
        const char close = open == '{' ? '}' : ')';
        ++pos_;
        // One @string may define several abbreviations, since it is read by the same loop as entry
        // fields.
        if (type == "string") return fields(close, nullptr);
        // A preamble is still parsed as a value, so a syntax error or an unknown abbreviation in
        // it is reported although the text is thrown away.
        if (type == "preamble") {
            std::string_view ignored;
            std::size_t s = 0, e = 0;
            if (!value(ignored, s, e)) return false;
            skip_ws();
            if (pos_ >= in_.size()) return eof_error();
            if (in_[pos_] != close) return fail(Kind::expected_comma, pos_, pos_ + 1);
            ++pos_;
            return true;
        }
        skip_ws();
        RawEntry entry;
        entry.type = type;
        entry.fields.reserve(12);
        const std::size_t key_start = pos_;
        // Keys take more characters than names do, an apostrophe for example. A closing brace
        // stops the scan even in an entry opened with a parenthesis, where it then fails as a
        // missing comma.
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == ',' || c == close || c == '}' || is_space(c)) break;
            if (c == '{' || c == '=' || c == '"' || c == '#') return fail(Kind::expected_key, pos_, pos_ + 1);
            ++pos_;
        }
        entry.key = std::string(in_.substr(key_start, pos_ - key_start));
        skip_ws();
        if (pos_ >= in_.size()) return eof_error();
        // An entry with a key and no fields, `@misc{k}`, is accepted.
        if (in_[pos_] == close) {
            ++pos_;
            entries.push_back(std::move(entry));
            return true;
        }
        if (in_[pos_] != ',') return fail(Kind::expected_comma, pos_, pos_ + 1);
        ++pos_;
        // A fault in a field drops the whole entry; nothing half read reaches `entries`.
        if (!fields(close, &entry)) return false;
        entries.push_back(std::move(entry));
        return true;
    }

    // `name = value` pairs up to the closing delimiter; into the entry, or
    // into the abbreviations when `entry` is null (@string).
    bool fields(char close, RawEntry* entry) {
        // Built for entries alone: a repeated field is an error there, while a repeated @string
        // name is a redefinition.
        std::optional<FieldNames> names;
        if (entry) names.emplace(entry->fields);
        while (true) {
            skip_ws();
            if (pos_ >= in_.size()) return eof_error();
            // Testing for the end at the top of the loop is what allows a trailing comma: after
            // `year = 1999,` the next thing seen may be the closing delimiter.
            if (in_[pos_] == close) {
                ++pos_;
                return true;
            }
            const std::size_t name_start = pos_;
            const std::string field = ascii_lowercase(name());
            if (field.empty()) {
                if (in_[pos_] == '}') return fail(Kind::unexpected_closing_brace, pos_, pos_ + 1);
                return fail(Kind::expected_field_name, pos_, pos_ + 1);
            }
            const std::size_t name_end = pos_;
            skip_ws();
            if (pos_ >= in_.size()) return eof_error();
            if (in_[pos_] != '=') return fail(Kind::expected_equals, pos_, pos_ + 1);
            ++pos_;
            RawField f;
            if (!value(f.value, f.start, f.end)) return false;
            if (entry) {
                // The check runs on lowercase names and before the push, so `Title` and `title`
                // clash and the field does not find itself. The message quotes the name as written
                // in the source.
                if (names->has(field))
                    return fail(Kind::duplicate_field, name_start, name_end,
                                "duplicate field `" +
                                    std::string(in_.substr(name_start, name_end - name_start)) + "`");
                f.name = field;
                entry->fields.push_back(std::move(f));
            } else {
                // Definitions take effect in file order: an abbreviation has to come before its
                // first use, and a later definition affects only the values read after it.
                strings_[field] = f.value;
            }
            skip_ws();
            if (pos_ >= in_.size()) return eof_error();
            // Either a comma or the closing delimiter must follow a value. The delimiter is left
            // in place for the top of the loop to consume.
            if (in_[pos_] == ',') {
                ++pos_;
            } else if (in_[pos_] != close) {
                if (in_[pos_] == '}') return fail(Kind::unexpected_closing_brace, pos_, pos_ + 1);
                return fail(Kind::expected_comma, pos_, pos_ + 1);
            }
        }
    }

    // Parts joined by #: braced or quoted text, numbers, abbreviations.
    bool value(std::string_view& result, std::size_t& start, std::size_t& end) {
        skip_ws();
        start = pos_;
        // Most values are one part: a view of the input. Parts joined by #
        // are copied together into the arena.
        std::string_view first;
        std::string* joined = nullptr;
        std::size_t parts = 0;
        // The first part is merely remembered. The second one creates the arena string from it, so
        // `"a" # "b"` first holds a view of `a`, then a string `a` that grows to `ab`.
        auto add = [&](std::string_view part) {
            if (parts++ == 0) {
                first = part;
                return;
            }
            if (!joined) joined = &arena_.emplace_back(first);
            joined->append(part);
        };
        while (true) {
            skip_ws();
            if (pos_ >= in_.size()) return eof_error();
            const char c = in_[pos_];
            std::string_view part;
            if (c == '{' || c == '"') {
                if (!delimited(part)) return false;
                // Numbers are tested before names because digits are name characters too. An
                // unquoted `2020a` thus reads as 2020, and the `a` left over is reported as a
                // missing comma.
                add(part);
            } else if (c >= '0' && c <= '9') {
                const std::size_t s = pos_;
                while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') ++pos_;
                add(in_.substr(s, pos_ - s));
            } else if (is_name_char(c)) {
                const std::size_t s = pos_;
                const std::string_view abbr = name();
                // Definitions were stored in lowercase, so `JAN` and `jan` find the same text.
                const auto it = strings_.find(ascii_lowercase(abbr));
                if (it == strings_.end())
                    return fail(Kind::unknown_abbreviation, s, pos_,
                                "unknown abbreviation `" + std::string(abbr) + "`");
                // The total covers the whole input and is never reset. It bounds repeated
                // doubling: with `a` of 1,000 characters, `b = a # a` adds 2,000 and `c = b # b`
                // adds 4,000, so a few short lines could otherwise grow without limit.
                expanded_ += it->second.size();
                if (expanded_ > kBibMaxExpansion)
                    return fail(Kind::limit, s, pos_,
                                "abbreviations expand to more than " +
                                    std::to_string(kBibMaxExpansion >> 20) + " MiB");
                add(it->second);
            } else {
                if (c == '}') return fail(Kind::unexpected_closing_brace, pos_, pos_ + 1);
                return fail(Kind::expected_value, pos_, pos_ + 1);
            }
            // Taken before the blanks that follow are skipped, so an error range does not reach
            // into the next line.
            end = pos_;
            // The view is taken anew after each part, because appending can move the text of the
            // joined string and leave an earlier view dangling.
            result = joined ? std::string_view(*joined) : first;
            if (result.size() > kBibMaxValue)
                return fail(Kind::limit, start, end,
                            "field value longer than " + std::to_string(kBibMaxValue >> 20) + " MiB");
            skip_ws();
            if (pos_ < in_.size() && in_[pos_] == '#') {
                ++pos_;
                continue;
            }
            return true;
        }
    }

    bool depth_error(std::size_t at) {
        return fail(Kind::limit, at, at + 1,
                    "braces nested deeper than " + std::to_string(kBibMaxBraceDepth));
    }

    // A braced or quoted value part at pos_: what is inside the delimiters.
    bool delimited(std::string_view& out) {
        const std::size_t open = pos_;
        const bool quote = in_[pos_++] == '"';
        // In `{a {b} c}` the count goes 1, 2, 1, 0 and the last brace ends the part, giving `a {b}
        // c`. A quoted part starts at 0 and ends at a quote, not at a brace.
        std::size_t depth = quote ? 0 : 1;  // open braces, a braced part's own included
        const std::size_t start = pos_;
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            // A backslash has no meaning at this level: `\{` counts as an opening brace and needs
            // a partner. A % is plain text here as well.
            if (c == '{') {
                if (++depth > kBibMaxBraceDepth) return depth_error(pos_);
            } else if (c == '}') {
                // Can happen in quoted text alone, as in `"a } b"`; a braced part leaves the loop
                // when its count falls to 0.
                if (depth == 0) return fail(Kind::unexpected_closing_brace, pos_, pos_ + 1);
                if (--depth == 0 && !quote) break;
            } else if (c == '"' && quote && depth == 0) {
                break;
            }
            ++pos_;
        }
        // The range starts at the opening delimiter, which is more help in finding the unclosed
        // value than the end of the input.
        if (pos_ >= in_.size()) return fail(Kind::unexpected_eof, open, in_.size());
        out = in_.substr(start, pos_ - start);
        ++pos_;
        return true;
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::size_t expanded_ = 0;
    // Values of abbreviations and joined values; a deque keeps them in place.
    std::deque<std::string> arena_;
    // Abbreviation name in lowercase to its expanded text. The views point into the input or into
    // arena_, whose strings stay unchanged once the value that built them has been read.
    std::unordered_map<std::string, std::string_view> strings_;
};

// --- crossref -----------------------------------------------------------

bool is_book_like(std::string_view t) {
    return t == "book" || t == "mvbook" || t == "collection" || t == "mvcollection" || t == "proceedings" ||
           t == "mvproceedings" || t == "reference" || t == "mvreference";
}
bool is_in_book(std::string_view t) {
    return t == "inbook" || t == "bookinbook" || t == "suppbook" || t == "incollection" ||
           t == "suppcollection" || t == "inproceedings" || t == "conference" || t == "inreference";
}

// Fields a child never takes from its parent.
bool never_inherited(std::string_view f) {
    // These describe the one entry they stand in, such as its keys, sorting and relations. Leaving
    // out `crossref` also keeps a child from seeming to refer to its grandparent directly.
    return f == "ids" || f == "crossref" || f == "xref" || f == "entryset" || f == "entrysubtype" ||
           f == "execute" || f == "label" || f == "options" || f == "presort" || f == "related" ||
           f == "relatedoptions" || f == "relatedstring" || f == "relatedtype" || f == "shorthand" ||
           f == "shorthandintro" || f == "sortkey";
}

// The name a parent's field takes in the child, empty when it is not passed.
std::string_view inherited_name(std::string_view parent, std::string_view child, std::string_view field) {
    if (never_inherited(field)) return {};
    const bool titles = field == "title" || field == "subtitle" || field == "titleaddon" ||
                        field == "shorttitle" || field == "sorttitle" || field == "indextitle" ||
                        field == "indexsorttitle";
    // A multi-volume parent supplies the main title, even to a chapter: `title` of an @mvbook
    // becomes `maintitle` in an @inbook, while `title` of a @book becomes `booktitle`.
    const bool mv = parent.substr(0, 2) == "mv";
    if (is_book_like(parent) && (is_in_book(child) || (mv && is_book_like(child)))) {
        const bool main = mv;
        if (field == "title") return main ? "maintitle" : "booktitle";
        if (field == "subtitle") return main ? "mainsubtitle" : "booksubtitle";
        if (field == "titleaddon") return main ? "maintitleaddon" : "booktitleaddon";
        // The other title fields, such as `shorttitle`, name the parent itself and would be wrong
        // on the child, so they are not passed.
        if (titles) return {};
        // A chapter has its own author, so the book's author moves to `bookauthor`. A volume of a
        // multi-volume work falls through and takes `author` under its own name.
        if (field == "author" && is_in_book(child)) return "bookauthor";
    }
    if (parent == "periodical" && (child == "article" || child == "suppperiodical")) {
        if (field == "title") return "journaltitle";
        if (field == "subtitle") return "journalsubtitle";
        if (field == "shorttitle") return "shortjournal";
        if (titles) return {};
    }
    // Anything else keeps its name, such as `publisher`, `year` or `editor`.
    return field;
}

// Resolves crossrefs depth first, so that a parent already holds what it inherited before its
// child copies from it. It works on the parser's entries in place and keeps its per-entry state in
// vectors with the same indexes.
class Crossrefs {
public:
    Crossrefs(std::vector<RawEntry>& entries, std::vector<BibError>& errors)
        : entries_(entries), errors_(errors) {
        // emplace keeps the first of several entries with the same key, so a crossref goes to the
        // earliest one. The map's keys are views of the entries' own strings, so entries must not
        // be added, moved or renamed while this object is in use.
        for (std::size_t i = 0; i < entries.size(); ++i) index_.emplace(entries[i].key, i);
        state_.assign(entries.size(), State::fresh);
        parent_.assign(entries.size(), kNone);
        height_.assign(entries.size(), 0);
    }

    void resolve_all() {
        for (std::size_t i = 0; i < entries_.size() && errors_.size() < kBibMaxErrors; ++i) resolve(i, 0);
    }

    // The entry's parent in the library, if any.
    std::size_t parent(std::size_t i) const { return parent_[i]; }
    static constexpr std::size_t kNone = std::size_t(-1);

private:
    // busy marks the entries on the current chain of resolve calls; reaching one again means a
    // cycle.
    enum class State : std::uint8_t { fresh, busy, done };

    // Inherits the parent's fields into entry i; false on a cycle or a chain
    // too long (reported once, at the crossref that closes it).
    bool resolve(std::size_t i, std::size_t depth) {
        if (state_[i] == State::done) return true;
        if (state_[i] == State::busy) return false;
        const RawField* ref = find_field(entries_[i].fields, "crossref");
        if (!ref) {
            state_[i] = State::done;
            return true;
        }
        // The target is reduced to plain text and then compared exactly, so the case of the key
        // matters.
        const std::string target = tex::to_plain(ref->value);
        const auto it = index_.find(target);
        // A crossref to a missing entry inherits nothing, as BibLaTeX does.
        if (it == index_.end() || it->second == i) {
            if (it != index_.end()) {
                errors_.push_back(
                    {ref->start, ref->end, Kind::limit, "entry `" + entries_[i].key + "` crossrefs itself"});
            }
            state_[i] = State::done;
            return it == index_.end();
        }
        auto too_long = [&] {
            errors_.push_back({ref->start, ref->end, Kind::limit,
                               "crossref chain longer than " + std::to_string(kBibMaxCrossrefChain)});
            state_[i] = State::done;
            return false;
        };
        // Bounds the recursion when children come before their parents in the file. The height
        // test further down covers the opposite order.
        if (depth >= kBibMaxCrossrefChain) return too_long();
        state_[i] = State::busy;
        const std::size_t p = it->second;
        if (!resolve(p, depth + 1)) {
            // The parent is still busy only at the link that closes the cycle. For a to b to c to
            // a, the error is recorded at c; marking a done then keeps b and a from reporting it
            // again as the calls return.
            if (state_[p] == State::busy) {
                errors_.push_back(
                    {ref->start, ref->end, Kind::limit, "crossref cycle through `" + target + "`"});
                state_[p] = State::done;
            }
            state_[i] = State::done;
            return false;
        }
        // When parents come first in the file, each call finds its parent done and depth stays at
        // 0, so the length of the chain shows only here: the first child has height 1, its child
        // 2, and so on.
        if (height_[p] + 1 > kBibMaxCrossrefChain) return too_long();
        height_[i] = height_[p] + 1;
        const RawEntry& parent = entries_[p];
        RawEntry& child = entries_[i];
        // The child's own fields win over the parent's. Fields added in this loop count too, so if
        // an @mvbook has both `title` and `maintitle`, the one listed first becomes the child's
        // `maintitle`.
        FieldNames has(child.fields);
        for (const RawField& f : parent.fields) {
            const std::string_view as = inherited_name(parent.type, child.type, f.name);
            if (as.empty() || has.has(as)) continue;
            // The copy keeps the parent's source range, so an invalid inherited date is reported
            // where it is written.
            RawField copy = f;
            copy.name = std::string(as);
            child.fields.push_back(std::move(copy));
        }
        // Set on success alone: an entry without a crossref, or with one to a missing key, keeps
        // kNone.
        parent_[i] = p;
        state_[i] = State::done;
        return true;
    }

    std::vector<RawEntry>& entries_;
    std::vector<BibError>& errors_;
    std::unordered_map<std::string_view, std::size_t> index_;
    std::vector<State> state_;
    std::vector<std::size_t> parent_;
    std::vector<std::size_t> height_;  // parents above the entry
};

// --- conversion to CSL ----------------------------------------------------

ItemType item_type(std::string_view t, std::string_view subtype) {
    struct Row {
        std::string_view name;
        ItemType type;
    };
    static constexpr Row kTypes[] = {
        {"article", ItemType::article_journal},
        {"book", ItemType::book},
        {"mvbook", ItemType::book},
        {"inbook", ItemType::chapter},
        {"bookinbook", ItemType::chapter},
        {"suppbook", ItemType::chapter},
        {"booklet", ItemType::pamphlet},
        {"collection", ItemType::book},
        {"mvcollection", ItemType::book},
        {"incollection", ItemType::chapter},
        {"suppcollection", ItemType::chapter},
        {"dataset", ItemType::dataset},
        {"manual", ItemType::report},
        {"misc", ItemType::document},
        {"online", ItemType::webpage},
        {"electronic", ItemType::webpage},
        {"www", ItemType::webpage},
        {"patent", ItemType::patent},
        {"periodical", ItemType::periodical},
        {"suppperiodical", ItemType::article_journal},
        {"proceedings", ItemType::book},
        {"mvproceedings", ItemType::book},
        {"inproceedings", ItemType::paper_conference},
        {"conference", ItemType::paper_conference},
        {"reference", ItemType::book},
        {"mvreference", ItemType::book},
        {"inreference", ItemType::entry_encyclopedia},
        {"report", ItemType::report},
        {"techreport", ItemType::report},
        {"software", ItemType::software},
        {"thesis", ItemType::thesis},
        {"mastersthesis", ItemType::thesis},
        {"phdthesis", ItemType::thesis},
        {"unpublished", ItemType::manuscript},
        {"artwork", ItemType::graphic},
        {"image", ItemType::graphic},
        {"audio", ItemType::song},
        {"music", ItemType::song},
        {"movie", ItemType::motion_picture},
        {"video", ItemType::motion_picture},
        {"jurisdiction", ItemType::legal_case},
        {"legislation", ItemType::legislation},
        {"letter", ItemType::personal_communication},
        {"performance", ItemType::performance},
        {"review", ItemType::review},
        {"standard", ItemType::standard},
    };
    for (const Row& r : kTypes) {
        if (r.name != t) continue;
        // Only @article looks at the subtype: with `magazine` it becomes article_magazine.
        // @suppperiodical has the same CSL type but stays a journal article.
        if (r.type == ItemType::article_journal && t == "article") {
            if (subtype == "magazine") return ItemType::article_magazine;
            if (subtype == "newspaper") return ItemType::article_newspaper;
        }
        return r.type;
    }
    return ItemType::document;
}

// BibLaTeX's localisation keys for `type`, in English.
std::string_view genre_text(std::string_view key) {
    // Expects a lowercase key and returns an empty view for an unknown one, in which case the
    // caller keeps the text as written.
    if (key == "mathesis" || key == "mastersthesis") return "Master's thesis";
    if (key == "phdthesis") return "PhD thesis";
    if (key == "candthesis") return "Candidate thesis";
    if (key == "techreport") return "Technical report";
    if (key == "resreport") return "Research report";
    if (key == "software") return "Computer software";
    if (key == "datacd") return "CD-ROM";
    if (key == "audiocd") return "Audio CD";
    return {};
}

// Text that is not TeX (URLs, DOIs): braces dropped, \x read as x.
std::string verbatim(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '{' || c == '}') continue;
        // An escaped character is taken as it is, even a brace or a blank that would be dropped
        // otherwise: `10.1000/a\_b` becomes `10.1000/a_b`. Before a letter the backslash stays in
        // the output.
        if (c == '\\' && i + 1 < raw.size() &&
            !((raw[i + 1] >= 'a' && raw[i + 1] <= 'z') || (raw[i + 1] >= 'A' && raw[i + 1] <= 'Z'))) {
            out.push_back(raw[++i]);
            continue;
        }
        if (is_space(c)) continue;
        out.push_back(c);
    }
    return out;
}

// Fields that cannot go straight to a CSL variable because their meaning depends on other fields
// or on the entry type. The enumerators index the array in Converter::convert, and `count` gives
// its size, so it must stay last.
enum class Slot : std::uint8_t {
    title,
    subtitle,
    titleaddon,
    booktitle,
    booksubtitle,
    booktitleaddon,
    journaltitle,
    journalsubtitle,
    maintitle,
    mainsubtitle,
    maintitleaddon,
    date,
    year,
    month,
    day,
    number,
    issue,
    publisher,
    institution,
    school,
    organization,
    howpublished,
    type,
    entrysubtype,
    eprint,
    eprinttype,
    note,
    addendum,
    language,
    langid,
    count,
};

// What to do with one field. `op` tells which enumeration `target` was cast from, and therefore
// which one to cast it back to; the enumerators must fit in one byte.
struct Action {
    enum class Op : std::uint8_t { text, verbatim, names, date, slot };
    Op op;
    std::uint8_t target;
};

// Built once, on the first call, with views of string literals as keys. Several names may share a
// target, as `journal` and `journaltitle` do; the first one in the entry's field order is then
// used.
const std::unordered_map<std::string_view, Action>& field_actions() {
    using Op = Action::Op;
    auto text = [](Variable v) { return Action{Op::text, std::uint8_t(v)}; };
    auto verb = [](Variable v) { return Action{Op::verbatim, std::uint8_t(v)}; };
    auto names = [](NameVariable v) { return Action{Op::names, std::uint8_t(v)}; };
    auto date = [](DateVariable v) { return Action{Op::date, std::uint8_t(v)}; };
    auto slot = [](Slot s) { return Action{Op::slot, std::uint8_t(s)}; };
    static const std::unordered_map<std::string_view, Action> kActions = {
        {"title", slot(Slot::title)},
        {"subtitle", slot(Slot::subtitle)},
        {"titleaddon", slot(Slot::titleaddon)},
        {"booktitle", slot(Slot::booktitle)},
        {"booksubtitle", slot(Slot::booksubtitle)},
        {"booktitleaddon", slot(Slot::booktitleaddon)},
        {"journaltitle", slot(Slot::journaltitle)},
        {"journal", slot(Slot::journaltitle)},
        {"journalsubtitle", slot(Slot::journalsubtitle)},
        {"maintitle", slot(Slot::maintitle)},
        {"mainsubtitle", slot(Slot::mainsubtitle)},
        {"maintitleaddon", slot(Slot::maintitleaddon)},
        {"date", slot(Slot::date)},
        {"year", slot(Slot::year)},
        {"month", slot(Slot::month)},
        {"day", slot(Slot::day)},
        {"number", slot(Slot::number)},
        {"issue", slot(Slot::issue)},
        {"publisher", slot(Slot::publisher)},
        {"institution", slot(Slot::institution)},
        {"school", slot(Slot::school)},
        {"organization", slot(Slot::organization)},
        {"howpublished", slot(Slot::howpublished)},
        {"type", slot(Slot::type)},
        {"entrysubtype", slot(Slot::entrysubtype)},
        {"eprint", slot(Slot::eprint)},
        {"eprinttype", slot(Slot::eprinttype)},
        {"archiveprefix", slot(Slot::eprinttype)},
        {"note", slot(Slot::note)},
        {"addendum", slot(Slot::addendum)},
        {"language", slot(Slot::language)},
        {"langid", slot(Slot::langid)},
        {"shorttitle", text(Variable::title_short)},
        {"shortjournal", text(Variable::container_title_short)},
        {"series", text(Variable::collection_title)},
        {"volume", text(Variable::volume)},
        {"volumes", text(Variable::number_of_volumes)},
        {"pages", text(Variable::page)},
        {"pagetotal", text(Variable::number_of_pages)},
        {"edition", text(Variable::edition)},
        {"chapter", text(Variable::chapter_number)},
        {"part", text(Variable::part_number)},
        {"version", text(Variable::version)},
        {"pubstate", text(Variable::status)},
        {"location", text(Variable::publisher_place)},
        {"address", text(Variable::publisher_place)},
        {"venue", text(Variable::event_place)},
        {"eventtitle", text(Variable::event_title)},
        {"origtitle", text(Variable::original_title)},
        {"origpublisher", text(Variable::original_publisher)},
        {"origlocation", text(Variable::original_publisher_place)},
        {"abstract", text(Variable::abstract)},
        {"annotation", text(Variable::annote)},
        {"annote", text(Variable::annote)},
        {"keywords", text(Variable::keyword)},
        {"label", text(Variable::citation_label)},
        {"library", text(Variable::call_number)},
        {"doi", verb(Variable::doi)},
        {"url", verb(Variable::url)},
        {"isbn", verb(Variable::isbn)},
        {"issn", verb(Variable::issn)},
        {"pmid", verb(Variable::pmid)},
        {"pmcid", verb(Variable::pmcid)},
        {"author", names(NameVariable::author)},
        {"editor", names(NameVariable::editor)},
        {"translator", names(NameVariable::translator)},
        {"bookauthor", names(NameVariable::container_author)},
        {"director", names(NameVariable::director)},
        {"origauthor", names(NameVariable::original_author)},
        {"urldate", date(DateVariable::accessed)},
        {"origdate", date(DateVariable::original_date)},
        {"eventdate", date(DateVariable::event_date)},
    };
    return kActions;
}

// The view points into `buf` and lasts until `buf` is next written. A missing field gives an empty
// view and leaves `buf` alone.
std::string_view plain_of(const RawField* f, std::string& buf) {
    if (!f) return {};
    buf = tex::to_plain(f->value);
    return buf;
}

// A title with its subtitle ("Title: Sub") and addon ("Title. Addon"), as
// TeX source.
std::string compose_title(const RawField* title, const RawField* sub, const RawField* addon) {
    // The result is still TeX, so the caller converts the title as a whole and markup is
    // interpreted once.
    std::string out = title ? std::string(title->value) : std::string();
    // Closing braces and blanks are ignored when looking for the last character. `{Why?}` with the
    // subtitle `Now` gives `{Why?} Now`, while `Why` gives `Why: Now`.
    auto ends_in_punct = [](std::string_view s) {
        while (!s.empty() && (s.back() == '}' || is_space(s.back()))) s.remove_suffix(1);
        return !s.empty() && (s.back() == '.' || s.back() == '?' || s.back() == '!' || s.back() == ':');
    };
    if (sub) {
        if (!out.empty()) out += ends_in_punct(out) ? " " : ": ";
        out += sub->value;
    }
    if (addon) {
        if (!out.empty()) out += ends_in_punct(out) ? " " : ". ";
        out += addon->value;
    }
    return out;
}

class Converter {
public:
    explicit Converter(std::vector<BibError>& errors) : errors_(errors) {}

    // First walks the fields once, setting simple variables and collecting the others in slots,
    // then combines the slots. The second half relies on the first being finished, as it asks
    // whether variables such as the series or the URL are set.
    Entry convert(const RawEntry& raw) {
        Entry e;
        e.key = raw.key;
        e.variables.reserve(raw.fields.size());
        std::array<const RawField*, std::size_t(Slot::count)> slots{};
        const auto& actions = field_actions();
        for (const RawField& f : raw.fields) {
            const auto it = actions.find(f.name);
            // Fields that have no CSL counterpart in the table are ignored without an error.
            if (it == actions.end()) continue;
            const Action a = it->second;
            switch (a.op) {
                case Action::Op::text:
                    set_text(e, Variable(a.target), tex::to_rich_text(f.value));
                    break;
                case Action::Op::verbatim:
                    set_text(e, Variable(a.target), RichText(verbatim(f.value)));
                    break;
                case Action::Op::names:
                    // The first value stays, here and in the other cases. Since inherited fields
                    // come last, a child's `journal` beats the `journaltitle` that came from its
                    // parent.
                    if (!e.get(NameVariable(a.target)))
                        e.set(NameVariable(a.target), names::parse_list(f.value));
                    break;
                case Action::Op::date:
                    if (!e.get(DateVariable(a.target))) {
                        if (auto d = date_field(f)) e.set(DateVariable(a.target), std::move(*d));
                    }
                    break;
                case Action::Op::slot: {
                    auto& s = slots[a.target];
                    if (!s) s = &f;
                    break;
                }
            }
        }
        auto slot = [&](Slot s) { return slots[std::size_t(s)]; };
        std::string buf;
        // `subtype` is a view of `buf`, so it has to be used before `buf` is filled again for the
        // eprint type below.
        const std::string_view subtype = plain_of(slot(Slot::entrysubtype), buf);
        e.type = item_type(raw.type, subtype);

        // A `titleaddon` alone does not make a title; it needs a title or a subtitle to attach to.
        if (slot(Slot::title) || slot(Slot::subtitle))
            set_text(e, Variable::title,
                     tex::to_rich_text(
                         compose_title(slot(Slot::title), slot(Slot::subtitle), slot(Slot::titleaddon))));
        const bool article = e.type == ItemType::article_journal || e.type == ItemType::article_magazine ||
                             e.type == ItemType::article_newspaper || e.type == ItemType::periodical;
        std::string container;
        // One container is chosen, from the nearest level outwards. A @book that inherited
        // `maintitle` from an @mvbook has no `booktitle`, so the main title becomes its container.
        if (slot(Slot::journaltitle)) {
            container = compose_title(slot(Slot::journaltitle), slot(Slot::journalsubtitle), nullptr);
        } else if (slot(Slot::booktitle)) {
            container =
                compose_title(slot(Slot::booktitle), slot(Slot::booksubtitle), slot(Slot::booktitleaddon));
        } else if (slot(Slot::maintitle)) {
            container =
                compose_title(slot(Slot::maintitle), slot(Slot::mainsubtitle), slot(Slot::maintitleaddon));
        }
        if (!container.empty()) set_text(e, Variable::container_title, tex::to_rich_text(container));

        // BibTeX writes an article's issue as `number`.
        if (const RawField* number = slot(Slot::number)) {
            Variable as = Variable::number;
            if (article && !slot(Slot::issue)) {
                as = Variable::issue;
            } else if (!article && e.get(Variable::collection_title)) {
                as = Variable::collection_number;
            }
            set_text(e, as, tex::to_rich_text(number->value));
        }
        if (const RawField* issue = slot(Slot::issue))
            set_text(e, Variable::issue, tex::to_rich_text(issue->value));

        // The order is the precedence: the first of these present supplies the publisher and the
        // rest are ignored, so a thesis with just a `school` gets the school.
        for (Slot s :
             {Slot::publisher, Slot::institution, Slot::school, Slot::organization, Slot::howpublished}) {
            if (const RawField* f = slot(s)) {
                set_text(e, Variable::publisher, tex::to_rich_text(f->value));
                break;
            }
        }
        if (const RawField* type = slot(Slot::type)) {
            // The lookup uses plain lowercase text, so `{PhDThesis}` is recognised; text that is
            // not a known key keeps its own case and markup.
            const std::string key = ascii_lowercase(tex::to_plain(type->value));
            const std::string_view known = genre_text(key);
            set_text(e, Variable::genre,
                     known.empty() ? tex::to_rich_text(type->value) : RichText(std::string(known)));
        } else if (raw.type == "phdthesis" || raw.type == "mastersthesis") {
            set_text(e, Variable::genre, RichText(std::string(genre_text(raw.type))));
        }
        if (const RawField* note = slot(Slot::note) ? slot(Slot::note) : slot(Slot::addendum))
            set_text(e, Variable::note, tex::to_rich_text(note->value));
        if (const RawField* lang = slot(Slot::language) ? slot(Slot::language) : slot(Slot::langid))
            set_text(e, Variable::language, tex::to_rich_text(lang->value));
        // An identifier from `eprint` fills a variable only if the entry's own field, `doi` for
        // instance, has not set it. Other eprint types are ignored.
        if (const RawField* eprint = slot(Slot::eprint)) {
            const std::string kind = ascii_lowercase(plain_of(slot(Slot::eprinttype), buf));
            if (kind == "pubmed") set_text(e, Variable::pmid, RichText(verbatim(eprint->value)));
            if (kind == "pmcid") set_text(e, Variable::pmcid, RichText(verbatim(eprint->value)));
            if (kind == "doi") set_text(e, Variable::doi, RichText(verbatim(eprint->value)));
            if (kind == "arxiv" && !e.get(Variable::url))
                set_text(e, Variable::url, RichText("https://arxiv.org/abs/" + verbatim(eprint->value)));
        }
        issued(e, slot(Slot::date), slot(Slot::year), slot(Slot::month), slot(Slot::day));
        return e;
    }

private:
    // Keeps a value that is already there, which makes the order of calls the order of precedence.
    static void set_text(Entry& e, Variable v, RichText t) {
        if (!e.get(v)) e.set(v, std::move(t));
    }

    // Records the error and lets conversion go on, so one run reports the bad fields of many
    // entries.
    void type_error(const RawField& f, std::string message) {
        errors_.push_back({f.start, f.end, Kind::field_type, std::move(message)});
    }

    std::optional<Date> date_field(const RawField& f) {
        auto d = dates::parse_iso(tex::to_plain(f.value));
        if (!d) type_error(f, "`" + f.name + "` is not a valid date (YYYY-MM-DD, YYYY-MM or YYYY)");
        return d;
    }

    void issued(Entry& e, const RawField* date, const RawField* year, const RawField* month,
                const RawField* day) {
        // `date` takes full precedence: if it is invalid the error is recorded and `year` is not
        // tried instead.
        if (date) {
            if (auto d = date_field(*date)) e.set(DateVariable::issued, std::move(*d));
            return;
        }
        // A month or a day without a year is ignored.
        if (!year) return;
        const std::string y = tex::to_plain(year->value);
        Date d;
        std::string_view digits = y;
        const bool negative = !digits.empty() && digits.front() == '-';
        if (negative) digits.remove_prefix(1);
        // The limit of six digits keeps std::stoi within range. The sign is taken off first: `-44`
        // is checked as `44` and becomes the year -44.
        const bool numeric = !digits.empty() && digits.size() <= 6 &&
                             digits.find_first_not_of("0123456789") == std::string_view::npos;
        if (!numeric) {
            // "forthcoming", "2020a": kept as written.
            if (y.empty()) return;
            // A literal date stands alone; `month` and `day` are not looked at.
            d.literal = y;
            e.set(DateVariable::issued, std::move(d));
            return;
        }
        d.start.year = std::stoi(std::string(digits)) * (negative ? -1 : 1);
        if (month) {
            // By now an abbreviation such as `jan` is already the text "1", while a quoted
            // "January" arrives as a name.
            const auto m = dates::parse_month(tex::to_plain(month->value));
            if (!m) {
                type_error(*month, "`month` is not a valid month (1 to 12 or a name)");
                return;
            }
            d.start.month = std::uint8_t(*m);
            // The day is read only when there is a month to put it in.
            if (day) {
                const std::string ds = tex::to_plain(day->value);
                // The order of the tests matters: std::stoi throws on text without digits, so
                // emptiness, length and digits are checked before it is called.
                const bool ok = !ds.empty() && ds.size() <= 2 &&
                                ds.find_first_not_of("0123456789") == std::string::npos &&
                                std::stoi(ds) >= 1 && std::stoi(ds) <= 31;
                if (!ok) {
                    type_error(*day, "`day` is not a valid day (1 to 31)");
                    return;
                }
                d.start.day = std::uint8_t(std::stoi(ds));
            }
        }
        e.set(DateVariable::issued, std::move(d));
    }

    std::vector<BibError>& errors_;
};

}  // namespace

morla_utils::Result<Library, std::vector<BibError>> read_biblatex(std::string_view text) {
    // Checked before anything else, so the cost of the later passes has a bound.
    if (text.size() > kBibMaxInput) {
        return morla_utils::err(std::vector<BibError>{
            {0, 0, Kind::limit, "input larger than " + std::to_string(kBibMaxInput >> 20) + " MiB"}});
    }
    Parser parser(text);
    // An entry needs an @ of its own, so the count is at least the number of entries and the
    // vector does not grow while parsing. An @ inside a value merely reserves a little more.
    parser.entries.reserve(std::size_t(std::count(text.begin(), text.end(), '@')));
    parser.run();
    std::vector<BibError> errors = std::move(parser.errors_);
    if (!errors.empty()) return morla_utils::err(std::move(errors));

    std::vector<RawEntry>& raw = parser.entries;
    // Takes references to both lists, which therefore have to stay in place while `refs` is used,
    // down to the attaching of parents.
    Crossrefs refs(raw, errors);
    refs.resolve_all();
    if (!errors.empty()) return morla_utils::err(std::move(errors));

    Converter conv(errors);
    Library lib;
    lib.entries.reserve(raw.size());
    // One converted entry per raw entry, in the same order, so the indexes from `refs` are valid
    // in lib.entries too.
    for (const RawEntry& r : raw) lib.entries.push_back(conv.convert(r));
    if (!errors.empty()) return morla_utils::err(std::move(errors));
    // Parents after all entries are converted; a parent's own parents are
    // already in place when its index is lower, so walk chains from the top.
    std::vector<bool> done(raw.size(), false);
    // The lambda takes itself as an argument because it cannot name itself. The recursion ends
    // since cycles and overlong chains have already led to a return with errors.
    auto attach = [&](auto&& self, std::size_t i) -> void {
        if (done[i]) return;
        done[i] = true;
        const std::size_t p = refs.parent(i);
        if (p == Crossrefs::kNone) return;
        // The parent has to get its own parents before it is added to the child. For a to b to c,
        // b receives c first, and a then receives b with c inside.
        self(self, p);
        lib.entries[i].parents.push_back(lib.entries[p]);
    };
    for (std::size_t i = 0; i < raw.size(); ++i) attach(attach, i);
    return lib;
}

}  // namespace platform_csl
