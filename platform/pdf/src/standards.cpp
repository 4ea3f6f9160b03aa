// PDF/A-2b and PDF/UA-1: what the file must carry (identification in the
// XMP packet, the output intent) and the rules the writer checks on what
// it was given.
#include "standards.hpp"

#include <algorithm>

#include "struct_tree.hpp"

namespace platform_pdf {

// Builds the message from the flags: ua alone with the text "missing document title" gives
// "PDF/UA-1 error: missing document title", and both flags give the prefix "PDF/A-2b, PDF/UA-1".
// The problem is appended to errors and nothing is thrown, so a check can go on and report further
// problems in the same run.
void DocumentImpl::violation(ValidationKind kind, bool pdfa, bool ua, std::optional<uint64_t> location,
                             std::string text, std::vector<std::string> hints, uint8_t sub_kind) {
    std::string message;
    if (pdfa) message += "PDF/A-2b";
    if (ua) message += pdfa ? ", PDF/UA-1" : "PDF/UA-1";
    message += " error: ";
    message += text;
    Error e{ErrorKind::Validation, std::move(message), location, {}, {}};
    // The standards are recorded a second time in structured form. The PDF/A part stays empty when
    // pdfa is false, so a reader of the error need not parse the message.
    e.validation = Validation{kind, ua, pdfa ? std::optional<uint8_t>(kPdfA2b) : std::nullopt, sub_kind};
    e.hints = std::move(hints);
    // The new error has to end up last: check_standards reaches for errors.back() right after a
    // call to attach the font.
    errors.push_back(std::move(e));
}

void DocumentImpl::missing_text(std::optional<uint64_t> location) {
    // An empty location is a key of the set like any other. Text without a location is therefore
    // reported once for the document, and text with one is reported once for each location.
    if (!missing_text_at.insert(location).second) return;
    violation(ValidationKind::MissingCodepoints, false, true, location,
              location ? "the text was not mapped to a code point"
                       : "the PDF contains text with missing codepoints",
              {"for complex scripts like Arabic, it might not be possible to produce a compliant document"});
}

namespace detail {

namespace {

// The check compares with >, so a nesting of 28 passes and 29 is an error.
constexpr int kMaxQDepth = 28;

// A text as the language writes a string literal.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    // Goes byte by byte. The bytes of a multi-byte UTF-8 character are 0x80 or above, match none
    // of the cases and pass through unchanged. The text a"b comes out as "a\"b", with the outer
    // quotes added.
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                // A string_view carries its length, so a zero byte can stand inside the text
                // without ending it.
                out += "\\u{0}";
                break;
            default:
                out += c;
        }
    }
    out += '"';
    return out;
}

// font `"Family"`.
std::string font_description(const Font::Impl& f) { return "font `" + quoted(f.family_name) + "`"; }

// Searches depth first and stops at the first match. Nodes that are not elements give a null
// pointer and are passed over.
bool has_kind(const std::vector<TagNode>& nodes, TagKind kind) {
    for (const auto& n : nodes)
        if (const auto* e = n.element(); e && (e->tag.kind == kind || has_kind(e->children, kind)))
            return true;
    return false;
}

// Reports an element before its descendants, so the errors follow the order of the tree.
void check_tags(DocumentImpl& d, const std::vector<TagNode>& nodes) {
    for (const auto& n : nodes) {
        const auto* e = n.element();
        if (!e) continue;
        const Tag& t = e->tag;
        // Only an absent alt text is reported here, while the heading check below also takes an
        // empty title as missing.
        if ((t.kind == TagKind::Figure || t.kind == TagKind::Formula) && !t.attrs.alt)
            d.violation(ValidationKind::MissingAltText, false, true, t.location, "missing alt text",
                        {"make sure your images and equations have alt text"});
        if (t.kind == TagKind::Hn && (!t.title || t.title->empty()))
            d.violation(ValidationKind::MissingHeadingTitle, false, true, {}, "missing heading title",
                        {"please report this as a bug"});
        check_tags(d, e->children);
    }
}

