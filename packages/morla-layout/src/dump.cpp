/*
 * Turns laid-out frames and pages into indented plain text, one line per item, so that two layouts
 * can be compared as strings. The entry points start an empty string and hand it down a recursive
 * walk, which appends to it in frame order and goes one level deeper inside a group. Small
 * formatters fix how lengths, points, paints, locations and curves look. Nothing is kept between
 * calls and the frames are only read.
 */
#include "morla_layout/dump.hpp"

#include <cstdio>

#include "morla_library/layout/frame_item.hpp"
#include "morla_library/visualize/paint.hpp"

namespace morla_layout {

namespace lib = morla_library;
using lib::layout::Abs;
using lib::layout::Point;
using lib::layout::Size;
using lib::layout::frame::Frame;

namespace {

std::string pt(Abs a) {
    char buf[48];
    const double v = a.to_pt();
    std::snprintf(buf, sizeof buf, "%.2f", v == 0.0 ? 0.0 : v);
    return buf;
}
std::string at(Point p) {
    std::string out = "(";
    out += pt(p.x);
    out += ", ";
    out += pt(p.y);
    out += ")";
    return out;
}
std::string size(Size s) { return pt(s.x) + "x" + pt(s.y); }
std::string paint(const std::optional<lib::visualize::Paint>& p) {
    return p ? std::string(lib::visualize::paint_repr(*p).view()) : "none";
}
// Only the high half of the location's hash, padded to 16 digits; locations that differ in the
// other half alone print the same.
std::string hex(lib::introspection::location::Location l) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(l.hash().hi));
    return buf;
}

// A summary, not the geometry: nine items of which four are cubics give "path(9 items, 4 arcs)",
// wherever their points lie.
std::string curve_kind(const lib::visualize::Curve& c) {
    if (c == lib::visualize::Curve{}) return "empty";
    std::size_t cubics = 0;
    for (const auto& i : c.items) cubics += std::holds_alternative<lib::visualize::curve::Cubic>(i) ? 1 : 0;
    return "path(" + std::to_string(c.items.size()) + " items, " + std::to_string(cubics) + " arcs)";
}

// Positions are printed as stored, relative to the enclosing frame: an item at (5, 5) in a group
// at (10, 20) shows (5.00, 5.00), with no offset or transform added.
void dump_into(std::string& out, const Frame& frame, int indent) {
    const std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
    for (const auto& e : frame.entries()) {
        // A repeat is replaced by its expanded items at the same indent. This comes before the
        // padding is written because the repeat has no line of its own.
        if (const auto* r = e.item.get_if<lib::layout::frame::RepeatItem>()) {
            dump_into(out, r->expanded(), indent);
            continue;
        }
        out += pad;
        if (const auto* g = e.item.get_if<lib::layout::frame::GroupItem>()) {
            out += "group " + at(e.pos) + " " + size(g->frame.size());
            out += g->frame.kind() == lib::layout::frame::FrameKind::Hard ? " hard" : " soft";
            // The identity is left out, so a transform on the line means that the group really has
            // one. The order is sx, ky, kx, sy, then the translation in points.
            if (!g->transform().is_identity()) {
                char buf[160];
                std::snprintf(buf, sizeof buf, " transform(%.4f %.4f %.4f %.4f %.2f %.2f)",
                              g->transform().sx.get(), g->transform().ky.get(), g->transform().kx.get(),
                              g->transform().sy.get(), g->transform().tx.to_pt(), g->transform().ty.to_pt());
                out += buf;
            }
            if (g->clip()) out += " clip " + curve_kind(*g->clip());
            if (g->label()) out += " label";
            if (g->parent())
                out += " parent " + hex(g->parent()->location) + "/" + std::to_string(g->parent()->flag);
            out += "\n";
            dump_into(out, g->frame, indent + 1);
        } else if (const auto* t = e.item.get_if<lib::layout::frame::TextItem>()) {
            out += "text " + at(e.pos) + " \"" + std::string(t->text.view()) + "\" " +
                   t->font().data().info().family + " " + pt(t->size()) + " " + paint(t->fill()) + "\n";
        } else if (const auto* s = e.item.get_if<lib::layout::frame::ShapeItem>()) {
            // Told by form alone: five items, the second not a cubic. The size test must come
            // first, as it guards the access to items[1].
            const bool rect =
                s->shape.geometry.items.size() == 5 &&
                !std::holds_alternative<lib::visualize::curve::Cubic>(s->shape.geometry.items[1]);
            out += "shape " + at(e.pos) + " " + (rect ? std::string("rect") : curve_kind(s->shape.geometry));
            out += " fill " + paint(s->shape.fill);
            if (s->shape.stroke)
                out += " stroke " + pt(s->shape.stroke->thickness) + " " + paint(s->shape.stroke->paint);
            out += "\n";
        } else if (const auto* i = e.item.get_if<lib::layout::frame::ImageItem>()) {
            out += "image " + at(e.pos) + " " + size(i->size) + "\n";
        } else if (const auto* l = e.item.get_if<lib::layout::frame::LinkItem>()) {
            out += "link " + at(e.pos) + " " + size(l->size);
            if (const auto* loc = l->dest.location()) out += " to " + hex(*loc);
            if (const auto* url = l->dest.url()) out += " to " + std::string(url->view());
            out += "\n";
        } else if (const auto* tag = e.item.get_if<lib::introspection::tag::Tag>()) {
            out += "tag " + at(e.pos) +
                   (tag->kind() == lib::introspection::tag::Tag::Kind::Start ? " start" : " end");
            if (tag->elem()) out += " " + std::string(tag->elem()->elem().name);
            out += " " + hex(tag->location()) + "\n";
        }
    }
}

}  // namespace

// The indent counts levels of two spaces and must not be negative, since it is converted to an
// unsigned length.
std::string dump_frame(const Frame& frame, int indent) {
    std::string out;
    dump_into(out, frame, indent);
    return out;
}

std::string dump_pages(std::span<const pages::Page> pages) {
    std::string out;
    for (const pages::Page& p : pages) {
        // An automatic fill prints "auto", while one explicitly set to nothing prints "none".
        // Bleed runs left, top, right, bottom.
        out += "page " + std::to_string(p.number) + " " + size(p.frame.size()) + " fill ";
        out += p.fill.is_auto() ? std::string("auto") : paint(p.fill.get());
        out += " bleed " + pt(p.bleed.left) + " " + pt(p.bleed.top) + " " + pt(p.bleed.right) + " " +
               pt(p.bleed.bottom) + "\n";
        dump_into(out, p.frame, 1);
    }
    return out;
}

}  // namespace morla_layout
