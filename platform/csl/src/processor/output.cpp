// The intermediate output tree: text-case, period stripping, and its
// flattening into the display tree (quotes, punctuation, formatting).
#include <algorithm>

#include "internal.hpp"
#include "morla_utils/utf8.hpp"

namespace platform_csl::detail {

namespace {

// Simple case mapping for the scripts bibliographies mostly use (Latin,
// Greek, Cyrillic, Armenian); other letters keep their case.
char32_t to_upper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    // Latin-1 pairs lie 32 apart, so é (0xE9) becomes É (0xC9). 0xF7 is the division sign, and ÿ
    // has its capital outside the block, at 0x178.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Case pairs are neighbours in this block. In these two ranges the capital is the odd
        // code, so 0x13A becomes 0x139. Elsewhere in the block the capital is the even one, so
        // 0x101 becomes 0x100.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
        // These have no partner next to them, and the parity rule would turn them into an
        // unrelated character.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    // Final sigma shares its capital with the ordinary sigma. Subtracting 32 would give 0x3A2,
    // which is not a letter.
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    if (c >= 0x561 && c <= 0x586) return c - 48;
    return c;
}

char32_t to_lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    // Has to come before the block below, where the parity rule would pair 0x178 with 0x179.
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x531 && c <= 0x556) return c + 48;
    return c;
}

// Case is judged by whether the opposite mapping changes the character, so a letter the tables
// don't know is neither upper nor lower.
bool is_upper(char32_t c) { return to_lower(c) != c; }
bool is_lower(char32_t c) { return to_upper(c) != c; }
// The range lets letters without a case pair, such as Hebrew or Arabic, count as letters. Curly
// quotes start at 0x2018, outside it, so capitalize passes over them.
bool is_letter(char32_t c) { return is_upper(c) || is_lower(c) || (c >= 0x80 && c != 0xA0 && c < 0x2000); }

template <class F>
std::string map_chars(std::string_view s, F f) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        // Works on whole code points: é is two bytes in UTF-8 but reaches f as the single value
        // 0xE9. len then says how far to step.
        char32_t c = morla_utils::utf8::decode(s, i, len);
        morla_utils::utf8::append(out, f(c));
        i += len;
    }
    return out;
}

// Words that stay lowercase in title case (not first or last).
constexpr std::string_view kStopWords[] = {
    "a",    "an",   "and", "as",  "at",   "but",  "by",    "down",    "for",     "from",
    "in",   "into", "nor", "of",  "on",   "onto", "or",    "over",    "so",      "the",
    "till", "to",   "up",  "via", "with", "yet",  "about", "against", "between", "out",
};

bool is_stop_word(std::string_view w) {
    // The comparison is exact, so the caller has to pass the word in lowercase and without
    // punctuation.
    return std::find(std::begin(kStopWords), std::end(kStopWords), w) != std::end(kStopWords);
}

// Walks the unprotected text of a tree word by word. `state` carries
// across nodes whether the next word starts the text.
struct CaseWalker {
    TextCase text_case = TextCase::none;
    bool first_word = true;
    // Holds until run meets a letter from a to z in an unprotected word. Only while it holds does
    // sentence case lower the words, so a mixed-case title keeps its capitals.
    bool all_upper = true;  // sentence case: the whole text is uppercase

    // The words' positions are collected first so that title case can tell
    // the last word.
    struct Word {
        // Points into the tree's own strings, so the tree must not gain or lose nodes while the
        // words are in use. Null stands for a protected word, which counts for position but is not
        // rewritten.
        std::string* text;
        std::size_t start, end;
        // Also set when an unprotected word is split over two nodes, since only the missing space
        // between them is tested.
        bool continuation = false;  // the rest of a word begun by protected text
    };
    std::vector<Word> words;
    bool glued = false;  // the last text seen ends inside a word