// The version names of the output and of placed files.
constexpr const char* kVersionNames[] = {"PDF 1.4", "PDF 1.5", "PDF 1.6", "PDF 1.7", "PDF 2.0"};

// A version in tenths as the output version that can hold it (older files
// go into any output; anything past 1.7 needs PDF 2.0).
PdfVersion holding_version(int tenths) {
    if (tenths <= 14) return PdfVersion::Pdf14;
    // Counts on the enumerators from Pdf14 to Pdf17 having the consecutive values 0 to 3: version
    // 16 gives 2, which is PDF 1.6. Versions below 14 never reach the cast, where they would turn
    // negative.
    if (tenths <= 17) return static_cast<PdfVersion>(tenths - 14);
    return PdfVersion::Pdf20;
}

// Pages of placed PDF files: none newer than the output, and none where a
// standard is asked for, since nothing vouches for what they hold; one
// error of each for a file, at the first of its pages. 16-bit images where
// the standard predates them.
void check_images(DocumentImpl& d) {
    const Settings& s = d.settings;
    // Keyed by the hash of the file's content, so three pages placed from one file give one error.
    // There are two sets because the same file can be both too new and refused.
    std::set<morla_utils::Hash128> too_new, refused;
    // The PDF/A-1 kinds admit PDF 1.4 alone.
    const bool eight_bit_only = s.pdfa && *s.pdfa <= 1;
    for (const auto& u : d.images) {
        const Image::Impl& im = u.image->impl();
        // Reported for each matching entry of d.images, without the once-per-file rule that placed
        // PDFs get below.
        if (im.kind == Image::Impl::Kind::Pixels && im.bits == 16 && eight_bit_only) {
            Error e{ErrorKind::Image16Bit,
                    "16 bit images are not supported in this export mode",
                    u.location,
                    {},
                    u.image};
            e.hints = {"convert the image to 8 bit instead"};
            d.errors.push_back(std::move(e));
        }
        // The code below reads im.opened and im.pdf without a null check, so nothing but a page of
        // a placed PDF file may get past this line.
        if (im.kind != Image::Impl::Kind::PdfPage || im.origin != PdfPageOrigin::File) continue;
        const PdfVersion file = holding_version(im.opened->version);
        // The insert stands on the right of && and runs only for a file that is too new. With a
        // 1.5 output and a 1.7 file, the first page inserts the hash and is reported, and for the
        // second page the insert returns false.
        if (file > s.version && too_new.insert(im.pdf->content_hash()).second) {
            // The enumerator's value is the index into kVersionNames, so the table has to keep the
            // order of the enum.
            const char* target = kVersionNames[static_cast<int>(s.version)];
            const char* own = kVersionNames[static_cast<int>(file)];
            Error e{
                ErrorKind::PdfVersionTooHigh, "the version of the PDF is too high", u.location, {}, u.image};
            e.hints = {
                std::string("the current export target is ") + target + ", while the PDF has version " + own,
                std::string("raise the export target to ") + own + " or higher",
                "or preprocess the PDF to convert it to a lower version"};
            d.errors.push_back(std::move(e));
        }
        // Independent of the version test above: a file that is too new and placed where a
        // standard is asked for gets both errors.
        if (d.conforming() && refused.insert(im.pdf->content_hash()).second) {
            Error e{ErrorKind::Validation,
                    "embedding PDFs is currently not supported in this export mode",
                    u.location,
                    {},
                    u.image};
            // Passes on the PDF/A kind of the settings as it is, where violation() would always
            // write kPdfA2b.
            e.validation = Validation{ValidationKind::EmbeddedPdf, s.ua1, s.pdfa, 0};
            e.hints = {"try converting the PDF to an SVG before embedding it"};
            d.errors.push_back(std::move(e));
        }
    }
}

}  // namespace

