/*
 * Turns a bracketed pattern into a list of items once, then uses that list in either direction: to
 * print date and time parts as text, or to read numbers back out of a text. Parsing resolves
 * component names and modifiers up front, so the later steps work from enums and flags and never
 * see the pattern again. Failures in parsing carry a byte index into the pattern. Printing fails
 * when an item needs a date or time that the given parts lack, while reading accepts just a narrow
 * set of items and answers with an empty optional for anything else. No state outlives a call.
 */
#include "foundations/time/datetime_format.hpp"

#include <array>

namespace morla_library::foundations::datetime_format {

namespace {

using morla_utils::err;

// The index is a byte offset into the pattern, not a character count, so text outside ASCII before
// the spot raises it by more than one per character.
std::string at(std::string message, std::size_t index) {
    return std::move(message) + " at index " + std::to_string(index);
}

// Spelled out by hand so that the result doesn't depend on the locale, and so that a negative char
// can't reach a ctype function.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One whitespace-free piece of a bracketed component. The text is a view into the pattern and must
// not outlive it; the index is kept so that errors can point at the piece or at an offset inside
// it.
struct Token {
    std::string_view text;
    std::size_t index;
};

struct NamedComponent {
    std::string_view name;
    Component component;
};

// Names are compared exactly, so "Year" is not found. The array length is written out and must
// grow with a new entry, which also needs a case in format, and in needs_date if it belongs to the
// date.
constexpr std::array<NamedComponent, 11> kComponents{{
    {"year", Component::Year},
    {"month", Component::Month},
    {"day", Component::Day},
    {"ordinal", Component::Ordinal},
    {"week_number", Component::WeekNumber},
    {"weekday", Component::Weekday},
    {"hour", Component::Hour},
    {"period", Component::Period},
    {"minute", Component::Minute},
    {"second", Component::Second},
    {"subsecond", Component::Subsecond},
}};

// The components printed through a padded number. For the others "padding" falls through to the
// component's own modifiers and is refused there as an unknown name.
bool takes_padding(Component c) {
    switch (c) {
        case Component::Year:
        case Component::Month:
        case Component::Day:
        case Component::Ordinal:
        case Component::WeekNumber:
        case Component::Hour:
        case Component::Minute:
        case Component::Second:
            return true;
        default:
            return false;
    }
}

// Applies one modifier; false when the component does not take the name.
// `bad_value` is set when it takes the name but not the value.
bool apply_modifier(Item& item, std::string_view name, std::string_view value, bool& bad_value) {
    // Cleared first because the caller reads it after a true result, even when no value list was
    // consulted.
    bad_value = false;
    // Gives the position of the value in the list, or -1 after setting bad_value. Callers turn
    // that position into a setting, so reordering a list changes its meaning.
    auto choose = [&](std::initializer_list<std::string_view> values) -> int {
        int i = 0;
        for (auto v : values) {
            if (v == value) return i;
            ++i;
        }
        bad_value = true;
        return -1;
    };
    const Component c = item.component;
    // Handled ahead of the switch since the padded components share it. The list order must equal
    // the order of the Padding enumerators, because the position is cast straight to one: "space"
    // is 1, which is Padding::Space.
    if (name == "padding" && takes_padding(c)) {
        int i = choose({"zero", "space", "none"});
        if (i >= 0) item.padding = static_cast<Padding>(i);
        return true;
    }
    switch (c) {
        // Each branch returns true once the name is known, even for a wrong value; the item then
        // keeps its former setting and bad_value tells the caller. A modifier given twice is
        // applied twice, so the last one wins.
        case Component::Year:
            if (name == "repr") {
                int i = choose({"full", "last_two"});
                if (i >= 0) item.repr = i == 0 ? Repr::Default : Repr::LastTwo;
                return true;
            }
            if (name == "base") {
                int i = choose({"calendar", "iso_week"});
                if (i >= 0) item.iso_week_base = i == 1;
                return true;
            }
            if (name == "sign") {
                int i = choose({"automatic", "mandatory"});
                if (i >= 0) item.sign_mandatory = i == 1;
                return true;
            }
            return false;
        case Component::Month:
            if (name == "repr") {
                int i = choose({"numerical", "long", "short"});
                if (i >= 0) item.repr = i == 0 ? Repr::Default : i == 1 ? Repr::Long : Repr::Short;
                return true;
            }
            return false;
        case Component::WeekNumber:
            if (name == "repr") {
                // Both spellings of the ISO form sit at positions 0 and 1, hence the test for i <=
                // 1 rather than i == 0.
                int i = choose({"iso", "ISO", "sunday", "monday"});
                if (i >= 0) item.repr = i <= 1 ? Repr::Default : i == 2 ? Repr::Sunday : Repr::Monday;
                return true;
            }
            return false;
        case Component::Weekday:
            if (name == "repr") {
                // "long" stores Repr::Long although a weekday without this modifier keeps
                // Repr::Default; format prints the full name for both.
                int i = choose({"long", "short", "sunday", "monday"});
                if (i >= 0)
                    item.repr = i == 0   ? Repr::Long
                                : i == 1 ? Repr::Short
                                : i == 2 ? Repr::Sunday
                                         : Repr::Monday;
                return true;
            }
            if (name == "one_indexed") {
                int i = choose({"true", "false"});
                if (i >= 0) item.one_indexed = i == 0;
                return true;
            }
            return false;
        case Component::Hour:
            if (name == "repr") {
                int i = choose({"24", "12"});
                if (i >= 0) item.repr = i == 0 ? Repr::Default : Repr::Twelve;
                return true;
            }
            return false;
        case Component::Period:
            if (name == "case") {
                int i = choose({"upper", "lower"});
                if (i >= 0) item.lower_case = i == 1;
                return true;
            }
            return false;
        case Component::Subsecond:
            if (name == "digits") {
                // The list is laid out so that the position is the digit count itself: "3" sits at
                // position 3, and "one_or_more" at 0, the value that format reads as a variable
                // length.
                int i = choose({"one_or_more", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
                if (i >= 0) item.digits = static_cast<std::uint8_t>(i);
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace

// Scans left to right, collecting literal bytes until a component interrupts them. The first
// problem ends the parse with an error and the items gathered so far are dropped. An empty pattern
// gives an empty list.
morla_utils::Result<Items, std::string> parse_pattern(std::string_view s) {
    Items items;
    std::string literal;
    // Turns the collected literal text into one item. The early return keeps empty literals out of
    // the list, for example between the two components of "[hour][minute]".
    auto flush = [&] {
        if (literal.empty()) return;
        Item it;
        it.is_literal = true;
        it.literal = std::move(literal);
        items.push_back(std::move(it));
        // A moved-from string has an unspecified value, so it is cleared before more text is
        // added.
        literal.clear();
    };
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        // Escapes work only outside brackets. The backslash is dropped and the escaped byte joins
        // the current literal, so "a\[b" becomes the single literal "a[b".
        if (c == '\\') {
            if (i + 1 >= n) return err(at("expected valid escape sequence", i));
            const char e = s[i + 1];
            if (e != '[' && e != ']' && e != '\\') return err(at("expected valid escape sequence", i + 1));
            literal.push_back(e);
            i += 2;
            continue;
        }
        // A closing bracket out here is ordinary text as well and needs no escape.
        if (c != '[') {
            literal.push_back(c);
            ++i;
            continue;
        }
        // A component: split it into whitespace-separated tokens up to "]".
        const std::size_t open = i;
        // Tokens are gathered before any is interpreted, so a nested or missing bracket is
        // reported ahead of a bad name or modifier in the same component.
        std::vector<Token> tokens;
        std::size_t j = i + 1;
        bool closed = false;
        while (j < n) {
            if (s[j] == ']') {
                closed = true;
                break;
            }
            if (s[j] == '[') return err(at("a nested component is not supported in a component", j));
            if (is_space(s[j])) {
                ++j;
                continue;
            }
            const std::size_t start = j;
            while (j < n && s[j] != ']' && s[j] != '[' && !is_space(s[j])) ++j;
            tokens.push_back({s.substr(start, j - start), start});
        }
        if (!closed) return err("missing closing bracket for bracket at index " + std::to_string(open));
        // Moves past the closing bracket now, while j still marks it. The errors below use token
        // indexes and don't depend on i.
        i = j + 1;
        // Covers both "[]" and brackets holding nothing but whitespace.
        if (tokens.empty()) return err(at("expected component name", open));
        const Token& name = tokens.front();
        const NamedComponent* found = nullptr;
        for (const auto& nc : kComponents)
            if (nc.name == name.text) found = &nc;
        if (!found) return err(at("invalid component name '" + std::string(name.text) + "'", name.index));
        Item item;
        item.component = found->component;
        for (std::size_t t = 1; t < tokens.size(); ++t) {
            const Token& tok = tokens[t];
            // Splits at the first colon, so further colons belong to the value. In "[year
            // repr:foo]" the token starts at 6 and the colon is at offset 4, which puts the value
            // error at index 11. Without a colon, as in "[year repr]", the error points just past
            // the token, at 10.
            const std::size_t colon = tok.text.find(':');
            const std::string_view mod = tok.text.substr(0, colon);
            if (colon == std::string_view::npos)
                return err(at("expected ':' after modifier name", tok.index + tok.text.size()));
            if (mod.empty()) return err(at("expected modifier name", tok.index));
            const std::string_view value = tok.text.substr(colon + 1);
            if (value.empty()) return err(at("expected modifier value", tok.index + colon + 1));
            bool bad_value = false;
            if (!apply_modifier(item, mod, value, bad_value))
                return err(at("invalid modifier '" + std::string(mod) + "'", tok.index));
            if (bad_value)
                return err(at("invalid modifier '" + std::string(value) + "'", tok.index + colon + 1));
        }
        // The literal before the component must go in first to keep the pattern's order.
        flush();
        items.push_back(std::move(item));
    }
    // Text after the last component, or a pattern without components, is still waiting here.
    flush();
    return items;
}

namespace {

// Indexed with month - 1. The short form is the first three bytes of the name, which works because
// the names are plain ASCII.
constexpr std::array<std::string_view, 12> kMonthNames{"January",   "February", "March",    "April",
                                                       "May",       "June",     "July",     "August",
                                                       "September", "October",  "November", "December"};
// Starts with Monday to agree with the Monday 1 to Sunday 7 numbering of Parts; indexed with
// weekday - 1.
constexpr std::array<std::string_view, 7> kWeekdayNames{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                        "Friday", "Saturday", "Sunday"};

// Width is a minimum and never cuts digits. The value 7 at width 2 gives "07", " 7" or "7" for
// zero, space and no padding, while 123 at width 2 stays "123".
void write_number(std::string& out, std::uint64_t value, std::size_t width, Padding padding) {
    std::string digits = std::to_string(value);
    if (digits.size() < width && padding != Padding::None)
        out.append(width - digits.size(), padding == Padding::Zero ? '0' : ' ');
    out += digits;
}

// Splits the components between has_date and has_time; whatever is not listed here counts as a
// time component.
bool needs_date(Component c) {
    switch (c) {
        case Component::Year:
        case Component::Month:
        case Component::Day:
        case Component::Ordinal:
        case Component::WeekNumber:
        case Component::Weekday:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Appends item by item. Month and weekday are used as array indexes without a check, so a caller
// that sets has_date must supply 1 to 12 and 1 to 7.
morla_utils::Result<std::string, std::string> format(const Items& items, const Parts& p) {
    std::string out;
    for (const Item& it : items) {
        if (it.is_literal) {
            out += it.literal;
            continue;
        }
        // Tested for each component as it is reached, so literals alone succeed with neither date
        // nor time. Text already built is discarded on failure.
        if (needs_date(it.component) ? !p.has_date : !p.has_time)
            return err(std::string("failed to format datetime (insufficient information)"));
        switch (it.component) {
            case Component::Year: {
                const std::int32_t y = it.iso_week_base ? p.iso_year : p.year;
                const bool neg = y < 0;
                // Widened to 64 bits before negating, because the smallest 32-bit year has no
                // positive counterpart in 32 bits.
                std::uint64_t mag = static_cast<std::uint64_t>(neg ? -static_cast<std::int64_t>(y) : y);
                std::size_t width = 4;
                if (it.repr == Repr::LastTwo) {
                    // Works on the magnitude, so the sign survives: 2005 gives "05" and -5 gives
                    // "-05".
                    mag %= 100;
                    width = 2;
                }
                std::string sign = neg ? "-" : it.sign_mandatory ? "+" : "";
                // Spaces go before the sign but zeros after it. The year -5 becomes "   -5" with
                // spaces and "-0005" with zeros; in both, the sign comes on top of the four
                // columns.
                if (it.padding == Padding::Space) {
                    std::string body = sign + std::to_string(mag);
                    if (body.size() < width + sign.size()) out.append(width + sign.size() - body.size(), ' ');
                    out += body;
                } else {
                    out += sign;
                    write_number(out, mag, width, it.padding);
                }
                break;
            }
            case Component::Month:
                if (it.repr == Repr::Long)
                    out += kMonthNames[p.month - 1];
                else if (it.repr == Repr::Short)
                    out += kMonthNames[p.month - 1].substr(0, 3);
                else
                    write_number(out, p.month, 2, it.padding);
                break;
            case Component::Day:
                write_number(out, p.day, 2, it.padding);
                break;
            case Component::Ordinal:
                write_number(out, p.ordinal, 3, it.padding);
                break;
            // The Sunday and Monday forms count weeks from the first such day of the year, with
            // earlier days in week 0. If January 1 is a Saturday, the Sunday form gives (1 + 6 -
            // 6) / 7 = 0, and January 2 gives (2 + 6 - 0) / 7 = 1. Ordinals start at 1, so the
            // unsigned subtraction can't wrap for weekdays 1 to 7.
            case Component::WeekNumber: {
                unsigned week = p.iso_week;
                const unsigned from_sunday = p.weekday % 7u;  // Sunday 0 .. Saturday 6
                if (it.repr == Repr::Sunday)
                    week = (p.ordinal + 6u - from_sunday) / 7u;
                else if (it.repr == Repr::Monday)
                    week = (p.ordinal + 6u - (p.weekday - 1u)) / 7u;
                write_number(out, week, 2, it.padding);
                break;
            }
            // With one_indexed, the Sunday form numbers Sunday 7 % 7 + 1 = 1 and Monday 2; without
            // it they are 0 and 1. The stored weekday is already one-indexed from Monday, so that
            // form subtracts 1 only for zero-based output.
            case Component::Weekday:
                if (it.repr == Repr::Short)
                    out += kWeekdayNames[p.weekday - 1].substr(0, 3);
                else if (it.repr == Repr::Sunday)
                    out += std::to_string(p.weekday % 7u + (it.one_indexed ? 1u : 0u));
                else if (it.repr == Repr::Monday)
                    out += std::to_string(p.weekday - (it.one_indexed ? 0u : 1u));
                else
                    out += kWeekdayNames[p.weekday - 1];
                break;
            case Component::Hour: {
                unsigned h = p.hour;
                // Midnight and noon both leave remainder 0 and print as 12; 13 prints as 1.
                if (it.repr == Repr::Twelve) h = h % 12 == 0 ? 12 : h % 12;
                write_number(out, h, 2, it.padding);
                break;
            }
            case Component::Period:
                out += p.hour < 12 ? (it.lower_case ? "am" : "AM") : (it.lower_case ? "pm" : "PM");
                break;
            case Component::Minute:
                write_number(out, p.minute, 2, it.padding);
                break;
            case Component::Second:
                write_number(out, p.second, 2, it.padding);
                break;
            case Component::Subsecond: {
                std::string digits = std::to_string(p.nanosecond);
                // Restores the leading zeros that to_string loses, so that each position is a
                // decimal place. The nanosecond must stay below one billion, or the unsigned count
                // would wrap.
                digits.insert(0, 9 - digits.size(), '0');
                // For 5000000 nanoseconds the digits are "005000000": the open form trims them to
                // "005", and two digits give "00", cut off rather than rounded. The trim keeps at
                // least one digit, so zero prints as "0".
                if (it.digits == 0) {
                    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
                } else {
                    digits.resize(it.digits);
                }
                out += digits;
                break;
            }
        }
    }
    return out;
}

std::optional<Matched> match(const Items& items, std::string_view text) {
    Matched m;
    std::size_t i = 0;
    // Reads exactly count ASCII digits and advances i only on success. The subtraction relies on i
    // never passing the end of the text, which each step of match upholds.
    auto digits = [&](std::size_t count) -> std::optional<std::uint32_t> {
        if (text.size() - i < count) return std::nullopt;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const char c = text[i + k];
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + static_cast<std::uint32_t>(c - '0');
        }
        i += count;
        return v;
    };
    for (const Item& it : items) {
        if (it.is_literal) {
            // Near the end substr returns a shorter piece, which then differs from the literal, so
            // i grows only by bytes that were really there.
            if (text.substr(i, it.literal.size()) != it.literal) return std::nullopt;
            i += it.literal.size();
            continue;
        }
        // Space or no padding and the alternative forms have no fixed-width reading here, so such
        // an item fails the match whatever the text is.
        if (it.padding != Padding::Zero || it.repr != Repr::Default) return std::nullopt;
        std::optional<std::uint32_t> v;
        switch (it.component) {
            case Component::Year: {
                bool neg = false;
                if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
                    neg = text[i] == '-';
                    ++i;
                }
                v = digits(4);
                if (!v) return std::nullopt;
                m.year = neg ? -static_cast<std::int32_t>(*v) : static_cast<std::int32_t>(*v);
                // Skips the shared check below, since the year has already tested v and stored a
                // signed value.
                continue;
            }
            // Stores into both the result and v, and v is tested after the switch. Only the shape
            // is checked, so "99" passes as a month and range checks fall to the caller. A
            // component that occurs twice keeps its last value.
            case Component::Month:
                m.month = v = digits(2);
                break;
            case Component::Day:
                m.day = v = digits(2);
                break;
            case Component::Hour:
                m.hour = v = digits(2);
                break;
            case Component::Minute:
                m.minute = v = digits(2);
                break;
            case Component::Second:
                m.second = v = digits(2);
                break;
            default:
                return std::nullopt;
        }
        if (!v) return std::nullopt;
    }
    // Text left over after the last item fails the match, so a pattern can't match a mere prefix.
    if (i != text.size()) return std::nullopt;
    return m;
}

}  // namespace morla_library::foundations::datetime_format
