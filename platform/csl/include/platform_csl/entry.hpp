#pragma once
// The bibliography entry record: what the YAML and BibLaTeX readers produce
// and what the citation processor consumes. It speaks CSL: an item type and
// CSL variables (standard and number variables as rich text, name variables
// as lists of persons, date variables as dates). Readers resolve everything
// the processor needs onto the entry itself (a chapter's book title is its
// `container_title`, crossref fields are inherited), so the processor never
// walks `parents`.
//
// Plain value types: an entry owns its strings; copying one is a deep copy.
// Share a whole library through Arc when it must outlive its reader.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform_csl {

// CSL 1.0.2 item types, in the CSL names' order ('-' written '_').
enum class ItemType : std::uint8_t {
    article,
    article_journal,
    article_magazine,
    article_newspaper,
    bill,
    book,
    broadcast,
    chapter,
    classic,
    collection,
    dataset,
    document,
    entry,
    entry_dictionary,
    entry_encyclopedia,
    event,
    figure,
    graphic,
    hearing,
    interview,
    legal_case,
    legislation,
    manuscript,
    map,
    motion_picture,
    musical_score,
    pamphlet,
    paper_conference,
    patent,
    performance,
    periodical,
    personal_communication,
    post,
    post_weblog,
    regulation,
    report,
    review,
    review_book,
    software,
    song,
    speech,
    standard,
    thesis,
    treaty,
    webpage,
};
inline constexpr std::size_t kItemTypeCount = std::size_t(ItemType::webpage) + 1;

// The CSL name ("article-journal", "legal_case", ...).
std::string_view item_type_name(ItemType type);
std::optional<ItemType> item_type_from_name(std::string_view name);

// CSL standard and number variables. Number variables (`is_number_variable`)
// are text too: "2nd", "12–15", "iv".
enum class Variable : std::uint8_t {
    // standard
    abstract,
    annote,
    archive,
    archive_collection,
    archive_location,
    archive_place,
    authority,
    call_number,
    citation_key,
    citation_label,
    collection_title,
    container_title,
    container_title_short,
    dimensions,
    division,
    doi,
    event_place,
    event_title,
    genre,
    isbn,
    issn,
    jurisdiction,
    keyword,
    language,
    license,
    medium,
    note,
    original_publisher,
    original_publisher_place,
    original_title,
    part_title,
    pmcid,
    pmid,
    publisher,
    publisher_place,
    references,
    reviewed_genre,
    reviewed_title,
    scale,
    source,
    status,
    title,
    title_short,
    url,
    volume_title,
    year_suffix,
    // number
    chapter_number,
    citation_number,
    collection_number,
    edition,
    first_reference_note_number,
    issue,
    locator,
    number,
    number_of_pages,
    number_of_volumes,
    page,
    page_first,
    part_number,
    printing_number,
    section,
    supplement_number,
    version,
    volume,
};
inline constexpr std::size_t kVariableCount = std::size_t(Variable::volume) + 1;

bool is_number_variable(Variable var);
// The CSL name ("container-title", "DOI", "URL", ...).
std::string_view variable_name(Variable var);
std::optional<Variable> variable_from_name(std::string_view name);

enum class NameVariable : std::uint8_t {
    author,
    chair,
    collection_editor,
    compiler,
    composer,
    container_author,
    contributor,
    curator,
    director,
    editor,
    editor_translator,
    editorial_director,
    executive_producer,
    guest,
    host,
    illustrator,
    interviewer,
    narrator,
    organizer,
    original_author,
    performer,
    producer,
    recipient,
    reviewed_author,
    script_writer,
    series_creator,
    translator,
};
inline constexpr std::size_t kNameVariableCount = std::size_t(NameVariable::translator) + 1;

std::string_view name_variable_name(NameVariable var);
std::optional<NameVariable> name_variable_from_name(std::string_view name);

enum class DateVariable : std::uint8_t {
    accessed,
    available_date,
    event_date,
    issued,
    original_date,
    submitted,
};
inline constexpr std::size_t kDateVariableCount = std::size_t(DateVariable::submitted) + 1;

