#pragma once
// Helpers of the writer's tests: fonts of the machine, shaping with
// HarfBuzz, files in a temporary folder and the PDF tools that check them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform_pdf/document.hpp"
#include "shaping.hpp"

namespace pdf_test {

namespace fs = std::filesystem;
using morla_utils::Arc;
using platform_pdf::Font;
using platform_pdf::Glyph;

// Fonts that deps/debian.txt installs.
inline const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kStix = "/usr/share/fonts/opentype/stix-word/STIX-Regular.otf";
inline const char* kInterVariable = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
inline const char* kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// The document's bytes, or its errors as one text that no PDF equals.
inline std::string finished_or_errors(platform_pdf::Document& doc) {
    auto r = doc.finish();
    if (r.is_ok()) return std::move(r).value();
    std::string errors = "errors:";
    for (const auto& e : r.error()) errors += " " + e.message;
    return errors;
}

inline Arc<platform_pdf::Blob> file_blob(const char* path) {
    if (!fs::exists(path)) ADD_FAILURE() << "missing test font " << path;
    return platform_pdf::make_blob(read_file(path));
}

inline Arc<Font> load_font(const char* path, std::vector<platform_pdf::Variation> coords = {}) {
    auto r = Font::create(file_blob(path), 0, coords);
    if (r.is_err()) {
        ADD_FAILURE() << "font " << path << ": " << r.error();
        return {};
    }
    return std::move(r).value();
}

struct ToolResult {
    int status = -1;
    std::string out;
};

// Runs a shell command, stdout and stderr together.
inline ToolResult run(const std::string& cmd) {
    ToolResult r;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A folder of its own for each test.
inline fs::path temp_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->test_suite_name();
    name += '.';
    name += info->name();
    // One folder per process, removed at its exit: test runs side by side
    // must not share files.
    static const struct Root {
        fs::path path = fs::temp_directory_path() / ("platform-pdf-tests-" + std::to_string(::getpid()));
        ~Root() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } root;
    fs::path dir = root.path / name;
    // Emptied once, when a test first asks.
    static std::string last;
    if (last != name) {
        fs::remove_all(dir);
        last = name;
    }
    fs::create_directories(dir);
    return dir;
}

inline fs::path write_pdf(const std::string& bytes, const std::string& name = "out.pdf") {
    fs::path p = temp_dir() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

inline platform_pdf::Path rect(float x, float y, float w, float h) {
    platform_pdf::PathBuilder b;
    b.push_rect(x, y, w, h);
    return *b.finish();
}

inline platform_pdf::PageSettings page_size(float w, float h) {
    platform_pdf::PageSettings p;
    p.width = w;
    p.height = h;
    return p;
}

inline std::string q(const fs::path& p) {
    std::string s = "'";
    s += p.string();
    s += '\'';
    return s;
}

// qpdf's check passes without warnings.
inline void expect_valid(const fs::path& p) {
    auto r = run("qpdf --check " + q(p));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
}

inline std::string finish_ok(platform_pdf::Document& doc) {
    auto r = doc.finish();
    if (r.is_err()) {
        for (const auto& e : r.error()) ADD_FAILURE() << "writer error: " << e.message;
        return {};
    }
    return std::move(r).value();
}

// A rendered page as RGB pixels.
struct Raster {
    int width = 0, height = 0;
    std::string rgb;
    std::array<int, 3> at(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                static_cast<unsigned char>(rgb[i + 2])};
    }
};

// Renders page `page` (from 1) at 72 dpi, so that a pixel is a point.
inline Raster render(const fs::path& pdf, int page = 1, int dpi = 72) {
    std::string stem = "page";
    stem += std::to_string(page);
    fs::path base = pdf.parent_path() / stem;
    auto r = run("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                 std::to_string(page) + " -singlefile " + q(pdf) + " " + q(base));
    Raster out;
    if (r.status != 0) {
        ADD_FAILURE() << r.out;
        return out;
    }
    std::string ppm = read_file(base.string() + ".ppm");
    std::istringstream in(ppm);
    std::string magic;
    int maxval;
    in >> magic >> out.width >> out.height >> maxval;
    in.get();
    out.rgb = ppm.substr(static_cast<std::size_t>(in.tellg()));
    return out;
}

}  // namespace pdf_test

namespace pdf_test {

// The file with every stream uncompressed, as qpdf writes it for reading.
inline std::string uncompressed(const fs::path& pdf) {
    fs::path out = pdf.parent_path() / "qdf.pdf";
    auto r = run("qpdf --qdf --object-streams=disable " + q(pdf) + " " + q(out));
    if (r.status != 0 && r.status != 3) ADD_FAILURE() << r.out;
    return read_file(out);
}

// The value of the line `key:` of a tool's report, spaces trimmed.
inline std::string field(const std::string& report, const std::string& key) {
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) != 0) continue;
        std::string v = line.substr(key.size() + 1);
        v.erase(0, v.find_first_not_of(' '));
        v.erase(v.find_last_not_of(' ') + 1);
        return v;
    }
    return "(no " + key + ")";
}

