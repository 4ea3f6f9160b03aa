// Gradients as shadings with their functions (a Coons-patch mesh for sweep
// gradients, which the format has no shading type for), soft masks for
// stop opacities, and patterns for gradients and tilings.
#include <bit>
#include <cmath>
#include <numbers>

#include "paint_objects.hpp"

namespace platform_pdf::detail {

namespace {

using morla_utils::Hasher;

// Turns gradients and tilings into PDF patterns, and the opacities of gradient stops into soft
// masks. For a gradient both entry points, paint_pattern and paint_soft_mask, go through
// shading_for, which brings the stops into a StopList and writes an axial or radial shading with a
// function, or a mesh for a sweep. Colour and opacity become two separate shadings of the same
// paint, told apart by the alpha flag. Finished objects are filed in doc.shared under a hash of
// their inputs and reused for equal paints, so whatever changes the output must also enter the
// hash.
enum class StopSpace : uint8_t { Gray, Rgb, Cmyk, Separation };

Rgb to_rgb(const DeviceColor& c) {
    if (auto* g = std::get_if<Gray>(&c)) return {g->v, g->v, g->v};
    if (auto* r = std::get_if<Rgb>(&c)) return *r;
    const auto& k = std::get<Cmyk>(c);
    // Ink and black each take their share of the light: an ink of 51 with a black of 51 gives 204
    // * 204 / 255 = 163.2, so 163.
    auto ch = [&](uint8_t v) { return static_cast<uint8_t>(std::lround((255 - v) * (255 - k.k) / 255.0)); };
    return {ch(k.c), ch(k.m), ch(k.y)};
}

// The stops of a gradient as the shading takes them: components per stop
// in one colour space, offsets from 0 to 1.
struct StopList {
    StopSpace space = StopSpace::Rgb;
    // Set only when space is Separation. It points into the stops given to stop_list, which must
    // outlive this list.
    const Separation* separation = nullptr;
    std::vector<float> offsets;
    // Parallel to offsets and alphas. Each entry has one component for Gray and Separation, three
    // for Rgb and four for Cmyk.
    std::vector<std::vector<uint8_t>> colors;
    std::vector<uint8_t> alphas;
};

// The result has at least two entries, the first at offset 0 and the last at 1, in rising or equal
// order. write_function and sweep_mesh rely on this.
StopList stop_list(const std::vector<Stop>& stops_in) {
    std::vector<Stop> stops = stops_in;
    // With one stop put in, stops[0] and stops.back() exist below.
    if (stops.empty()) stops.push_back({Color(Gray{0}), 0, 1});
    StopList out;
    // The cast needs StopSpace to list its values in the order of Color's alternatives.
    auto kind = [](const Color& c) { return static_cast<StopSpace>(c.index()); };
    out.space = kind(stops[0].color);
    for (const auto& s : stops) {
        // One shading has one colour space, so stops of different kinds all go to RGB.
        if (kind(s.color) != out.space) out.space = StopSpace::Rgb;
    }
    if (out.space == StopSpace::Separation) {
        const auto& first = std::get<Separation>(stops[0].color);
        for (const auto& s : stops) {
            const auto& sep = std::get<Separation>(s.color);
            // Separation stops can share a space when they differ in tint alone, since the tint is
            // the single component written per stop.
            if (sep.colorant != first.colorant || sep.name != first.name || !(sep.fallback == first.fallback))
                out.space = StopSpace::Rgb;
        }
        // Points into stops_in because the local copy dies on return. An empty stops_in does not
        // get here, as the stop put in for it is Gray.
        if (out.space == StopSpace::Separation)
            out.separation = &std::get<Separation>(stops_in.empty() ? stops[0].color : stops_in[0].color);
    }
    float last = 0;
    auto push = [&](const Stop& s, float offset) {
        out.offsets.push_back(offset);
        // An opacity that is not finite counts as opaque; 0.5 gives 127.5, rounded to 128.
        out.alphas.push_back(static_cast<uint8_t>(
            std::lround(std::clamp(std::isfinite(s.opacity) ? s.opacity : 1.0f, 0.0f, 1.0f) * 255)));
        std::vector<uint8_t> c;
        const Color& col = s.color;
        switch (out.space) {
            case StopSpace::Gray:
                c = {std::get<Gray>(col).v};
                break;
            case StopSpace::Cmyk: {
                auto k = std::get<Cmyk>(col);
                c = {k.c, k.m, k.y, k.k};
                break;
            }
            case StopSpace::Separation:
                c = {std::get<Separation>(col).tint};
                break;
            case StopSpace::Rgb: {
                Rgb r;
                if (auto* sep = std::get_if<Separation>(&col)) {
                    Rgb full = to_rgb(sep->fallback);
                    auto tint = [&](uint8_t v) {
                        // The tint moves the fallback colour from white towards full strength: a
                        // component of 55 at tint 51 gives 255 - 200 * 51 / 255 = 215.
                        return static_cast<uint8_t>(std::lround(255 - (255 - v) * sep->tint / 255.0));
                    };
                    r = {tint(full.r), tint(full.g), tint(full.b)};
                } else {
                    // Separation was dealt with above; its branch is there because visit must
                    // return a DeviceColor for each alternative.
                    DeviceColor dc = std::visit(
                        [](const auto& v) -> DeviceColor {
                            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, Separation>)
                                return Gray{0};
                            else
                                return v;
                        },
                        col);
                    r = to_rgb(dc);
                }
                c = {r.r, r.g, r.b};
                break;
            }
        }
        out.colors.push_back(std::move(c));
    };
    for (std::size_t i = 0; i < stops.size(); ++i) {
        float off = std::isfinite(stops[i].offset) ? std::clamp(stops[i].offset, 0.0f, 1.0f) : 0.0f;
        // An offset below the one before it is raised to it: 0.5 then 0.2 becomes 0.5 and 0.5.
        off = std::max(off, last);
        // The end colours are carried out to 0 and 1: stops at 0.2 and 0.8 become four entries at
        // 0, 0.2, 0.8 and 1.
        if (i == 0 && off > 0) push(stops[i], 0);
        push(stops[i], off);
        last = off;
    }
    if (last < 1 || out.offsets.size() < 2) push(stops.back(), 1);
    return out;
}

void write_space(DocumentImpl& doc, Obj o, const StopList& l) {
    // The setting replaces gray and RGB by the document's own spaces; CMYK stays a device space
    // and is noted on the document.
    bool indep = doc.settings.device_independent_color;
    switch (l.space) {
        case StopSpace::Gray:
            if (indep)
                o.ref(doc.gray_space());
            else
                o.name("DeviceGray");
            break;
        case StopSpace::Rgb:
            if (indep)
                o.ref(doc.srgb_space());
            else
                o.name("DeviceRGB");
            break;
        case StopSpace::Cmyk:
            doc.device_cmyk = true;
            o.name("DeviceCMYK");
            break;
        case StopSpace::Separation:
            o.ref(separation_space(doc, *l.separation));
            break;
    }
}

void write_components(Array& a, const std::vector<uint8_t>& c) {
    for (uint8_t v : c) a.item().raw(unit_byte(v));
}

// Interpolation between the stops: one exponential function, or several
// stitched together.
void write_function(Obj o, const StopList& l, bool alpha) {
    // For opacity there is one component per stop, matching the DeviceGray that shading_for then
    // names as colour space.
    auto comps = [&](std::size_t i) { return alpha ? std::vector<uint8_t>{l.alphas[i]} : l.colors[i]; };
    // A type 2 function with exponent N of 1 is a straight line from C0, the values of stop i, to
    // C1, those of stop i + 1.
    auto segment = [&](Obj slot, std::size_t i) {
        Dict f = slot.dict();
        f.pair("FunctionType", 2);
        {
            // The array has a scope of its own so that it is finished before the dictionary takes
            // its next key.
            Array dom = f.key("Domain").array();
            dom.push(0).push(1);
        }
        {
            Array c0 = f.key("C0").array();
            write_components(c0, comps(i));
        }
        {
            Array c1 = f.key("C1").array();
            write_components(c1, comps(i + 1));
        }
        f.pair("N", 1);
    };
    std::size_t n = l.offsets.size();
    if (n == 2) {
        segment(o, 0);
        return;
    }
    // A type 3 function picks a segment by offset. Offsets 0, 0.3 and 1 give two functions, Bounds
    // [0.3] and Encode [0 1 0 1].
    Dict f = o.dict();
    f.pair("FunctionType", 3);
    {
        Array dom = f.key("Domain").array();
        dom.push(0).push(1);
    }
    {
        Array fs = f.key("Functions").array();
        for (std::size_t i = 0; i + 1 < n; ++i) segment(fs.item(), i);
    }
    {
        Array b = f.key("Bounds").array();
        // Inner offsets only: the outer ones, 0 and 1, are already given by Domain.
        for (std::size_t i = 1; i + 1 < n; ++i) b.push_real(l.offsets[i]);
    }
    {
        Array e = f.key("Encode").array();
        // Maps each part of the range back to 0 to 1, the domain its segment was written with.
        for (std::size_t i = 0; i + 1 < n; ++i) e.push(0).push(1);
    }
}

// The paint must be a gradient: for a plain colour or a tiling the last std::get throws.
const std::vector<Stop>& gradient_stops(const Paint& p) {
    if (auto* g = std::get_if<LinearGradient>(&p)) return g->stops;
    if (auto* g = std::get_if<RadialGradient>(&p)) return g->stops;
    return std::get<SweepGradient>(p).stops;
}

const Transform& gradient_transform(const Paint& p) {
    if (auto* g = std::get_if<LinearGradient>(&p)) return g->transform;
    if (auto* g = std::get_if<RadialGradient>(&p)) return g->transform;
    return std::get<SweepGradient>(p).transform;
}

// Hashes the bits, so 0 and -0 count as different; that costs a second equal object at most.
void hash_f(Hasher& h, float v) { h.write_u32(std::bit_cast<uint32_t>(v)); }

void hash_transform(Hasher& h, const Transform& t) {
    for (float v : {t.sx, t.ky, t.kx, t.sy, t.tx, t.ty}) hash_f(h, v);
}

// Leaves out the transform, which a shading does not contain. The patterns and masks built on it
// hash their own matrix, so one shading serves many placements.
void hash_gradient(Hasher& h, const Paint& p, bool alpha) {
    h.write_variant(p.index());
    h.write_bool(alpha);
    if (auto* g = std::get_if<LinearGradient>(&p)) {
        for (float v : {g->x1, g->y1, g->x2, g->y2}) hash_f(h, v);
        h.write_bool(g->anti_alias);
    } else if (auto* g = std::get_if<RadialGradient>(&p)) {
        for (float v : {g->fx, g->fy, g->fr, g->cx, g->cy, g->cr}) hash_f(h, v);
        h.write_bool(g->anti_alias);
    } else {
        const auto& s = std::get<SweepGradient>(p);
        for (float v : {s.cx, s.cy, s.start_angle, s.end_angle}) hash_f(h, v);
        h.write_bool(s.anti_alias);
    }
    const auto& stops = gradient_stops(p);
    h.write_usize(stops.size());
    for (const auto& s : stops) {
        hash_f(h, s.offset);
        // Gradients that differ only in opacity share their colour shading, so a fixed 0 stands in
        // here. In the same way the colours are skipped for the opacity shading.
        hash_f(h, alpha ? s.opacity : 0);
        if (alpha) continue;
        h.write_variant(s.color.index());
        std::visit(
            [&](const auto& c) {
                if constexpr (std::is_same_v<std::decay_t<decltype(c)>, Separation>) {
                    h.write_variant(static_cast<std::size_t>(c.colorant));
                    h.write_str(c.name);
                    h.write_variant(c.fallback.index());
                    // Hashing the raw bytes needs colour types without padding, whose content
                    // would be arbitrary.
                    std::visit([&](const auto& d) { h.write(&d, sizeof d); }, c.fallback);
                    h.write_u8(c.tint);
                } else {
                    h.write(&c, sizeof c);
                }
            },
            s.color);
    }
}

// Sweep gradients: patches fanning out from the centre, each between two
// angles, coloured by angle only.
std::string sweep_mesh(const SweepGradient& g, const StopList& l, bool alpha, float radius) {
    std::string data;
    float cx = g.cx, cy = g.cy;
    // Writes v as a 32-bit fraction of the range from lo to lo + 2 * radius, high byte first,
    // clamped at the ends. With the centre at 0, the centre itself gives 0.5 and so 7F FF FF FF.
    // The Decode array in shading_for must state the same range.
    auto coord = [&](float v, float lo) {
        double t = (static_cast<double>(v) - lo) / (2.0 * radius);
        uint32_t u = static_cast<uint32_t>(std::clamp(t, 0.0, 1.0) * 4294967295.0);
        for (int s = 24; s >= 0; s -= 8) data += static_cast<char>((u >> s) & 0xFF);
    };
    auto point = [&](double x, double y) {
        coord(static_cast<float>(x), cx - radius);
        coord(static_cast<float>(y), cy - radius);
    };
    auto color_at = [&](float t) {
        std::size_t n = l.offsets.size();
        std::size_t k = 0;
        while (k + 2 < n && t > l.offsets[k + 1]) ++k;
        float a = l.offsets[k], b = l.offsets[k + 1];
        // A segment without width would divide by zero, so it yields its end colour: offsets 0, 0
        // and 1 at t = 0 give the second stop.
        float u = b > a ? std::clamp((t - a) / (b - a), 0.0f, 1.0f) : 1.0f;
        std::vector<uint8_t> out;
        const auto& ca = alpha ? std::vector<uint8_t>{l.alphas[k]} : l.colors[k];
        const auto& cb = alpha ? std::vector<uint8_t>{l.alphas[k + 1]} : l.colors[k + 1];
        for (std::size_t c = 0; c < ca.size(); ++c)
            out.push_back(static_cast<uint8_t>(std::lround(ca[c] + (cb[c] - ca[c]) * u)));
        return out;
    };
    // One Coons patch is a flag byte, twelve points and four corner colours: for RGB 1 + 12 * 8 +
    // 4 * 3 = 109 bytes. The points run from the centre to the arc's start, along the arc, and
    // back to the centre.
    auto patch = [&](double a0, double a1, const std::vector<uint8_t>& c0, const std::vector<uint8_t>& c1) {
        double r = radius;
        // The usual handle length for a cubic curve close to a circular arc; for 10 degrees it is
        // about 0.058 of the radius.
        double k = 4.0 / 3.0 * std::tan((a1 - a0) / 4) * r;
        double bx = cx + r * std::cos(a0), by = cy + r * std::sin(a0);
        double ex = cx + r * std::cos(a1), ey = cy + r * std::sin(a1);
        data += '\0';  // flag: a patch of its own
        point(cx, cy);
        // Control points at one and two thirds make the side a straight line run through at even
        // speed.
        point(cx + (bx - cx) / 3, cy + (by - cy) / 3);
        point(cx + 2 * (bx - cx) / 3, cy + 2 * (by - cy) / 3);
        point(bx, by);
        // The handles lie on the circle's tangents, forwards from the start of the arc and
        // backwards from its end.
        point(bx - k * std::sin(a0), by + k * std::cos(a0));
        point(ex + k * std::sin(a1), ey - k * std::cos(a1));
        point(ex, ey);
        point(cx + 2 * (ex - cx) / 3, cy + 2 * (ey - cy) / 3);
        point(cx + (ex - cx) / 3, cy + (ey - cy) / 3);
        point(cx, cy);
        // The fourth side has shrunk to the centre, but its two control points must still be
        // written to make twelve.
        point(cx, cy);
        point(cx, cy);
        // Colours go with the corners in point order: centre, arc start, arc end, centre. Pairing
        // them keeps the colour constant along each straight side.
        for (const auto* c : {&c0, &c0, &c1, &c1})
            for (uint8_t v : *c) data += static_cast<char>(v);
    };
    double start = std::isfinite(g.start_angle) ? g.start_angle : 0;
    double end = std::isfinite(g.end_angle) ? g.end_angle : 360;
    // Puts the angles in order so that the span is not negative.
    if (end < start) std::swap(start, end);
    // More than a turn is cut to one, over which all the stops are spread.
    double span = std::min(end - start, 360.0);
    constexpr double kDeg = std::numbers::pi / 180;
    constexpr double kMaxStep = 10;  // degrees per patch
    // Within each stop interval, patches of at most kMaxStep degrees.
    for (std::size_t i = 0; i + 1 < l.offsets.size(); ++i) {
        double t0 = l.offsets[i], t1 = l.offsets[i + 1];
        if (t1 <= t0) continue;
        // Half of a 90 degree span is 45 degrees, so 4.5 is rounded up to five patches of 9
        // degrees.
        int pieces = std::max(1, static_cast<int>(std::ceil((t1 - t0) * span / kMaxStep)));
        for (int p = 0; p < pieces; ++p) {
            // The end of one piece is computed by the same formula as the start of the next, so
            // neighbours meet without a gap.
            double u0 = t0 + (t1 - t0) * p / pieces, u1 = t0 + (t1 - t0) * (p + 1) / pieces;
            patch((start + u0 * span) * kDeg, (start + u1 * span) * kDeg, color_at(static_cast<float>(u0)),
                  color_at(static_cast<float>(u1)));
        }
    }
    // The rest of the turn takes the end colours.
    if (span < 360) {
        double rest = 360 - span;
        int pieces = std::max(2, static_cast<int>(std::ceil(rest / kMaxStep)));
        // An even number lets the rest be split in the middle: the half after the end angle takes
        // the colour at 1, the half before the start the colour at 0. A span of 270 leaves 90
        // degrees, nine pieces made ten, five for each colour.
        if (pieces % 2) ++pieces;
        for (int p = 0; p < pieces; ++p) {
            double a0 = end + rest * p / pieces, a1 = end + rest * (p + 1) / pieces;
            auto c = color_at(p < pieces / 2 ? 1.0f : 0.0f);
            patch(a0 * kDeg, a1 * kDeg, c, c);
        }
    }
    return data;
}

Ref shading_for(DocumentImpl& doc, const Paint& p, bool alpha) {
    auto h = morla_utils::hash128_with([&](Hasher& hs) {
        // The leading word keeps these keys apart from those of patterns and masks in the same
        // map.
        hs.write_str("shading");
        hash_gradient(hs, p, alpha);
    });
    if (auto it = doc.shared.find(h); it != doc.shared.end()) return it->second;
    StopList l = stop_list(gradient_stops(p));
    Ref r = doc.alloc();
    auto common = [&](Dict& d, int type, bool anti_alias) {
        d.pair("ShadingType", type);
        // Opacities are plain numbers, so they stay in DeviceGray whatever the colour settings,
        // like the group in paint_soft_mask.
        if (alpha)
            d.pair_name("ColorSpace", "DeviceGray");
        else
            write_space(doc, d.key("ColorSpace"), l);
        if (anti_alias) d.pair_bool("AntiAlias", true);
    };
    if (auto* sw = std::get_if<SweepGradient>(&p)) {
        // A mesh has no Extend, so it must itself reach far enough: nothing is painted beyond this
        // distance from the centre. Over 32000 units, 32-bit coordinates still step by less than
        // 0.00001.
        constexpr float kRadius = 16000;
        std::string mesh = sweep_mesh(*sw, l, alpha, kRadius);
        std::size_t comps = alpha ? 1 : l.colors[0].size();
        doc.put_stream(r, mesh, StreamKind::Binary, [&](Dict& d) {
            common(d, 6, sw->anti_alias);
            d.pair("BitsPerCoordinate", 32);
            d.pair("BitsPerComponent", 8);
            d.pair("BitsPerFlag", 8);
            Array dec = d.key("Decode").array();
            // The x range, the y range, then 0 to 1 for each component, in the order in which
            // sweep_mesh writes them.
            dec.push_real(sw->cx - kRadius).push_real(sw->cx + kRadius);
            dec.push_real(sw->cy - kRadius).push_real(sw->cy + kRadius);
            for (std::size_t c = 0; c < comps; ++c) dec.push(0).push(1);
        });
    } else {
        doc.put_object(r, [&](Obj o) {
            Dict d = o.dict();
            if (auto* lg = std::get_if<LinearGradient>(&p)) {
                common(d, 2, lg->anti_alias);
                Array c = d.key("Coords").array();
                c.push_real(lg->x1).push_real(lg->y1).push_real(lg->x2).push_real(lg->y2);
            } else {
                const auto& rg = std::get<RadialGradient>(p);
                common(d, 3, rg.anti_alias);
                Array c = d.key("Coords").array();
                // The format allows no negative radius. With 0 as its first argument std::max also
                // turns NaN into 0.
                c.push_real(rg.fx).push_real(rg.fy).push_real(std::max(0.0f, rg.fr));
                c.push_real(rg.cx).push_real(rg.cy).push_real(std::max(0.0f, rg.cr));
            }
            write_function(d.key("Function"), l, alpha);
            // Lets the end colours go on past both ends of the axis or both circles.
            Array e = d.key("Extend").array();
            e.item().boolean(true);
            e.item().boolean(true);
        });
    }
    doc.shared.emplace(h, r);
    return r;
}

void write_matrix(Obj o, const Transform& t) {
    // The order is that of a PDF matrix, a b c d e f.
    Array m = o.array();
    m.push_real(t.sx).push_real(t.ky).push_real(t.kx).push_real(t.sy).push_real(t.tx).push_real(t.ty);
}

}  // namespace