    // Gathers words in reading order through nested groups. Math and supplement nodes add no word
    // and leave glued as it was.
    void collect(std::vector<Out>& nodes) {
        for (Out& n : nodes) {
            if (n.kind == Out::Kind::group) {
                collect(n.children);
            } else if (n.kind == Out::Kind::text || n.kind == Out::Kind::link) {
                const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
                std::string& s = n.text;
                // Read before glued is updated, because it asks how the previous text ended. With
                // a protected "i" followed by "Phone", glued is true and "Phone" is a
                // continuation. Empty text changes nothing.
                const bool continues = glued && !s.empty() && !space(s.front());
                if (!s.empty()) glued = !space(s.back());
                if (n.protect) {
                    // A protected span still counts as a word.
                    if (!continues) words.push_back({nullptr, 0, 0});
                    continue;
                }
                std::size_t i = 0;
                while (i < s.size()) {
                    while (i < s.size() && space(s[i])) ++i;
                    std::size_t st = i;
                    while (i < s.size() && !space(s[i])) ++i;
                    // Only a word at offset 0 can continue the previous node; later words in the
                    // same string follow a space.
                    if (i > st) words.push_back({&s, st, i, continues && st == 0});
                }
            }
        }
    }

    // Needs a word with text, and the view goes stale once that string is changed.
    static std::string_view view(const Word& w) {
        return std::string_view(*w.text).substr(w.start, w.end - w.start);
    }
    static void replace(Word& w, std::string_view with) {
        // Case mapping may change a word's byte length: rewrite the text and
        // shift later words of the same string.
        w.text->replace(w.start, w.end - w.start, with);
    }

    void run(std::vector<Out>& nodes) {
        collect(nodes);
        // The decision needs the whole text, so this scan ends before the first word is changed.
        if (text_case == TextCase::sentence) {
            for (const Word& w : words) {
                if (!w.text) continue;
                for (char c : view(w))
                    if (c >= 'a' && c <= 'z') all_upper = false;
            }
        }
        // Rewrite words from the end so that earlier offsets stay valid.
        const bool word_starts_matter = text_case == TextCase::title ||
                                        text_case == TextCase::capitalize_first ||
                                        text_case == TextCase::capitalize_all;
        for (std::size_t k = words.size(); k-- > 0;) {
            Word& w = words[k];
            // Capitalizing a continuation would put a capital in the middle of a word. Lowercase,
            // uppercase and sentence case still treat it, as they apply to the whole word.
            if (!w.text || (w.continuation && word_starts_matter)) continue;
            std::string_view v = view(w);
            // A word after a colon starts a subtitle.
            bool after_colon = text_case == TextCase::title && k > 0 && words[k - 1].text &&
                               view(words[k - 1]).ends_with(":");
            std::string repl = transform(v, k == 0 || after_colon, k + 1 == words.size());
            if (repl != v) replace(w, repl);
        }
    }

    static std::string capitalize(std::string_view w) {
        // The first letter, after any leading punctuation.
        std::string out;
        bool done = false;
        for (std::size_t i = 0; i < w.size();) {
            std::size_t len = 1;
            char32_t c = morla_utils::utf8::decode(w, i, len);
            // Characters before the first letter are copied as they are, so an opening bracket
            // does not use up the capital: "(new" becomes "(New".
            if (!done && is_letter(c)) {
                c = to_upper(c);
                done = true;
            }
            morla_utils::utf8::append(out, c);
            i += len;
        }
        return out;
    }