inline std::size_t count(std::string_view hay, std::string_view needle) {
    std::size_t n = 0;
    for (auto p = hay.find(needle); p != std::string_view::npos; p = hay.find(needle, p + needle.size())) ++n;
    return n;
}

// How many strings the TJ array at the start of `ops` holds when it holds
// nothing else; 0 when it holds a number.
inline std::size_t strings_alone(std::string_view ops) {
    std::size_t strings = 0, i = 1;
    if (ops.empty() || ops[0] != '[') return 0;
    while (i < ops.size() && ops[i] != ']') {
        if (ops[i] == ' ') {
            ++i;
        } else if (ops[i] == '<') {
            i = ops.find('>', i);
            if (i == std::string_view::npos) return 0;
            ++i;
            ++strings;
        } else if (ops[i] == '(') {
            for (++i; i < ops.size() && ops[i] != ')'; ++i)
                if (ops[i] == '\\') ++i;
            ++i;
            ++strings;
        } else {
            return 0;
        }
    }
    return ops.substr(i, 4) == "]TJ\n" ? strings : 0;
}

// How many strings the array after the spacing set at `from` on (the
// first ` Tc`, its text position and the array of a row of copies) holds
// when it holds nothing else; 0 when there is no spacing or the array
// holds a number.
inline std::size_t spaced_strings(std::string_view ops, std::size_t from = 0) {
    const std::size_t tc = ops.find(" Tc\n", from);
    if (tc == std::string_view::npos) return 0;
    const std::size_t tm = ops.find(" Tm\n", tc);
    if (tm == std::string_view::npos || ops.substr(tc + 4, 9) != "1 0 0 -1 ") return 0;
    return strings_alone(ops.substr(tm + 4));
}

// Pixels held in memory, RGB with an optional alpha plane, of 8 or 16 bits.
class Pixels final : public platform_pdf::PixelSource {
public:
    Pixels(uint32_t w, uint32_t h, bool alpha, std::string color, std::string a = {}, uint8_t bits = 8)
        : w_(w), h_(h), alpha_(alpha), bits_(bits), color_(std::move(color)), a_(std::move(a)) {}
    uint8_t bits_per_component() const override { return bits_; }
    uint32_t width() const override { return w_; }
    uint32_t height() const override { return h_; }
    platform_pdf::ImageColorSpace color_space() const override { return platform_pdf::ImageColorSpace::Rgb; }
    bool has_alpha() const override { return alpha_; }
    std::span<const uint8_t> color_samples() const override { return as_span(color_); }
    std::span<const uint8_t> alpha_samples() const override { return as_span(a_); }
    morla_utils::Hash128 identity() const override {
        return morla_utils::hash128_bytes(color_.data(), color_.size());
    }

private:
    static std::span<const uint8_t> as_span(const std::string& s) {
        return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
    }
    uint32_t w_, h_;
    bool alpha_;
    uint8_t bits_;
    std::string color_, a_;
};

}  // namespace pdf_test
