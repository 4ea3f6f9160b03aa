// Colour spaces and opacity states.
#include <array>
#include <cstring>

#include <lcms2.h>

#include "paint_objects.hpp"
#include "profiles.hpp"

namespace platform_pdf {

namespace {

// An ICC profile that lcms builds, dated on a fixed day so that files do
// not depend on when they were written.
std::string profile_bytes(cmsHPROFILE p) {
    cmsUInt32Number len = 0;
    std::string out;
    // Version 4.2, the newest that archival readers take.
    if (p) cmsSetProfileVersion(p, 4.2);
    // The first save, with no buffer, only asks for the size. An ICC header takes 128 bytes, so
    // anything longer holds both fields patched below.
    if (p && cmsSaveProfileToMem(p, nullptr, &len) && len > 128) {
        out.resize(len);
        cmsSaveProfileToMem(p, out.data(), &len);
        static constexpr unsigned char kDate[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
        std::memcpy(&out[24], kDate, sizeof kDate);
        // Offset 84 holds the profile's MD5 identifier, which covers the date just overwritten.
        // Zeros mark it as not computed.
        std::memset(&out[84], 0, 16);
    }
    // The handle is consumed here, so callers must not close it again. A null handle, a failed
    // save and a result without a body all leave `out` empty and end in the panic.
    if (p) cmsCloseProfile(p);
    if (out.empty()) morla_utils::panic("the colour profiles could not be built");
    return out;
}

}  // namespace

namespace detail {

const std::string& srgb_profile() {
    static const std::string bytes = profile_bytes(cmsCreate_sRGBProfile());
    return bytes;
}

const std::string& gray_profile() {
    static const std::string bytes = [] {
        // lcms reads type 4 as gamma, a, b, c, d: (a·x + b)^gamma from d upwards and c·x below it.
        // These are the sRGB curve's values, so grey follows the same tones as RGB: at x = 0.04045
        // both branches give about 0.0031.
        const cmsFloat64Number params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
        cmsCIExyY d65{0.3127, 0.3290, 1.0};
        cmsHPROFILE p = cmsCreateGrayProfile(&d65, curve);
        // The profile holds its own copy of the curve, so this one is freed here, while the
        // profile itself is closed by `profile_bytes`.
        cmsFreeToneCurve(curve);
        return profile_bytes(p);
    }();
    return bytes;
}

}  // namespace detail

namespace {

// Writes the profile stream and the array that names it once per document, then returns the same
// array from `doc.shared`. Only `key` is hashed, not the profile, so each profile needs a key of
// its own.
Ref icc_space(DocumentImpl& doc, const std::string& profile, int components, uint64_t key) {
    auto h = morla_utils::hash128_with([&](morla_utils::Hasher& hs) {
        hs.write_str("icc space");
        hs.write_u64(key);
    });
    if (auto it = doc.shared.find(h); it != doc.shared.end()) return it->second;
    Ref stream = doc.alloc();
    Ref space = doc.alloc();
    doc.put_stream(stream, profile, detail::StreamKind::Binary, [&](Dict& d) {
        d.pair("N", components);
        d.pair_name("Alternate", components == 1 ? "DeviceGray" : "DeviceRGB");
    });
    doc.put_object(space, [&](Obj o) {
        Array a = o.array();
        a.push_name("ICCBased").push_ref(stream);
    });
    doc.shared.emplace(h, space);
    // Reached only when the space is first written, so the document remembers the one sRGB stream.
    if (components == 3) doc.srgb_profile_stream = stream;
    return space;
}

}  // namespace

Ref DocumentImpl::srgb_space() { return icc_space(*this, detail::srgb_profile(), 3, 1); }
Ref DocumentImpl::gray_space() { return icc_space(*this, detail::gray_profile(), 1, 2); }

namespace detail {

// The text of v / 255, built for all 256 values on first use: 0 gives 0, 51 gives 0.2 and 255
// gives 1.
const std::string& unit_byte(uint8_t v) {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int i = 0; i < 256; ++i) push_real(t[i], i / 255.0);
        return t;
    }();
    return table[v];
}

namespace {

void device_space(DocumentImpl& doc, Obj o, const DeviceColor& c) {
    bool indep = doc.settings.device_independent_color;
    if (std::holds_alternative<Gray>(c)) {
        if (indep)
            o.ref(doc.gray_space());
        else
            o.name("DeviceGray");
    } else if (std::holds_alternative<Rgb>(c)) {
        if (indep)
            o.ref(doc.srgb_space());
        else
            o.name("DeviceRGB");
    } else {
        // CMYK has no ICC-based counterpart here, so it stays a device space even under
        // `device_independent_color`, and the document is flagged as using it.
        doc.device_cmyk = true;
        o.name("DeviceCMYK");
    }
}

// Writes the colour's components in the order its space expects. With `white` set it writes the
// absence of ink instead: 1 for grey and RGB, which add light, and 0 for CMYK, which adds ink. Rgb
// 255, 0, 51 becomes 1 0 0.2, or 1 1 1 when white.
void device_components(Array& a, const DeviceColor& c, bool white) {
    auto put = [&](uint8_t v) { a.item().raw(unit_byte(v)); };
    if (auto* g = std::get_if<Gray>(&c)) {
        put(white ? 255 : g->v);
    } else if (auto* r = std::get_if<Rgb>(&c)) {
        put(white ? 255 : r->r);
        put(white ? 255 : r->g);
        put(white ? 255 : r->b);
    } else {
        const auto& k = std::get<Cmyk>(c);
        put(white ? 0 : k.c);
        put(white ? 0 : k.m);
        put(white ? 0 : k.y);
        put(white ? 0 : k.k);
    }
}

}  // namespace

Ref separation_space(DocumentImpl& doc, const Separation& sep) {
    auto h = morla_utils::hash128_with([&](morla_utils::Hasher& hs) {
        hs.write_str("separation");
        hs.write_variant(static_cast<std::size_t>(sep.colorant));
        hs.write_str(sep.name);
        hs.write_variant(sep.fallback.index());
        // The colour is hashed as raw bytes, so its type must have no padding, or equal colours
        // could hash apart. The variant index before it separates types whose bytes agree.
        std::visit([&](const auto& c) { hs.write(&c, sizeof c); }, sep.fallback);
    });
    if (auto it = doc.shared.find(h); it != doc.shared.end()) return it->second;
    // One colorant with several fallbacks: archival readers want one.
    std::string key = sep.colorant == Separation::Colorant::All    ? "\x01all"
                      : sep.colorant == Separation::Colorant::None ? "\x01none"
                                                                   : sep.name;
    // The fallback alone, without the colorant's name, so that two uses of one name can be
    // compared.
    auto fallback = morla_utils::hash128_with([&](morla_utils::Hasher& hs) {
        hs.write_variant(sep.fallback.index());
        std::visit([&](const auto& c) { hs.write(&c, sizeof c); }, sep.fallback);
    });
    // The first fallback seen for a colorant stays on record. If a name comes first with an RGB
    // fallback and later with a CMYK one, the second space is still written, but the name goes
    // into `spot_conflicts`.
    if (auto [it, fresh] = doc.spot_fallbacks.try_emplace(key, fallback); !fresh && it->second != fallback)
        doc.spot_conflicts.insert(key);
    Ref r = doc.alloc();
    doc.put_object(r, [&](Obj o) {
        Array a = o.array();
        a.push_name("Separation");
        switch (sep.colorant) {
            case Separation::Colorant::All:
                a.push_name("All");
                break;
            case Separation::Colorant::None:
                a.push_name("None");
                break;
            case Separation::Colorant::Named:
                a.push_name(sep.name.empty() ? "Unnamed" : sep.name);
                break;
        }
        device_space(doc, a.item(), sep.fallback);
        Dict f = a.item().dict();
        // The tint transform, an exponential function whose exponent of 1 makes it linear from C0
        // (white, no tint) to C1 (the full fallback). With a grey fallback of 51, a tint of 0.5
        // gives 1 + 0.5 · (0.2 - 1) = 0.6.
        f.pair("FunctionType", 2);
        {
            Array dom = f.key("Domain").array();
            dom.push(0).push(1);
        }
        {
            Array c0 = f.key("C0").array();
            device_components(c0, sep.fallback, true);
        }
        {
            Array c1 = f.key("C1").array();
            device_components(c1, sep.fallback, false);
        }
        f.pair("N", 1);
    });
    doc.shared.emplace(h, r);
    return r;
}

// One graphics state per pair of opacities, `fa` for fills and `sa` for strokes. The floats are
// compared by their bits, so values that differ only in the last digit get separate objects.
Ref alpha_state(DocumentImpl& doc, float fa, float sa) {
    auto h = morla_utils::hash128_with([&](morla_utils::Hasher& hs) {
        hs.write_str("alpha");
        hs.write_u32(std::bit_cast<uint32_t>(fa));
        hs.write_u32(std::bit_cast<uint32_t>(sa));
    });
    if (auto it = doc.shared.find(h); it != doc.shared.end()) return it->second;
    Ref r = doc.alloc();
    doc.put_object(r, [&](Obj o) {
        Dict d = o.dict();
        d.pair_name("Type", "ExtGState");
        d.pair_real("ca", fa);
        d.pair_real("CA", sa);
    });
    doc.shared.emplace(h, r);
    return r;
}

}  // namespace detail

}  // namespace platform_pdf
