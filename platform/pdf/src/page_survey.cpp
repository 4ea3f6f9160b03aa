// A page of the drawing copy surveyed from its own bytes: a small reader of
// the objects the writer writes, which answers "no" to anything it does
// not know.
#include "page_survey.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

namespace platform_pdf::preview {

namespace {

// A page's content past this is not read: it is drawn in colour.
constexpr std::size_t kContentLimit = std::size_t{64} << 20;
// Page trees nest no deeper than this.
constexpr int kTreeDepth = 32;

// NUL counts as white space here, as PDF syntax has it. This test and is_delimiter together decide
// where a name, a number or a word ends.
bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool is_delimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// String stands for both the literal `(...)` and the hexadecimal `<...>` form, and its contents
// are not kept. End is the end of the input; Bad is a byte or an unclosed string that the reader
// cannot place, and callers give up on it.
struct Token {
    enum Kind : std::uint8_t {
        End,
        Number,
        Name,
        String,
        ArrayOpen,
        ArrayClose,
        DictOpen,
        DictClose,
        Word,
        Bad
    };
    Kind kind = End;
    std::string_view text;  // a name without its slash; a number or word as written
};

// Splits bytes into tokens without copying: a token's text is a view into the given bytes, which
// must outlive it. To look ahead, callers save pos(), call next() and seek() back; start() keeps
// pointing at the token read last until next() runs again.
class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}

    Token next() {
        // Loops because a comment may be followed by more white space or another comment; a token
        // starts once neither is left.
        for (;;) {
            while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
            if (pos_ >= s_.size()) return {Token::End, {}};
            if (s_[pos_] != '%') break;
            while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
        }
        const std::size_t from = pos_;
        start_ = from;
        const char c = s_[pos_++];
        switch (c) {
            case '[':
                return {Token::ArrayOpen, {}};
            case ']':
                return {Token::ArrayClose, {}};
            case '(': {
                // Parentheses nest inside a string, so `(a(b)c)` is one token and ends at the
                // second `)`.
                int depth = 1;
                while (pos_ < s_.size() && depth > 0) {
                    const char d = s_[pos_++];
                    if (d == '\\') {
                        // The byte after a backslash is skipped unseen, so `\)` does not close the
                        // string. An octal escape needs no more than that, since its remaining
                        // digits are ordinary bytes.
                        ++pos_;
                    } else if (d == '(') {
                        ++depth;
                    } else if (d == ')') {
                        --depth;
                    }
                }
                return depth == 0 ? Token{Token::String, {}} : Token{Token::Bad, {}};
            }
            case '<':
                if (pos_ < s_.size() && s_[pos_] == '<') {
                    ++pos_;
                    return {Token::DictOpen, {}};
                }
                pos_ = s_.find('>', pos_);
                if (pos_ == std::string_view::npos) return {Token::Bad, {}};
                ++pos_;
                return {Token::String, {}};
            case '>':
                if (pos_ < s_.size() && s_[pos_] == '>') {
                    ++pos_;
                    return {Token::DictClose, {}};
                }
                return {Token::Bad, {}};
            case '/': {
                while (pos_ < s_.size() && !is_space(s_[pos_]) && !is_delimiter(s_[pos_])) ++pos_;
                // Escapes are left as written: `/A#20B` gives `A#20B`, and comparisons with names
                // go by that spelling. A lone slash gives an empty name.
                return {Token::Name, s_.substr(from + 1, pos_ - from - 1)};
            }
            case ')':
            case '{':
            case '}':
                return {Token::Bad, {}};
            default:
                break;
        }
        while (pos_ < s_.size() && !is_space(s_[pos_]) && !is_delimiter(s_[pos_])) ++pos_;
        const std::string_view text = s_.substr(from, pos_ - from);
        // The first byte alone decides, so `1x` is a Number as well. Code that needs the value
        // checks the full text itself, in whole() or keeps_vertical().
        const bool number = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        return {number ? Token::Number : Token::Word, text};
    }

    std::size_t pos() const { return pos_; }
    // Where the last token began.
    std::size_t start() const { return start_; }
    void seek(std::size_t pos) { pos_ = pos; }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t start_ = 0;
};

