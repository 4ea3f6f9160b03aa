#pragma once
// The rules the conversion options obey, as two checks: the whole-record
// check that refuses a record with the first problem, and the per-field
// issues behind the options panel.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dorvex_core/options.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_core::options_check {

enum class OptionField : std::uint8_t {
    PageWidth,
    PageHeight,
    MarginTop,
    MarginRight,
    MarginBottom,
    MarginLeft,
    BodySize,
    TabWidth,
    Watermark,
    HeaderLeft,
    HeaderCenter,
    HeaderRight,
    FooterLeft,
    FooterCenter,
    FooterRight,
    Title,
    Author,
    LrcStanzaGap,
};

// "page_width", …: the field's name on the wire.
std::string_view wire_name(OptionField field);
// The wire name as a JSON string, and read back from it only.
void write_json(json::Writer& w, OptionField field);
void read_json(const nlohmann::json& v, OptionField& out);
DORVEX_DESCRIBED(OptionField)

struct OptionIssue {
    OptionField field;
    std::string code;  // the catalogue shows "options.issue.<code>"
    std::map<std::string, std::string> vars;

    friend bool operator==(const OptionIssue&, const OptionIssue&) = default;
};
// {"field":"page_width","code":…,"vars":{…}}.
void write_json(json::Writer& w, const OptionIssue& issue);
DORVEX_DESCRIBED(OptionIssue)

// Limits of the free texts in characters (`EXTRAS_LIMITS`).
inline constexpr std::size_t WATERMARK_LIMIT = 40;
inline constexpr std::size_t SLOT_LIMIT = 120;
inline constexpr std::size_t TITLE_LIMIT = 300;
inline constexpr std::size_t AUTHOR_LIMIT = 200;
inline constexpr double PAGE_SIDE_MIN = 72;
inline constexpr double PAGE_SIDE_MAX = 14400;
inline constexpr double CONTENT_ROOM_MIN = 72;
inline constexpr double BODY_SIZE_MIN = 9;
inline constexpr double BODY_SIZE_MAX = 14;
// The choices the panel offers for the fields with fixed sets of values.
inline constexpr std::uint8_t TAB_WIDTHS[] = {2, 4, 8};
inline constexpr std::uint8_t LRC_STANZA_GAPS[] = {0, 2, 4, 8};
inline constexpr std::uint32_t NB_OUTPUT_LINES[] = {0, 50, 200, 1000};
struct ContactSheet {
    std::uint8_t cols, rows;
};
inline constexpr ContactSheet CONTACT_SHEETS[] = {{2, 2}, {2, 3}, {3, 4}};

// Accepts the record, or refuses it with an English detail of its first problem.
morla_utils::Result<void, std::string> validate_options(const options::ConvertOptions& options);
// Every problem, field by field, for the options panel.
std::vector<OptionIssue> field_issues(const options::ConvertOptions& options, page::Unit unit);
// A length in points as an issue value: two decimals in `unit`, trailing zeros dropped.
std::string length_in_unit(double pt, page::Unit unit);
// The free texts longer than their limits, with the limit.
std::vector<std::pair<OptionField, std::size_t>> text_overruns(const options::ConvertOptions& options);

}  // namespace dorvex_core::options_check

namespace dorvex_core {
DORVEX_VARIANT_NAMES(options_check::OptionField, "PageWidth", "PageHeight", "MarginTop", "MarginRight",
                     "MarginBottom", "MarginLeft", "BodySize", "TabWidth", "Watermark", "HeaderLeft",
                     "HeaderCenter", "HeaderRight", "FooterLeft", "FooterCenter", "FooterRight", "Title",
                     "Author", "LrcStanzaGap")
}  // namespace dorvex_core
