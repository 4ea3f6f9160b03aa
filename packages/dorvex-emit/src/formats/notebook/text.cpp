// The small rules every writer of notebook outputs shares.
#include <cmath>
#include <cstring>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/ansi.hpp"
#include "dorvex_emit/formats/notebook.hpp"
#include "dorvex_text/decode.hpp"

namespace dorvex_emit::formats::notebook {

// Works line by line: only what follows the last inner CR of a line is kept, as a progress bar
// leaves it, so "10%\r20%\r\n" gives "20%\n". The kept piece replaces the whole line even when it
// is shorter: "abcdef\rxy" gives "xy", with no remnant of the longer text.
std::string fold_carriage_returns(std::string_view text) {
    if (text.find('\r') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        std::string_view piece = text.substr(start, lf == std::string_view::npos ? text.npos : lf - start);
        // A CR LF is a line feed; CRs at a line's end go too.
        while (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        const std::size_t cr = piece.rfind('\r');
        if (cr != std::string_view::npos) piece.remove_prefix(cr + 1);
        out += piece;
        if (lf == std::string_view::npos) break;
        out += '\n';
        start = lf + 1;
    }
    return out;
}

CleanOutput clean_output(std::string_view text) {
    CleanOutput out;
    // Escape sequences have to go before the carriage returns are folded. In "50%\r\x1b[K\n" the
    // CR only becomes the line's last character once the sequence is gone; folded first, the line
    // would keep the sequence alone and lose its "50%". The result stays in this scope because
    // text may point into it from here on.
    std::optional<ansi::Stripped> stripped = ansi::strip_ansi(text);
    if (stripped) {
        out.escape_sequences = stripped->count;
        text = stripped->text;
    }
    // The CRs dropped by folding don't reach clean_text, so they aren't part of the control_chars
    // count.
    auto [cleaned, removed] = dorvex_text::clean_text(fold_carriage_returns(text));
    out.text = std::move(cleaned);
    out.control_chars = removed;
    return out;
}

// Gives a view into the caller's text and the number of lines cut. A limit of 0 means no limit,
// though line feeds at the end are taken off even then. With limit 2, "a\nb\nc\nd" gives "a\nb"
// and 2.
LimitedText limit_lines(std::string_view text, std::uint32_t limit) {
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (text.empty() || limit == 0) return {text, 0};
    std::size_t pos = 0;
    std::uint64_t line = 1;
    for (;;) {
        const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
        if (!lf) return {text, 0};
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
        if (line == limit) {
            // Line feeds at the end are already gone, so this one is followed by at least one more
            // line; each later line feed adds another.
            std::uint64_t lines = line + 1;
            for (std::size_t i = at + 1; i < text.size(); ++i) lines += text[i] == '\n';
            return {text.substr(0, at), lines - limit};
        }
        ++line;
        pos = at + 1;
    }
}

// The byte length of the first `limit` lines, without the line feed that ends them. Unlike
// limit_lines it leaves trailing line feeds in the count: "a\n\n" has length 1 for limit 1 but 3
// for limit 3.
std::uint64_t limited_len(std::string_view text, std::uint32_t limit) {
    if (limit == 0) return text.size();
    std::size_t pos = 0;
    for (std::uint32_t line = 1;; ++line) {
        const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
        if (!lf) return text.size();
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
        if (line == limit) return at;
        pos = at + 1;
    }
}

// Notebook data may hold a text as one string or as a list of pieces. Pieces are joined with
// nothing between them and other elements are passed over, so an empty list gives an empty string,
// while a number or an object gives nullopt.
std::optional<std::string> mime_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (!value.is_array()) return std::nullopt;
    std::string out;
    for (const Json& e : value)
        if (e.is_string()) out += e.get_ref<const std::string&>();
    return out;
}

// The indexes come out in ascending order, so front() is the preferred type among those present;
// is_interactive relies on that.
std::vector<std::uint8_t> present_mimes(const Json& data) {
    std::vector<std::uint8_t> out;
    if (!data.is_object()) return out;
    for (std::uint8_t i = 0; i < MIME_PRIORITY.size(); ++i)
        if (data.contains(MIME_PRIORITY[i])) out.push_back(i);
    return out;
}

bool is_interactive(const Json& data) {
    if (!data.is_object()) return false;
    bool interactive = false;
    for (const auto& [key, value] : data.items()) {
        (void)value;
        if (key == "application/javascript" || key == "application/vnd.plotly.v1+json" ||
            key == "application/vnd.jupyter.widget-view+json" || key.starts_with("application/vnd.bokehjs")) {
            interactive = true;
            break;
        }
    }
    if (!interactive) return false;
    const std::vector<std::uint8_t> present = present_mimes(data);
    // An interactive key alone isn't enough: when one of the first three types of MIME_PRIORITY is
    // there as well, the answer is false.
    return present.empty() || present.front() > 2;
}

namespace {

// The requested side: under the MIME type's own object when it has the key,
// else at the top; only a finite number of at least 1 counts.
std::optional<double> requested(const Json& metadata, std::string_view mime, std::string_view key) {
    if (!metadata.is_object()) return std::nullopt;
    const Json* found = nullptr;
    if (auto m = metadata.find(mime); m != metadata.end() && m->is_object())
        if (auto k = m->find(key); k != m->end()) found = &*k;
    if (!found)
        if (auto k = metadata.find(key); k != metadata.end()) found = &*k;
    // A value found under the MIME type hides the one at the top even when it can't be used. With
    // {"image/png": {"width": "wide"}, "width": 300} the result for image/png is nullopt, not 300.
    if (!found || !found->is_number()) return std::nullopt;
    const double v = found->get<double>();
    if (!std::isfinite(v) || v < 1) return std::nullopt;
    return v;
}

std::uint32_t clamp_px(double v) {
    const double r = std::round(v);
    // Written as a negation so that NaN ends here too. The bounds are tested before the cast,
    // since converting a double outside the range of the integer type is undefined.
    if (!(r >= 1)) return 1;
    if (r >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(r);
}

}  // namespace

// With a natural size, one requested side sets the other by the natural proportions, and the pair
// is then shrunk until neither side exceeds the natural one. Without it both sides must be
// requested, as there is nothing to derive a missing one from.
std::optional<PixelSize> output_image_size(const Json& metadata, std::string_view mime,
                                           std::optional<PixelSize> natural) {
    std::optional<double> w = requested(metadata, mime, "width");
    std::optional<double> h = requested(metadata, mime, "height");
    if (natural && natural->width > 0 && natural->height > 0) {
        const double nw = natural->width, nh = natural->height;
        if (!w && !h) return natural;
        double width = w ? *w : *h * nw / nh;
        double height = h ? *h : *w * nh / nw;
        // Starts at 1, so the image is never enlarged by it. For a natural 800 by 600, a width of
        // 1600 gives 1600 by 1200, then scale 0.5 and 800 by 600. If 1600 by 300 is requested, the
        // smaller ratio 0.5 applies to both sides and the requested proportions stay: 800 by 150.
        double scale = 1;
        for (double r : {nw / width, nh / height})
            if (!std::isnan(r) && r < scale) scale = r;
        return PixelSize{clamp_px(width * scale), clamp_px(height * scale)};
    }
    if (w && h) return PixelSize{clamp_px(*w), clamp_px(*h)};
    return std::nullopt;
}

// The lines of a TeX text without their comments, trimmed, with empty ones left out. They are
// views into `text`, which must outlive them.
std::vector<std::string_view> tex_lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == text.npos ? text.npos : lf - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '%') continue;
            std::size_t slashes = 0;
            while (slashes < i && line[i - 1 - slashes] == '\\') ++slashes;
            // An even run of backslashes escapes itself and leaves the % to start a comment; an
            // odd run escapes the %. So "5\% x" is kept whole, while "a\\% x" is cut to "a\\".
            if (slashes % 2 == 0) {
                line = line.substr(0, i);
                break;
            }
        }
        line = dorvex_core::unicode_text::trim(line);
        if (!line.empty()) out.push_back(line);
        if (lf == text.npos) break;
        start = lf + 1;
    }
    return out;
}

