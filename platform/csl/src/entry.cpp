/*
 * Maps the CSL vocabulary between enum values and text, and stores an entry's values by variable.
 * Each name table is indexed by its enum's numeric value, so one table serves both directions: a
 * direct index to get the name, a linear search to get the value. Entry keeps texts, names and
 * dates in three separate lists of pairs, and the enum type passed to get or set picks the list.
 * The shared templates find_var and set_var do the work on them.
 */
#include "platform_csl/entry.hpp"

#include <array>

namespace platform_csl {
namespace {

// The order must follow ItemType, whose values index this table. Too many names would not compile,
// but too few would leave empty names at the end, and a swapped pair would go unnoticed by the
// compiler.
constexpr std::array<std::string_view, kItemTypeCount> kItemTypeNames = {
    "article",
    "article-journal",
    "article-magazine",
    "article-newspaper",
    "bill",
    "book",
    "broadcast",
    "chapter",
    "classic",
    "collection",
    "dataset",
    "document",
    "entry",
    "entry-dictionary",
    "entry-encyclopedia",
    "event",
    "figure",
    "graphic",
    "hearing",
    "interview",
    "legal_case",
    "legislation",
    "manuscript",
    "map",
    "motion_picture",
    "musical_score",
    "pamphlet",
    "paper-conference",
    "patent",
    "performance",
    "periodical",
    "personal_communication",
    "post",
    "post-weblog",
    "regulation",
    "report",
    "review",
    "review-book",
    "software",
    "song",
    "speech",
    "standard",
    "thesis",
    "treaty",
    "webpage",
};

// In Variable order. Text variables come first and number variables start at "chapter-number";
// is_number_variable depends on that split, so a new name has to go into the right block here and
// in the enum.
constexpr std::array<std::string_view, kVariableCount> kVariableNames = {
    "abstract",
    "annote",
    "archive",
    "archive_collection",
    "archive_location",
    "archive-place",
    "authority",
    "call-number",
    "citation-key",
    "citation-label",
    "collection-title",
    "container-title",
    "container-title-short",
    "dimensions",
    "division",
    "DOI",
    "event-place",
    "event-title",
    "genre",
    "ISBN",
    "ISSN",
    "jurisdiction",
    "keyword",
    "language",
    "license",
    "medium",
    "note",
    "original-publisher",
    "original-publisher-place",
    "original-title",
    "part-title",
    "PMCID",
    "PMID",
    "publisher",
    "publisher-place",
    "references",
    "reviewed-genre",
    "reviewed-title",
    "scale",
    "source",
    "status",
    "title",
    "title-short",
    "URL",
    "volume-title",
    "year-suffix",
    "chapter-number",
    "citation-number",
    "collection-number",
    "edition",
    "first-reference-note-number",
    "issue",
    "locator",
    "number",
    "number-of-pages",
    "number-of-volumes",
    "page",
    "page-first",
    "part-number",
    "printing-number",
    "section",
    "supplement-number",
    "version",
    "volume",
};

constexpr std::array<std::string_view, kNameVariableCount> kNameVariableNames = {
    "author",
    "chair",
    "collection-editor",
    "compiler",
    "composer",
    "container-author",
    "contributor",
    "curator",
    "director",
    "editor",
    "editortranslator",
    "editorial-director",
    "executive-producer",
    "guest",
    "host",
    "illustrator",
    "interviewer",
    "narrator",
    "organizer",
    "original-author",
    "performer",
    "producer",
    "recipient",
    "reviewed-author",
    "script-writer",
    "series-creator",
    "translator",
};

constexpr std::array<std::string_view, kDateVariableCount> kDateVariableNames = {
    "accessed", "available-date", "event-date", "issued", "original-date", "submitted",
};

// Returns the position of the first equal name, cast to the enum, which requires enumerators
// numbered from 0 without gaps. The comparison is exact, so "doi" does not find "DOI".
template <class E, std::size_t N>
std::optional<E> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) return E(i);
    }
    return std::nullopt;
}

// Returns a pointer into the list, or null when the variable is not set. Adding or removing a pair
// may move the elements, so a pointer should not be kept across a set.
template <class V, class T>
const T* find_var(const std::vector<std::pair<V, T>>& list, V var) {
    for (const auto& [k, v] : list) {
        if (k == var) return &v;
    }
    return nullptr;
}

// Keeps at most one pair per variable: an existing one is overwritten in place, a new one goes to
// the end, and removing an absent one does nothing.
template <class V, class T>
void set_var(std::vector<std::pair<V, T>>& list, V var, T value, bool remove) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first != var) continue;
        if (remove) {
            // Erasing invalidates the iterator; the return after it keeps the loop from stepping
            // on.
            list.erase(it);
        } else {
            it->second = std::move(value);
        }
        return;
    }
    if (!remove) list.emplace_back(var, std::move(value));
}

}  // namespace

std::string_view item_type_name(ItemType type) { return kItemTypeNames[std::size_t(type)]; }
std::optional<ItemType> item_type_from_name(std::string_view name) {
    return find_name<ItemType>(kItemTypeNames, name);
}

// One comparison is enough because the number variables are the last block of the enum. Anything
// added after chapter_number counts as a number.
bool is_number_variable(Variable var) { return var >= Variable::chapter_number; }
// Indexes without a bounds check, so var must be a real enumerator. An alias does not survive the
// round trip: "event" is read as event_title and written as "event-title".
std::string_view variable_name(Variable var) { return kVariableNames[std::size_t(var)]; }
std::optional<Variable> variable_from_name(std::string_view name) {
    // CSL 1.0.1's name of event-title, still common in styles.
    if (name == "event") return Variable::event_title;
    return find_name<Variable>(kVariableNames, name);
}

std::string_view name_variable_name(NameVariable var) { return kNameVariableNames[std::size_t(var)]; }
std::optional<NameVariable> name_variable_from_name(std::string_view name) {
    // The hyphenated spelling is accepted on input only; the table's "editortranslator" is what
    // name_variable_name gives back.
    if (name == "editor-translator") return NameVariable::editor_translator;
    return find_name<NameVariable>(kNameVariableNames, name);
}

std::string_view date_variable_name(DateVariable var) { return kDateVariableNames[std::size_t(var)]; }
std::optional<DateVariable> date_variable_from_name(std::string_view name) {
    return find_name<DateVariable>(kDateVariableNames, name);
}

// Null means the variable is absent. A text or name list stored through set is never empty, so
// callers need no second check for that.
const RichText* Entry::get(Variable var) const noexcept { return find_var(variables, var); }
const std::vector<Person>* Entry::get(NameVariable var) const noexcept { return find_var(names, var); }
const Date* Entry::get(DateVariable var) const noexcept { return find_var(dates, var); }

void Entry::set(Variable var, RichText value) {
    // Read before the move: inside the call below, the order in which arguments are evaluated is
    // not fixed, and value might already be emptied.
    const bool remove = value.empty();
    set_var(variables, var, std::move(value), remove);
}
void Entry::set(NameVariable var, std::vector<Person> value) {
    const bool remove = value.empty();
    set_var(names, var, std::move(value), remove);
}
// A date has no empty form here, so this overload stores what it is given and cannot remove a
// date.
void Entry::set(DateVariable var, Date value) { set_var(dates, var, std::move(value), false); }

}  // namespace platform_csl
