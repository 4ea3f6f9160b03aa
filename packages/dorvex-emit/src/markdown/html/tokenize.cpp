#include "dorvex_emit/markdown/html/tokenize.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "dorvex_emit/markdown/html/entities.hpp"
#include "markdown/html/tokenize_check.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_emit::markdown::html {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_name_char(char c) { return is_alpha(c) || (c >= '0' && c <= '9') || c == '-'; }
bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
// Elements whose content is text up to their end tag.
bool is_raw_text_element(std::string_view name) {
    return name.size() >= 5 && (name == "style" || name == "script" || name == "textarea");
}
std::size_t align8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

static_assert(sizeof(HtmlToken) == 16);

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Where a tag attempt is at a position. The scan of a tag's attributes is
// determined by its position and state alone, so an attempt that meets a
// (position, state) an earlier attempt passed through ends the same way:
// that earlier attempt failed (a successful one moves the scan past its
// '>'), and so does this one. Marking them keeps "<a <a <a…" and unclosed
// quotes linear.
enum State : std::uint8_t {
    kBetween = 1,
    kAttrName = 2,
    kUnquoted = 4,
    kDoubleQuoted = 8,
    kSingleQuoted = 16
};

class Tokenizer {
public:
    Tokenizer(std::string_view text, HtmlTokens& out, bool marks) : s_(text), out_(out), marks_(marks) {}

    void run() {
        const std::size_t n = s_.size();
        if (n > UINT32_MAX) morla_utils::panic("HTML text too large");
        // Every token but text ends at a '>' (or at the end of the input)
        // and starts at a '<', and text only comes before one of them or
        // at the end: room for that many, never more than twice the tokens
        // made (growing by doubling copied each token up to twenty times).
        std::size_t lt = 0, gt = 0;
        for (const char c : s_) {  // one pass, vectorised
            lt += c == '<';
            gt += c == '>';
        }
        std::vector<HtmlToken>& tokens = out_.tokens;
        const std::size_t room = tokens.size() + 2 * std::min(lt, gt + 1) + 1;
        // Appending to a sequence one tag at a time: grow by doubling.
        if (room > tokens.capacity()) tokens.reserve(std::max(room, 2 * tokens.capacity()));
        std::size_t i = 0;
        while (i < n) {
            const void* lt = std::memchr(s_.data() + i, '<', n - i);
            if (!lt) break;
            i = at_lt(static_cast<std::size_t>(static_cast<const char*>(lt) - s_.data()));
        }
        flush_text(n);
    }

private:
    void push(HtmlToken::Kind kind, std::string_view chars) {
        HtmlToken t;
        t.kind = kind;
        t.data = chars.data();
        t.size = static_cast<std::uint32_t>(chars.size());
        out_.tokens.push_back(t);
    }

    // The text not yet emitted is always one run of the input, from the end
    // of the last token (a '<' that forms no tag stays in it) to `end`.
    void flush_text(std::size_t end) {
        if (end <= text_start_) return;
        push(HtmlToken::Text, decoded(text_start_, end));
    }

    // The input from `from` to `to` with its references decoded: a view of
    // the input where there are none.
    std::string_view decoded(std::size_t from, std::size_t to) {
        const std::string_view v = s_.substr(from, to - from);
        if (!std::memchr(v.data(), '&', v.size())) return v;
        scratch_.clear();
        decode_entities_into(v, scratch_);
        return scratch_ == v ? v : out_.arena.keep(scratch_);
    }