// Decimal digits alone are taken: `+5`, `1.0`, `12 0 R` and the empty text give none. The limit of
// 18 digits keeps the sum below 10^18, which 64 bits hold without overflow.
std::optional<std::size_t> whole(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::size_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::size_t>(c - '0');
    }
    return v;
}

// One value of an object: a dictionary's entries as (key, value's text),
// a reference's number, or the text of anything else.
struct Value {
    // Other covers strings and the words true, false and null.
    enum Kind : std::uint8_t { Other, Ref, Name, Number, Dict, Array };
    Kind kind = Other;
    // Unlike a token's text, a name keeps its slash here, so types are compared with `/Page` while
    // dictionary keys are compared without one. A reference's text is all of `12 0 R`.
    std::string_view text;  // the whole value as written
    std::size_t ref = 0;
};

// Reads one value from `lexer`; none when it is malformed or nests past
// `depth`.
std::optional<Value> read_value(std::string_view s, Lexer& lexer, int depth = 0) {
    // Bounds the recursion on nested arrays and dictionaries. The failure passes up through each
    // level, so the outermost value is refused too.
    if (depth > kTreeDepth) return std::nullopt;
    const Token t = lexer.next();
    // Taken before anything else is read, because the look-ahead for references and the reading of
    // members both move lexer.start().
    const std::size_t start = lexer.start();
    Value v;
    switch (t.kind) {
        case Token::Number: {
            // `N G R` or a number.
            const std::size_t after = lexer.pos();
            // A number is a reference only if a number and the word R follow. In `12 0 R` all
            // three tokens are consumed and ref is 12; in `[0 612 792]` the 0 is followed by 612
            // and 792, so the lexer returns to just after the 0 and the others are read as values
            // of their own.
            const Token g = lexer.next();
            const Token r = lexer.next();
            if (g.kind == Token::Number && r.kind == Token::Word && r.text == "R") {
                const std::optional<std::size_t> num = whole(t.text);
                if (!num) return std::nullopt;
                v.kind = Value::Ref;
                v.ref = *num;
            } else {
                lexer.seek(after);
                v.kind = Value::Number;
            }
            break;
        }
        case Token::Name:
            v.kind = Value::Name;
            break;
        case Token::String:
            break;
        case Token::Word:
            // Another word in a value's place, such as `endobj`, means the object is malformed.
            if (t.text != "true" && t.text != "false" && t.text != "null") return std::nullopt;
            break;
        case Token::ArrayOpen:
        case Token::DictOpen: {
            const Token::Kind close = t.kind == Token::ArrayOpen ? Token::ArrayClose : Token::DictClose;
            v.kind = t.kind == Token::ArrayOpen ? Value::Array : Value::Dict;
            for (;;) {
                // The closing bracket has to be seen before a member is read, so one token is
                // peeked at and given back if it is not the closer. Members are checked one by one
                // without pairing keys and values; entries() does the pairing. A closer of the
                // wrong kind fails in the nested read.
                const std::size_t at = lexer.pos();
                const Token peek = lexer.next();
                if (peek.kind == close) break;
                if (peek.kind == Token::End || peek.kind == Token::Bad) return std::nullopt;
                lexer.seek(at);
                if (!read_value(s, lexer, depth + 1)) return std::nullopt;
            }
            break;
        }
        default:
            return std::nullopt;
    }
    v.text = s.substr(start, lexer.pos() - start);
    return v;
}

// A dictionary's entries, in order; none when `text` is not one.
std::optional<std::vector<std::pair<std::string_view, Value>>> entries(std::string_view text) {
    // Splits one level: a nested dictionary stays as text in its Value until it is passed here in
    // turn. Keys and values are views into `text`, not into the returned vector, so they stay
    // valid as long as the bytes behind `text` do.
    Lexer lexer(text);
    if (lexer.next().kind != Token::DictOpen) return std::nullopt;
    std::vector<std::pair<std::string_view, Value>> out;
    for (;;) {
        const Token key = lexer.next();
        if (key.kind == Token::DictClose) return out;
        if (key.kind != Token::Name) return std::nullopt;
        std::optional<Value> value = read_value(text, lexer);
        if (!value) return std::nullopt;
        out.emplace_back(key.text, *value);
    }
}

