// The JSON reader of the data views and the display of scalars. The tree is
// built from the pull reader's events on an explicit stack, so no input
// recurses; nesting stops at 512 non-empty containers.
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/data.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "dorvex_text/json/events.hpp"
#include "dorvex_text/json/unescape.hpp"
#include "morla_utils/ascii.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit::formats::data {

namespace ev = dorvex_text::json::events;
using morla_utils::panic;

namespace {

// A string token's text: the slice inside its quotes, or the unescaped copy
// in the store when it has a backslash.
std::string_view string_text(std::string_view raw, TextStore& store) {
    // The unescaped copy is returned as a view into the store, so the store must outlive the tree
    // and keep its strings in place as more are added. Text without a backslash is a view into the
    // input, which must outlive the tree as well.
    const std::string_view inner = raw.size() >= 2 ? raw.substr(1, raw.size() - 2) : std::string_view{};
    if (inner.find('\\') == std::string_view::npos) return inner;
    store.push_back(dorvex_text::json::unescape::unescape(raw));
    return store.back();
}

bool repeats_a_key(const std::vector<Member>& members) {
    if (members.size() < 2) return false;
    if (members.size() <= 8) {
        for (std::size_t i = 1; i < members.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (members[i].key == members[j].key) return true;
        return false;
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(members.size());
    for (const Member& m : members)
        if (!seen.insert(m.key).second) return true;
    return false;
}

// An open container and, for an object, the key whose value is still being read. The key waits
// here while a nested value is built in frames above it.
struct Frame {
    DataValue value;
    std::string_view key, key_raw;  // the pending key of an object
};

}  // namespace

// Each opening bracket pushes a frame, and each closing one pops it and hands the finished value
// to the frame below, or to the document when none is left. For {"a":[1]} the 1 goes into the
// list, the list into the object under "a", and the object becomes the root. The panics guard what
// the reader's event order promises; bad input arrives as an Error event instead.
morla_utils::Result<JsonDoc, DataProblem> json_check(std::string_view text, TextStore& store) {
    ev::JsonReader reader(text, kMaxJsonDepth);
    std::vector<Frame> stack;
    JsonDoc doc;
    bool have_root = false;
    auto place = [&](DataValue&& value) {
        if (stack.empty()) {
            if (have_root) panic("a valid JSON text holds one value");
            doc.root = std::move(value);
            have_root = true;
            return;
        }
        Frame& top = stack.back();
        if (top.value.is_object()) {
            // Tests the raw token, not the text: the key "" has an empty text, but its raw form is
            // the two quotes.
            if (top.key_raw.empty()) panic("a key precedes each member's value");
            top.value.children.push_back(Member{top.key, top.key_raw, std::move(value)});
            top.key = top.key_raw = {};
        } else {
            top.value.children.push_back(Member{{}, {}, std::move(value)});
        }
    };
    for (;;) {
        const ev::JsonEvent e = ev::next_event(reader);
        switch (e.tag) {
            case ev::EventTag::StartObject:
            case ev::EventTag::StartArray: {
                Frame f;
                f.value.kind =
                    e.tag == ev::EventTag::StartObject ? DataValue::Kind::Object : DataValue::Kind::List;
                stack.push_back(std::move(f));
                break;
            }
            case ev::EventTag::Key: {
                if (stack.empty() || !stack.back().value.is_object())
                    panic("a key precedes each member's value");
                stack.back().key = string_text(e.raw, store);
                stack.back().key_raw = e.raw;
                break;
            }
            case ev::EventTag::Scalar: {
                DataValue v;
                v.kind = DataValue::Kind::Scalar;
                // The cast goes by number, so the two ScalarKind enums must give the reader's
                // kinds the same values.
                v.scalar = static_cast<ScalarKind>(e.kind);
                v.raw = e.raw;
                v.text = e.kind == ev::ScalarKind::String ? string_text(e.raw, store) : e.raw;
                place(std::move(v));
                break;
            }
            case ev::EventTag::EndObject:
            case ev::EventTag::EndArray: {
                if (stack.empty()) panic("the token stream pairs brackets");
                // The value is moved out before the pop destroys its frame, and the pop comes
                // before place(), which must see the parent on top.
                DataValue v = std::move(stack.back().value);
                stack.pop_back();
                // One repeated key anywhere marks the whole document, so later objects needn't be
                // checked once it is set.
                if (v.is_object() && !doc.has_duplicate_keys && repeats_a_key(v.children))
                    doc.has_duplicate_keys = true;
                place(std::move(v));
                break;
            }
            case ev::EventTag::Error:
                if (e.error.code == dorvex_text::json::JsonErrorCode::TooDeep)
                    return morla_utils::err(DataProblem{e.error.line, kJsonTooDeep});
                return morla_utils::err(DataProblem{e.error.line, kJsonSyntax});
            case ev::EventTag::End:
                if (!stack.empty() || !have_root) panic("a valid JSON text holds one value");
                return doc;
        }
    }
}

JsonLines read_json_lines(std::string_view text, TextStore& store) {
    JsonLines out;
    std::uint64_t number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Only a '\r' before a line feed belongs to the line break; it is cut so that it doesn't
        // show up in the text of a bad line.
        if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
        pos = next;
        ++number;
        if (dorvex_core::unicode_text::trim(line).empty()) continue;
        // The line number inside the error is dropped, as it counts from the start of this line
        // and not of the file.
        auto read = json_check(line, store);
        if (read.is_ok()) {
            out.has_duplicate_keys |= read->has_duplicate_keys;
            out.records.push_back(std::move(read->root));
        } else {
            out.bad_lines.push_back(BadLine{number, line});
        }
    }
    return out;
}

// Writes the value on one line, with ", " and ": " as separators: {"a":[1,2]} becomes {"a": [1,
// 2]}. Keys and scalars are copied in their raw form, so escapes and the spelling of numbers stay
// as in the source. The explicit stack keeps deep nesting off the call stack.
std::string compact_json(const DataValue& value) {
    std::string out;
    // Each entry: a container and the index of its next child.
    struct Step {
        const DataValue* value;
        std::size_t next;
    };
    std::vector<Step> work;
    auto open = [&](const DataValue& v) {
        if (v.is_scalar()) {
            out += v.raw;
            return;
        }
        out += v.is_object() ? '{' : '[';
        work.push_back({&v, 0});
    };
    open(value);
    while (!work.empty()) {
        Step& s = work.back();
        const DataValue& v = *s.value;
        if (s.next == v.children.size()) {
            out += v.is_object() ? '}' : ']';
            work.pop_back();
            continue;
        }
        const Member& m = v.children[s.next];
        if (s.next > 0) out += ", ";
        // Advanced before the child is opened, so that the container goes on with the next child
        // when it is on top again.
        ++s.next;
        if (v.is_object()) {
            out += m.key_raw;
            out += ": ";
        }
        open(m.value);  // may grow `work`: `s` is not used after this
    }
    return out;
}

bool looks_like_url(std::string_view text) {
    if (text.size() < 9 || text.size() > 8'000) return false;
    if (!morla_utils::ascii_iequals(text.substr(0, 7), "http://") &&
        !morla_utils::ascii_iequals(text.substr(0, 8), "https://"))
        return false;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            // The ASCII white space is within the controls and the space.
            if (b <= 0x20 || b == 0x7F) return false;
            ++i;
            continue;
        }
        std::size_t len = 1;
        const char32_t c = morla_utils::utf8::decode(text, i, len);
        // Refuses the controls U+0080 to U+009F and white space beyond ASCII, such as U+00A0. One
        // such character anywhere means the text is not shown as a link.
        if (c <= 0x9F || dorvex_core::unicode_text::is_white_space(c)) return false;
        i += len;
    }
    return true;
}

