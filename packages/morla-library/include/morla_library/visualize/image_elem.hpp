/*
 * Ties the image element's stored fields to the names, casts and defaults through which a document
 * sets them. The record holds what was written, the kFields table describes how each named field
 * is filled, and construct and set_rule take the arguments and load the files named in them.
 * Decoding is a separate, later step that works from the finished element and its style chain. The
 * FieldValue specialisations at the end turn the image-specific field types into language values,
 * and supply the hashing and, for the two loaded types, the equality of those fields.
 */
#pragma once
// The image element: where a picture comes from, in which format, how large
// it is drawn and how it fits; its file is read when it is built, and it is
// decoded when it is laid out.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/sizing.hpp"
#include "morla_library/loading/data_source.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/visualize/image.hpp"

namespace morla_library::engine {
// A forward declaration is enough because this header passes the engine by reference only.
class Engine;
}

namespace morla_library::visualize::image {

// ---- the element ---------------------------------------------------------------

// The source as written and what was read for it.
struct ImageSource {
    // Kept next to the loaded bytes so that the field can still be handled in the form the
    // document gave, a path or raw bytes.
    loading::DataInput source;
    loading::LoadedData loaded;
};
// An ICC profile as written and its bytes.
struct IccSource {
    loading::DataInput source;
    Bytes data;
};

namespace el = foundations::element;

// The outer optional tells whether a field was set on this element, while an auto inside it is a
// value like any other. Writing `width: auto` gives an engaged optional that holds auto, and
// leaving width out gives an empty one. Code that reads a field must keep the two apart, since
// only the empty one leaves the choice to a value from elsewhere.
struct ImageElem {
    // The one named field without an optional: its kFields entry is Required and carries no
    // default, so an element cannot be built without a source.
    ImageSource source;
    std::optional<Smart<ImageFormat>> format;
    std::optional<Smart<layout::Rel>> width;
    // Sizing has an auto of its own, so unlike width this field needs no Smart wrapper.
    std::optional<layout::Sizing> height;
    // Three states: an empty outer optional is unset, an engaged one around an empty inner is an
    // explicit none, and an engaged inner holds the text. Testing the outer level alone does not
    // show that there is a text.
    std::optional<std::optional<Str>> alt;
    // Counted from 1, which is also the default, so code that indexes pages from zero has to
    // subtract one.
    std::optional<std::int64_t> page;
    std::optional<ImageFit> fit;
    std::optional<Smart<ImageScaling>> scaling;
    std::optional<Smart<IccSource>> icc;
    // The locale where the image stands, filled in by its synthesis; no
    // field record, so it cannot be named.
    std::optional<text::Locale> locale;

    static constexpr el::ElementInfo kInfo{
        .name = "image",
        .title = "Image",
        .docs =
            "A raster or vector graphic.\n\nYou can wrap the image in a [`figure`] to give it a number and "
            "caption.\n\nLike most elements, images are _block-level_ by default and thus do not integrate "
            "themselves into adjacent paragraphs. To force an image to become inline, put it into a "
            "[`box`].",
        .source_path = "visualize/image",
        .type_name = "ImageElem"};
    // One entry per field that a document can name: the member pointer, the cast that reads the
    // argument, and for settable fields a lambda giving the default. That lambda returns the type
    // inside the outer optional, such as Smart<ImageFormat> for format. The order counts, because
    // construct and set_rule read arguments in it. A new member without an entry here stays out of
    // the document's reach, as locale does.
    static constexpr auto kFields = std::tuple{
        el::Required<&ImageElem::source, foundations::args::DataSourceCast>{
            "source",
            "A path to an image file or raw bytes making up an image in one of the supported formats."},
        el::Settable<&ImageElem::format, foundations::args::SmartImageFormatCast,
                     [] { return Smart<ImageFormat>::auto_(); }>{
            "format",
            "The image's format.\n\nBy default, the format is detected automatically. Typically, you "
            "thus only need to specify this when providing raw bytes as the source (even then, "
            "Morla will try to figure out the format automatically, but that's not always "
            "possible). Raw pixel data is given as a dictionary of an `encoding`, a `width` and a "
            "`height`."},
        el::Settable<&ImageElem::width, foundations::args::SmartRelCast,
                     [] { return Smart<layout::Rel>::auto_(); }>{"width", "The width of the image."},
        el::Settable<&ImageElem::height, foundations::args::SizingCast,
                     [] { return layout::Sizing::auto_(); }>{"height", "The height of the image."},
        el::Settable<&ImageElem::alt, foundations::args::OptionalStrCast,
                     [] { return std::optional<Str>(); }>{
            "alt",
            "A text describing the image.\n\nWrite what the image shows, briefly, for readers who "
            "cannot see it."},
        el::Settable<&ImageElem::page, foundations::args::PositiveIntCast, [] { return std::int64_t{1}; }>{
            "page",
            "The page number that should be embedded as an image. This attribute only\nhas an effect "
            "for PDF files."},
        el::Settable<&ImageElem::fit, foundations::args::ImageFitCast, [] { return ImageFit::Cover; }>{
            "fit",
            "How the image should adjust itself to a given area (the area is defined by the `width` "
            "and `height` fields). Note that `fit` doesn't visually change anything if the area's "
            "aspect ratio is the same as the image's one."},
        el::Settable<&ImageElem::scaling, foundations::args::SmartImageScalingCast,
                     [] { return Smart<ImageScaling>::auto_(); }>{
            "scaling",
            "A hint to viewers how they should scale the image.\n\nWhen set to `{auto}`, the "
            "default is left up to the viewer. For PNG\nexport, Morla will default to smooth "
            "scaling, like most PDF and SVG\nviewers.\n\n_Note:_ The exact look may differ across "
            "PDF viewers."},
        el::Settable<&ImageElem::icc, foundations::args::IccCast, [] { return Smart<IccSource>::auto_(); }>{
            "icc",
            "An ICC profile for the image.\n\nICC profiles define how to interpret the colors in an "
            "image. When set to\n`{auto}`, Morla will try to extract an ICC profile from the image."},
    };

