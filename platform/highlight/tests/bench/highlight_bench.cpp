// Highlighting speed of the built-in definitions on typical text: a fresh
// highlighter per run, every line of the text, pieces styled by a theme.
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform_highlight/syntax.hpp"
#include "platform_highlight/theme.hpp"
#include "text_lines.hpp"

namespace {

using namespace platform_highlight;

// Gives the highlighter ten rules to weigh against each scope stack. The last selector has two
// levels, so it needs a mapping key scope further out as well as the JSON string scope. Each
// selector must parse, because `value()` is taken without a check.
Theme bench_theme() {
    Theme t;
    for (std::string_view s :
         {"comment", "string", "constant", "keyword", "storage", "entity.name", "support", "variable",
          "punctuation", "meta.mapping.key.json string.quoted.double.json"}) {
        StyleModifier m;
        // Red comes from the selector's length, cut to eight bits: "string" gives 6 * 7 = 42,
        // while the last selector has 47 characters and 329 wraps to 73. Selectors of equal length
        // share a colour, so "comment", "keyword", "storage" and "support" all get 49.
        m.foreground = Color{static_cast<std::uint8_t>(s.size() * 7), 0x40, 0x80, 255};
        t.scopes.push_back(ThemeItem{ScopeSelectors::parse(s).value(), m});
    }
    return t;
}

std::string json_text() {
    std::string s = "[\n";
    for (int i = 0; i < 4000; ++i) {
        // The object stays open at the end of this line, so the highlighter must carry its nesting
        // into the next one. For i = 2 the price reads 6.25.
        s += "  {\"id\": " + std::to_string(i) + ", \"name\": \"item number " + std::to_string(i) +
             "\", \"price\": " + std::to_string(i * 3) + ".25, \"tags\": [\"a\", \"b\", \"c\"],\n";
        s += "   \"active\": true, \"parent\": null, \"nested\": {\"x\": -1.5e3, \"y\": \"\\u00e9\\n\"}},\n";
    }
    // Every item ends with a comma, so an empty object has to follow for the array to stay valid
    // JSON.
    return s + "  {}\n]\n";
}

// With `distinct`, every line that holds a name holds the item's number,
// so that only blank lines and closing braces come again.
std::string cpp_text(bool distinct = false) {
    std::string s;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        // Empty unless `distinct`, so the `total` line is then the same in all 300 items; with it,
        // item 12 declares `total12`.
        const std::string d = distinct ? n : "";
        s += "// Returns the sum of the widths of item " + n + ".\n";
        s += "template <class T" + d + ", std::size_t N>\n";
        s += "static inline auto width_of_" + n +
             "(const std::array<T, N>& items, int scale) -> std::size_t {\n";
        s += "    std::size_t total" + d + " = 0;  /* running sum */\n";
        s += "    for (const auto& item" + d + " : items) {\n";
        s += "        if (item.visible && item.width > 0x1F) total += static_cast<std::size_t>(item.width * "
             "scale" +
             d + ");\n";
        s += "        else if (item.name == \"spacer" + d + "\\t\") continue;\n";
        s += "    }\n";
        s += "    return total + sizeof(T) * N" + d + ";\n";
        s += "}\n\n";
        s += "#define MAX_" + n + "(a, b) ((a) > (b) ? (a) : (b))\n";
        s += "class Box" + n + " final : public Shape {\npublic:\n";
        s += "    explicit Box" + n + "(double w, double h) noexcept : w_(w), h_(h) {}\n";
        s += "    double area" + d + "() const override { return w_ * h_ * 1.5e-3; }\n\nprivate:\n";
        // Both forms are floating-point literals: `0.` without `distinct`, `0.12` for item 12 with
        // it.
        s += "    double w_ = 0.0, h_ = 0." + d + ";\n};\n\n";
    }
    return s;
}

// With `distinct`, as for C++.
std::string python_text(bool distinct = false) {
    std::string s;
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(i);
        const std::string d = distinct ? n : "";
        s += "@dataclass(frozen=True" + std::string(distinct ? ", order=" + n : "") + ")\n";
        s += "class Record" + n + "(Base):\n";
        s += "    \"\"\"A record with a name and a list of values" + d + ".\"\"\"\n";
        s += "    name: str = 'record " + n + "'\n";
        s += "    values" + d + ": list[int] = field(default_factory=list)\n\n";
        s += "    def total" + d + "(self, scale: float = 1.0) -> float:\n";
        s += "        # Sum the values, skipping negative ones" + d + ".\n";
        s += "        return sum(v * scale for v in self.values if v >= " + (distinct ? n : "0") +
             ") + 0x1F\n\n";
        s += "    async def fetch" + d + "(self, url):\n";
        s += "        async with session.get(f\"{url}/items" + d + "/{self.name!r}\") as r:\n";
        s +=
            "            return await r.json() if r.status == 200 else " + (distinct ? n : "None") + "\n\n\n";
    }
    return s;
}

using test_support::lines_of;

// The lookup, the theme and the line splitting come before the timed loop, so only highlighting is
// measured. The lines are views into `text`, which must live until the loop ends.
void run(benchmark::State& state, std::string_view token, const std::string& text) {
    const SyntaxDefinition* syntax = builtin_syntax_set().find_by_token(token);
    if (!syntax) {
        state.SkipWithError("no such syntax");
        return;
    }
    const Theme theme = bench_theme();
    const std::vector<std::string_view> lines = lines_of(text);
    for (auto _ : state) {
        // Built inside the loop, so its construction is timed and no iteration starts from the
        // state the last line left behind.
        LineHighlighter h(*syntax, theme);
        std::size_t pieces = 0;
        for (std::string_view l : lines) {
            auto r = h.highlight_line(l);
            // A line that fails adds nothing to the count and the run goes on.
            if (r.is_ok()) pieces += r.value().size();
        }
        // Keeps the compiler from dropping the count, and with it the work that produced it.
        benchmark::DoNotOptimize(pieces);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_HighlightJson(benchmark::State& state) { run(state, "json", json_text()); }
void BM_HighlightCpp(benchmark::State& state) { run(state, "cpp", cpp_text()); }
void BM_HighlightCppDistinctLines(benchmark::State& state) { run(state, "cpp", cpp_text(true)); }
void BM_HighlightPython(benchmark::State& state) { run(state, "python", python_text()); }
void BM_HighlightPythonDistinctLines(benchmark::State& state) { run(state, "python", python_text(true)); }
BENCHMARK(BM_HighlightJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightCppDistinctLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightPython)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightPythonDistinctLines)->Unit(benchmark::kMillisecond);

}  // namespace
