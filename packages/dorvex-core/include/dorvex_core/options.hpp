#pragma once
// The conversion options of a job: one record of 46 fields with their
// defaults, the small enums it holds and the operations other rules rely on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_core/page.hpp"
#include "dorvex_core/texts.hpp"
#include "dorvex_core/variants.hpp"
#include "dorvex_core/wire_fwd.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_core::options {

using page::Margins;
using page::Orientation;
using page::PageSize;

enum class AutoToggle : std::uint8_t { Auto, On, Off };
enum class PdfPageSize : std::uint8_t { Original, FitToChosen };
enum class BodyFont : std::uint8_t { Sans, Serif, Mono };
enum class CodeTheme : std::uint8_t { Color, Grayscale, None };
enum class TextStyle : std::uint8_t { Auto, Document, Monospace };
enum class ReadAs : std::uint8_t { Auto, Text, Markdown };
enum class FrontMatter : std::uint8_t { Hide, Show };
enum class MathMode : std::uint8_t { Typeset, Source };
enum class TableHeader : std::uint8_t { Auto, Yes, No };
enum class CsvDelimiter : std::uint8_t { Auto, Comma, Semicolon, Tab, Pipe };
enum class ImagePlacement : std::uint8_t { Fit, Fill, Original };
enum class ImageCaption : std::uint8_t { None, FileName };
enum class DateStyle : std::uint8_t { Iso, Long };

struct EncodingChoice {
    enum Kind : std::uint8_t { Auto, Named };
    Kind kind = Auto;
    std::string label;  // Named only

    EncodingChoice(Kind k = Auto) : kind(k) {}
    static EncodingChoice named(std::string label) {
        EncodingChoice e(Named);
        e.label = std::move(label);
        return e;
    }
    friend bool operator==(const EncodingChoice& a, const EncodingChoice& b) {
        return a.kind == b.kind && (a.kind != Named || a.label == b.label);
    }
};

struct Watermark {
    enum Kind : std::uint8_t { None, Draft, Confidential, Copy, Custom };
    Kind kind = None;
    std::string custom_text;  // Custom only, as the user typed it

    Watermark(Kind k = None) : kind(k) {}
    static Watermark custom(std::string text) {
        Watermark w(Custom);
        w.custom_text = std::move(text);
        return w;
    }
    // The catalogue key of a fixed word ("pdf.watermark.draft", …), or none.
    std::optional<std::string_view> catalogue_key() const;
    // The text the templates print: a fixed word in the language of `texts`,
    // or the custom text trimmed at both ends; nothing for None or a blank text.
    std::optional<std::string> text(const Texts& texts) const;
    friend bool operator==(const Watermark& a, const Watermark& b) {
        return a.kind == b.kind && (a.kind != Custom || a.custom_text == b.custom_text);
    }
};

// The token names that a header or footer slot may hold in braces ("{page}");
// the emitters replace them when the document is made.
inline constexpr std::string_view HF_TOKENS[] = {"page", "pages", "file", "title", "date", "author"};

// Template text of the left, centre and right slots of a header or footer.
struct HeaderFooter {
    std::string left;
    std::string center;
    std::string right;

    // Byte for byte.
    friend bool operator==(const HeaderFooter&, const HeaderFooter&) = default;
};

}  // namespace dorvex_core::options

namespace dorvex_core::options::image {
struct ImageLayout {
    enum Kind : std::uint8_t { OnePerPage, ContactSheet };
    Kind kind = OnePerPage;
    std::uint8_t cols = 0;  // ContactSheet only
    std::uint8_t rows = 0;

    ImageLayout(Kind k = OnePerPage) : kind(k) {}
    static ImageLayout contact_sheet(std::uint8_t cols, std::uint8_t rows) {
        ImageLayout l(ContactSheet);
        l.cols = cols;
        l.rows = rows;
        return l;
    }
    friend bool operator==(const ImageLayout& a, const ImageLayout& b) {
        return a.kind == b.kind && (a.kind != ContactSheet || (a.cols == b.cols && a.rows == b.rows));
    }
};
void write_json(json::Writer& w, const ImageLayout& layout);
void read_json(const nlohmann::json& v, ImageLayout& out);
DORVEX_DESCRIBED(ImageLayout)
}  // namespace dorvex_core::options::image