// Runs the checks in groups: images whatever the standard, then the rules behind conforming(),
// pdfa2b() and ua1. No group returns early, so one call gathers the problems of all of them.
// Findings such as device_cmyk, spot_conflicts and max_q_depth are read as they stand now, so
// content drawn after this call is not covered.
void check_standards(DocumentImpl& d) {
    const Settings& s = d.settings;
    check_images(d);
    // Another PDF/A kind is reported as unsupported, and the checks after it still run.
    if (s.pdfa && *s.pdfa != DocumentImpl::kPdfA2b)
        d.errors.push_back({ErrorKind::UnsupportedStandard,
                            "of the PDF/A standards only PDF/A-2b can be written",
                            {},
                            {},
                            {}});
    // Both standards are built on ISO 32000-1, which is PDF 1.7.
    if (d.conforming() && s.version == PdfVersion::Pdf20)
        d.errors.push_back(
            {ErrorKind::UnsupportedStandard, "PDF/A-2b and PDF/UA-1 files are PDF 1.7 or older", {}, {}, {}});

    if (d.conforming()) {
        // The last branch takes conforming() without pdfa2b() to mean PDF/UA-1 alone.
        std::string both = d.pdfa2b() && s.ua1 ? "PDF/A-2b and PDF/UA-1"
                           : d.pdfa2b()        ? "PDF/A-2b"
                                               : "PDF/UA-1";
        for (const auto& u : d.fonts) {
            if (!u.f->restricted_license) continue;
            d.violation(ValidationKind::RestrictedLicense, d.pdfa2b(), s.ua1, {},
                        "license of " + font_description(*u.f) + " is too restrictive",
                        {"the font has specified \"Restricted License embedding\" in its metadata",
                         "restrictive font licenses are prohibited by " + both +
                             " because they limit the suitability for archival"});
            // violation() has no parameter for a font, so it is added to the error just appended.
            // Appending another error in between would put the font on the wrong one.
            d.errors.back().font = u.font;
        }
    }

    if (d.pdfa2b()) {
        // Starts from what drawing recorded and is then raised by images. It is a local copy, so
        // the document's own flag is not changed.
        bool cmyk = d.device_cmyk;
        for (const auto& u : d.images) {
            const Image::Impl& im = u.image->impl();
            if (im.interpolate) {
                // With a location the message speaks of that one image. Without one it cannot
                // point anywhere, so the hint speaks of all images.
                if (u.location)
                    d.violation(ValidationKind::SmoothScaling, true, false, u.location,
                                "the image has smooth scaling",
                                {"set the `scaling` attribute to `pixelated`"});
                else
                    d.violation(ValidationKind::SmoothScaling, true, false, {},
                                "an image in the PDF has smooth scaling",
                                {"set the `scaling` attribute of all images to `pixelated`"});
            }
            // A JPEG is judged by its number of components, other images by their colour space.
            bool four =
                im.kind == Image::Impl::Kind::Jpeg ? im.components == 4 : im.space == ImageColorSpace::Cmyk;
            // The output intent written further down is sRGB and says nothing about CMYK, so a
            // four-component image has to bring its own matching profile.
            if (four && !image_has_icc(im)) cmyk = true;
        }
        // One error stands for the whole document, however many images or colours caused it.
        if (cmyk)
            d.violation(ValidationKind::MissingCmykProfile, true, false, {},
                        "the PDF is missing a CMYK profile",
                        {"CMYK colors are not yet supported in this export mode"});
        // Only files that are archival PDFs themselves may be attached, and
        // the writer cannot tell.
        for (const auto& f : d.files)
            d.violation(ValidationKind::EmbeddedFile, true, false, f.location,
                        "document contains an attached file",
                        {"file attachments are not supported in this export mode"}, 0);
        for (const auto& name : d.spot_conflicts) {
            std::string shown = name == "\x01none" ? "none" : name == "\x01all" ? "\"all\"" : quoted(name);
            Error e{ErrorKind::Validation,
                    "spot colorant `" + shown + "` appeared with multiple distinct fallback colors",
                    {},
                    {},
                    {}};
            e.validation = Validation{ValidationKind::SpotColorFallbacks, false, DocumentImpl::kPdfA2b, 0};
            e.hints = {"define a particular spot colorant once and store it in a variable to reuse it later"};
            d.errors.push_back(std::move(e));
        }
        if (d.max_q_depth > kMaxQDepth)
            d.violation(ValidationKind::NestingTooDeep, true, false, {}, "the PDF has too high q nesting",
                        {"reduce the number of nested containers"});
    }

    if (s.ua1) {
        // Features that accessible files of older versions cannot carry.
        auto needs = [&](uint8_t sub, PdfVersion required, const char* what) {
            auto at = static_cast<int>(s.version);
            std::string hint = required == PdfVersion::Pdf17
                                   ? std::string("set the version to PDF 1.7")
                                   : std::string("select a version between ") +
                                         kVersionNames[static_cast<int>(required)] + " and PDF 1.7";
            std::string message = std::string(what) + kVersionNames[at] + " files";
            d.violation(ValidationKind::NeedsHigherVersion, false, true, {}, message, {hint}, sub);
        };
        bool links =
            std::any_of(d.pages.begin(), d.pages.end(), [](const auto& p) { return !p.links.empty(); });
        if (links && s.version < PdfVersion::Pdf15)
            needs(0, PdfVersion::Pdf15, "links and other annotations cannot be navigated accessibly in ");
        if (d.header_footer && s.version < PdfVersion::Pdf17)
            needs(1, PdfVersion::Pdf17, "headers and footers cannot be made accessible in ");
        // The tests run from cheap to costly: the tree is searched only when it exists and the
        // version is too old for header cells.
        if (d.tag_tree && s.version < PdfVersion::Pdf15 && has_kind(d.tag_tree->children, TagKind::TH))
            needs(2, PdfVersion::Pdf15, "table header cell cannot be accessibly tagged in ");
        // A document without metadata gives a null pointer here and is reported as lacking both
        // language and title.
        const Metadata* m = d.metadata ? &*d.metadata : nullptr;
        if (!d.tag_tree)
            d.violation(ValidationKind::MissingTags, false, true, {}, "missing document tags",
                        {"please report this as a bug"});
        else
            check_tags(d, d.tag_tree->children);
        if (!m || !m->language || m->language->empty())
            d.violation(ValidationKind::MissingLanguage, false, true, {}, "missing document language",
                        {"set the language of the document"});
        if (!m || !m->title || m->title->empty())
            d.violation(ValidationKind::MissingTitle, false, true, {}, "missing document title",
                        {"set the title with `set document(title: [...])`"});
        // Reported link by link with the link's own location. An empty alt text counts as missing.
        for (const auto& p : d.pages)
            for (const auto& l : p.links)
                if (!l.alt || l.alt->empty())
                    d.violation(ValidationKind::MissingAnnotationAlt, false, true, l.location,
                                "missing annotation alt text", {"please report this as a bug"});
    }
}

