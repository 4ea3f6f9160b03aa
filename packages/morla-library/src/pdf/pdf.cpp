#include "morla_library/pdf/pdf.hpp"

#include "morla_library/engine.hpp"
#include "morla_library/foundations/func.hpp"
#include "morla_library/foundations/path.hpp"
#include "morla_library/library.hpp"
#include "morla_library/loading/data_source.hpp"

MORLA_DEFINE_ELEMENT(morla_library::pdf::AttachElem)
MORLA_DEFINE_ELEMENT(morla_library::pdf::ArtifactElem)
MORLA_DEFINE_ELEMENT(morla_library::pdf::PdfMarkerTag)

namespace morla_library::pdf {

namespace fnd = foundations;
using morla_utils::err;

diag::SourceResult<Content> AttachElem::construct(engine::Engine& engine, fnd::args::Args& args) {
    MORLA_TRY_ASSIGN(auto path, fnd::args::expect_positional<ar::WithSpan<ar::PathOrStrCast>>(args, "path"));
    auto resolved = fnd::path::resolve_path_from_span(path.v, path.span);
    if (resolved.is_err()) return err(diag::error_at_span_list_lib(path.span, std::move(resolved).error()));
    AttachElem e;
    if (const auto* text = std::get_if<Str>(&path.v))
        e.path = *text;
    else
        e.path = Str(std::get<morla_syntax::path::RootedPath>(path.v).path.view());
    std::string_view full = resolved.value().path.view();
    if (!full.empty() && full.front() == '/') full.remove_prefix(1);
    e.resolved = Str(full);
    MORLA_TRY_ASSIGN(std::optional<Bytes> data, fnd::args::take_first_positional<ar::BytesCast>(args));
    if (data) {
        e.data = std::move(*data);
    } else {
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

void AttachElem::hash_internal(morla_utils::Hasher& h) const { h.write_str(resolved.view()); }

const void* ArtifactElem::capability(fnd::content::CapabilityId id) {
    return fnd::content::marker_capability<fnd::content::Taggable>(id);
}

diag::SourceResult<Content> PdfMarkerTag::construct(engine::Engine&, fnd::args::Args& args) {
    return err(
        diag::error_at_span_list(args.span, morla_utils::CompactStr("cannot be constructed manually")));
}

const void* PdfMarkerTag::capability(fnd::content::CapabilityId id) {
    return fnd::content::marker_capability<fnd::content::Taggable>(id);
}

void PdfMarkerTag::hash_internal(morla_utils::Hasher& h) const {
    h.write_variant(static_cast<std::size_t>(kind));
    h.write_u8(flag);
}

fnd::module::Module define_pdf_module(const library::Features&) {
    fnd::scope::Scope s(fnd::scope::Category::None);
    s.define_func(fnd::content::element_of<AttachElem>().name,
                  fnd::func::Func::element(fnd::content::element_of<AttachElem>()));
    s.define_func(fnd::content::element_of<ArtifactElem>().name,
                  fnd::func::Func::element(fnd::content::element_of<ArtifactElem>()));
    return fnd::module::module_from_scope("pdf", std::move(s));
}

}  // namespace morla_library::pdf