// The first entry wins if a key occurs twice. The pointer leads into `dict` and must not outlive
// it.
const Value* find(const std::vector<std::pair<std::string_view, Value>>& dict, std::string_view key) {
    for (const auto& [k, v] : dict)
        if (k == key) return &v;
    return nullptr;
}

// The copy's objects, found through the cross-reference stream it ends with.
class Objects {
public:
    // Follows the file's tail to the cross-reference stream and accepts a single layout of it;
    // with anything else there are no objects at all. The result holds views into `file`, which
    // must therefore outlive it.
    static std::optional<Objects> of(std::string_view file) {
        Objects o;
        o.file_ = file;
        const std::size_t mark = file.rfind("\nstartxref\n");
        // The marker is 11 bytes long, and the offset's digits stand between it and the next line
        // end. It must lie within the last 64 bytes, and the offset must point before it.
        if (mark == std::string_view::npos || file.size() - mark > 64) return std::nullopt;
        std::size_t end = file.find('\n', mark + 11);
        if (end == std::string_view::npos) return std::nullopt;
        const std::optional<std::size_t> at = whole(file.substr(mark + 11, end - mark - 11));
        if (!at || *at >= mark) return std::nullopt;
        const std::optional<std::string_view> body = o.body_at(*at);
        const std::optional<StreamObject> xref = body ? stream_object(*body) : std::nullopt;
        if (!xref) return std::nullopt;
        const Value* type = find(xref->dict, "Type");
        const Value* w = find(xref->dict, "W");
        const Value* size = find(xref->dict, "Size");
        const Value* root = find(xref->dict, "Root");
        // `[1 8 2]` means entries of 1 + 8 + 2 = 11 bytes, and it is compared as text, so other
        // spacing is refused. Without a Filter the entries can be read straight from the file's
        // bytes; without an Index the numbering starts at 0, so object N's entry begins at byte 11
        // * N.
        if (!type || type->text != "/XRef" || !w || w->text != "[1 8 2]" || !size || !root ||
            root->kind != Value::Ref || find(xref->dict, "Filter") || find(xref->dict, "Index"))
            return std::nullopt;
        const std::optional<std::size_t> count = whole(size->text);
        // The entries must all be present: 110 bytes of data hold 10, so a Size of 11 is refused.
        // Dividing the length, rather than multiplying the count, cannot overflow.
        if (!count || *count > xref->data.size() / 11) return std::nullopt;
        o.root_ = root->ref;
        o.entries_ = xref->data.substr(0, *count * 11);
        return o;
    }

    std::size_t root() const { return root_; }

    // Object `num`'s body, after `N 0 obj`, up to its `endobj` (a stream's,
    // to the end of the file).
    std::optional<std::string_view> body(std::size_t num) const {
        if (num == 0 || num >= entries_.size() / 11) return std::nullopt;
        const std::string_view e = entries_.substr(num * 11, 11);
        // Type 1 is an object lying in the file by itself. Free entries (type 0) and objects
        // packed in an object stream (type 2) are not read.
        if (e[0] != 1) return std::nullopt;
        std::uint64_t offset = 0;
        // The offset is big-endian: final bytes 01 2C give 1 * 256 + 44 = 300. Each byte goes
        // through uint8_t because a negative char would otherwise set all the higher bits. The
        // last two bytes of the entry are not looked at.
        for (int k = 1; k <= 8; ++k) offset = offset << 8 | static_cast<std::uint8_t>(e[k]);
        if (offset >= file_.size()) return std::nullopt;
        const std::string_view head = file_.substr(offset, 24);
        const std::size_t space = head.find(' ');
        // The object at the offset must carry the number asked for. An unreadable number gives an
        // empty optional, which is unequal to any `num`, so it is refused by the same test.
        if (space == std::string_view::npos || whole(head.substr(0, space)) != num) return std::nullopt;
        return body_at(offset);
    }

