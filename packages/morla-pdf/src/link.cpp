// Links: annotations collected on the frame context and added to the page
// once its content is finished.
#include "items.hpp"
#include "util.hpp"

namespace morla_pdf {

// Resolves the target first, so that a link to an unexported page returns before any annotation or
// group is recorded. Then the item's box becomes a quad, the tag tree is updated where tagging
// applies, and the record is queued on `fc`. Errors come back as diagnostics and leave both the
// tree and `fc` untouched.
SourceResult<void> handle_link(FrameContext& fc, ExportContext& ctx,
                               const morla_library::model::link::LinkDest& dest, Size size) {
    platform_pdf::LinkTarget target;
    if (const auto* url = dest.url()) {
        target = platform_pdf::UriTarget{std::string(url->view())};
    } else {
        std::optional<Position> pos;
        if (const auto* p = dest.position()) {
            pos = *p;
        } else {
            const auto& loc = *dest.location();
            // A named destination wins over a position. Without a name the index is asked, and a
            // location it did not record falls back to a default `Position` instead of dropping
            // the link here.
            auto named = ctx.named_destinations.find(loc.hash());
            if (named != ctx.named_destinations.end()) {
                target = platform_pdf::NamedTarget{named->second};
            } else {
                pos = ctx.index.position(loc).value_or(Position{});
            }
        }
        // `pos` stays empty when a named target was set, so that target is not overwritten.
        if (pos) {
            auto d = xyz_destination_for_position(ctx.page_map, *pos);
            // A link to a page that is not exported leads nowhere.
            if (!d) return {};
            target = *d;
        }
    }
    const platform_pdf::Rect rect = transformed_bounds(fc.top().transform, size);
    if (ctx.in_tiling && ctx.options.standards.ua1) {
        auto d = morla_library::diag::Diagnostic::error(
            morla_syntax::Span(), "PDF/UA-1 error: PDF artifacts may not contain links");
        morla_library::diag::diagnostic_push_hint(d, "a link was used within a tiling");
        morla_library::diag::diagnostic_push_hint(
            d, "references, citations, and footnotes are also considered links in PDF");
        return morla_utils::err(morla_library::diag::diagnostic_list_of(std::move(d)));
    }
    platform_pdf::LinkAnnotation annotation;
    annotation.quads.push_back(rect);
    annotation.target = std::move(target);
    LinkAnnotationRecord record{std::nullopt, std::nullopt, std::move(annotation)};
    tags::TagTree& tree = ctx.tags;
    if (tree.tagged && !ctx.in_tiling) {
        if (tree.surface.in_artifact) {
            if (ctx.options.standards.ua1) {
                auto d = morla_library::diag::Diagnostic::error(
                    morla_syntax::Span(), "PDF/UA-1 error: PDF artifacts may not contain links");
                morla_library::diag::diagnostic_push_hint(
                    d, "references, citations, and footnotes are also considered links in PDF");
                return morla_utils::err(morla_library::diag::diagnostic_list_of(std::move(d)));
            }
        } else {
            // The link's group, or one made for a link that came without
            // its own; the annotation takes its place among the children.
            tags::GroupId group = tags::kNone;
            // The nearest enclosing Link group, found by walking up the parents, since the current
            // group may lie deeper inside the link.
            for (tags::GroupId g = tree.current; g != tags::kNone; g = tree.group(g).parent)
                if (tree.group(g).kind.kind == tags::Kind::Link) {
                    group = g;
                    break;
                }
            if (group == tags::kNone) {
                group = tags::push_tagged_group(tree, tree.surface.target, platform_pdf::TagKind::Link);
            } else if (const auto& marker = tree.group(group).kind.elem) {
                if (const auto* m = marker->to_packed<morla_library::model::link::LinkMarker>(); m && m->alt)
                    record.annotation.alt = std::string(m->alt->view());
            }
            // Under PDF/UA-1 a link split into several boxes stays one annotation with one quad
            // per box. The early return matters: a second placeholder would give the group another
            // annotation child for the same link.
            if (ctx.options.standards.ua1)
                for (auto& other : fc.link_annotations)
                    if (other.id == group) {
                        other.annotation.quads.push_back(rect);
                        return {};
                    }
            record.id = group;
            // The index is taken before the slot is appended: with 3 annotations reserved the
            // placeholder is 3, and `emplace_back` then creates slot 3. In the other order it
            // would point one past the end.
            record.placeholder = static_cast<std::uint32_t>(tree.annotations.size());
            tree.annotations.emplace_back();
            tree.group(group).children.emplace_back(tags::AnnotationChild{*record.placeholder});
        }
    }
    fc.link_annotations.push_back(std::move(record));
    return {};
}

}  // namespace morla_pdf