// Returns `text` itself and leaves `out` alone when nothing needs replacing. Otherwise the result
// is a view of `out`, which must then live as long as the view. Line feeds are kept in both cases.
std::string_view visible_text(std::string_view text, std::string& out) {
    auto needs = [](unsigned char b, std::string_view rest) {
        if (b == '\n') return false;
        if (b < 0x20 || b == 0x7F) return true;
        // U+0080..U+009F are C2 80..C2 9F.
        return b == 0xC2 && rest.size() > 1 && static_cast<unsigned char>(rest[1]) >= 0x80 &&
               static_cast<unsigned char>(rest[1]) <= 0x9F;
    };
    std::size_t first = 0;
    while (first < text.size() && !needs(static_cast<unsigned char>(text[first]), text.substr(first)))
        ++first;
    if (first == text.size()) return text;
    out.clear();
    out.reserve(text.size() + 16);
    out.append(text.substr(0, first));
    for (std::size_t i = first; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == '\t') {
            out += "    ";
            ++i;
        } else if (b == '\n') {
            out += '\n';
            ++i;
        } else if (b < 0x20) {
            // U+2400 to U+241F picture the controls in the same order, so ESC (0x1B) becomes
            // U+241B. The tab is handled earlier, as it turns into four spaces.
            morla_utils::utf8::append(out, 0x2400 + b);
            ++i;
        } else if (b == 0x7F) {
            morla_utils::utf8::append(out, 0x2421);
            ++i;
        } else if (needs(b, text.substr(i))) {
            morla_utils::utf8::append(out, 0xFFFD);
            // Both bytes of the control are skipped, or a lone continuation byte would be left in
            // the output.
            i += 2;
        } else {
            out += static_cast<char>(b);
            ++i;
        }
    }
    return out;
}