    // Object `num` as a dictionary.
    std::optional<std::vector<std::pair<std::string_view, Value>>> dict(std::size_t num) const {
        const std::optional<std::string_view> b = body(num);
        if (!b) return std::nullopt;
        Lexer lexer(*b);
        const std::optional<Value> v = read_value(*b, lexer);
        // For a stream object this is the stream's dictionary, as reading stops after the first
        // value. A body that is itself a reference is not followed.
        if (!v || v->kind != Value::Dict) return std::nullopt;
        return entries(v->text);
    }

    // A dictionary given in place or by reference.
    std::optional<std::vector<std::pair<std::string_view, Value>>> dict(const Value& v) const {
        if (v.kind == Value::Dict) return entries(v.text);
        if (v.kind == Value::Ref) return dict(v.ref);
        return std::nullopt;
    }

    // Stream object `num`'s data, unpacked; none past kContentLimit or with
    // another filter than Flate.
    std::optional<std::string> stream(std::size_t num) const {
        const std::optional<std::string_view> b = body(num);
        const std::optional<StreamObject> object = b ? stream_object(*b) : std::nullopt;
        if (!object) return std::nullopt;
        const Value* filter = find(object->dict, "Filter");
        // Decode parameters may ask for a predictor to be undone, which is not done here. The
        // filter is compared as text, so `[/FlateDecode]` in an array is refused too.
        if (find(object->dict, "DecodeParms") || (filter && filter->text != "/FlateDecode"))
            return std::nullopt;
        if (!filter) return std::string(object->data);
        return inflated(object->data);
    }

private:
    std::optional<std::string_view> body_at(std::size_t at) const {
        // Generation 0 is the one accepted, and its marker must begin within 20 bytes of `at`, or
        // a later object's header would be taken for this one's.
        const std::size_t open = file_.find(" 0 obj", at);
        if (open == std::string_view::npos || open - at > 20) return std::nullopt;
        const std::size_t from = open + 6;
        // A stream's data may hold the word: its length says where it ends.
        const std::size_t stream = file_.find("stream", from);
        const std::size_t end = file_.find("endobj", from);
        if (end == std::string_view::npos) return std::nullopt;
        if (stream != std::string_view::npos && stream < end) return file_.substr(from);
        return file_.substr(from, end - from);
    }

    struct StreamObject {
        std::vector<std::pair<std::string_view, Value>> dict;
        std::string_view data;  // as written, of the dictionary's length
    };

    // A stream object's body (from `body`): its dictionary and its data.
    static std::optional<StreamObject> stream_object(std::string_view body) {
        Lexer lexer(body);
        const std::optional<Value> v = read_value(body, lexer);
        if (!v || v->kind != Value::Dict) return std::nullopt;
        std::optional<std::vector<std::pair<std::string_view, Value>>> dict = entries(v->text);
        const Value* length_value = dict ? find(*dict, "Length") : nullptr;
        // Length must be written in place: the text of a reference such as `12 0 R` has spaces,
        // which whole() refuses.
        const std::optional<std::size_t> length = length_value ? whole(length_value->text) : std::nullopt;
        if (!length) return std::nullopt;
        std::size_t pos = lexer.pos();
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\r' || body[pos] == '\n')) ++pos;
        if (body.substr(pos, 6) != "stream") return std::nullopt;
        pos += 6;
        // The data begins right after the line end, which is CR LF or LF. A CR alone is refused,
        // since it leaves open whether a following LF belongs to the data.
        if (body.substr(pos, 2) == "\r\n") {
            pos += 2;
        } else if (body.substr(pos, 1) == "\n") {
            pos += 1;
        } else {
            return std::nullopt;
        }
        // `pos` is at most body.size() here, so the subtraction cannot wrap.
        if (*length > body.size() - pos) return std::nullopt;
        return StreamObject{std::move(*dict), body.substr(pos, *length)};
    }

