/*
 * Builds the `pdf` module of the library: attachments, artifacts and the functions that mark table
 * cells as header or data cells. Attachments get their bytes either from an argument or by loading
 * the path, and the cell functions set a role on a table cell and return it as content. Internal
 * marker tags can't be made from user code, but take part in location_key, which turns content
 * into a 128-bit key. define_pdf_module decides by feature flag which of the functions are
 * visible.
 */
#include "morla_library/pdf/pdf.hpp"

#include <array>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/library.hpp"
#include "morla_library/loading/data_source.hpp"
#include "morla_library/model/table.hpp"

MORLA_DEFINE_ELEMENT(morla_library::pdf::AttachElem)
MORLA_DEFINE_ELEMENT(morla_library::pdf::ArtifactElem)
MORLA_DEFINE_ELEMENT(morla_library::pdf::PdfMarkerTag)

namespace morla_library::pdf {

namespace fnd = foundations;
using morla_utils::err;

// The path and the data are both positional, so the path must be taken first. The path has to
// resolve even when the data is passed along, because the resolved form is stored in either case.
diag::SourceResult<Content> AttachElem::construct(engine::Engine& engine, fnd::args::Args& args) {
    MORLA_TRY_ASSIGN(auto path, fnd::args::expect_positional<ar::WithSpan<ar::PathOrStrCast>>(args, "path"));
    auto resolved = fnd::path::resolve_path_from_span(path.v, path.span);
    if (resolved.is_err()) return err(diag::error_at_span_list_lib(path.span, std::move(resolved).error()));
    AttachElem e;
    // A path given as a string is kept as it was written; a rooted path is stored by its view.
    if (const auto* text = std::get_if<Str>(&path.v))
        e.path = *text;
    else
        e.path = Str(std::get<morla_syntax::path::RootedPath>(path.v).path.view());
    std::string_view full = resolved.value().path.view();
    // One leading slash is dropped, so "/data/a.csv" is stored as "data/a.csv", and a path without
    // one stays as it is.
    if (!full.empty() && full.front() == '/') full.remove_prefix(1);
    e.resolved = Str(full);
    MORLA_TRY_ASSIGN(std::optional<Bytes> data, fnd::args::take_first_positional<ar::BytesCast>(args));
    // Data that is passed in wins, and the file is then not loaded at all.
    if (data) {
        e.data = std::move(*data);
    } else {
        // The loader gets the path as the user passed it, not the resolved form, together with its
        // span.
        const loading::DataInput input =
            std::visit([](const auto& p) { return loading::DataInput(p); }, path.v);
        MORLA_TRY_ASSIGN(loading::LoadedData loaded,
                         loading::load_source_bytes(input, path.span, engine.world));
        e.data = std::move(loaded.data);
    }
    MORLA_TRY_ASSIGN(e.relationship,
                     fnd::args::take_named<ar::OptionalAttachmentRelationshipCast>(args, "relationship"));
    MORLA_TRY_ASSIGN(e.mime_type, fnd::args::take_named<ar::OptionalStrCast>(args, "mime-type"));
    MORLA_TRY_ASSIGN(e.description, fnd::args::take_named<ar::OptionalStrCast>(args, "description"));
    return fnd::content::content_new(std::move(e));
}

const void* AttachElem::capability(fnd::content::CapabilityId id) {
    return fnd::content::marker_capability<fnd::content::Locatable>(id);
}

// Only the resolved path goes into the hash, so two attachments with the same path hash alike
// here, whatever their data or description.
void AttachElem::hash_internal(morla_utils::Hasher& h) const { h.write_str(resolved.view()); }

const void* ArtifactElem::capability(fnd::content::CapabilityId id) {
    return fnd::content::marker_capability<fnd::content::Taggable>(id);
}

// This constructor fails on every call, so tags come from code that sets the kind and flag
// directly, as location_key does.
diag::SourceResult<Content> PdfMarkerTag::construct(engine::Engine&, fnd::args::Args& args) {
    return err(
        diag::error_at_span_list(args.span, morla_utils::CompactStr("cannot be constructed manually")));
}

const void* PdfMarkerTag::capability(fnd::content::CapabilityId id) {
    return fnd::content::marker_capability<fnd::content::Taggable>(id);
}

// Kind and flag are all that is hashed. The key table in location_key has one slot for each pair
// of them, so another field added to this hash would need a larger table.
void PdfMarkerTag::hash_internal(morla_utils::Hasher& h) const {
    h.write_variant(static_cast<std::size_t>(kind));
    h.write_u8(flag);
}

// Marker tags take their key from a table that is filled on first use; other content is hashed in
// full on each call.
morla_utils::Hash128 location_key(const Content& c) {
    if (const auto* marker = c.to_packed<PdfMarkerTag>()) {
        // One key for each kind and flag, made once.
        constexpr std::size_t kKinds = static_cast<std::size_t>(PdfMarkerKind::Label) + 1;
        // The size is right only while Label is the last kind and the kinds count up from zero
        // without gaps.
        static const std::array<morla_utils::Hash128, 2 * kKinds> keys = [] {
            std::array<morla_utils::Hash128, 2 * kKinds> out{};
            for (std::size_t i = 0; i < out.size(); ++i) {
                PdfMarkerTag m;
                // Slot i stands for kind i / 2 with the flag set on odd slots: slot 5 is kind 2
                // with the flag. The lookup below is the inverse, 2 * 2 + 1 = 5, and both must
                // change together.
                m.kind = static_cast<PdfMarkerKind>(i / 2);
                m.flag = i % 2 == 1;
                out[i] = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
                    // The element's key goes in first, so that the type counts towards the hash
                    // along with the kind and flag.
                    h.write_u64(fnd::content::element_of<PdfMarkerTag>().key);
                    m.hash_internal(h);
                });
            }
            return out;
        }();
        return keys[2 * static_cast<std::size_t>(marker->kind) + (marker->flag ? 1 : 0)];
    }
    return morla_utils::hash128_with([&](morla_utils::Hasher& h) { fnd::content::content_hash(c, h); });
}

