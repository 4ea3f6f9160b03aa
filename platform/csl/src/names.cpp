/*
 * Splits personal names into family, given, particle and suffix by BibTeX's rules. parse_list cuts
 * a list at each "and" outside braces and passes the pieces to parse_one, which looks for commas
 * to tell "First von Last" from "von Last, First" and "von Last, Jr, First". Words are first
 * marked as ranges in the raw text, because braces and commands decide where a name splits; only
 * the chosen pieces are turned into plain text. With tex off, braces and ties are ordinary
 * characters.
 */
#include "names.hpp"

#include <string>

#include "tex.hpp"

namespace platform_csl::names {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A half-open range of offsets into the text that was split, so it means something only together
// with that same text.
struct Word {
    std::size_t start;
    std::size_t end;
};

// Words of one comma part, split on blanks outside braces, into `out`.
void words(std::string_view s, bool tex, std::vector<Word>& out) {
    out.clear();
    int depth = 0;
    std::size_t start = std::string_view::npos;
    // The step past the end reads a blank, so a last word outside braces is closed by the same
    // branch as the others.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        const char c = i < s.size() ? s[i] : ' ';
        if (tex && c == '{') ++depth;
        if (tex && c == '}' && depth > 0) --depth;
        const bool blank = depth == 0 && (is_space(c) || (tex && c == '~'));
        if (blank) {
            if (start != std::string_view::npos) out.push_back({start, i});
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = i;
        }
    }
}

// BibTeX's test for a "von" word: its first letter outside braces is
// lowercase; a group that starts with a command ({\"u}ber) counts by the
// letter after the command, any other group is caseless (not lowercase).
bool is_lower_word(std::string_view w, bool tex) {
    for (std::size_t i = 0; i < w.size(); ++i) {
        const char c = w[i];
        if (tex && c == '{') {
            if (i + 1 < w.size() && w[i + 1] == '\\') {
                std::size_t j = i + 2;
                // A command is either one non-letter or a run of letters. In {\"u}ber the quote is
                // skipped and u decides; in {\relax Van} the run "relax" is skipped and V decides.
                if (j < w.size() && !((w[j] >= 'a' && w[j] <= 'z') || (w[j] >= 'A' && w[j] <= 'Z'))) {
                    ++j;  // \"u
                } else {
                    while (j < w.size() && ((w[j] >= 'a' && w[j] <= 'z') || (w[j] >= 'A' && w[j] <= 'Z')))
                        ++j;
                }
                for (; j < w.size() && w[j] != '}'; ++j) {
                    if (w[j] >= 'a' && w[j] <= 'z') return true;
                    if (w[j] >= 'A' && w[j] <= 'Z') return false;
                }
            }
            return false;
        }
        if (c >= 'a' && c <= 'z') return true;
        if (c >= 'A' && c <= 'Z') return false;
        // Bytes of 0x80 and up belong to non-ASCII letters, whose case is not looked up. A word
        // such as "élan" counts as not lowercase.
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return false;
}

std::string text_of(std::string_view raw, bool tex) {
    if (tex) {
        // A tie inside a name is only a blank.
        std::string s = tex::to_plain(raw);
        for (std::size_t at = s.find("\u00A0"); at != std::string::npos; at = s.find("\u00A0", at))
            s.replace(at, 2, " ");
        return s;
    }
    std::string out;
    bool space = false;
    for (char c : raw) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // A run of blanks is only remembered and written before the next visible character, so
            // leading and trailing blanks vanish: "  a \n b " becomes "a b".
            space = !out.empty();
            continue;
        }
        if (space) out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

// Converts the words from `from` up to but not including `to` as one stretch of the source, so
// ties and blanks between them go through text_of as well. The early return also keeps w[to - 1]
// valid when `to` is 0.
std::string join(std::string_view s, const std::vector<Word>& w, std::size_t from, std::size_t to, bool tex) {
    if (from >= to) return {};
    return text_of(s.substr(w[from].start, w[to - 1].end - w[from].start), tex);
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (is_space(s.front()) || s.front() == '\f')) s.remove_prefix(1);
    while (!s.empty() && (is_space(s.back()) || s.back() == '\f')) s.remove_suffix(1);
    return s;
}

// "von Last": the von part is the longest run from the first word that ends
// in a lowercase word before the last word.
void von_last(std::string_view s, bool tex, Person& p, std::vector<Word>& w) {
    words(s, tex, w);
    if (w.empty()) return;
    std::size_t split = 0;
    if (is_lower_word(s.substr(w[0].start, w[0].end - w[0].start), tex)) {
        // Stops before the last word, so the family name keeps at least one: "de la Fontaine"
        // gives "de la" and "Fontaine", and "de la" alone gives "de" and "la". If the first word
        // is not lowercase, all of it is the family name.
        for (std::size_t i = 0; i + 1 < w.size(); ++i) {
            if (is_lower_word(s.substr(w[i].start, w[i].end - w[i].start), tex)) split = i + 1;
        }
    }
    p.non_dropping_particle = join(s, w, 0, split, tex);
    p.family = join(s, w, split, w.size(), tex);
}

}  // namespace