namespace dorvex_core::options::data {
enum class DataView : std::uint8_t { Code, Readable };
enum class XmlPrefixes : std::uint8_t { Show, Hide };
DORVEX_DESCRIBED(DataView)
DORVEX_DESCRIBED(XmlPrefixes)
}  // namespace dorvex_core::options::data

namespace dorvex_core::options::notebook {
enum class NbCode : std::uint8_t { Show, Hide };
enum class NbOutputs : std::uint8_t { Show, Hide };
DORVEX_DESCRIBED(NbCode)
DORVEX_DESCRIBED(NbOutputs)
}  // namespace dorvex_core::options::notebook

namespace dorvex_core::options::lyrics {
enum class LrcTimestamps : std::uint8_t { Hide, Show };
enum class LrcOrder : std::uint8_t { Time, File };
DORVEX_DESCRIBED(LrcTimestamps)
DORVEX_DESCRIBED(LrcOrder)
}  // namespace dorvex_core::options::lyrics

namespace dorvex_core::options {

using data::DataView;
using data::XmlPrefixes;
using image::ImageLayout;
using lyrics::LrcOrder;
using lyrics::LrcTimestamps;
using notebook::NbCode;
using notebook::NbOutputs;

// Every conversion option of a job; default construction gives the defaults.
struct ConvertOptions {
    PageSize page_size = PageSize::Letter;
    Orientation orientation = Orientation::Auto;
    Margins margins = Margins::Normal;
    BodyFont body_font = BodyFont::Sans;
    double body_size_pt = 11.0;
    AutoToggle page_numbers = AutoToggle::Auto;
    CodeTheme code_theme = CodeTheme::Color;
    bool title_from_filename = false;
    FrontMatter md_front_matter = FrontMatter::Hide;
    EncodingChoice encoding = EncodingChoice::Auto;
    TextStyle text_style = TextStyle::Auto;
    std::uint8_t tab_width = 4;
    ReadAs read_as = ReadAs::Auto;
    ImagePlacement image_placement = ImagePlacement::Fit;
    ImageLayout image_layout = ImageLayout::OnePerPage;
    ImageCaption image_caption = ImageCaption::None;
    bool reduce_images = false;
    AutoToggle line_numbers = AutoToggle::Auto;
    AutoToggle pretty_json = AutoToggle::Auto;
    TableHeader table_header = TableHeader::Auto;
    CsvDelimiter csv_delimiter = CsvDelimiter::Auto;
    bool row_stripes = true;
    bool row_numbers = false;
    bool key_column = true;
    PdfPageSize pdf_page_size = PdfPageSize::Original;
    MathMode math = MathMode::Typeset;
    bool pdf_a = false;
    bool pdf_ua = false;
    Watermark watermark = Watermark::None;
    HeaderFooter header;
    HeaderFooter footer;
    bool skip_first_page_hf = false;
    DateStyle date_style = DateStyle::Iso;
    std::optional<std::string> title;
    std::optional<std::string> author;
    LrcTimestamps lrc_timestamps = LrcTimestamps::Hide;
    LrcOrder lrc_order = LrcOrder::Time;
    std::uint8_t lrc_stanza_gap_s = 4;
    DataView data_view = DataView::Code;
    AutoToggle pretty_xml = AutoToggle::Auto;
    XmlPrefixes xml_prefixes = XmlPrefixes::Show;
    NbCode nb_code = NbCode::Show;
    NbOutputs nb_outputs = NbOutputs::Show;
    bool nb_prompts = true;
    std::uint32_t nb_output_max_lines = 200;
    bool nb_respect_hidden = true;

    // The record stored as the defaults: the per-file choices (encoding,
    // title, read-as, delimiter) go back to theirs.
    ConvertOptions as_defaults() const;
    // Document or Monospace: `Auto` is Monospace for a "log" file.
    TextStyle effective_text_style(std::optional<std::string_view> extension) const;

    // Field by field: numbers by value, each choice by its own equality.
    friend bool operator==(const ConvertOptions&, const ConvertOptions&) = default;