// Takes a tiling or a gradient, not a plain colour. Empty means a tiling whose cell has no usable
// size.
std::optional<Ref> paint_pattern(DocumentImpl& doc, const Paint& paint, const Transform& ctm) {
    if (auto* tiling = std::get_if<TilingPattern>(&paint)) {
        float w = tiling->width, h = tiling->height;
        if (!(std::isfinite(w) && w > 0 && std::isfinite(h) && h > 0)) return std::nullopt;
        // The id is an index into this document's stream_forms; one from another document would
        // pick an unrelated form.
        if (tiling->content.owner != &doc || tiling->content.id >= doc.stream_forms.size())
            morla_utils::panic("a tiling pattern uses a content stream of another document");
        // A pattern's matrix starts from the initial space of the content it is used in and
        // ignores later changes of the transform, so ctm has to be part of it. The same tiling
        // under another ctm is therefore another pattern.
        Transform m = ctm.pre_concat(tiling->transform);
        auto key = morla_utils::hash128_with([&](Hasher& hs) {
            hs.write_str("tiling");
            hs.write_u32(tiling->content.id);
            hash_f(hs, w);
            hash_f(hs, h);
            hash_transform(hs, m);
        });
        if (auto it = doc.shared.find(key); it != doc.shared.end()) return it->second;
        Ref r = doc.alloc();
        Ref form = doc.stream_forms[tiling->content.id];
        doc.put_stream(r, "/X0 Do", StreamKind::Content, [&](Dict& d) {
            d.pair_name("Type", "Pattern");
            d.pair("PatternType", 1);
            // Paint type 1 means that the cell brings its own colours.
            d.pair("PaintType", 1);
            d.pair("TilingType", 1);
            {
                Array b = d.key("BBox").array();
                b.push(0).push(0).push_real(w).push_real(h);
            }
            // Steps equal to the box set the cells edge to edge.
            d.pair_real("XStep", w);
            d.pair_real("YStep", h);
            write_matrix(d.key("Matrix"), m);
            Dict res = d.key("Resources").dict();
            Dict x = res.key("XObject").dict();
            x.pair_ref("X0", form);
        });
        doc.shared.emplace(key, r);
        return r;
    }
    // Colours only; the stops' opacities are left to paint_soft_mask.
    Ref shading = shading_for(doc, paint, false);
    Transform m = ctm.pre_concat(gradient_transform(paint));
    auto key = morla_utils::hash128_with([&](Hasher& hs) {
        hs.write_str("shading pattern");
        // The number stands for the whole gradient, since equal gradients already share one
        // shading.
        hs.write_u32(static_cast<uint32_t>(shading.num));
        hash_transform(hs, m);
    });
    if (auto it = doc.shared.find(key); it != doc.shared.end()) return it->second;
    Ref r = doc.alloc();
    doc.put_object(r, [&](Obj o) {
        Dict d = o.dict();
        d.pair_name("Type", "Pattern");
        d.pair("PatternType", 2);
        d.pair_ref("Shading", shading);
        write_matrix(d.key("Matrix"), m);
    });
    doc.shared.emplace(key, r);
    return r;
}

