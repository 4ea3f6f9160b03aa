#include "dorvex_emit/markdown/html/entities.hpp"

#include <algorithm>
#include <cstring>

#include "markdown/html/entities_table.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit::markdown::html {

namespace {

// A reference body is at most this long.
constexpr std::size_t kMaxBody = 32;

int digit_value(char c, int base) {
    int v;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
    } else {
        return -1;
    }
    return v < base ? v : -1;
}

// The code point of "+digits" in the base; none for an empty or bad run.
std::optional<char32_t> numeric(std::string_view digits, int base) {
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : digits) {
        const int d = digit_value(c, base);
        if (d < 0) return std::nullopt;
        v = v * static_cast<std::uint32_t>(base) +
            static_cast<std::uint32_t>(d);  // at most 7 digits: no overflow
    }
    if (v == 0) return char32_t{0xFFFD};
    if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return std::nullopt;
    return static_cast<char32_t>(v);
}

// Appends the reference's replacement and answers true, or answers false.
bool decode_body(std::string_view body, std::string& out) {
    if (body[0] == '#') {
        std::optional<char32_t> c;
        const std::string_view rest = body.substr(1);
        if (rest.size() >= 2 && rest.size() <= 7 && (rest[0] == 'x' || rest[0] == 'X')) {
            c = numeric(rest.substr(1), 16);
        } else if (!rest.empty() && rest.size() <= 7) {
            c = numeric(rest, 10);
        }
        if (c) {
            morla_utils::utf8::append(out, *c);
            return true;
        }
        if (!rest.empty() && rest.size() <= 7) return false;
    }
    if (auto v = named_entity(body)) {
        out += *v;
        return true;
    }
    return false;
}

}  // namespace

std::optional<std::string_view> named_entity(std::string_view name) {
    const NamedEntity* begin = kNamedEntities;
    const NamedEntity* end = kNamedEntities + kNamedEntityCount;
    const NamedEntity* it = std::lower_bound(
        begin, end, name, [](const NamedEntity& e, std::string_view n) { return e.name < n; });
    if (it == end || it->name != name) return std::nullopt;
    return it->value;
}

void decode_entities_into(std::string_view text, std::string& out) {
    out.reserve(out.size() + text.size());
    const char* s = text.data();
    const std::size_t n = text.size();
    std::size_t copy = 0;  // the first byte not yet copied
    std::size_t pos = 0;   // where the search for '&' goes on
    // The next ';' at or after the last search, found once for a run of
    // '&' that shares it, so "&&&…" costs one scan.
    std::size_t semi = 0;
    bool semi_known = false;
    while (pos < n) {
        const void* amp = std::memchr(s + pos, '&', n - pos);
        if (!amp) break;
        const std::size_t a = static_cast<std::size_t>(static_cast<const char*>(amp) - s);
        pos = a + 1;
        if (!semi_known || semi <= a) {
            const void* p = std::memchr(s + a + 1, ';', n - (a + 1));
            semi = p ? static_cast<std::size_t>(static_cast<const char*>(p) - s) : n;
            semi_known = true;
        }
        if (semi == n || semi == a + 1 || semi - a - 1 > kMaxBody) continue;
        out.append(s + copy, a - copy);
        copy = a;
        if (decode_body(text.substr(a + 1, semi - a - 1), out)) copy = pos = semi + 1;
    }
    out.append(s + copy, n - copy);
}

std::string decode_entities(std::string_view text) {
    std::string out;
    decode_entities_into(text, out);
    return out;
}

}  // namespace dorvex_emit::markdown::html