// ---- the kinds of table cells ---------------------------------------------------------

namespace {

namespace native = fnd::native;
using model::table::TableCell;
using model::table::TableCellKind;
using model::table::TableCellRole;
using model::table::TableHeaderScope;

// finish() rejects arguments that are left over, so a caller must take its named arguments before
// it calls this.
diag::SourceResult<fnd::Value> with_role(fnd::args::Args& a, TableCellRole role) {
    MORLA_TRY_ASSIGN(Content cell, fnd::args::expect_positional<ar::TableCellCast>(a, "cell"));
    MORLA_TRY(a.finish());
    // This relies on the cast above to yield a table cell even when the user passed other content.
    cell.as_mut<TableCell>().kind = role;
    return fnd::Value::from_content(std::move(cell));
}

diag::SourceResult<fnd::Value> header_cell_call(engine::Engine&, const fnd::context::Context&,
                                                fnd::args::Args& a) {
    // Level and scope are taken before with_role, which would otherwise report them as unexpected.
    // When absent they become 1 and Column.
    MORLA_TRY_ASSIGN(std::optional<std::uint32_t> level,
                     fnd::args::take_named<ar::PositiveLevelCast>(a, "level"));
    MORLA_TRY_ASSIGN(std::optional<TableHeaderScope> scope,
                     fnd::args::take_named<ar::HeaderCellScopeCast>(a, "scope"));
    return with_role(
        a, TableCellRole{TableCellKind::Header, level.value_or(1), scope.value_or(TableHeaderScope::Column)});
}

diag::SourceResult<fnd::Value> data_cell_call(engine::Engine&, const fnd::context::Context&,
                                              fnd::args::Args& a) {
    return with_role(a, TableCellRole{TableCellKind::Data});
}

constexpr std::string_view kCellDocs =
    "The table cell.\n\nThis can be content or a call to the table cell function; content that is no "
    "table cell becomes the body of a new one.";

// The defaults given here only describe the parameters. The ones that take effect are the value_or
// calls in header_cell_call, so 1 and "column" must be kept equal to those.
std::vector<native::ParamInfo> header_cell_params() {
    return {
        native::param_named(
            "level", ar::PositiveLevelCast::input(), "The nesting level of this header cell.",
            [] { return fnd::Value::from_int(1); }, "header_cell::level"),
        native::param_named(
            "scope", ar::HeaderCellScopeCast::input(), "What track of the table this header cell applies to.",
            [] { return fnd::Value::from_str("column"); }, "header_cell::scope"),
        native::param_positional("cell", ar::TableCellCast::input(), kCellDocs, "header_cell::cell")};
}

std::vector<native::ParamInfo> data_cell_params() {
    return {native::param_positional("cell", ar::TableCellCast::input(), kCellDocs, "data_cell::cell")};
}

}  // namespace

// Designated initialisers must follow the order in which the record declares its members, so a new
// entry can't go just anywhere.
const native::NativeFuncRecord kHeaderCell = {
    .call = &header_cell_call,
    .name = "header-cell",
    .title = "Header Cell",
    .docs =
        "Marks a table cell as a header cell of a row, a column or both.\n\n"
        "Assistive technology such as screen readers uses header cells to announce what the data cells "
        "under or beside them mean. Cells of a `table.header` are column headers already; this function "
        "is for headers elsewhere, for example in a table's first column.\n\n"
        "Calling it requires enabling the `a11y-extras` feature flag.\n\n"
        "```example\n"
        "#table(\n"
        "  columns: 2,\n"
        "  pdf.header-cell(scope: \"row\")[Apples], [12],\n"
        "  pdf.header-cell(scope: \"row\")[Pears], [7],\n"
        ")\n"
        "```",
    .source_path = "pdf",
    .qualified_name = "header_cell",
    .params = &header_cell_params,
    .returns = &native::returns_content,
};

const native::NativeFuncRecord kDataCell = {
    .call = &data_cell_call,
    .name = "data-cell",
    .title = "Data Cell",
    .docs =
        "Marks a table cell as a data cell, also in a header or footer row.\n\n"
        "Assistive technology such as screen readers then reads the cell as data rather than as the "
        "header of others.\n\n"
        "Calling it requires enabling the `a11y-extras` feature flag.",
    .source_path = "pdf",
    .qualified_name = "data_cell",
    .params = &data_cell_params,
    .returns = &native::returns_content,
};

fnd::module::Module define_pdf_module(const library::Features& features) {
    fnd::scope::Scope s(fnd::scope::Category::Pdf);
    s.define_func(fnd::content::element_of<AttachElem>().name,
                  fnd::func::Func::element(fnd::content::element_of<AttachElem>()));
    s.define_func(fnd::content::element_of<ArtifactElem>().name,
                  fnd::func::Func::element(fnd::content::element_of<ArtifactElem>()));
    // Without this feature the three table functions are not defined in the module at all, while
    // the two elements above are there regardless.
    if (features.has(library::Features::kPdfTags)) {
        s.define_native(model::table::kTableSummary);
        s.define_native(kHeaderCell);
        s.define_native(kDataCell);
    }
    return fnd::module::module_from_scope("pdf", std::move(s));
}

}  // namespace morla_library::pdf