Person parse_one(std::string_view raw, bool tex) {
    raw = trim(raw);
    Person p;
    // Split on commas outside braces.
    thread_local std::vector<std::string_view> parts;
    // The buffer outlives the call and still holds views into an earlier name's text, so it has to
    // be emptied before use.
    parts.clear();
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (tex && raw[i] == '{') ++depth;
        if (tex && raw[i] == '}' && depth > 0) --depth;
        if (raw[i] == ',' && depth == 0) {
            parts.push_back(trim(raw.substr(start, i - start)));
            start = i + 1;
        }
    }
    parts.push_back(trim(raw.substr(start)));

    // Reused by every name of the thread: most have two or three words.
    thread_local std::vector<Word> w;
    if (parts.size() == 1) {
        words(raw, tex, w);
        // True when a single brace pair encloses the whole name, which marks it as not to be
        // split, like "{The Research Group}". "{A}{B}" also begins and ends with braces, but its
        // first group closes at index 2, before the end, so it does not count.
        const bool one_group = tex && w.size() == 1 && raw.front() == '{' && raw.back() == '}' && [&] {
            int d = 0;
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '{') ++d;
                if (raw[i] == '}' && --d == 0 && i + 1 < raw.size()) return false;
            }
            return true;
        }();
        // Plain text without a comma is kept whole too, as nothing in it says which word is the
        // family name.
        if (!tex || one_group) {
            p.literal = text_of(raw, tex);
            return p;
        }
        if (w.empty()) return p;  // only ties and blanks
        if (w.size() == 1) {
            p.family = text_of(raw, tex);
            return p;
        }
        // First von Last.
        std::size_t von = w.size() - 1, last = w.size() - 1;
        for (std::size_t i = 0; i + 1 < w.size(); ++i) {
            if (is_lower_word(raw.substr(w[i].start, w[i].end - w[i].start), tex)) {
                // The last index stands for "none found yet"; the loop stops before it, so it
                // cannot be mistaken for a match. In "Ludwig van Beethoven" von becomes 1 and last
                // 2, leaving "Beethoven" as the family. In "Jean de La Fontaine" the family is "La
                // Fontaine".
                if (von == w.size() - 1) von = i;
                last = i + 1;
            }
        }
        if (von == w.size() - 1) last = w.size() - 1;
        p.given = join(raw, w, 0, von, tex);
        p.non_dropping_particle = join(raw, w, von, last, tex);
        p.family = join(raw, w, last, w.size(), tex);
        return p;
    }
    von_last(parts[0], tex, p, w);
    if (parts.size() == 2) {
        p.given = text_of(parts[1], tex);
    } else {
        p.suffix = text_of(parts[1], tex);
        // Any further commas belong to the given names.
        const std::size_t rest = std::size_t(parts[2].data() - raw.data());
        p.given = text_of(trim(raw.substr(rest)), tex);
    }
    // If the last word turns into no text, the particle serves as the family name so that the
    // person still has one.
    if (p.family.empty() && !p.non_dropping_particle.empty()) std::swap(p.family, p.non_dropping_particle);
    return p;
}

std::vector<Person> parse_list(std::string_view raw) {
    std::vector<Person> out;
    int depth = 0;
    std::size_t start = 0;
    auto add = [&](std::size_t end) {
        const std::string_view one = trim(raw.substr(start, end - start));
        // Only the bare word is dropped, the BibTeX mark for an abridged list; "{others}" in
        // braces is kept as a name.
        if (one.empty() || one == "others") return;
        Person p = parse_one(one, true);
        // A piece can be non-empty in the source and still yield no text, for instance when it
        // holds only ties.
        if (p.family.empty() && p.given.empty() && p.literal.empty()) return;
        out.push_back(std::move(p));
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Counting braces keeps "{Smith and Sons}" as one name.
        if (c == '{') ++depth;
        if (c == '}' && depth > 0) --depth;
        // Four more characters are needed for "and" and the blank after it, so the reads below
        // stay inside raw. In "A and B" the match is at 1: "A" is added and the next name starts
        // at 6.
        if (depth != 0 || !is_space(c) || i + 4 >= raw.size()) continue;
        const char a = raw[i + 1], n = raw[i + 2], d = raw[i + 3];
        if ((a == 'a' || a == 'A') && (n == 'n' || n == 'N') && (d == 'd' || d == 'D') &&
            is_space(raw[i + 4])) {
            add(i);
            start = i + 5;
            i += 3;
        }
    }
    // The last name has no "and" after it, so it is added here; for an empty list add drops the
    // empty piece.
    add(raw.size());
    return out;
}

}  // namespace platform_csl::names