    // The same in lower case (ASCII).
    std::string_view lowered(std::size_t from, std::size_t to) {
        const std::string_view v = s_.substr(from, to - from);
        if (std::none_of(v.begin(), v.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return v;
        scratch_.clear();
        for (char c : v) scratch_ += lower(c);
        return out_.arena.keep(scratch_);
    }

    // Emits the pending text, then an Other token; the text goes on at `next`.
    std::size_t other(std::size_t p, std::size_t next) {
        flush_text(p);
        push(HtmlToken::Other, {});
        text_start_ = next;
        return next;
    }

    // The '<' stays text; the scan goes on after it.
    static std::size_t as_text(std::size_t p) { return p + 1; }

    // At a '<': the position to go on from.
    std::size_t at_lt(std::size_t p) {
        const std::size_t n = s_.size();
        if (n - p >= 4 && s_[p + 1] == '!' && s_[p + 2] == '-' && s_[p + 3] == '-') {
            const std::size_t end = s_.find("-->", p + 4);
            return other(p, end == std::string_view::npos ? n : end + 3);
        }
        if (p + 1 < n && (s_[p + 1] == '!' || s_[p + 1] == '?')) {
            const std::size_t end = s_.find('>', p + 2);
            return other(p, end == std::string_view::npos ? n : end + 1);
        }
        const bool end_tag = p + 1 < n && s_[p + 1] == '/';
        std::size_t i = p + (end_tag ? 2 : 1);
        if (i >= n || !is_alpha(s_[i])) return as_text(p);
        const std::size_t name_start = i;
        while (i < n && is_name_char(s_[i])) ++i;
        const std::size_t after = attributes<false>(i, nullptr);
        if (after == std::string_view::npos) return as_text(p);
        HtmlToken tag;
        tag.kind = end_tag ? HtmlToken::EndTag : HtmlToken::StartTag;
        const std::string_view name = lowered(name_start, i);
        tag.data = name.data();
        tag.size = static_cast<std::uint32_t>(name.size());
        if (!end_tag && after != i + 1) attributes<true>(i, &tag);  // not for a bare "<name>"
        flush_text(p);
        const bool raw = !end_tag && !tag.self_closing && is_raw_text_element(tag.name());
        out_.tokens.push_back(tag);
        text_start_ = raw ? raw_text(after, tag.name()) : after;
        return text_start_;
    }

    bool visit(std::size_t pos, State st) {
        if (!marks_) return true;
        if (seen_.empty()) seen_.assign(s_.size() + 1, 0);
        if (seen_[pos] & st) return false;
        seen_[pos] |= st;
        return true;
    }

    // Reads attributes from `i` to the tag's '>'; the position after it, or
    // npos when the input ends first or a quote is not closed. A first run
    // only finds the end (and marks its path); the attributes are built
    // only for a tag that ends, so a failed attempt allocates nothing.
    template <bool Build>
    std::size_t attributes(std::size_t i, HtmlToken* tag) {
        const std::size_t n = s_.size();
        auto visit_at = [&](std::size_t pos, State st) { return Build || visit(pos, st); };
        while (true) {
            while (i < n && is_space(s_[i])) {
                if (!visit_at(i, kBetween)) return std::string_view::npos;
                ++i;
            }
            if (i >= n || !visit_at(i, kBetween)) return std::string_view::npos;
            const char c = s_[i];
            if (c == '>') return finish<Build>(tag, i + 1);
            if (c == '/') {
                if (i + 1 < n && s_[i + 1] == '>') {
                    if constexpr (Build) tag->self_closing = true;
                    return finish<Build>(tag, i + 2);
                }
                ++i;
                continue;
            }
            const std::size_t name_start = i;
            while (i < n && !is_space(s_[i]) && s_[i] != '/' && s_[i] != '=' && s_[i] != '>') {
                if (!visit_at(i, kAttrName)) return std::string_view::npos;
                ++i;
            }
            const std::size_t name_end = i;
            std::size_t start = i, end = i;
            bool has_value = false;
            if (i < n && s_[i] == '=') {
                ++i;
                has_value = true;
                start = i;
                if (i < n && (s_[i] == '"' || s_[i] == '\'')) {
                    const char q = s_[i];
                    const State st = q == '"' ? kDoubleQuoted : kSingleQuoted;
                    start = ++i;
                    if constexpr (Build) {
                        i = s_.find(q, i);
                    } else {
                        while (i < n && s_[i] != q) {
                            if (!visit(i, st)) return std::string_view::npos;
                            ++i;
                        }
                        if (i >= n) return std::string_view::npos;
                    }
                    end = i++;
                } else {
                    while (i < n && !is_space(s_[i]) && s_[i] != '>') {
                        if (!visit_at(i, kUnquoted)) return std::string_view::npos;
                        ++i;
                    }
                    end = i;
                }
            }
            if constexpr (Build) {
                if (name_end > name_start) {
                    HtmlAttribute attr;
                    attr.name = lowered(name_start, name_end);
                    if (has_value) attr.value = decoded(start, end);
                    attrs_.push_back(attr);
                }
            }
        }
    }

    // The tag's attributes move to the arena once the tag ends.
    template <bool Build>
    std::size_t finish(HtmlToken* tag, std::size_t next) {
        if constexpr (Build) {
            if (!attrs_.empty()) {
                tag->data = out_.arena.keep_tag(tag->name(), attrs_);
                tag->has_attributes = true;
                attrs_.clear();
            }
        }
        return next;
    }

    // After <style>, <script> or <textarea>: everything up to "</name"
    // (ASCII case ignored) is one raw text.
    std::size_t raw_text(std::size_t i, std::string_view name) {
        const std::size_t n = s_.size();
        std::size_t k = i;
        while (true) {
            k = s_.find("</", k);
            if (k == std::string_view::npos || n - k - 2 < name.size()) {
                k = std::string_view::npos;
                break;
            }
            bool same = true;
            for (std::size_t j = 0; j < name.size() && same; ++j) same = lower(s_[k + 2 + j]) == name[j];
            if (same) break;
            k += 2;
        }
        const std::size_t end = k == std::string_view::npos ? n : k;
        if (end > i) push(HtmlToken::Text, s_.substr(i, end - i));
        if (k == std::string_view::npos) return n;
        push(HtmlToken::EndTag, name);
        const std::size_t gt = s_.find('>', k + 2 + name.size());
        return gt == std::string_view::npos ? n : gt + 1;
    }

    std::string_view s_;
    HtmlTokens& out_;
    std::size_t text_start_ = 0;
    std::vector<std::uint8_t> seen_;
    std::vector<HtmlAttribute> attrs_;
    std::string scratch_;
    bool marks_;
};

}  // namespace

std::span<const HtmlAttribute> HtmlToken::attributes() const {
    if (!has_attributes) return {};
    const char* list = data + align8(size);
    std::uint64_t count;
    std::memcpy(&count, list, sizeof count);
    return {std::launder(reinterpret_cast<const HtmlAttribute*>(list + 8)), count};
}

bool operator==(const HtmlToken& a, const HtmlToken& b) {
    const auto la = a.attributes(), lb = b.attributes();
    return a.kind == b.kind && a.self_closing == b.self_closing && a.chars() == b.chars() &&
           std::equal(la.begin(), la.end(), lb.begin(), lb.end());
}

std::string_view HtmlArena::keep(std::string_view s) {
    if (s.empty()) return {};
    char* p = static_cast<char*>(take(s.size(), 1));
    std::memcpy(p, s.data(), s.size());
    return {p, s.size()};
}

const char* HtmlArena::keep_tag(std::string_view name, std::span<const HtmlAttribute> list) {
    static_assert(alignof(HtmlAttribute) <= 8);
    auto* p = static_cast<char*>(take(align8(name.size()) + 8 + list.size_bytes(), 8));
    std::memcpy(p, name.data(), name.size());
    char* at = p + align8(name.size());
    const std::uint64_t count = list.size();
    std::memcpy(at, &count, sizeof count);
    std::uninitialized_copy(list.begin(), list.end(), reinterpret_cast<HtmlAttribute*>(at + 8));
    return p;
}

void* HtmlArena::take(std::size_t size, std::size_t align) {
    const std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
    if (left_ < size || left_ - size < pad) {
        // Blocks double from 4 KiB to 1 MiB; a larger request gets its own.
        last_block_ = std::max(size, std::clamp<std::size_t>(2 * last_block_, 4096, 1 << 20));
        blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(last_block_));
        next_ = blocks_.back().get();  // aligned for any type
        left_ = last_block_;
        return take(size, align);
    }
    void* p = next_ + pad;
    next_ += pad + size;
    left_ -= pad + size;
    return p;
}

HtmlTokens html_tokenize(std::string_view text) {
    HtmlTokens out;
    html_tokenize(text, out);
    return out;
}

void html_tokenize(std::string_view text, HtmlTokens& out) { Tokenizer(text, out, true).run(); }

HtmlTokens html_tokenize_rescanning(std::string_view text) {
    HtmlTokens out;
    Tokenizer(text, out, false).run();
    return out;
}

}  // namespace dorvex_emit::markdown::html