// A container is shown as its bare brackets without a look at its children, so callers must lay
// out one that has children themselves.
Display scalar_display(const DataValue& value) {
    Display d;
    if (value.is_object()) {
        d.look = Look::Empty;
        d.borrowed = "{}";
        return d;
    }
    if (value.is_list()) {
        d.look = Look::Empty;
        d.borrowed = "[]";
        return d;
    }
    switch (value.scalar) {
        case ScalarKind::String:
        case ScalarKind::XmlText:
            if (value.text.empty() && value.scalar == ScalarKind::String) {
                d.look = Look::Empty;
                d.borrowed = "\"\"";
            } else if (looks_like_url(value.text)) {
                // No pass through visible_text is needed, since looks_like_url has already refused
                // control characters.
                d.look = Look::Link;
                d.borrowed = value.text;
            } else {
                const std::string_view shown = visible_text(value.text, d.owned);
                // Comparing the pointers tells whether visible_text made a copy in d.owned or gave
                // the input back.
                d.owns = shown.data() != value.text.data();
                d.borrowed = value.text;
            }
            return d;
        case ScalarKind::Bool:
        case ScalarKind::Null:
            d.look = Look::Lit;
            d.borrowed = value.text;
            return d;
        default:
            d.borrowed = value.text;
            return d;
    }
}

// The plain text and the markup get the same shown text. `text` may point into `d`, so `d` has to
// live until the end.
void write_scalar(mrl::Fragment& out, const DataValue& value, ViewCtx& ctx) {
    const Display d = scalar_display(value);
    const std::string_view text = d.text();
    ctx.plain_text += text;
    switch (d.look) {
        case Look::Plain:
            mrl::write_text(out, text);
            break;
        case Look::Lit:
            out.text += "#dvx-data-lit(";
            mrl::append_str_literal(out.text, text);
            out.text += ')';
            break;
        case Look::Empty:
            out.text += "#dvx-data-muted(";
            mrl::append_str_literal(out.text, text);
            out.text += ')';
            break;
        case Look::Link:
            // The address is written twice: as a string literal for the target and as escaped text
            // for what the reader sees.
            out.text += "#link(";
            mrl::append_str_literal(out.text, text);
            out.text += ")[";
            mrl::write_text(out, text);
            out.text += ']';
            break;
    }
}

}  // namespace dorvex_emit::formats::data