    static std::optional<std::string> inflated(std::string_view data) {
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return std::nullopt;
        std::string out;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT32_MAX));
        if (data.size() > UINT32_MAX) {
            // inflateInit has already allocated its state, so this early return has to release it
            // as well. zlib takes the input length as a uInt, hence the bound.
            inflateEnd(&z);
            return std::nullopt;
        }
        int r = Z_OK;
        while (r == Z_OK) {
            const std::size_t had = out.size();
            if (had >= kContentLimit) break;
            // 1000 packed bytes get room for 4064 first; if that fills up, for 8128, and so on up
            // to kContentLimit. After each round the string is cut back to what was really
            // written, so `had` is the true length.
            out.resize(std::min(kContentLimit, std::max<std::size_t>(had * 2, data.size() * 4 + 64)));
            z.next_out = reinterpret_cast<Bytef*>(out.data() + had);
            z.avail_out = static_cast<uInt>(out.size() - had);
            r = inflate(&z, Z_NO_FLUSH);
            out.resize(out.size() - z.avail_out);
        }
        inflateEnd(&z);
        // Truncated or damaged data, or data that reached the limit, leaves the loop with another
        // code. A partial text is not returned, as the survey would then speak for content it had
        // not seen.
        if (r != Z_STREAM_END) return std::nullopt;
        return out;
    }

    std::string_view file_;
    std::size_t root_ = 0;
    std::string_view entries_;  // the cross-reference stream's, 11 bytes each
};

// Page `index`'s dictionary, found down the page tree.
std::optional<std::vector<std::pair<std::string_view, Value>>> page_dict(const Objects& objects,
                                                                         std::size_t index) {
    const auto catalog = objects.dict(objects.root());
    if (!catalog) return std::nullopt;
    const Value* pages = find(*catalog, "Pages");
    if (!pages || pages->kind != Value::Ref) return std::nullopt;
    std::size_t node = pages->ref;
    // The bound also ends the walk when a node is its own descendant.
    for (int depth = 0; depth < kTreeDepth; ++depth) {
        const auto tree = objects.dict(node);
        if (!tree) return std::nullopt;
        const Value* type = find(*tree, "Type");
        const Value* kids = find(*tree, "Kids");
        // Attributes a page would inherit are not looked for.
        if (!type || type->text != "/Pages" || !kids || kids->kind != Value::Array ||
            find(*tree, "Resources") || find(*tree, "Rotate"))
            return std::nullopt;
        Lexer lexer(kids->text);
        lexer.next();  // [
        std::optional<std::size_t> next;
        for (;;) {
            const std::size_t at = lexer.pos();
            if (lexer.next().kind == Token::ArrayClose) return std::nullopt;  // past the last page
            lexer.seek(at);
            const std::optional<Value> kid = read_value(kids->text, lexer);
            if (!kid || kid->kind != Value::Ref) return std::nullopt;
            auto kid_dict = objects.dict(kid->ref);
            if (!kid_dict) return std::nullopt;
            const Value* kid_type = find(*kid_dict, "Type");
            if (!kid_type) return std::nullopt;
            // `index` counts the pages still to skip. With index 5 and kids of Count 3 and 4, the
            // first leaves 2 and the second is entered, where 2 is the position looked for.
            // Subtrees that are passed over are judged by their Count and not opened.
            if (kid_type->text == "/Page") {
                if (index == 0) return kid_dict;
                --index;
                continue;
            }
            const Value* count = find(*kid_dict, "Count");
            const std::optional<std::size_t> n = count ? whole(count->text) : std::nullopt;
            if (kid_type->text != "/Pages" || !n) return std::nullopt;
            if (index < *n) {
                next = kid->ref;
                break;
            }
            index -= *n;
        }
        node = *next;
    }
    return std::nullopt;
}

// A matrix's operands (a b c d e f) keep a glyph's vertical extent its
// own when b is 0: device y then depends on y alone.
bool keeps_vertical(std::string_view b) {
    // strtod needs a terminated string, which a view into the content is not. The whole text must
    // be consumed, and `0`, `0.0` and `-0` all count as zero.
    const std::string copy(b);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && v == 0;
}