    // Both read their arguments in field order and load the files at once.
    static diag::SourceResult<foundations::content::Content> construct(engine::Engine& engine,
                                                                       foundations::args::Args& args);
    // Yields styles instead of content, so the fields it reads apply to images governed by those
    // styles and not to a single element.
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine,
                                                                    foundations::args::Args& args);
    static std::optional<morla_utils::CompactStr> local_name(std::string_view lang, std::string_view region);
    // The result is untyped: the caller has to cast it to the type that belongs to the id it asked
    // for.
    static const void* capability(foundations::content::CapabilityId id);
    static std::string debug(const foundations::content::Content& c);
    void hash_internal(morla_utils::Hasher& h) const;
};

// The element's picture, decoded (each loader memoised); warnings go to the
// engine's sink.
diag::SourceResult<Image> image_elem_decode(const foundations::content::Content& elem, engine::Engine& engine,
                                            const foundations::styles::StyleChain& styles);

}  // namespace morla_library::visualize::image

namespace morla_library::foundations::field_value {

// A fit reaches the language as its name, a string, and not as its number.
template <>
struct FieldValue<visualize::image::ImageFit> {
    static Value into_value(visualize::image::ImageFit f) { return Value::from_str(enums::enum_name(f)); }
    static void hash(visualize::image::ImageFit f, morla_utils::Hasher& h) {
        // Hashes the enumerator's position, so Cover writes 0, Contain 1 and Stretch 2. Reordering
        // the enum changes the hashes of images that set a fit.
        h.write_variant(static_cast<std::size_t>(f));
    }
};
template <>
struct FieldValue<enums::ImageScaling> {
    static Value into_value(enums::ImageScaling s) { return Value::from_str(enums::enum_name(s)); }
    static void hash(enums::ImageScaling s, morla_utils::Hasher& h) {
        h.write_variant(static_cast<std::size_t>(s));
    }
};

// Hashing goes through image_format_hash, which writes the variant before the payload. A raster
// format and a vector format whose inner enumerators share a number therefore still feed different
// input to the hasher.
template <>
struct FieldValue<visualize::image::ImageFormat> {
    static Value into_value(const visualize::image::ImageFormat& f);
    static void hash(const visualize::image::ImageFormat& f, morla_utils::Hasher& h) {
        visualize::image::image_format_hash(f, h);
    }
};

// ImageSource declares no operator==, so its equality is given here. The equals and hash functions
// must agree: two sources that compare equal have to hash alike, or lookups keyed by hash would
// miss.
template <>
struct FieldValue<visualize::image::ImageSource> {
    static Value into_value(const visualize::image::ImageSource& s);
    static bool equals(const visualize::image::ImageSource& a, const visualize::image::ImageSource& b);
    static void hash(const visualize::image::ImageSource& s, morla_utils::Hasher& h);
};

// Same arrangement as for ImageSource, with the same bond between equals and hash.
template <>
struct FieldValue<visualize::image::IccSource> {
    static Value into_value(const visualize::image::IccSource& s);
    static bool equals(const visualize::image::IccSource& a, const visualize::image::IccSource& b);
    static void hash(const visualize::image::IccSource& s, morla_utils::Hasher& h);
};

}  // namespace morla_library::foundations::field_value

// Placed at global scope, hence the fully qualified name. The FieldValue specialisations stay
// above it because C++ requires an explicit specialisation to be declared before any use that
// would instantiate the template.
MORLA_DECLARE_ELEMENT(morla_library::visualize::image::ImageElem)
