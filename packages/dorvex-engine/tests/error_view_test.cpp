// Every engine error variant's code, kind, English text and messages in
// both languages, and the view built from them.
#include "dorvex_engine/error_view.hpp"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_engine/ids.hpp"
#include "dorvex_render/compile.hpp"
#include "dorvex_render/export.hpp"

namespace dorvex_engine {
namespace {

using dorvex_core::i18n::Lang;
using dorvex_emit::ReadError;
using error_standard::StandardError;
using events::ErrorView;

// One row of the error table: the error plus the strings its view must give. code and kind can be
// string_view because the rows fill them from literals, which outlive the vector, while detail, en
// and es own their text because some rows build it at run time from a system message.
struct Case {
    EngineError error;
    std::string_view code;
    std::string_view kind;
    std::string detail;
    std::string en;
    std::string es;
    // Last and defaulted, so a row whose error has no hint leaves it out, and the test then
    // requires the hint to be absent. Only the English wording is held here; for Spanish the test
    // checks just that a hint exists in the same cases.
    std::optional<std::string> en_hint = std::nullopt;
};

// Builds a standard-conformance error with fixed detail text, so a test states only what varies:
// the problem, which switches were on (a for pdf_a, ua for pdf_ua), the characters and the file
// name.
EngineError standard(StandardError::Problem problem, bool a, bool ua, std::string chars = {},
                     std::optional<std::string> name = std::nullopt) {
    StandardError s;
    // This text reaches the view's detail field after a "can't meet the PDF standard: " prefix. It
    // is also the tail of the user message for Problem::Other, which has no wording of its own for
    // the cause.
    s.detail = "PDF/A error: it failed";
    s.name = std::move(name);
    s.problem = problem;
    s.chars = std::move(chars);
    s.pdf_a = a;
    s.pdf_ua = ua;
    return EngineError::from_standard(std::move(s));
}

// The parameter order differs from the field order: text comes before size here because more
// callers need it, but the braces fill kind, n, size, text. Swapping the two by habit would not
// match the struct. A caller that needs size but no text passes {} for text.
ReadError limit(ReadError::Kind kind, std::uint64_t n, std::string text = {}, std::uint64_t size = 0) {
    return ReadError{kind, n, size, std::move(text)};
}

// Real errno values turned into error codes once and shared by the table rows. ENOENT and EACCES
// have wording of their own in both languages when a file is read or saved, so the system's text
// then shows only in detail.
const std::error_code kMissing = os_error_from_errno(ENOENT);
const std::error_code kDenied = os_error_from_errno(EACCES);
const std::error_code kNoSpace = os_error_from_errno(ENOSPC);

// The row order is part of the contract: row i must hold the variant whose enum value is i, and
// there must be one row per variant. A new variant therefore needs its row at the matching
// position, not simply at the end. The Standard and reader-limit rows go through the helpers
// above, and each stands for a whole family that later tests cover further.
std::vector<Case> cases() {
    using E = EngineError;
    using P = StandardError::Problem;
    // The system's wording differs between platforms, so expected strings are assembled from
    // message() instead of being written out.
    const std::string missing_text = kMissing.message();
    const std::string nospace_text = kNoSpace.message();
    // Numbers appear raw in detail but grouped or converted in the messages: 5000 files gives
    // "more than 5000 files" against "5,000", and 52428800 bytes gives "50 MB" because 52428800 /
    // 1048576 = 50. Spanish rows keep the comma as the thousands separator. The same kNoSpace code
    // gives a fixed sentence for disk_full, while settings_write puts the system's text into the
    // message in both languages.
    return {
        {E::read("/a/b.md", kMissing), "engine.read", "io", "can't read /a/b.md: " + missing_text,
         "The file could not be read: It isn't there any more.",
         "No se pudo leer el archivo: Ya no está ahí."},
        {E::options("the page is too small"), "engine.options", "invalid",
         "invalid options: the page is too small", "These options can't be used: the page is too small",
         "Estas opciones no se pueden usar: the page is too small"},
        {E::not_yet_supported("txt"), "engine.not_yet_supported", "unsupported",
         ".txt files aren't supported yet", "Dorvex can't convert .txt files yet.",
         "Dorvex todavía no puede convertir archivos .txt."},
        {E::excluded("docx", "kind.hint.office"), "engine.excluded", "unsupported",
         ".docx files aren't converted", "Dorvex doesn't convert .docx files.",
         "Dorvex no convierte archivos .docx.",
         "Save it as a PDF from the app that made it, such as Word, Excel or PowerPoint."},
        {E::unknown(), "engine.unknown", "unsupported", "unknown file type",
         "Dorvex can't convert this file: it doesn't look like text.",
         "Dorvex no puede convertir este archivo: no parece texto.",
         "Dorvex converts Markdown, plain text, code, CSV and TSV tables, LRC lyrics, and image files (PNG, "
         "JPEG, "
         "GIF, WebP, BMP, TIFF and SVG), and combines them with PDFs."},
        {E::render("unknown variable: x"), "engine.render", "render", "render failed: unknown variable: x",
         "The PDF could not be made: unknown variable: x", "No se pudo hacer el PDF: unknown variable: x"},
        {E::no_job(), "engine.no_job", "internal", "no such job", "This document is no longer open.",
         "Este documento ya no está abierto."},
        {E::no_files(), "engine.no_files", "internal", "no files given", "No file was given.",
         "No se indicó ningún archivo."},
        {E::not_rendered(), "engine.not_rendered", "render", "nothing to save: the PDF could not be made",
         "There's no PDF to save, because it could not be made.",
         "No hay ningún PDF que guardar, porque no se pudo hacer."},
        {E::save_failed("/out/x.pdf", kDenied), "save.failed", "io",
         "can't save /out/x.pdf: " + kDenied.message(),
         "The PDF could not be saved: Dorvex isn't allowed to open it.",
         "No se pudo guardar el PDF: Dorvex no tiene permiso para abrirlo."},
        {E::disk_full("/out/x.pdf", kNoSpace), "save.disk_full", "io",
         "can't save /out/x.pdf: " + nospace_text, "There isn't enough space on this drive.",
         "No hay suficiente espacio en esta unidad."},
        {E::settings_write("/data", kNoSpace), "settings.write", "io",
         "can't save the settings in /data: " + nospace_text,
         "Your settings could not be saved: " + nospace_text,
         "No se pudo guardar tu configuración: " + nospace_text},
        {E::too_many_files(5000), "engine.too_many_files", "invalid", "more than 5000 files",
         "Dorvex can open up to 5,000 files at once.", "Dorvex puede abrir hasta 5,000 archivos a la vez."},
        {E::busy(), "engine.busy", "busy", "the files are being saved",
         "Wait until the files have been saved, or cancel.",
         "Espera a que se guarden los archivos o cancela."},
        {E::no_file(), "engine.no_file", "internal", "no such file in the list",
         "That file isn't in the list any more.", "Ese archivo ya no está en la lista."},
        {E::mode(), "engine.mode", "internal", "that mode needs two or more files",
         "Separate and combined PDFs need two or more files.",
         "Los PDF separados y combinados necesitan dos o más archivos."},
        {E::not_asking(), "engine.not_asking", "internal", "nothing is waiting for an answer",
         "Nothing is waiting for an answer.", "No hay nada esperando una respuesta."},
        {E::paste_empty(), "paste.empty", "invalid", "the clipboard has no text",
         "The clipboard doesn't have any text or image Dorvex can use.",
         "El portapapeles no tiene ningún texto ni imagen que Dorvex pueda usar."},
        {E::paste_too_large(20971520), "paste.too_large", "invalid",
         "the clipboard text is over 20971520 bytes",
         "The text on the clipboard is larger than 20 MB, which is more than Dorvex can paste.",
         "El texto del portapapeles pesa más de 20 MB, más de lo que Dorvex puede pegar."},
        {E::paste_unavailable("no owner"), "paste.unavailable", "io", "can't read the clipboard: no owner",
         "Dorvex couldn't read the clipboard: no owner", "Dorvex no pudo leer el portapapeles: no owner"},
        {E::paste_add_files(), "paste.add_files", "unsupported", "files can't be added to pasted text",
         "Files can't be added to pasted text. Close it first, then open the files.",
         "No se pueden agregar archivos a un texto pegado. Ciérralo primero y luego abre los archivos."},
        {E::not_pasted(), "engine.not_pasted", "internal", "this job wasn't pasted",
         "This document wasn't pasted.", "Este documento no se pegó."},
        {E::too_large(52428800, 20971520), "engine.too_large", "invalid",
         "52428800 bytes is over the 20971520-byte limit",
         "This file is 50 MB. Dorvex converts files up to 20 MB.",
         "Este archivo pesa 50 MB. Dorvex convierte archivos de hasta 20 MB.",
         "Split it into smaller files, then convert those."},
        {E::too_many_rows(1000001, 1000000), "engine.too_many_rows", "invalid",
         "1000001 rows is over the 1000000-row limit",
         "This table has 1,000,001 rows. Dorvex converts tables of up to 1,000,000 rows.",
         "Esta tabla tiene 1,000,001 filas. Dorvex convierte tablas de hasta 1,000,000 filas.",
         "A PDF that long can't be read comfortably. Split the file into smaller ones, then convert those."},
        {E::large_declined(), "engine.large_declined", "unsupported", "not converted: too large",
         "Not converted: you chose not to make a PDF of this large file.",
         "No se convirtió: elegiste no hacer un PDF de este archivo grande."},
        {E::held(), "engine.held", "busy", "waiting for an answer about a large file",
         "Choose whether to convert the large file first.",
         "Primero elige si quieres convertir el archivo grande."},
        {E::not_an_image("png"), "engine.not_an_image", "unsupported",
         "this .png file isn't an image Dorvex reads", "This .png file isn't an image Dorvex can read.",
         "Este archivo .png no es una imagen que Dorvex pueda leer.",
         "It may be a HEIC photo or another format with the wrong extension. Export it as JPEG or PNG "
         "first."},
        {E::image_unreadable("bad header"), "engine.image_unreadable", "render",
         "the image could not be read: bad header", "The image could not be read: bad header",
         "No se pudo leer la imagen: bad header"},
        {E::already_pdf(), "engine.already_pdf", "unsupported", "already a PDF",
         "This is already a PDF. Combine it with other files to make one PDF.",
         "Esto ya es un PDF. Combínalo con otros archivos para hacer un solo PDF."},
        {E::binary_plist(), "engine.binary_plist", "unsupported", "a binary property list",
         "This is a binary property list. Only XML property lists can be converted.",
         "Esta es una lista de propiedades binaria. Solo se pueden convertir listas de propiedades XML."},
        {E::pdf_protected(), "engine.pdf_protected", "unsupported", "the PDF is protected",
         "This PDF is password-protected or restricted, so it can't be combined.",
         "Este PDF está protegido con contraseña o tiene restricciones, así que no se puede combinar."},
        {E::pdf_damaged(), "engine.pdf_damaged", "unsupported", "the PDF is damaged",
         "This PDF is damaged, so it can't be combined.",
         "Este PDF está dañado, así que no se puede combinar.",
         "It may be incomplete. Open it in a PDF viewer to check, or get a fresh copy."},
        {E::output_is_input(), "engine.output_is_input", "invalid",
         "that is one of the files being converted",
         "Dorvex won't save over one of the files it is converting. Choose another name or folder.",
         "Dorvex no guarda encima de uno de los archivos que está convirtiendo. Elige otro nombre u otra "
         "carpeta."},
        {E::folder_unreadable("/f", kMissing), "engine.folder_unreadable", "io",
         "can't open the folder /f: " + missing_text,
         "The folder could not be opened: It isn't there any more.",
         "No se pudo abrir la carpeta: Ya no está ahí."},
        {E::folder_too_many(10000), "engine.folder_too_many", "invalid",
         "more than 10000 files in the folder", "This folder has more than 10,000 files Dorvex can convert.",
         "Esta carpeta tiene más de 10,000 archivos que Dorvex puede convertir.",
         "Choose a subfolder, or turn off Include subfolders."},
        {E::folder_empty(), "engine.folder_empty", "invalid", "no files to convert in the folder",
         "There are no files Dorvex can convert here.", "Aquí no hay archivos que Dorvex pueda convertir.",
         "Try Include subfolders, or tick more file types."},
        {E::cancelled(), "engine.cancelled", "cancelled", "cancelled", "Cancelled.", "Cancelado."},
        {E::summary_copy_failed("busy"), "summary.copy_failed", "io", "can't write to the clipboard: busy",
         "The summary could not be copied: busy", "No se pudo copiar el resumen: busy"},
        {E::not_a_folder_job(), "engine.not_a_folder_job", "internal", "this job has no folder",
         "These files weren't opened from a folder.", "Estos archivos no se abrieron desde una carpeta."},
        {standard(P::MissingGlyph, true, false, "\U0010FFFD"), "engine.standard_missing_glyph", "render",
         "can't meet the PDF standard: PDF/A error: it failed",
         "This PDF can't be archival because Dorvex's fonts can't show some of its characters: \U0010FFFD",
         "Este PDF no puede ser de archivo porque las fuentes de Dorvex no pueden mostrar algunos de sus "
         "caracteres: \U0010FFFD",
         "Every character must be drawn with an embedded font. Remove those characters, or turn off the "
         "switch "
         "below."},
        {E::from_limit(limit(ReadError::ZipEntryTooLarge, 30000000, "chapter1.xhtml")), "zip.entry_too_large",
         "unsupported", "zip.entry_too_large: chapter1.xhtml",
         "A part of this file (chapter1.xhtml) unpacks to more than 29 MB.",
         "Una parte de este archivo (chapter1.xhtml) se descomprime en más de 29 MB."},
    };
}

// Walks the table and builds two views per row, one for each language, comparing every field of
// the view that the row describes.
TEST(EngineErrors, EveryVariantInBothLanguages) {
    const std::vector<Case> all = cases();
    // Stops the test at once when a variant has no row or a row is extra, since every position
    // after the gap would otherwise report a mismatch too.
    ASSERT_EQ(all.size(), EngineError::VARIANT_COUNT);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Case& c = all[i];
        // Adds the row's code to any failure message inside the loop; without it a failed check
        // would not tell which of the rows it came from.
        SCOPED_TRACE(std::string(c.code));
        // Ties the row to its place in the enum. Together with the count check above this proves
        // that each variant is covered once: two rows for one variant could not both sit at its
        // index.
        EXPECT_EQ(static_cast<std::size_t>(c.error.variant), i);
        for (Lang lang : {Lang::En, Lang::Es}) {
            const ErrorView view = ErrorView::from_error(c.error, lang);
            EXPECT_EQ(view.code, c.code);
            EXPECT_EQ(view.kind, c.kind);
            EXPECT_EQ(view.detail, c.detail);
            EXPECT_EQ(view.message, lang == Lang::En ? c.en : c.es);
            // An assertion rather than an expectation, because the lines below index texts[0] and
            // texts[1] and would read out of range on a shorter list.
            ASSERT_EQ(view.texts.size(), 2u);
            // texts holds English then Spanish whichever language was asked for; lang only selects
            // what goes into message and hint.
            EXPECT_EQ(view.texts[0].lang, Lang::En);
            EXPECT_EQ(view.texts[0].message, c.en);
            EXPECT_EQ(view.texts[0].hint, c.en_hint);
            EXPECT_EQ(view.texts[1].lang, Lang::Es);
            EXPECT_EQ(view.texts[1].message, c.es);
            // Compares presence only, as the row has no Spanish hint text. A hint missing from one
            // language fails here.
            EXPECT_EQ(view.texts[1].hint.has_value(), c.en_hint.has_value());
            // The top-level hint must be the same value as the one in the chosen language's entry,
            // including when both are empty.
            EXPECT_EQ(view.hint, view.texts[lang == Lang::En ? 0 : 1].hint);
            const bool standard = c.error.variant == EngineError::Variant::Standard;
            // The table's single Standard row is built with pdf_a on and pdf_ua off, so this
            // expects the pdf_a switch to be offered for that row and neither switch for the
            // others. A second Standard row with other flags would need a different check.
            EXPECT_EQ(view.turn_off.pdf_a, standard);
            EXPECT_FALSE(view.turn_off.pdf_ua);
        }
    }
}

// Sizes are in units of 1048576 bytes, rounded to the nearest whole number with halves going up,
// then grouped by thousands.
TEST(EngineErrors, Megabytes) {
    struct Row {
        std::uint64_t bytes;
        std::string_view text;
    };
    // 30000000 / 1048576 is about 28.6, so it shows as 29; 1572864 is exactly 1.5 and shows as 2.
    // 524287 and 524288 sit on either side of the half. 5000ull is needed because 5000 << 20 is
    // 5242880000, too big for a 32-bit int. The largest 64-bit value must round up to 2^44; adding
    // half a megabyte before dividing would wrap round and give 0.
    for (const Row& r : {Row{30000000, "29 MB"}, Row{1572864, "2 MB"}, Row{524287, "0 MB"},
                         Row{524288, "1 MB"}, Row{26214400, "25 MB"}, Row{0, "0 MB"},
                         Row{5000ull << 20, "5,000 MB"}, Row{~std::uint64_t{0}, "17,592,186,044,416 MB"}}) {
        EXPECT_EQ(events::format_megabytes(Lang::En, r.bytes), r.text) << r.bytes;
    }
}

// Checks how the sentence follows the switches: both on reads "archival and accessible", pdf_ua
// alone reads "accessible", and turn_off repeats the same pair so the user is pointed at the right
// switches.
TEST(EngineErrors, StandardNamesTheStandardsAndTheirSwitches) {
    using P = StandardError::Problem;
    // The name is passed only here, since the embedded-PDF message has to say which file is to
    // blame; {} leaves the characters empty.
    const ErrorView both =
        ErrorView::from_error(standard(P::EmbeddedPdf, true, true, {}, "scan.pdf"), Lang::En);
    EXPECT_EQ(both.code, "engine.standard_embedded_pdf");
    EXPECT_EQ(
        both.message,
        "This PDF can't be archival and accessible because scan.pdf is an added PDF, and added PDFs can't be "
        "checked against the standard.");
    EXPECT_EQ(both.hint, "Turn off the switch below, or remove that file from the list.");
    EXPECT_TRUE(both.turn_off.pdf_a && both.turn_off.pdf_ua);

    // Problem::Other has no reason of its own, so the message ends in the raw detail, which stays
    // in English inside the Spanish sentence.
    const ErrorView ua = ErrorView::from_error(standard(P::Other, false, true), Lang::Es);
    EXPECT_EQ(ua.message, "Este PDF no puede ser accesible: PDF/A error: it failed");
    // The view was asked for in Spanish, yet its first entry is still the English text.
    EXPECT_EQ(ua.texts[0].message, "This PDF can't be accessible: PDF/A error: it failed");
    EXPECT_EQ(ua.texts[0].hint, "Turn off the switch below to save it as a normal PDF.");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(ua.turn_off, (error_standard::StandardSwitches{false, true}));

    // The characters show only for the missing-glyph problem.
    const ErrorView alt = ErrorView::from_error(standard(P::AltText, false, true, "x"), Lang::En);
    EXPECT_EQ(alt.message, "This PDF can't be accessible because an image or formula has no description.");
    // The code's prefix depends on the problem: headings come under "engine.accessible_", while
    // the missing-glyph and embedded-PDF problems come under "engine.standard_".
    EXPECT_EQ(ErrorView::from_error(standard(P::Headings, false, true), Lang::En).code,
              "engine.accessible_headings");
}

// Covers how a reader limit becomes a view: its own key serves as the detail, and any text it
// carries is added after a colon, so ZipRatio with "a.xml" gives "zip.ratio: a.xml".
TEST(EngineErrors, ReaderLimits) {
    struct Row {
        ReadError error;
        std::string_view detail;
        std::string_view en;
    };
    // n is usually the limit that was passed, but its meaning depends on the kind. For the large
    // notebook, n is the 100 MB limit and size the actual 209715201 bytes, shown as 200 MB. For
    // the table, n is the column count and size the row count, while the 1,000-column and
    // 10,000,000-cell limits do not come from the error at all. For the old notebook format, n is
    // a version and is printed without grouping.
    const Row rows[] = {
        {limit(ReadError::ZipTooManyEntries, 10000), "zip.too_many_entries",
         "This file holds more than 10,000 parts, more than Dorvex opens."},
        {limit(ReadError::ZipTooLarge, 1u << 30), "zip.too_large",
         "This file unpacks to more than 1,024 MB, more than Dorvex reads."},
        {limit(ReadError::ZipRatio, 0, "a.xml"), "zip.ratio: a.xml",
         "A part of this file (a.xml) is packed too tightly to open safely."},
        {limit(ReadError::DataTooDeep, 1000), "data.too_deep",
         "This file is nested more than 1,000 levels deep, more than Dorvex reads."},
        {limit(ReadError::EmbedTooLarge, 30000000), "embed.too_large",
         "An embedded image is larger than 29 MB."},
        {limit(ReadError::EmbedBadBase64, 0), "embed.bad_base64", "An embedded image couldn't be decoded."},
        {limit(ReadError::NotebookTooLarge, 104857600, {}, 209715201), "notebook.too_large",
         "This notebook is 200 MB. Dorvex opens notebooks up to 100 MB."},
        {limit(ReadError::NotebookOldFormat, 12345), "notebook.old_format",
         "This notebook uses an older format (version 12345). Open it in Jupyter and save it again to "
         "convert it."},
        {limit(ReadError::NotebookTooComplex, 5000000), "notebook.too_complex",
         "This notebook holds more than 5,000,000 values, more than Dorvex reads."},
        {limit(ReadError::NotebookDamaged, 0, "bad json"), "notebook.damaged: bad json",
         "This notebook file is damaged and can't be read."},
        {limit(ReadError::EbookDrm, 0), "ebook.drm",
         "This ebook is copy-protected (DRM), so Dorvex can't convert it."},
        {limit(ReadError::TableTooLarge, 1000000, {}, 20001), "engine.table_too_large",
         "This table has 1,000,000 columns and 20,001 rows. Dorvex converts tables of up to 1,000 columns and "
         "10,000,000 cells."},
    };
    for (const Row& r : rows) {
        const ErrorView view = ErrorView::from_error(EngineError::from_limit(r.error), Lang::En);
        EXPECT_EQ(view.detail, r.detail);
        EXPECT_EQ(view.message, r.en);
        // Every limit in this table is reported as "unsupported" and without a hint, whichever
        // reader it came from.
        EXPECT_EQ(view.kind, "unsupported");
        EXPECT_FALSE(view.hint);
    }
}

TEST(EngineErrors, OtherOsErrorsShowTheSystemsOwnText) {
    // EBUSY has no wording of its own, so the message falls back to the system's text, in whatever
    // language the system gives it, even within a Spanish sentence.
    const std::error_code busy = os_error_from_errno(EBUSY);
    const ErrorView view = ErrorView::from_error(EngineError::read("x", busy), Lang::Es);
    EXPECT_EQ(view.message, "No se pudo leer el archivo: " + busy.message());
    // EPERM reads as a refusal like EACCES.
    EXPECT_EQ(events::error_message(EngineError::read("x", os_error_from_errno(EPERM)), Lang::En),
              "The file could not be read: Dorvex isn't allowed to open it.");
    // Errors of the standard library's own category are told apart the same way.
    EXPECT_EQ(
        events::error_message(
            EngineError::read("x", std::make_error_code(std::errc::no_such_file_or_directory)), Lang::En),
        "The file could not be read: It isn't there any more.");
}

// The branch is decided by export_issue: a failure without one becomes a plain render error
// carrying its message, and one that has it becomes a Standard error.
TEST(EngineErrors, BridgeFailuresBecomeRenderOrStandard) {
    dorvex_render::RenderFailure plain;
    plain.message = "unknown variable: x";
    EXPECT_EQ(EngineError::from_render_failure(plain), EngineError::render("unknown variable: x"));

    dorvex_render::RenderFailure glyph;
    glyph.message = "PDF/A error: the text \"\U0010FFFD\" could not be displayed with any font";
    // The characters and both switches come from this structure, not from parsing the message. Its
    // last two values are pdf_a and pdf_ua, in that order, as the checks below show.
    glyph.export_issue =
        dorvex_render::ExportIssue{dorvex_render::ExportIssue::Kind::MissingGlyph, "\U0010FFFD", true, false};
    const EngineError e = EngineError::from_render_failure(glyph);
    EXPECT_EQ(e.variant, EngineError::Variant::Standard);
    EXPECT_EQ(events::error_code_key(e), "engine.standard_missing_glyph");
    EXPECT_EQ(e.standard.chars, "\U0010FFFD");
    // The full message is kept as the detail, so the technical text stays available beside the
    // friendlier sentence.
    EXPECT_EQ(e.standard.detail, glyph.message);
    EXPECT_TRUE(e.standard.pdf_a);
    EXPECT_FALSE(e.standard.pdf_ua);
}

// Runs the real compiler and exporter, where the test above fills in the failure by hand. It shows
// that the exporter does report an issue of the expected kind for a character without a glyph.
TEST(EngineErrors, APdfAExportOfACharacterNoFontHasIsAMissingGlyph) {
    dorvex_render::RenderSettings settings;
    // Leaves out the machine's installed fonts, so the result does not depend on whether one of
    // them happens to cover this private-use character.
    settings.system_fonts = false;
    auto compiled = dorvex_render::compile_with_world("A \U0010FFFD B", {}, settings);
    // Must hold before *compiled is used; the same compiled document then serves both exports.
    ASSERT_TRUE(compiled.is_ok());
    dorvex_render::ExportSwitches plain;
    plain.deterministic = true;
    // The ordinary export accepts the missing glyph. This proves that the failure below comes from
    // asking for PDF/A and not from the document itself.
    EXPECT_TRUE(dorvex_render::export_pdf(*compiled, plain).is_ok());
    // Copied from plain so that pdf_a is the only difference between the two exports.
    dorvex_render::ExportSwitches archival = plain;
    archival.pdf_a = true;
    auto pdf = dorvex_render::export_pdf(*compiled, archival);
    // error() is read on the next line, which makes sense only for a failed result, so the test
    // stops here if the export succeeded.
    ASSERT_TRUE(pdf.is_err());
    const EngineError e = EngineError::from_render_failure(pdf.error());
    EXPECT_EQ(events::error_code_key(e), "engine.standard_missing_glyph");
    EXPECT_EQ(e.standard.chars, "\U0010FFFD");
    EXPECT_TRUE(e.standard.pdf_a);
    EXPECT_EQ(
        ErrorView::from_error(e, Lang::En).message,
        "This PDF can't be archival because Dorvex's fonts can't show some of its characters: \U0010FFFD");
}

// An excluded error carries a catalogue key for its hint. "kind.hint.office" in the table resolves
// to a sentence, but a key without an entry comes back as it is, so a missing translation shows up
// as visible text and not as an empty hint.
TEST(EngineErrors, AKeyNoCatalogueHoldsShowsItself) {
    const EngineError e = EngineError::excluded("pages", "kind.hint.nowhere");
    EXPECT_EQ(events::error_hint(e, Lang::Es), "kind.hint.nowhere");
    // An error that has no hint gives an empty optional, which differs from the unknown key above.
    EXPECT_FALSE(events::error_hint(EngineError::busy(), Lang::En));
}

// Checks the number types that identify revisions and documents: how they step, convert to and
// from wire values, and sort.
TEST(Ids, RevisionsSaturateAndDocumentsOrderFilesFirst) {
    using ids::DocId;
    using ids::FileId;
    using ids::Rev;
    EXPECT_EQ(Rev{4294967294u}.next(), Rev{4294967295u});
    // 4294967295 is the largest 32-bit value and stays put. Wrapping to 0 would make the newest
    // revision compare as older than all those before it.
    EXPECT_EQ(Rev{4294967295u}.next(), Rev{4294967295u});
    EXPECT_LT(Rev{3}, Rev{4});
    EXPECT_EQ(DocId::merged().wire(), ids::MERGED_DOC);
    // Wire value 0 stands for the merged document, while a value such as 7 stands for the file
    // with that id.
    EXPECT_TRUE(DocId::from_wire(0).is_merged());
    EXPECT_EQ(DocId::from_wire(7), DocId::file(FileId{7}));
    EXPECT_EQ(DocId::file(FileId{7}).file_id(), FileId{7});
    EXPECT_LT(DocId::file(FileId{1}), DocId::file(FileId{2}));
    // Even the highest file id sorts before the merged document. Since the merged document reads
    // from wire value 0, ordering by wire value would put it first instead.
    EXPECT_LT(DocId::file(FileId{4294967295u}), DocId::merged());
}

}  // namespace
}  // namespace dorvex_engine