// The content's operators surveyed, given that every colour space it
// names is one of `grey_spaces`; `survey` holds what the resources allow.
void survey_content(std::string_view content, const std::vector<std::string_view>& grey_spaces,
                    PageSurvey& survey) {
    // Operators that paint in the current colour, or set what neither
    // answer depends on.
    static constexpr std::string_view kPlain[] = {
        "q",  "Q",  "w",  "J",  "j",  "M",   "d",   "ri",  "i",  "m",  "l",  "c",  "v",
        "y",  "h",  "re", "S",  "s",  "f",   "F",   "f*",  "B",  "B*", "b",  "b*", "n",
        "W",  "W*", "BT", "ET", "Tc", "Tw",  "Tz",  "TL",  "Tf", "Tr", "Ts", "Td", "TD",
        "T*", "Tj", "TJ", "'",  "\"", "BMC", "BDC", "EMC", "MP", "DP"};
    // Operators that set a colour not grey: the page stays upright.
    static constexpr std::string_view kColour[] = {"rg", "RG", "k", "K", "sh", "gs"};
    // In a content stream operands come before their operator, so they are counted by kind until a
    // word arrives and are then judged with it. Answers are lowered and never raised again.
    Lexer lexer(content);
    int nesting = 0;  // within an operand's array or dictionary
    std::size_t numbers = 0, names = 0, others = 0;
    std::string_view last_name;
    std::string_view operands[6];  // the last six numbers' texts
    for (;;) {
        // With both answers lost, the rest of the content cannot change anything.
        if (!survey.grey && !survey.upright) return;
        const Token t = lexer.next();
        switch (t.kind) {
            case Token::End:
                if (nesting != 0) survey = PageSurvey{};
                return;
            case Token::Bad:
                survey = PageSurvey{};
                return;
            case Token::ArrayOpen:
            case Token::DictOpen:
                // An array or dictionary counts as one operand whatever it holds: `[(A) -120 (B)]
                // TJ` has others = 1 and numbers = 0.
                if (nesting == 0) ++others;
                ++nesting;
                continue;
            case Token::ArrayClose:
            case Token::DictClose:
                if (--nesting < 0) {
                    survey = PageSurvey{};
                    return;
                }
                continue;
            case Token::Number:
                if (nesting == 0) {
                    // Shifts the window left by one. After `1 0 0 1 72 700` the slots are a to f
                    // in order, so operands[1] is b; that holds when at least six numbers were
                    // read, which the matrix test requires.
                    std::move(operands + 1, operands + 6, operands);
                    operands[5] = t.text;
                    ++numbers;
                }
                continue;
            case Token::Name:
                if (nesting == 0) ++names, last_name = t.text;
                continue;
            case Token::String:
                if (nesting == 0) ++others;
                continue;
            case Token::Word:
                break;
        }
        // These three words are operands, not operators, and may stand inside arrays and
        // dictionaries. Any other word found there means the content is not understood.
        const bool constant = t.text == "true" || t.text == "false" || t.text == "null";
        if (nesting > 0 || constant) {
            if (!constant) {
                survey = PageSurvey{};
                return;
            }
            if (nesting == 0) ++others;
            continue;
        }
        const std::string_view op = t.text;
        // `0.5 g` keeps the page grey; `1 0 0 scn` has three numbers and `/P1 scn` has a name, so
        // both end it.
        if (op == "g" || op == "G" || op == "sc" || op == "scn" || op == "SC" || op == "SCN") {
            // One number: a grey (any space named is grey); a name: a pattern.
            if (numbers != 1 || names != 0 || others != 0) survey.grey = false;
        } else if (op == "cs" || op == "CS") {
            if (names != 1 || numbers != 0 || others != 0 ||
                (last_name != "DeviceGray" &&
                 std::find(grey_spaces.begin(), grey_spaces.end(), last_name) == grey_spaces.end()))
                survey.grey = false;
        } else if (op == "cm" || op == "Tm") {
            // Checking each matrix alone is enough: the product of two matrices whose b is 0 has b
            // = 0 again. `0 1 -1 0 0 0 cm`, a quarter turn, has b = 1 and ends `upright`.
            if (numbers != 6 || names != 0 || others != 0 || !keeps_vertical(operands[1]))
                survey.upright = false;
        } else if (std::find(std::begin(kColour), std::end(kColour), op) != std::end(kColour)) {
            survey.grey = false;
        } else if (std::find(std::begin(kPlain), std::end(kPlain), op) == std::end(kPlain)) {
            // Do, inline images, Type 3 glyph operators and anything unknown.
            survey = PageSurvey{};
            // Reading on would be meaningless after an inline image, whose raw bytes follow no
            // token rules.
            return;
        }
        // Operands belong to one operator; left uncleared, they would be counted for the next one
        // too.
        numbers = names = others = 0;
    }
}