std::string_view date_variable_name(DateVariable var);
std::optional<DateVariable> date_variable_from_name(std::string_view name);

// Text with markup from the source: `text` is the readable text (TeX
// commands and accents already turned into Unicode, braces and dollars
// removed); `spans` mark byte ranges of it. Spans nest properly and are
// sorted by start, an outer span before the spans inside it.
//   verbatim: case-protected ({NASA} in BibLaTeX): text-case leaves it alone;
//   math: math source (what stood between the dollars), never nested into;
//   italic, bold, small_caps, superscript, subscript: font markup
//     (\emph, \textbf, \textsc, \textsuperscript, \textsubscript).
struct RichText {
    enum class Kind : std::uint8_t { verbatim, math, italic, bold, small_caps, superscript, subscript };
    struct Span {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        Kind kind = Kind::verbatim;
        friend bool operator==(const Span&, const Span&) = default;
    };

    std::string text;
    std::vector<Span> spans;

    RichText() = default;
    RichText(std::string t) : text(std::move(t)) {}

    bool empty() const noexcept { return text.empty(); }
    friend bool operator==(const RichText&, const RichText&) = default;
};

// One person (or an institution, as `literal`). "Ludwig van Beethoven":
// given "Ludwig", non_dropping_particle "van", family "Beethoven". A dropping
// particle stays with the given name when the name is inverted ("de" in
// "Jean de La Fontaine" written "La Fontaine, Jean de").
struct Person {
    std::string family;
    std::string given;
    std::string dropping_particle;
    std::string non_dropping_particle;
    std::string suffix;   // "Jr.", "III"
    std::string literal;  // shown as is, never split or inverted

    bool is_literal() const noexcept { return !literal.empty(); }
    friend bool operator==(const Person&, const Person&) = default;
};

// A calendar date or part of one: month and day 0 mean "not given". Years
// before 1 are astronomical (0 is 1 BC).
struct DateParts {
    std::int32_t year = 0;
    std::uint8_t month = 0;  // 1..12
    std::uint8_t day = 0;    // 1..31
    friend bool operator==(const DateParts&, const DateParts&) = default;
};

// A date variable: a date, a range (`end`), with a season and the circa
// flag; or, when `literal` is not empty, a text the reader could not split,
// shown as is.
struct Date {
    DateParts start;
    std::optional<DateParts> end;
    std::uint8_t season = 0;  // 1 spring, 2 summer, 3 autumn, 4 winter
    bool circa = false;
    std::string literal;

    bool is_literal() const noexcept { return !literal.empty(); }
    friend bool operator==(const Date&, const Date&) = default;
};

struct Entry {
    std::string key;
    ItemType type = ItemType::document;
    // Each variable at most once, in the order the reader set them.
    std::vector<std::pair<Variable, RichText>> variables;
    std::vector<std::pair<NameVariable, std::vector<Person>>> names;
    std::vector<std::pair<DateVariable, Date>> dates;
    // The entries this one is part of (a chapter's book, a crossref target),
    // nearest first, as the source gave them. Their fields are already
    // resolved onto this entry; kept for callers that want the structure.
    std::vector<Entry> parents;

    // Null when the variable is not set.
    const RichText* get(Variable var) const noexcept;
    const std::vector<Person>* get(NameVariable var) const noexcept;
    const Date* get(DateVariable var) const noexcept;

    // Sets (or replaces) a variable; an empty value removes it.
    void set(Variable var, RichText value);
    void set(NameVariable var, std::vector<Person> value);
    void set(DateVariable var, Date value);

    friend bool operator==(const Entry&, const Entry&) = default;
};

// The entries of one source, in the source's order. Keys are not checked for
// uniqueness here: that is the caller's business.
struct Library {
    std::vector<Entry> entries;
    friend bool operator==(const Library&, const Library&) = default;
};

}  // namespace platform_csl
