// The Readable view of data files: the header with the format and a count,
// then the JSON value, the JSON Lines records (a table when they form one)
// and their bad lines, or the XML tree.
#include <string>
#include <string_view>

#include "dorvex_core/i18n/number.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/data.hpp"
#include "dorvex_emit/formats/records.hpp"
#include "dorvex_emit/formats/xml.hpp"
#include "dorvex_emit/formats/xml_view.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "dorvex_text/json.hpp"

namespace dorvex_emit::formats::data {

using dorvex_core::code_langs::DataFormat;
namespace i18n = dorvex_core::i18n;

// A known extension gets its translated name through the key of its table row. One without a row
// is shown in capitals, so "abc1" becomes "ABC1"; bytes outside a to z stay as they are, which
// keeps UTF-8 names intact.
std::string format_name(std::string_view extension, i18n::Lang lang) {
    if (const dorvex_core::code_langs::CodeLang* row = dorvex_core::code_langs::code_lang(extension))
        return i18n::t(lang, "pdf.code.lang." + std::string(row->key));
    std::string name(extension);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// The summary goes into the plain text before it is moved into the lead, so the two steps can't be
// swapped.
Lead make_header(ViewCtx& ctx, std::string_view name, std::string summary) {
    ctx.plain_text += name;
    ctx.plain_text += '\n';
    ctx.plain_text += summary;
    ctx.plain_text += '\n';
    return Lead::header(std::string(name), std::move(summary));
}

// The count picks the wording through t_count, except for Single, whose text has no number and
// which ignores `count`.
Lead data_header(ViewCtx& ctx, const DataSource& source, RootKind kind, std::uint64_t count) {
    const std::string format = format_name(source.extension, ctx.lang);
    const i18n::Var vars[] = {{"format", format}};
    std::string summary;
    switch (kind) {
        case RootKind::Fields:
            summary = i18n::t_count(ctx.lang, "pdf.data.fields", count, vars);
            break;
        case RootKind::Records:
            summary = i18n::t_count(ctx.lang, "pdf.data.records", count, vars);
            break;
        case RootKind::Items:
            summary = i18n::t_count(ctx.lang, "pdf.data.items", count, vars);
            break;
        case RootKind::Single:
            summary = i18n::t(ctx.lang, "pdf.data.value", vars);
            break;
    }
    return make_header(ctx, source.display_name, std::move(summary));
}

namespace {

// A list counts as records only when it has children and each one is an object. So [{}, {}] gives
// 2 records, [{}, 1] gives 2 items and [] gives 0 items. A scalar root stays Single.
void emit_json(const DataSource& source, ViewCtx& ctx, EmittedBody& out, const JsonDoc& doc) {
    if (doc.has_duplicate_keys)
        out.warnings.push_back(dorvex_core::Warning::DuplicateKeys{std::string(source.display_name)});
    const DataValue& root = doc.root;
    RootKind kind = RootKind::Single;
    std::uint64_t count = 0;
    if (root.is_object()) {
        kind = RootKind::Fields;
        count = root.children.size();
    } else if (root.is_list()) {
        bool records = !root.children.empty();
        for (const Member& m : root.children) records &= m.value.is_object();
        kind = records ? RootKind::Records : RootKind::Items;
        count = root.children.size();
    }
    // data_header runs while the arguments are evaluated, so the name and summary are in the plain
    // text before json_readable adds the value.
    json_readable(ctx, out.body, root, 0, true, 1, data_header(ctx, source, kind, count));
}

void emit_json_lines(std::string_view text, const DataSource& source, ViewCtx& ctx, EmittedBody& out) {
    // Declared before `lines` because the records may hold views into the store; it is then
    // destroyed after them.
    TextStore store;
    const JsonLines lines = read_json_lines(text, store);
    if (lines.has_duplicate_keys)
        out.warnings.push_back(dorvex_core::Warning::DuplicateKeys{std::string(source.display_name)});
    Lead lead = data_header(ctx, source, RootKind::Records, lines.records.size());
    // When the records form a table, the header is handed over as content to go with it; otherwise
    // it is written here and each record follows under its own heading.
    if (std::optional<records::DataTable> table = records::records_table(lines.records, store)) {
        const mrl::Fragment before = lead_content(lead);
        write_record_table(*table, out.body, ctx, 1, &before);
    } else {
        write_data_header(lead, out.body);
        for (std::size_t i = 0; i < lines.records.size(); ++i) {
            const std::string n = i18n::number::format_integer(ctx.lang, i + 1);
            std::string label = i18n::t(ctx.lang, "pdf.data.record", {{"n", n}});
            ctx.plain_text += label;
            ctx.plain_text += '\n';
            json_readable(ctx, out.body, lines.records[i], 0, true, 2, Lead::heading(std::move(label), 1));
        }
    }
    // Bad lines never fail the file: they add one warning with their count, and their text is
    // shown after the records.
    if (lines.bad_lines.empty()) return;
    out.warnings.push_back(
        dorvex_core::Warning::DataLinesSkipped{std::string(source.display_name), lines.bad_lines.size()});
    const std::string title = i18n::t(ctx.lang, "pdf.data.bad_lines");
    ctx.plain_text += title;
    ctx.plain_text += '\n';
    write_data_header(Lead::heading(title, 1), out.body);
    for (const BadLine& bad : lines.bad_lines) {
        const std::string n = i18n::number::format_integer(ctx.lang, bad.line);
        const std::string label = i18n::t(ctx.lang, "pdf.data.line", {{"n", n}});
        ctx.plain_text += label;
        ctx.plain_text += '\n';
        // The nest call is put together by hand: the label as a string argument, then the code
        // block in brackets directly after the ')'. The block is built in a fragment of its own
        // because append_bracketed takes it whole.
        out.body.text += "#dvx-data-nest(";
        mrl::append_str_literal(out.body.text, label);
        out.body.text += ')';
        mrl::Fragment code;
        write_code_block(ctx, code, bad.text, "json");
        mrl::append_bracketed(out.body, std::move(code));
        mrl::end_block(out.body);
    }
}

}  // namespace

// Errors come only from JSON and XML, whose text must be well formed as a whole. On an error the
// partly filled `out` is dropped, warnings included.
morla_utils::Result<EmittedBody, DataProblem> emit_data(std::string_view text, const DataSource& source,
                                                        i18n::Lang lang) {
    EmittedBody out;
    out.lang = lang;
    out.kind = dorvex_core::SourceKind::Code;
    out.title = std::string(dorvex_core::unicode_text::trim(source.display_name));
    ViewCtx ctx{{}, source.options, lang};
    // Blank text is caught before the format is looked at; the JSON reader would otherwise report
    // it as an error. This path returns with the plain text still empty.
    if (dorvex_core::unicode_text::trim(text).empty()) {
        out.body.text = "#dvx-empty()";
        mrl::end_block(out.body);
        return out;
    }
    switch (source.format) {
        case DataFormat::Json: {
            TextStore store;
            auto doc = json_check(text, store);
            if (doc.is_err()) return morla_utils::err(doc.error());
            emit_json(source, ctx, out, *doc);
            break;
        }
        case DataFormat::JsonLines:
            emit_json_lines(text, source, ctx, out);
            break;
        case DataFormat::Xml: {
            // The XML view writes into the body directly and reports its problem afterwards, so
            // the result must be checked before `out` is returned.
            const xml::parse::XmlProblem p = xml::readable::emit_xml_data(out.body, ctx, source, text);
            if (!p.well_formed()) return morla_utils::err(DataProblem{p.line, p.code});
            break;
        }
    }
    // The views collect plain text in the context, and it reaches the result only here, so a new
    // format has to leave the switch by `break`.
    out.plain = std::move(ctx.plain_text);
    return out;
}

// Checks the text without building the tree or any output. An empty DataProblem means there is
// none, which is the answer for JSON Lines whatever the text holds, since its bad lines are shown
// rather than refused.
DataProblem data_problem(DataFormat format, std::string_view text) {
    switch (format) {
        case DataFormat::Json: {
            const auto r = dorvex_text::json::validate(text, kMaxJsonDepth);
            if (r.is_ok()) return {};
            if (r.error().code == dorvex_text::json::JsonErrorCode::TooDeep) return {1, kJsonTooDeep};
            return {r.error().line, kJsonSyntax};
        }
        case DataFormat::JsonLines:
            return {};
        case DataFormat::Xml: {
            const xml::parse::XmlProblem p = xml::parse::xml_problem_cached(text);
            return {p.line, p.code};
        }
    }
    return {};
}

// The flag tells how to read the number: with true it is the count, with false the line of the
// JSON error.
ItemCount data_item_count(DataFormat format, std::string_view text) {
    switch (format) {
        case DataFormat::Json: {
            const auto r = dorvex_text::json::count_items(text, kMaxJsonDepth);
            if (r.is_ok()) return {true, *r};
            return {false, r.error().line};
        }
        case DataFormat::JsonLines: {
            std::uint64_t sum = 0;
            std::size_t pos = 0;
            while (pos < text.size()) {
                std::size_t end = text.find('\n', pos);
                if (end == std::string_view::npos) end = text.size();
                std::string_view line = text.substr(pos, end - pos);
                if (line.ends_with('\r')) line.remove_suffix(1);
                // For a last line without a line feed this goes one past the size, which ends the
                // loop.
                pos = end + 1;
                if (!dorvex_core::unicode_text::trim(line).empty())
                    sum += dorvex_text::json::count_values(line, kMaxJsonDepth);
            }
            return {true, sum};
        }
        case DataFormat::Xml: {
            std::uint64_t n = 0;
            for (std::size_t i = 0; i + 1 < text.size(); ++i) {
                if (text[i] != '<') continue;
                const unsigned char c = static_cast<unsigned char>(text[i + 1]);
                // Adds 1 for a '<' followed by a letter, '_' or a non-ASCII byte. In "<a><b/></a>"
                // that gives 2, as the '/' of the end tag doesn't match; '!' and '?' don't either.
                n += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
            }
            return {true, n};
        }
    }
    return {};
}

}  // namespace dorvex_emit::formats::data