// Whether every annotation of `annots` is a link drawn with no appearance.
bool only_bare_links(const Objects& objects, const Value& annots) {
    // The array must stand in the page itself; a reference to one is answered with false. An empty
    // array passes.
    if (annots.kind != Value::Array) return false;
    Lexer lexer(annots.text);
    lexer.next();  // [
    for (;;) {
        const std::size_t at = lexer.pos();
        if (lexer.next().kind == Token::ArrayClose) return true;
        lexer.seek(at);
        const std::optional<Value> annot = read_value(annots.text, lexer);
        if (!annot) return false;
        const auto dict = objects.dict(*annot);
        const Value* subtype = dict ? find(*dict, "Subtype") : nullptr;
        if (!subtype || subtype->text != "/Link" || find(*dict, "AP")) return false;
    }
}

}  // namespace

// Runs from the cheap checks to the costly one: file structure, page dictionary, annotations,
// resources, and last the unpacked content. Whatever cannot be read or judged on the way ends in
// the empty answer, so a caller cannot tell a damaged copy from a page with unfamiliar features.
PageSurvey survey_page(std::string_view copy, std::size_t index) {
    const std::optional<Objects> objects = Objects::of(copy);
    if (!objects) return {};
    const auto page = page_dict(*objects, index);
    if (!page) return {};
    const Value* resources = find(*page, "Resources");
    const Value* contents = find(*page, "Contents");
    const Value* annots = find(*page, "Annots");
    if (!resources || !contents || contents->kind != Value::Ref ||
        (annots && !only_bare_links(*objects, *annots)))
        return {};
    // Both answers start as yes, and each later check can only take one away.
    PageSurvey survey{true, true};
    if (find(*page, "Group")) survey.grey = false;
    // A half turn keeps lines of text horizontal, so it passes. The value is compared as text:
    // `360` or `-180` ends `upright` even though the page would look the same.
    if (const Value* rotate = find(*page, "Rotate"); rotate && rotate->text != "0" && rotate->text != "180")
        survey.upright = false;
    const auto res = objects->dict(*resources);
    if (!res) return {};
    // The names are views into `copy`, so they remain valid after each `sub` they were read from
    // is gone.
    std::vector<std::string_view> grey_spaces;
    for (const auto& [key, value] : *res) {
        if (key == "ProcSet") continue;
        if (key == "Shading") {
            survey.grey = false;
            continue;
        }
        if (key != "Font" && key != "ColorSpace") return {};  // forms, patterns and states may hold text
        const auto sub = objects->dict(value);
        if (!sub) return {};
        if (key == "Font") {
            // A composite font's glyphs are outlines, painted in the text's colour.
            for (const auto& [name, font] : *sub) {
                // A simple font, Type 3 among them, ends the survey: Type 3 glyphs are content
                // streams of their own, with operators this reader would not see.
                if (font.kind != Value::Ref) return {};
                const auto f = objects->dict(font.ref);
                const Value* subtype = f ? find(*f, "Subtype") : nullptr;
                if (!subtype || subtype->text != "/Type0") return {};
            }
            continue;
        }
        for (const auto& [name, space] : *sub) {
            // The space may be given in place or as an object. If the object cannot be read,
            // `text` remains the reference itself, whose first token is a number, so it does not
            // count as grey.
            std::optional<std::string_view> body;
            if (space.kind == Value::Ref) body = objects->body(space.ref);
            const std::string_view text = body ? *body : space.text;
            Lexer lexer(text);
            const Token t = lexer.next();
            // A space that is not plain DeviceGray is left off the list and not refused: it costs
            // the page its grey only if the content selects it with `cs` or `CS`.
            if (t.kind == Token::Name && t.text == "DeviceGray" && lexer.next().kind == Token::End)
                grey_spaces.push_back(name);
        }
    }
    const std::optional<std::string> content = objects->stream(contents->ref);
    if (!content) return {};
    survey_content(*content, grey_spaces, survey);
    return survey;
}

}  // namespace platform_pdf::preview