namespace {

bool blank(std::string_view s) { return dorvex_core::unicode_text::trim(s).empty(); }

std::size_t count_of(std::string_view hay, std::string_view needle) {
    std::size_t n = 0;
    for (std::size_t at = hay.find(needle); at != hay.npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

std::optional<std::string> delimited(std::string_view t, std::string_view open, std::string_view close,
                                     bool refuse_open_inside) {
    // The length test keeps the two delimiters from overlapping: "$$$" both starts and ends with
    // "$$" but has no room for both.
    if (t.size() < open.size() + close.size() || !t.starts_with(open) || !t.ends_with(close))
        return std::nullopt;
    const std::string_view inner = t.substr(open.size(), t.size() - open.size() - close.size());
    // A closing delimiter inside means several formulas or text between them, as in "$$a$$ and
    // $$b$$", which isn't one formula.
    if (blank(inner) || inner.find(close) != inner.npos) return std::nullopt;
    if (refuse_open_inside && inner.find(open) != inner.npos) return std::nullopt;
    return std::string(dorvex_core::unicode_text::trim(inner));
}

}  // namespace

// Gives a formula only when it makes up the whole trimmed text. The dollar and bracket forms lose
// their delimiters; an environment is returned with its \begin and \end. A failed "$$" attempt
// falls through to the single dollar test, which refuses it because of the inner dollars.
std::optional<std::string> tex_math(std::string_view text) {
    const std::string_view t = dorvex_core::unicode_text::trim(text);
    if (t.size() < 2) return std::nullopt;
    if (t.starts_with("$$") && t.ends_with("$$")) {
        if (auto m = delimited(t, "$$", "$$", false)) return m;
    }
    if (t.starts_with("\\[")) {
        if (auto m = delimited(t, "\\[", "\\]", true)) return m;
    }
    if (t.starts_with("\\(")) {
        if (auto m = delimited(t, "\\(", "\\)", true)) return m;
    }
    if (t.size() >= 2 && t.front() == '$' && t.back() == '$') {
        const std::string_view inner = t.substr(1, t.size() - 2);
        if (!blank(inner) && inner.find('$') == inner.npos)
            return std::string(dorvex_core::unicode_text::trim(inner));
    }
    if (t.size() >= 7 && t.starts_with("\\begin{")) {
        const std::size_t close = t.find('}');
        if (close == t.npos) return std::nullopt;
        // 7 is the length of "\begin{", so the first '}' can't lie before it and the length
        // doesn't wrap.
        const std::string_view name = t.substr(7, close - 7);
        static constexpr std::string_view kEnvs[] = {"equation",  "equation*",   "align",   "align*",
                                                     "aligned",   "gather",      "gather*", "multline",
                                                     "multline*", "displaymath", "math",    "split"};
        bool known = false;
        for (std::string_view e : kEnvs) known |= e == name;
        if (!known) return std::nullopt;
        const std::string begin = "\\begin{" + std::string(name) + "}";
        const std::string end = "\\end{" + std::string(name) + "}";
        // Exactly one begin and one end, the latter closing the text, rule out two environments in
        // a row and one nested in its own kind.
        if (count_of(t, begin) == 1 && count_of(t, end) == 1 && t.ends_with(end)) return std::string(t);
    }
    return std::nullopt;
}

}  // namespace dorvex_emit::formats::notebook