// Judges flags raised while strings and names were written, and the number of objects so far.
// Anything written after this call goes unchecked.
void check_archival_limits(DocumentImpl& d) {
    if (!d.pdfa2b()) return;
    // The largest object number readers of archival files must take.
    constexpr std::size_t kMaxObjects = 8388607;
    if (d.limits.string_too_long)
        d.violation(ValidationKind::StringTooLong, true, false, {},
                    "a PDF string is longer than 32767 characters",
                    {"ensure title and author names are short enough"});
    if (d.limits.name_too_long)
        d.violation(ValidationKind::NameTooLong, true, false, {}, "a PDF name is longer than 127 characters",
                    {"perhaps a font name is too long"});
    // Exactly 8388607 objects still pass.
    if (d.objects.size() > kMaxObjects)
        d.violation(ValidationKind::TooManyObjects, true, false, {}, "the PDF has too many indirect objects",
                    {"reduce the size of your document"});
}

// Returns an empty Ref when PDF/A-2b is not asked for, which the caller has to tell apart from a
// real object.
Ref write_output_intent(DocumentImpl& d) {
    if (!d.pdfa2b()) return {};
    // Called for its effect, as the result is dropped, and ahead of the dictionary below, which
    // refers to d.srgb_profile_stream.
    d.srgb_space();
    Ref r = d.alloc();
    d.put_object(r, [&](Obj o) {
        Dict t = o.dict();
        t.pair_name("Type", "OutputIntent");
        // This subtype is shared by the parts of PDF/A and is right for part 2 as well, despite
        // the 1 in its name.
        t.pair_name("S", "GTS_PDFA1");
        t.key("OutputConditionIdentifier").string("sRGB IEC61966-2.1");
        t.key("Info").string("sRGB IEC61966-2.1");
        t.key("RegistryName").string("http://www.color.org");
        t.pair_ref("DestOutputProfile", d.srgb_profile_stream);
    });
    return r;
}