    std::string transform(std::string_view w, bool first, bool last) {
        switch (text_case) {
            case TextCase::lowercase:
                return map_chars(w, to_lower);
            case TextCase::uppercase:
                return map_chars(w, to_upper);
            case TextCase::capitalize_first:
                return first ? capitalize(w) : std::string(w);
            case TextCase::capitalize_all:
                return capitalize(w);
            case TextCase::sentence: {
                std::string low = all_upper ? map_chars(w, to_lower) : std::string(w);
                // The capital is set after the lowering, so "WAR AND PEACE" becomes "War and
                // peace".
                return first ? capitalize(low) : low;
            }
            case TextCase::title: {
                // Words with capitals after the first letter (NASA, iPhone)
                // are kept; stop words stay lowercase inside the title.
                bool inner_upper = false;
                std::size_t i = 0;
                bool seen_letter = false;
                while (i < w.size()) {
                    std::size_t len = 1;
                    char32_t c = morla_utils::utf8::decode(w, i, len);
                    // Tested before seen_letter is set, so a capital in first place does not
                    // count: "Of" goes on to the stop word test, while "iPhone" is returned as it
                    // is.
                    if (seen_letter && is_upper(c)) inner_upper = true;
                    if (is_letter(c)) seen_letter = true;
                    i += len;
                }
                if (inner_upper) return std::string(w);
                std::string bare;
                for (char c : w)
                    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) bare += char(c | 0x20);
                if (!first && !last && is_stop_word(bare)) return map_chars(w, to_lower);
                // Hyphenated words capitalize each part.
                std::string out;
                std::size_t st = 0;
                // For "well-known" the parts are 0 to 4 and 5 to 10, then st is 11 and the loop
                // ends. With a trailing dash, st equals the size once, and substr there gives an
                // empty part.
                while (st <= w.size()) {
                    std::size_t dash = w.find('-', st);
                    if (dash == std::string_view::npos) dash = w.size();
                    out += capitalize(w.substr(st, dash - st));
                    if (dash < w.size()) out += '-';
                    st = dash + 1;
                }
                return out;
            }
            case TextCase::none:
                break;
        }
        return std::string(w);
    }
};

// -------------------------------------------------------- flattening

// A leaf of the display tree (its own node kinds), or an element opening
// or closing around leaves.
struct Token {
    // Nesting is written out as open and close marks in one flat list, so that the punctuation
    // pass can compare texts that are neighbours on the page but far apart in the tree.
    enum class Kind : std::uint8_t { leaf, open, close };
    Kind kind = Kind::leaf;
    DisplayNode::Kind leaf = DisplayNode::Kind::text;
    std::string text, url;
    Formatting formatting;
    DisplayMode display = DisplayMode::none;
    std::optional<Mark> mark;
    std::uint32_t item = 0;
    // Tells the punctuation pass that this text is a closing quotation mark, before which a period
    // or comma may have to go.
    bool close_quote = false;

    bool is_text() const { return kind == Kind::leaf && leaf == DisplayNode::Kind::text; }
};

// Fields the node leaves unset keep the surrounding value.
Formatting apply(Formatting f, const StyleFormatting& s, bool toggle) {
    if (s.font_style) {
        // Only a toggling node flips: an italic word from the entry inside an italic title turns
        // normal, while italic set without toggle stays italic.
        f.font_style = (toggle && *s.font_style == FontStyle::italic && f.font_style == FontStyle::italic)
                           ? FontStyle::normal
                           : *s.font_style;
    }
    if (s.font_variant) f.font_variant = *s.font_variant;
    if (s.font_weight) f.font_weight = *s.font_weight;
    if (s.text_decoration) f.text_decoration = *s.text_decoration;
    if (s.vertical_align) f.vertical_align = *s.vertical_align;
    return f;
}

// Serves one tree: run fills the tokens, punctuation edits them in place, and build moves their
// text out.
struct Flattener {
    explicit Flattener(const LocaleData& l) : locale(l) {}
    const LocaleData& locale;
    std::vector<Token> tokens;
    int quote_depth = 0;

    void text(std::string s, const Formatting& f, bool close_quote = false) {
        Token t;
        t.text = std::move(s);
        t.formatting = f;
        t.close_quote = close_quote;
        tokens.push_back(std::move(t));
    }

    void run(const std::vector<Out>& nodes, const Formatting& f) {
        for (const Out& n : nodes) node(n, f);
    }