    // Reads the record from a JSON value: an object (missing keys at their
    // defaults, an unknown key refused) or a positional array; one English
    // message on refusal.
    static morla_utils::Result<ConvertOptions, std::string> deserialize(const nlohmann::json& value);
};

// The JSON forms: 46 keys in declaration order; variants with data as
// one-member objects ({"Custom":{"w_pt":612.0,"h_pt":792.0}}).
void write_json(json::Writer& w, const ConvertOptions& options);
void write_json(json::Writer& w, const HeaderFooter& hf);
void write_json(json::Writer& w, const EncodingChoice& encoding);
void write_json(json::Writer& w, const Watermark& watermark);
void read_json(const nlohmann::json& v, ConvertOptions& out);

// True when the two write the same JSON: every number by its bits (-0.0 is
// not 0.0, a NaN matches only the same NaN), the rest by value.
bool same_bits(const ConvertOptions& a, const ConvertOptions& b);

// Options with their compact JSON, written once and shared: a job keeps
// one and writes its options again only when they change.
struct WrittenOptions {
    ConvertOptions options;
    std::string json;
};
using SharedOptions = morla_utils::Arc<const WrittenOptions>;
// `kept` when it was made from the same bits as `options`, else a new one.
SharedOptions written_options(const ConvertOptions& options, SharedOptions kept);
// The kept JSON in the compact layout; the options written afresh in another.
void write_json(json::Writer& w, const WrittenOptions& written);
void read_json(const nlohmann::json& v, HeaderFooter& out);
void read_json(const nlohmann::json& v, EncodingChoice& out);
void read_json(const nlohmann::json& v, Watermark& out);

DORVEX_DESCRIBED(ConvertOptions)
DORVEX_DESCRIBED(HeaderFooter)
DORVEX_DESCRIBED(EncodingChoice)
DORVEX_DESCRIBED(Watermark)
DORVEX_DESCRIBED(AutoToggle)
DORVEX_DESCRIBED(PdfPageSize)
DORVEX_DESCRIBED(BodyFont)
DORVEX_DESCRIBED(CodeTheme)
DORVEX_DESCRIBED(TextStyle)
DORVEX_DESCRIBED(ReadAs)
DORVEX_DESCRIBED(FrontMatter)
DORVEX_DESCRIBED(MathMode)
DORVEX_DESCRIBED(TableHeader)
DORVEX_DESCRIBED(CsvDelimiter)
DORVEX_DESCRIBED(ImagePlacement)
DORVEX_DESCRIBED(ImageCaption)
DORVEX_DESCRIBED(DateStyle)

}  // namespace dorvex_core::options

namespace dorvex_core {
DORVEX_VARIANT_NAMES(options::AutoToggle, "Auto", "On", "Off")
DORVEX_VARIANT_NAMES(options::PdfPageSize, "Original", "FitToChosen")
DORVEX_VARIANT_NAMES(options::BodyFont, "Sans", "Serif", "Mono")
DORVEX_VARIANT_NAMES(options::CodeTheme, "Color", "Grayscale", "None")
DORVEX_VARIANT_NAMES(options::TextStyle, "Auto", "Document", "Monospace")
DORVEX_VARIANT_NAMES(options::ReadAs, "Auto", "Text", "Markdown")
DORVEX_VARIANT_NAMES(options::EncodingChoice::Kind, "Auto", "Named")
DORVEX_VARIANT_NAMES(options::FrontMatter, "Hide", "Show")
DORVEX_VARIANT_NAMES(options::MathMode, "Typeset", "Source")
DORVEX_VARIANT_NAMES(options::TableHeader, "Auto", "Yes", "No")
DORVEX_VARIANT_NAMES(options::CsvDelimiter, "Auto", "Comma", "Semicolon", "Tab", "Pipe")
DORVEX_VARIANT_NAMES(options::ImagePlacement, "Fit", "Fill", "Original")
DORVEX_VARIANT_NAMES(options::ImageLayout::Kind, "OnePerPage", "ContactSheet")
DORVEX_VARIANT_NAMES(options::ImageCaption, "None", "FileName")
DORVEX_VARIANT_NAMES(options::DataView, "Code", "Readable")
DORVEX_VARIANT_NAMES(options::XmlPrefixes, "Show", "Hide")
DORVEX_VARIANT_NAMES(options::NbCode, "Show", "Hide")
DORVEX_VARIANT_NAMES(options::NbOutputs, "Show", "Hide")
DORVEX_VARIANT_NAMES(options::LrcTimestamps, "Hide", "Show")
DORVEX_VARIANT_NAMES(options::LrcOrder, "Time", "File")
DORVEX_VARIANT_NAMES(options::DateStyle, "Iso", "Long")
DORVEX_VARIANT_NAMES(options::Watermark::Kind, "None", "Draft", "Confidential", "Copy", "Custom")
}  // namespace dorvex_core