// The pieces use the rdf prefix without declaring it, so they have to be placed inside a packet
// that does. With neither standard asked for the result is empty.
std::string xmp_identification(const DocumentImpl& d) {
    std::string x;
    if (d.pdfa2b()) {
        x += "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
             "<pdfaid:part>2</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n"
             "</rdf:Description>\n";
    }
    if (d.settings.ua1) {
        x += "<rdf:Description rdf:about=\"\" xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\">\n"
             "<pdfuaid:part>1</pdfuaid:part>\n</rdf:Description>\n";
        // An archival file may only use schemas it declares.
        if (d.pdfa2b()) {
            // The namespace and the prefix declared here have to equal those of the pdfuaid
            // description above, or the part property would count as undeclared.
            x += "<rdf:Description rdf:about=\"\" "
                 "xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\" "
                 "xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\" "
                 "xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
                 "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType=\"Resource\">\n"
                 "<pdfaSchema:schema>PDF/UA Universal Accessibility Schema</pdfaSchema:schema>\n"
                 "<pdfaSchema:namespaceURI>http://www.aiim.org/pdfua/ns/id/</pdfaSchema:namespaceURI>\n"
                 "<pdfaSchema:prefix>pdfuaid</pdfaSchema:prefix>\n"
                 "<pdfaSchema:property><rdf:Seq><rdf:li rdf:parseType=\"Resource\">\n"
                 "<pdfaProperty:name>part</pdfaProperty:name>\n"
                 "<pdfaProperty:valueType>Integer</pdfaProperty:valueType>\n"
                 "<pdfaProperty:category>internal</pdfaProperty:category>\n"
                 "<pdfaProperty:description>Indicates, which part of ISO 14289 standard is "
                 "followed</pdfaProperty:description>\n"
                 "</rdf:li></rdf:Seq></pdfaSchema:property>\n"
                 "</rdf:li></rdf:Bag></pdfaExtension:schemas>\n</rdf:Description>\n";
        }
    }
    return x;
}

}  // namespace detail

void DocumentImpl::text_not_shown(std::optional<uint64_t> location, std::string_view text,
                                  const Font::Impl& font) {
    // The key is location, text and family name together: the same text at the same place is
    // reported again for another family, but not for a second font of the same family.
    if (!text_not_shown_at.emplace(location, std::string(text), font.family_name).second) return;
    violation(ValidationKind::TextNotShown, true, false, location,
              "the text `" + detail::quoted(text) + "` could not be displayed with " +
                  detail::font_description(font),
              {"try using a different font"});
}

}  // namespace platform_pdf