    void node(const Out& n, const Formatting& outer) {
        Formatting f = apply(outer, n.formatting, n.toggle);
        // The same test guards the open and the close token, so the two stay balanced, which build
        // relies on. Quotation marks fall between them, inside the element.
        bool element = n.display != DisplayMode::none || n.mark.has_value();
        if (element) {
            Token t;
            t.kind = Token::Kind::open;
            t.display = n.display;
            t.mark = n.mark;
            tokens.push_back(std::move(t));
        }
        if (n.quotes) {
            // Even depth uses the outer marks and odd depth the inner ones, so a quote within a
            // quote within a quote is back to the outer marks.
            bool inner = quote_depth % 2 == 1;
            text(std::string(locale.text(inner ? "open-inner-quote" : "open-quote")), f);
            ++quote_depth;
        }
        switch (n.kind) {
            case Out::Kind::text:
                text(n.text, f);
                break;
            case Out::Kind::group:
                run(n.children, f);
                break;
            case Out::Kind::math:
            case Out::Kind::link:
            case Out::Kind::supplement: {
                Token t;
                t.leaf = n.kind == Out::Kind::math   ? DisplayNode::Kind::math
                         : n.kind == Out::Kind::link ? DisplayNode::Kind::link
                                                     : DisplayNode::Kind::supplement;
                t.text = n.text;
                t.url = n.url;
                t.formatting = f;
                t.item = n.item;
                tokens.push_back(std::move(t));
                break;
            }
        }
        if (n.quotes) {
            // Lowered before the test, so that the closing mark is chosen at the same depth as its
            // opening mark.
            --quote_depth;
            bool inner = quote_depth % 2 == 1;
            text(std::string(locale.text(inner ? "close-inner-quote" : "close-quote")), f, true);
        }
        if (element) {
            Token t;
            t.kind = Token::Kind::close;
            tokens.push_back(std::move(t));
        }
    }

    static bool ends_with_any(std::string_view s, std::string_view chars) {
        return !s.empty() && chars.find(s.back()) != std::string_view::npos;
    }