// Returns a graphics state whose mask carries the stops' opacities, or nothing for colours and
// tilings. Whether a gradient needs one is for the caller to decide.
std::optional<Ref> paint_soft_mask(DocumentImpl& doc, const Paint& paint, const Rect& bounds) {
    if (std::holds_alternative<Color>(paint) || std::holds_alternative<TilingPattern>(paint))
        return std::nullopt;
    Ref shading = shading_for(doc, paint, true);
    // No ctm here, unlike paint_pattern: a mask's form is placed by the transform in force when
    // the graphics state is set, so it must be set under the transform the paint is used with.
    const Transform& t = gradient_transform(paint);
    auto key = morla_utils::hash128_with([&](Hasher& hs) {
        hs.write_str("soft mask");
        hs.write_u32(static_cast<uint32_t>(shading.num));
        hash_transform(hs, t);
        for (float v : {bounds.x0, bounds.y0, bounds.x1, bounds.y1}) hash_f(hs, v);
    });
    if (auto it = doc.shared.find(key); it != doc.shared.end()) return it->second;
    Ref form = doc.alloc();
    Ref gs = doc.alloc();
    std::string content;
    Writer w(content, false);
    {
        Array m = w.value().array();
        m.push_real(t.sx).push_real(t.ky).push_real(t.kx).push_real(t.sy).push_real(t.tx).push_real(t.ty);
    }
    // Cuts off the array's brackets, so that [1 0 0 1 5 5] becomes 1 0 0 1 5 5 cm, and then paints
    // the shading.
    content = content.substr(1, content.size() - 2) + " cm /Sh0 sh";
    doc.put_stream(form, content, StreamKind::Content, [&](Dict& d) {
        d.pair_name("Type", "XObject");
        d.pair_name("Subtype", "Form");
        {
            Array b = d.key("BBox").array();
            b.push_real(bounds.x0).push_real(bounds.y0).push_real(bounds.x1).push_real(bounds.y1);
        }
        {
            // A luminosity mask needs a transparency group. In gray the luminosity is the painted
            // value itself, so an opacity of 0.5 masks by about half.
            Dict g = d.key("Group").dict();
            g.pair_name("S", "Transparency");
            g.pair_name("CS", "DeviceGray");
        }
        Dict res = d.key("Resources").dict();
        Dict sh = res.key("Shading").dict();
        sh.pair_ref("Sh0", shading);
    });
    doc.put_object(gs, [&](Obj o) {
        Dict d = o.dict();
        d.pair_name("Type", "ExtGState");
        Dict m = d.key("SMask").dict();
        m.pair_name("Type", "Mask");
        // Outside the form's box the backdrop is black and the mask is 0, so bounds must cover all
        // that is painted through it.
        m.pair_name("S", "Luminosity");
        m.pair_ref("G", form);
    });
    // The key leads to the graphics state; the form is reached through it.
    doc.shared.emplace(key, gs);
    return gs;
}

}  // namespace platform_pdf::detail
