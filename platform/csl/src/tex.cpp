/*
 * Turns TeX-marked text into Unicode text plus a list of spans that mark byte ranges as italic,
 * bold, math, verbatim and so on. One forward cursor runs over the input: group() copies plain
 * characters and hands backslashes to command(), braces to brace_group() and dollars to math(),
 * and nested content leads back into group(), so the call stack mirrors the brace nesting. The
 * routines share that cursor, the output and a pending-blank flag, so a routine must leave the
 * cursor exactly where its caller expects to go on. The math-only mode bypasses all this and looks
 * just for dollar math.
 */
#include "tex.hpp"

#include <array>
#include <cstring>
#include <optional>

namespace platform_csl::tex {
namespace {

// The accents TeX writes as \<c>{x}: the combining mark, then the ASCII
// letters that compose with it and their precomposed forms (one code point
// each, in the same order). Made from Unicode's canonical composition of
// letter + mark.
struct Accent {
    char command;
    // Appended after the letter when the table has no precomposed form for it.
    const char* mark;
    // Searched by byte, so these must stay ASCII.
    const char* bases;
    // Indexed by code point, not by byte, since the entries are multi-byte. For \c{c}, 'c' is at
    // index 11 of the bases, behind 11 capitals, and code point 11 here is ç. A letter added to
    // one string but not to the other would shift the result for the letters behind it.
    const char* composed;
};
constexpr Accent kAccents[] = {
    {'\'', "\u0301", "ACEGIKLMNOPRSUWYZacegiklmnoprsuwyz", "ÁĆÉǴÍḰĹḾŃÓṔŔŚÚẂÝŹáćéǵíḱĺḿńóṕŕśúẃýź"},
    {'`', "\u0300", "AEINOUWYaeinouwy", "ÀÈÌǸÒÙẀỲàèìǹòùẁỳ"},
    {'^', "\u0302", "ACEGHIJOSUWYZaceghijosuwyz", "ÂĈÊĜĤÎĴÔŜÛŴŶẐâĉêĝĥîĵôŝûŵŷẑ"},
    {'"', "\u0308", "AEHIOUWXYaehiotuwxy", "ÄËḦÏÖÜẄẌŸäëḧïöẗüẅẍÿ"},
    {'~', "\u0303", "AEINOUVYaeinouvy", "ÃẼĨÑÕŨṼỸãẽĩñõũṽỹ"},
    {'=', "\u0304", "AEGIOUYaegiouy", "ĀĒḠĪŌŪȲāēḡīōūȳ"},
    {'.', "\u0307", "ABCDEFGHIMNOPRSTWXYZabcdefghmnoprstwxyz", "ȦḂĊḊĖḞĠḢİṀṄȮṖṘṠṪẆẊẎŻȧḃċḋėḟġḣṁṅȯṗṙṡṫẇẋẏż"},
    {'u', "\u0306", "AEGIOUaegiou", "ĂĔĞĬŎŬăĕğĭŏŭ"},
    {'v', "\u030C", "ACDEGHIKLNORSTUZacdeghijklnorstuz", "ǍČĎĚǦȞǏǨĽŇǑŘŠŤǓŽǎčďěǧȟǐǰǩľňǒřšťǔž"},
    {'H', "\u030B", "OUou", "ŐŰőű"},
    {'c', "\u0327", "CDEGHKLNRSTcdeghklnrst", "ÇḐȨĢḨĶĻŅŖŞŢçḑȩģḩķļņŗşţ"},
    {'d', "\u0323", "ABDEHIKLMNORSTUVWYZabdehiklmnorstuvwyz", "ẠḄḌẸḤỊḲḶṂṆỌṚṢṬỤṾẈỴẒạḅḍẹḥịḳḷṃṇọṛṣṭụṿẉỵẓ"},
    {'b', "\u0331", "BDKLNRTZbdhklnrtz", "ḆḎḴḺṈṞṮẔḇḏẖḵḻṉṟṯẕ"},
    {'k', "\u0328", "AEIOUaeiou", "ĄĘĮǪŲąęįǫų"},
    {'r', "\u030A", "AUauwy", "ÅŮåůẘẙ"},
    {'t', "\u0361", "", ""},  // tie over two letters: the mark after the first
};

const Accent* find_accent(std::string_view name) {
    // Names arrive as whole runs of letters, so \t is an accent while \th and \textit are not.
    if (name.size() != 1) return nullptr;
    for (const Accent& a : kAccents) {
        if (a.command == name[0]) return &a;
    }
    return nullptr;
}

struct Symbol {
    const char* name;
    const char* text;
};
// Commands that stand for a character or a word.
constexpr Symbol kSymbols[] = {
    {"ss", "ß"},
    {"SS", "SS"},
    {"ae", "æ"},
    {"AE", "Æ"},
    {"oe", "œ"},
    {"OE", "Œ"},
    {"o", "ø"},
    {"O", "Ø"},
    {"aa", "å"},
    {"AA", "Å"},
    {"l", "ł"},
    {"L", "Ł"},
    {"i", "ı"},
    {"j", "ȷ"},
    {"dh", "ð"},
    {"DH", "Ð"},
    {"th", "þ"},
    {"TH", "Þ"},
    {"ng", "ŋ"},
    {"NG", "Ŋ"},
    {"dj", "đ"},
    {"DJ", "Đ"},
    {"textendash", "–"},
    {"textemdash", "—"},
    {"ldots", "…"},
    {"dots", "…"},
    {"textellipsis", "…"},
    {"textquoteleft", "‘"},
    {"textquoteright", "’"},
    {"textquotedblleft", "“"},
    {"textquotedblright", "”"},
    {"guillemotleft", "«"},
    {"guillemotright", "»"},
    {"textbullet", "•"},
    {"textperiodcentered", "·"},
    {"S", "§"},
    {"P", "¶"},
    {"textsection", "§"},
    {"textparagraph", "¶"},
    {"copyright", "©"},
    {"textcopyright", "©"},
    {"textregistered", "®"},
    {"texttrademark", "™"},
    {"pounds", "£"},
    {"textsterling", "£"},
    {"euro", "€"},
    {"texteuro", "€"},
    {"textdegree", "°"},
    {"textasciitilde", "~"},
    {"textasciicircum", "^"},
    {"textbackslash", "\\"},
    {"textbar", "|"},
    {"textless", "<"},
    {"textgreater", ">"},
    {"textunderscore", "_"},
    {"textdollar", "$"},
    {"textexclamdown", "¡"},
    {"textquestiondown", "¿"},
    {"LaTeX", "LaTeX"},
    {"TeX", "TeX"},
    {"BibTeX", "BibTeX"},
    {"LaTeXe", "LaTeX2ε"},
    {"quad", "\u2003"},
    {"qquad", "\u2003\u2003"},
    {"slash", "/"},
    {"textnbsp", "\u00A0"},
    {"nobreakspace", "\u00A0"},
    {"textasteriskcentered", "*"},
    {"textdagger", "†"},
    {"dag", "†"},
    {"textdaggerdbl", "‡"},
    {"ddag", "‡"},
};

// Null means that the name is no symbol. The match is on the whole name and case-sensitive: \o and
// \O differ.
const char* find_symbol(std::string_view name) {
    for (const Symbol& s : kSymbols) {
        if (name == s.name) return s.text;
    }
    return nullptr;
}

using Kind = RichText::Kind;

// Commands whose one argument gets font markup (or none, for the plain ones).
std::optional<std::optional<Kind>> font_command(std::string_view name) {
    // The result has two levels: an empty outer optional means "not a font command", an empty
    // inner one means "known, but without markup". Callers test the outer level first, then the
    // inner one to decide whether to open a span.
    if (name == "emph" || name == "textit" || name == "textsl" || name == "mkbibemph") return Kind::italic;
    if (name == "textbf" || name == "mkbibbold") return Kind::bold;
    if (name == "textsc") return Kind::small_caps;
    if (name == "textsuperscript" || name == "mkbibsuperscript") return Kind::superscript;
    if (name == "textsubscript") return Kind::subscript;
    // These must return an engaged outer optional around an empty inner one. With std::nullopt,
    // command() would treat them as unknown and no longer accept an argument without braces.
    if (name == "textrm" || name == "textsf" || name == "texttt" || name == "textnormal" ||
        name == "textup" || name == "textmd" || name == "mbox" || name == "hbox" || name == "text" ||
        name == "ensuremath" || name == "mkbibquote" || name == "enquote" || name == "NoCaseChange" ||
        name == "MakeUppercase" || name == "MakeLowercase" || name == "uppercase" || name == "lowercase")
        return std::optional<Kind>{};
    return std::nullopt;
}

// Switches that set a font for the rest of their group: {\em word}.
std::optional<std::optional<Kind>> font_switch(std::string_view name) {
    // Same two-level result as font_command(), but these names take no argument: they act up to
    // the closing brace of the group they stand in.
    if (name == "em" || name == "it" || name == "sl" || name == "itshape" || name == "slshape")
        return Kind::italic;
    if (name == "bf" || name == "bfseries") return Kind::bold;
    if (name == "sc" || name == "scshape") return Kind::small_caps;
    if (name == "rm" || name == "tt" || name == "sf" || name == "upshape" || name == "normalfont" ||
        name == "rmfamily" || name == "sffamily" || name == "ttfamily" || name == "mdseries")
        return std::optional<Kind>{};
    return std::nullopt;
}

// Plain ASCII ranges, so the bytes of a UTF-8 sequence never count as letters and end a command
// name: \o followed by é is read as the command "o".
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Length of a UTF-8 sequence from its lead byte, e.g. 0xC3 >> 5 is 6, so 2 bytes. A stray
// continuation byte or other invalid lead counts as 1, so that loops stepping by this length still
// move forward.
std::size_t utf8_len(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

// The n-th code point of a UTF-8 string.
std::string_view nth_code_point(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (; n > 0 && i < s.size(); --n) i += utf8_len(static_cast<unsigned char>(s[i]));
    if (i >= s.size()) return {};
    return s.substr(i, std::min(utf8_len(static_cast<unsigned char>(s[i])), s.size() - i));
}

// One pass over one input. It holds only a view of the text, which must outlive the converter, and
// run() moves the result out, so an instance serves for a single run.
class Converter {
public:
    Converter(std::string_view in, Mode mode) : in_(in), mode_(mode) {}

    RichText run() {
        if (mode_ == Mode::math_only) {
            math_only();
        } else {
            // The outermost level is not inside a brace, so a stray closing brace is skipped there
            // and does not end the conversion.
            group(false);
        }
        return std::move(out_);
    }

private:
    // Whitespace collapses to one blank between pieces of text, none at the
    // ends.
    void flush_space() {
        // With no text written yet the blank is dropped, which removes leading whitespace.
        if (pending_space_ && !out_.text.empty()) out_.text.push_back(' ');
        pending_space_ = false;
    }
    void emit(std::string_view s) {
        flush_space();
        out_.text.append(s);
    }

    std::size_t open_span(Kind kind) {
        // The blank must be written before the start is recorded, or it would fall inside the
        // span: "a {\em b}" gives "a b" with italic over bytes 2 to 3, end excluded.
        flush_space();
        // The end stays 0 until close_span() sets it. Outer spans are stored before the spans
        // nested in them, and the returned index stays right while nested ones are added behind
        // it.
        out_.spans.push_back({std::uint32_t(out_.text.size()), 0, kind});
        return out_.spans.size() - 1;
    }
    void close_span(std::size_t index) {
        const auto end = std::uint32_t(out_.text.size());
        if (out_.spans[index].start == end) {
            // Nothing inside: any span after it is empty as well.
            out_.spans.erase(out_.spans.begin() + std::ptrdiff_t(index), out_.spans.end());
            return;
        }
        out_.spans[index].end = end;
    }

    void math_only() {
        while (i_ < in_.size()) {
            const char c = in_[i_];
            // An escaped dollar must be tested before the plain one, or it could open math. Other
            // commands, braces and whitespace are copied byte for byte in this mode.
            if (c == '\\' && i_ + 1 < in_.size() && in_[i_ + 1] == '$') {
                out_.text.push_back('$');
                i_ += 2;
            } else if (c == '$' && math('$')) {
            } else {
                // Also reached for a dollar that never closes: math() has then left the cursor
                // alone, and the dollar stays as text. When math() succeeds it has already moved
                // the cursor, so its branch is empty.
                out_.text.push_back(c);
                ++i_;
            }
        }
    }

    // Reads math from the opening delimiter at i_; false (nothing read) when
    // it never closes.
    bool math(char delim) {
        // The cursor stands on the dollar, or on the parenthesis of \( when delim is ')'. The scan
        // uses its own index, so a failure leaves the cursor untouched.
        const std::size_t open = i_;
        std::size_t j = i_ + 1;
        if (delim == '$' && j < in_.size() && in_[j] == '$') ++j;  // $$…$$
        const std::size_t body = j;
        int depth = 0;
        for (; j < in_.size(); ++j) {
            const char c = in_[j];
            if (c == '\\') {
                if (delim == ')' && j + 1 < in_.size() && in_[j + 1] == ')' && depth == 0) break;
                // Steps over the escaped character, so that \$ does not close the math and \} does
                // not change the depth.
                ++j;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}') {
                // This brace closes a group opened before the math, so the dollar cannot pair up
                // beyond it: in "{$5}" it stays a literal dollar.
                if (depth == 0) return false;
                --depth;
            } else if (c == '$' && delim == '$' && depth == 0) {
                break;
            }
        }
        // An input ending in a backslash leaves the index one past the size, hence >= and not ==.
        if (j >= in_.size()) return false;
        const std::string_view src = in_.substr(body, j - body);
        std::size_t after = j + 1;
        if (delim == ')') {
            // The scan stopped on the backslash of \), so two characters are skipped.
            after = j + 2;
        } else if (body - open == 2 && after < in_.size() && in_[after] == '$') {
            // Opened with two dollars, so the second closing one is taken too. For "$$x$$" the
            // body starts at 2, the scan stops at 3 and the cursor ends at 5.
            ++after;
        }
        i_ = after;
        if (src.empty()) return true;
        const std::size_t span = open_span(Kind::math);
        // The TeX source goes in unconverted and without its delimiters, so $x^2$ yields "x^2"
        // under a math span.
        out_.text.append(src);
        close_span(span);
        return true;
    }

    // Reads up to the closing brace of the current group (or the end).
    void group(bool inner) {
        while (i_ < in_.size()) {
            const char c = in_[i_];
            switch (c) {
                case '}':
                    ++i_;
                    // The brace is consumed before returning, which callers rely on. If the input
                    // ends first, the loop simply runs out and the group counts as closed.
                    if (inner) return;
                    break;
                case '{':
                    ++i_;
                    brace_group();
                    break;
                case '\\':
                    command();
                    break;
                case '$':
                    if (!math('$')) {
                        emit("$");
                        ++i_;
                    }
                    break;
                case '~':
                    emit("\u00A0");
                    ++i_;
                    break;
                case '-':
                    // The longest run is tested first; otherwise "---" would become an en dash and
                    // a hyphen.
                    if (in_.substr(i_, 3) == "---") {
                        emit("—");
                        i_ += 3;
                    } else if (in_.substr(i_, 2) == "--") {
                        emit("–");
                        i_ += 2;
                    } else {
                        emit("-");
                        ++i_;
                    }
                    break;
                case '`':
                    if (in_.substr(i_, 2) == "``") {
                        emit("“");
                        i_ += 2;
                    } else {
                        emit("‘");
                        ++i_;
                    }
                    break;
                case '\'':
                    if (in_.substr(i_, 2) == "''") {
                        emit("”");
                        i_ += 2;
                    } else {
                        // A single one stays an ASCII apostrophe, as in "don't", unlike the single
                        // backquote above, which becomes a curly quote.
                        emit("'");
                        ++i_;
                    }
                    break;
                default:
                    if (is_space(c)) {
                        // Only noted here; emit() or open_span() writes it later, so any run of
                        // whitespace gives one blank.
                        pending_space_ = true;
                        ++i_;
                    } else {
                        // The first character is taken unconditionally, so each pass moves
                        // forward.
                        const std::size_t start = i_++;
                        while (i_ < in_.size() && !is_markup_char(in_[i_])) ++i_;
                        emit(in_.substr(start, i_ - start));
                    }
                    break;
            }
        }
    }

    static bool is_markup_char(char c) {
        // Must name each character that has its own case in group(); one left out would be
        // swallowed by a run of plain text. All are ASCII, so a run never splits a UTF-8 sequence.
        return c == '{' || c == '}' || c == '\\' || c == '$' || c == '~' || c == '-' || c == '`' ||
               c == '\'' || is_space(c);
    }

    // After an opening brace: a case-protected group, unless it starts with
    // a command (an accented letter like {\"o} or a font switch like {\em x}).
    void brace_group() {
        if (i_ < in_.size() && in_[i_] == '\\') {
            const std::string_view name = peek_command_name(i_);
            if (auto font = font_switch(name)) {
                // One for the backslash plus the name. The blanks that end the command word are
                // dropped and do not reach the output.
                i_ += 1 + name.size();
                skip_spaces();
                if (*font) {
                    const std::size_t span = open_span(**font);
                    group(true);
                    close_span(span);
                } else {
                    group(true);
                }
                return;
            }
            // No verbatim span here: {\"o} gives a bare ö, while {DNA} gets a verbatim span over
            // its three letters.
            group(true);
            return;
        }
        const std::size_t span = open_span(Kind::verbatim);
        group(true);
        close_span(span);
    }

    // Looks at the name behind the backslash at the given position without moving the cursor. The
    // result is a run of letters or a single other byte, and is empty only when the backslash ends
    // the input.
    std::string_view peek_command_name(std::size_t at) const {
        std::size_t j = at + 1;
        if (j >= in_.size()) return {};
        if (!is_letter(in_[j])) return in_.substr(j, 1);
        const std::size_t start = j;
        while (j < in_.size() && is_letter(in_[j])) ++j;
        return in_.substr(start, j - start);
    }

    void skip_spaces() {
        while (i_ < in_.size() && is_space(in_[i_])) ++i_;
    }

    // The raw text of one argument: a braced group (without its braces) or
    // one character or command.
    std::string_view raw_argument() {
        skip_spaces();
        if (i_ >= in_.size()) return {};
        if (in_[i_] == '{') {
            const std::size_t start = ++i_;
            int depth = 0;
            while (i_ < in_.size()) {
                const char c = in_[i_];
                if (c == '\\') {
                    // Keeps \{ and \} out of the brace count. This may jump past the end of the
                    // input, so the end is clamped below.
                    i_ += 2;
                    continue;
                }
                if (c == '{') ++depth;
                if (c == '}') {
                    if (depth == 0) break;
                    --depth;
                }
                ++i_;
            }
            const std::size_t end = std::min(i_, in_.size());
            if (i_ < in_.size()) ++i_;
            return in_.substr(start, end - start);
        }
        // The brace belongs to the enclosing group and must stay unread, or that group would run
        // on. So {\'} has an empty argument.
        if (in_[i_] == '}') return {};
        const std::size_t start = i_;
        if (in_[i_] == '\\') {
            // An unbraced command is taken by name only: for \'\i the argument is the two
            // characters \i.
            i_ += 1 + std::max<std::size_t>(peek_command_name(i_).size(), 1);
            i_ = std::min(i_, in_.size());
        } else {
            // Takes a whole code point, so a non-ASCII letter is not cut in two.
            i_ += utf8_len(static_cast<unsigned char>(in_[i_]));
            i_ = std::min(i_, in_.size());
        }
        return in_.substr(start, i_ - start);
    }

    // Converts an argument in place, as a group of its own.
    void argument_group() {
        skip_spaces();
        if (i_ < in_.size() && in_[i_] == '{') {
            ++i_;
            group(true);
        } else {
            // Without braces nothing would stop group() after one item, so the item is cut out
            // first and converted on its own.
            const std::string_view raw = raw_argument();
            append_converted(raw);
        }
    }

    void append_converted(std::string_view raw) {
        Converter inner(raw, Mode::full);
        RichText r = inner.run();
        if (r.text.empty()) return;
        flush_space();
        const auto base = std::uint32_t(out_.text.size());
        out_.text += r.text;
        for (RichText::Span s : r.spans) {
            // The inner spans count from the start of their own text and are shifted to where it
            // landed: behind 3 bytes of output, 0 to 1 becomes 3 to 4. The base is taken after the
            // pending blank is written, so that blank is counted.
            s.start += base;
            s.end += base;
            out_.spans.push_back(s);
        }
    }

    void accent(const Accent& a) {
        std::string_view raw = raw_argument();
        // \i and \j under an accent are the dotted letters' bases.
        std::string base;
        // Converting \i would give the dotless ı, which is not ASCII and so could not be found
        // among the bases; \'\i has to give í.
        if (raw == "\\i" || raw == "i") {
            base = "i";
        } else if (raw == "\\j" || raw == "j") {
            base = "j";
        } else {
            // Nested commands are resolved by a separate converter, and only their text is kept,
            // not their spans.
            base = to_plain(raw);
        }
        if (base.empty()) {
            // \'{} alone: the accent itself.
            emit(a.mark);
            return;
        }
        if (base.size() >= 1 && static_cast<unsigned char>(base[0]) < 0x80) {
            // strchr() also finds the terminating zero when asked for a zero byte, so a match on
            // the terminator is ruled out.
            if (const char* at = std::strchr(a.bases, base[0]); at && *at) {
                emit(nth_code_point(a.composed, std::size_t(at - a.bases)));
                // Only the first letter takes the accent: \'{ab} gives "áb".
                emit(std::string_view(base).substr(1));
                return;
            }
        }
        // No precomposed form: the mark follows the first code point, so \'{q} gives q plus U+0301
        // and \t{oo} puts the tie between the two letters.
        const std::size_t first = utf8_len(static_cast<unsigned char>(base[0]));
        emit(std::string_view(base).substr(0, first));
        out_.text.append(a.mark);
        // A cut-off sequence can claim more bytes than there are, and substr() throws when it
        // starts beyond the end.
        out_.text.append(std::string_view(base).substr(std::min(first, base.size())));
    }

    void command() {
        const std::string_view name = peek_command_name(i_);
        i_ += 1 + name.size();
        if (name.empty()) return;  // a lone backslash at the end
        const bool word = is_letter(name[0]);
        // Has to come before the split into words and signs, as accent commands are of both sorts,
        // such as \c and \'.
        if (const Accent* a = find_accent(name)) {
            accent(*a);
            return;
        }
        if (!word) {
            const char c = name[0];
            switch (c) {
                case '&':
                case '%':
                case '$':
                case '#':
                case '_':
                case '{':
                case '}':
                    emit(name);
                    return;
                case ' ':
                case '\\':
                    // Treated like ordinary whitespace, so a forced blank or line break merges
                    // with the blanks around it.
                    pending_space_ = true;
                    return;
                case ',':
                    emit("\u2009");
                    return;
                case '(':
                    --i_;  // back on the parenthesis, read as math opening
                    if (!math(')')) {
                        // On failure the cursor is still on the parenthesis, so it is stepped over
                        // here and written as text.
                        ++i_;
                        emit("(");
                    }
                    return;
                case '-':
                case '/':
                case '@':
                    return;
                default:
                    emit(name);
                    return;
            }
        }
        if (const char* s = find_symbol(name)) {
            // A command word swallows the blanks after it ("\ss e" is "ße");
            // an empty group ends it ("\ss{}e").
            skip_spaces();
            // Blanks behind the braces survive: "\TeX{} is" gives "TeX is", but "\TeX is" gives
            // "TeXis".
            if (in_.substr(i_, 2) == "{}") i_ += 2;
            emit(s);
            return;
        }
        if (auto font = font_command(name)) {
            if (*font) {
                const std::size_t span = open_span(**font);
                // The braces are read here as argument delimiters and not through brace_group(),
                // so \emph{x} gets no verbatim span.
                argument_group();
                close_span(span);
            } else {
                argument_group();
            }
            return;
        }
        if (auto sw = font_switch(name)) {
            skip_spaces();
            if (*sw) {
                const std::size_t span = open_span(**sw);
                group(true);
                close_span(span);
                // group(true) has consumed the brace that also ends the caller's group, so the
                // cursor goes back onto it. In "{a \em b} c" the outer group would otherwise run
                // on into " c".
                --i_;  // the group's closing brace belongs to the caller
                if (i_ < in_.size() && in_[i_] == '}') {
                } else {
                    // The input ended without that brace, so the step back is undone.
                    ++i_;
                }
            }
            return;
        }
        if (name == "url") {
            // Taken raw, so characters such as ~ and -- in an address are not turned into
            // typography.
            emit(raw_argument());
            return;
        }
        if (name == "href") {
            (void)raw_argument();
            // The first argument, the link target, is read and dropped; only the second, the
            // visible text, is converted.
            argument_group();
            return;
        }
        // An unknown command: dropped, its arguments kept as plain text.
        skip_spaces();
        // Takes the groups that follow one another directly: \foo{a}{b} gives "ab". Markup inside
        // them still applies, but the groups themselves get no verbatim span.
        while (i_ < in_.size() && in_[i_] == '{') {
            ++i_;
            group(true);
        }
    }

    std::string_view in_;
    Mode mode_;
    std::size_t i_ = 0;
    // Whitespace seen but not yet written, so that it can be merged, dropped at the start or kept
    // outside a span.
    bool pending_space_ = false;
    RichText out_;
};

}  // namespace

RichText to_rich_text(std::string_view raw, Mode mode) { return Converter(raw, mode).run(); }

// Always converts in full mode and discards the spans. accent() calls it for its argument, so
// nested accents recurse through here with a fresh converter.
std::string to_plain(std::string_view raw) { return Converter(raw, Mode::full).run().text; }

}  // namespace platform_csl::tex