    // Doubled punctuation where affixes and delimiters meet ("Ed.." or
    // "title?." ), doubled spaces, and punctuation moved into quotes.
    void punctuation() {
        // Both pointers refer to elements of tokens. They stay valid because this pass changes
        // texts but adds and removes no token.
        Token* prev = nullptr;    // the last text token with text
        Token* before = nullptr;  // the text token before `prev`
        for (Token& t : tokens) {
            // Math, links and supplements cut the comparison: the text after one is not matched
            // with the text before it. Open and close tokens don't, so marks are also merged
            // across element borders.
            if (t.kind == Token::Kind::leaf && !t.is_text()) {
                before = nullptr;
                prev = nullptr;
                continue;
            }
            if (!t.is_text() || t.text.empty()) continue;
            if (prev) {
                char c = t.text[0];
                // With the option on, a quoted Title followed by ". 2020" gets the period in front
                // of the closing mark, and " 2020" remains. Here prev is the closing mark and
                // before is the text in front of it.
                if (prev->close_quote && locale.punctuation_in_quote() && (c == '.' || c == ',')) {
                    // Move into the quotes, unless the quoted text already ends so.
                    if (!(before && ends_with_any(before->text, ".!?"))) {
                        prev->text.insert(0, 1, c);
                    }
                    t.text.erase(0, 1);
                } else if (c == '.' && ends_with_any(prev->text, ".!?")) {
                    t.text.erase(0, 1);
                } else if (c == '.' && ends_with_any(prev->text, ",;:")) {
                    // "Publisher," and a closing "." end as "Publisher."
                    prev->text.back() = '.';
                    t.text.erase(0, 1);
                } else if (c == ',' || c == ';' || c == ':' || c == '.') {
                    // The same mark twice, perhaps with a space between: once.
                    std::string_view p = prev->text;
                    std::size_t end = p.find_last_not_of(' ');
                    if (end != std::string_view::npos && p[end] == c) {
                        // "a, " followed by ", b" loses the comma and the space after it, as prev
                        // already ends in a space, giving "a, b". For "a," followed by ", b" only
                        // the comma goes, so the space between the words survives.
                        std::size_t k = 1;
                        if (end + 1 < p.size())
                            while (k < t.text.size() && t.text[k] == ' ') ++k;
                        t.text.erase(0, k);
                    }
                } else if (c == ' ' && ends_with_any(prev->text, " ")) {
                    t.text.erase(0, 1);
                }
                // An emptied token does not become prev, so the next text is still compared with
                // what really stands before it.
                if (t.text.empty()) continue;
            }
            before = prev;
            prev = &t;
        }
        // Nothing ends in white space.
        for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
            // The walk goes back over close tokens and texts made only of spaces until some text
            // is left, so the end of a last nested element is trimmed too. A non-text leaf ends
            // it.
            if (it->kind == Token::Kind::leaf && !it->is_text()) break;
            if (!it->is_text()) continue;
            while (!it->text.empty() && it->text.back() == ' ') it->text.pop_back();
            if (!it->text.empty()) break;
        }
    }

    DisplayTree build() {
        // The last entry collects the children of the innermost open element, and the first is the
        // result. There is one more entry here than in open.
        std::vector<DisplayTree> stack(1);
        std::vector<DisplayNode> open;
        for (Token& t : tokens) {
            // Taken anew for each token, because adding to or popping the stack can leave the
            // reference dangling.
            DisplayTree& cur = stack.back();
            switch (t.kind) {
                case Token::Kind::leaf: {
                    if (t.is_text()) {
                        if (t.text.empty()) break;
                        // Joins neighbouring runs of equal formatting into one node. An element or
                        // other leaf between them keeps them apart.
                        if (!cur.empty() && cur.back().kind == DisplayNode::Kind::text &&
                            cur.back().formatting == t.formatting) {
                            cur.back().text += t.text;
                            break;
                        }
                    }
                    DisplayNode n;
                    n.kind = t.leaf;
                    n.text = std::move(t.text);
                    n.url = std::move(t.url);
                    n.formatting = t.formatting;
                    n.item = t.item;
                    cur.push_back(std::move(n));
                    break;
                }
                case Token::Kind::open: {
                    DisplayNode n;
                    // Carries no formatting of its own: each leaf inside already has the combined
                    // formatting of its ancestors.
                    n.kind = DisplayNode::Kind::element;
                    n.display = t.display;
                    n.mark = t.mark;
                    open.push_back(std::move(n));
                    stack.emplace_back();
                    break;
                }
                case Token::Kind::close: {
                    DisplayNode n = std::move(open.back());
                    open.pop_back();
                    // The children have to be moved out before the pop, after which back is the
                    // parent's list that receives the finished element.
                    n.children = std::move(stack.back());
                    stack.pop_back();
                    stack.back().push_back(std::move(n));
                    break;
                }
            }
        }
        return std::move(stack.front());
    }
};

// "Ph.D." becomes "PhD". Links, math and protected text keep their periods.
void strip_in(std::vector<Out>& nodes) {
    for (Out& n : nodes) {
        if (n.kind == Out::Kind::group) {
            strip_in(n.children);
        } else if (n.kind == Out::Kind::text && !n.protect) {
            n.text.erase(std::remove(n.text.begin(), n.text.end(), '.'), n.text.end());
        }
    }
}

}  // namespace

// Math, links and supplements count as output even when their text is empty. A group is empty when
// its children all are, however deep.
bool out_empty(const std::vector<Out>& nodes) {
    for (const Out& n : nodes) {
        switch (n.kind) {
            case Out::Kind::text:
                if (!n.text.empty()) return false;
                break;
            case Out::Kind::group:
                if (!out_empty(n.children)) return false;
                break;
            default:
                return false;
        }
    }
    return true;
}

// Formatting, quotation marks and urls are left out. Math contributes its source and a link its
// visible text.
std::string out_plain(const std::vector<Out>& nodes) {
    std::string s;
    for (const Out& n : nodes) {
        if (n.kind == Out::Kind::group) {
            s += out_plain(n.children);
        } else {
            s += n.text;
        }
    }
    return s;
}

void apply_text_case(std::vector<Out>& nodes, TextCase text_case) {
    if (text_case == TextCase::none) return;
    // Each call starts a new count of words, so pass the whole text at once: handed over in
    // pieces, every piece would get its own first and last word.
    CaseWalker w;
    w.text_case = text_case;
    w.run(nodes);
}

void strip_periods(std::vector<Out>& nodes) { strip_in(nodes); }

DisplayTree to_display(const std::vector<Out>& nodes, const LocaleData& locale) {
    Flattener f(locale);
    f.run(nodes, Formatting{});
    // Has to run between the other two, since it needs the complete token list and build empties
    // it.
    f.punctuation();
    return f.build();
}

std::vector<Out> rich_to_out(const RichText& rt) {
    // Spans nest and come sorted by start, outer first: build recursively.
    struct Builder {
        const RichText& rt;
        // Shared by all levels of the recursion, so that a span read by an inner call is not read
        // again by the outer one.
        std::size_t next = 0;

        // Covers the bytes from start up to but not including end. With "abc def" and an italic
        // span from 4 to 7, it gives plain "abc " and a group holding "def".
        std::vector<Out> range(std::uint32_t start, std::uint32_t end) {
            std::vector<Out> out;
            std::uint32_t pos = start;
            // A span that starts at or after end belongs to an enclosing level and is left for it.
            while (next < rt.spans.size() && rt.spans[next].start < end) {
                const RichText::Span& sp = rt.spans[next];
                ++next;
                // This also drops a span that overlaps an earlier one or runs past its parent. pos
                // does not move, so its text still comes out, just without that markup.
                if (sp.start < pos || sp.end > end || sp.end < sp.start) continue;  // malformed: skip
                if (sp.start > pos) out.push_back(Out::plain(rt.text.substr(pos, sp.start - pos)));
                Out o;
                if (sp.kind == RichText::Kind::math) {
                    o.kind = Out::Kind::math;
                    o.text = rt.text.substr(sp.start, sp.end - sp.start);
                    // Spans inside math are not ours to read.
                    while (next < rt.spans.size() && rt.spans[next].start < sp.end) ++next;
                } else {
                    o.kind = Out::Kind::group;
                    // Nested spans are consumed by this call, so the loop goes on with the next
                    // span after this one.
                    o.children = range(sp.start, sp.end);
                    switch (sp.kind) {
                        case RichText::Kind::verbatim:
                            // Marks the whole subtree, because text case and period stripping look
                            // at the flag on the text nodes and not on the group around them.
                            for (Out& c : o.children) mark_protected(c);
                            break;
                        case RichText::Kind::italic:
                            o.formatting.font_style = FontStyle::italic;
                            o.toggle = true;
                            break;
                        case RichText::Kind::bold:
                            o.formatting.font_weight = FontWeight::bold;
                            break;
                        case RichText::Kind::small_caps:
                            o.formatting.font_variant = FontVariant::small_caps;
                            break;
                        case RichText::Kind::superscript:
                            o.formatting.vertical_align = VerticalAlign::superscript;
                            break;
                        case RichText::Kind::subscript:
                            o.formatting.vertical_align = VerticalAlign::subscript;
                            break;
                        case RichText::Kind::math:
                            break;
                    }
                }
                out.push_back(std::move(o));
                pos = sp.end;
            }
            // The rest after the last span, or the whole range when no span was usable.
            if (pos < end) out.push_back(Out::plain(rt.text.substr(pos, end - pos)));
            return out;
        }

        static void mark_protected(Out& o) {
            o.protect = true;
            for (Out& c : o.children) mark_protected(c);
        }
    };
    // Gives one node even for an empty text, which out_empty still reports as empty.
    if (rt.spans.empty()) return {Out::plain(rt.text)};
    Builder b{rt};
    std::uint32_t len = std::uint32_t(rt.text.size());
    return b.range(0, len);
}

}  // namespace platform_csl::detail
