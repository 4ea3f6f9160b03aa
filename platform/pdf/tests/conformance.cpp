/*
 * Reads a finished PDF with qpdf and lists, as sentences, where it departs from the claims made
 * for it. The raw header is looked at first, then the parsed file: identifier, XMP against the
 * information dictionary, output intent, objects, pages and structure tree. Content streams pass
 * through a token walker, embedded fonts are opened with FreeType to compare widths, and the
 * colour profile is opened with Little CMS. Problems gather in one list, and a broken rule does
 * not stop the later checks. The page pass records the marked-content ids that the structure pass
 * compares with the tree, so it must run first.
 */
#include "conformance.hpp"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include <lcms2.h>
// qpdf's headers read this macro, so it has to be defined before the first of them is included.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace pdf_test {

namespace {

using QH = QPDFObjectHandle;

// The stream's data with general filters such as Flate undone; image codecs such as JPEG are not
// decoded at this level.
std::string bytes_of(QH stream) {
    auto b = stream.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

// Anything but a name gives an empty string, so a missing key simply fails a comparison with a
// name.
std::string name_of(QH o) { return o.isName() ? o.getName() : std::string(); }

std::string obj_text(QH o) {
    if (o.isIndirect()) return "object " + std::to_string(o.getObjectID());
    return "a direct object";
}

// The text between <tag> and </tag>, or nothing.
std::optional<std::string> xml_element(const std::string& xml, const std::string& tag) {
    // Matches only an opening tag without attributes, and only the first one.
    auto open = xml.find("<" + tag + ">");
    if (open == std::string::npos) return std::nullopt;
    // Steps over the name and its two angle brackets: 10 characters for dc:title.
    open += tag.size() + 2;
    auto close = xml.find("</" + tag + ">", open);
    if (close == std::string::npos) return std::nullopt;
    return xml.substr(open, close - open);
}

std::string xml_unescape(std::string s) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    // The ampersand comes last, so that &amp;lt; ends as &lt; and is not unescaped twice. The
    // search resumes after the replaced character for the same reason: &amp;amp; gives &amp;.
    for (auto [from, to] : kEntities)
        for (auto p = s.find(from); p != std::string::npos; p = s.find(from, p + 1))
            s.replace(p, std::string_view(from).size(), to);
    return s;
}

// The items of an rdf:Alt, rdf:Seq or rdf:Bag.
std::vector<std::string> rdf_items(const std::string& inner) {
    std::vector<std::string> out;
    for (auto p = inner.find("<rdf:li"); p != std::string::npos; p = inner.find("<rdf:li", p + 1)) {
        // Looking for the closing bracket lets an item carry attributes, such as a language. An
        // item without its end stops the loop and keeps those already found.
        auto start = inner.find('>', p);
        auto end = inner.find("</rdf:li>", start);
        if (start == std::string::npos || end == std::string::npos) break;
        out.push_back(xml_unescape(inner.substr(start + 1, end - start - 1)));
    }
    return out;
}

// A date of either form reduced to its digits, sign and Z.
std::string date_key(std::string s) {
    std::string out;
    if (s.rfind("D:", 0) == 0) s.erase(0, 2);
    for (char ch : s)
        if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == 'Z') out += ch;
    // XMP separates the date with dashes; keep only a zone's sign.
    std::string cleaned;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Year to seconds take 14 digits, so a dash met before then is a separator and a later one
        // is the zone's sign. The zones -05'00' and -05:00 both come out as -0500.
        if (out[i] == '-' && cleaned.size() < 14) continue;
        cleaned += out[i];
    }
    return cleaned;
}

// What a content stream does, as far as the rules care.
class ContentWalk : public QH::ParserCallbacks {
public:
    // To be set before parsing; without it unmarked painting is not noted.
    bool need_marked = false;
    int depth = 0, max_depth = 0;
    bool unbalanced = false, unmarked = false, cmyk = false;
    std::set<int64_t> mcids;

    void handleObject(QH obj, size_t, size_t) override {
        if (!obj.isOperator()) {
            operands_.push_back(obj);
            return;
        }
        std::string op = obj.getOperatorValue();
        if (op == "q") {
            max_depth = std::max(max_depth, ++depth);
        } else if (op == "Q") {
            // Noted at once, because a Q followed by a q is back at depth 0 at the end and would
            // look balanced there.
            if (--depth < 0) unbalanced = true;
        } else if (op == "BDC" || op == "BMC") {
            Marked m;
            if (!operands_.empty()) m.artifact = name_of(operands_.front()) == "/Artifact";
            // The second operand may instead be a name that refers to the resources; such a
            // sequence is kept without an id.
            if (op == "BDC" && operands_.size() == 2 && operands_[1].isDictionary()) {
                QH id = operands_[1].getKey("/MCID");
                if (id.isInteger()) {
                    m.mcid = id.getIntValue();
                    mcids.insert(m.mcid);
                }
            }
            // Pushed even without an id, so that each EMC removes the sequence it closes.
            marked_.push_back(m);
        } else if (op == "EMC") {
            if (marked_.empty())
                unbalanced = true;
            else
                marked_.pop_back();
        } else if (op == "k" || op == "K") {
            cmyk = true;
        } else if (kDrawing.count(op)) {
            bool ok = false;
            // One enclosing sequence is enough, not necessarily the innermost: a plain span inside
            // a paragraph with an MCID counts as marked.
            for (const auto& m : marked_) ok |= m.artifact || m.mcid >= 0;
            if (need_marked && !ok) unmarked = true;
        }
        // Without this, the operands of one operator would be taken for those of the next.
        operands_.clear();
    }
    void handleEOF() override {
        if (depth != 0 || !marked_.empty()) unbalanced = true;
    }

private:
    struct Marked {
        bool artifact = false;
        // Minus one stands for no id; the test for marked content accepts zero and above.
        int64_t mcid = -1;
    };
    // Operators that put something on the page, including shadings, XObjects and inline images.
    // Building a path or clipping paints nothing and needs no mark.
    inline static const std::set<std::string> kDrawing = {"Tj", "TJ", "'",  "\"", "f", "F",  "f*", "B",
                                                          "B*", "b",  "b*", "S",  "s", "sh", "Do", "BI"};
    std::vector<QH> operands_;
    std::vector<Marked> marked_;
};

struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary() { FT_Init_FreeType(&lib); }
    ~FtLibrary() { FT_Done_FreeType(lib); }
};

// Holds the state of one check. Problems and ownership maps only grow, so an object serves for a
// single file.
class Checker {
public:
    // A PDF/UA claim brings the tagging checks with it. Only the checker's own copy of the claims
    // is changed.
    Checker(const Claims& c) : c_(c) { c_.tagged |= c_.ua1; }

    std::vector<std::string> run(const std::string& pdf) {
        // Works on the raw bytes, so its findings are reported even when the file can't be parsed.
        header(pdf);
        try {
            // qpdf reads from this buffer when objects are needed later, not only here, so `pdf`
            // must outlive the checks.
            q_.processMemoryFile("checked.pdf", pdf.data(), pdf.size());
        } catch (const std::exception& e) {
            fail(std::string("the file cannot be read: ") + e.what());
            return problems_;
        }
        identifier();
        metadata();
        if (c_.pdfa2b) output_intent();
        objects();
        // Fills page_mcids_, which structure reads; in the other order each id in the tree would
        // seem unmarked.
        pages();
        if (c_.tagged) structure();
        return problems_;
    }

private:
    Claims c_;
    QPDF q_;
    std::vector<std::string> problems_;
    // (page object, MCID) → the structure element holding it.
    std::map<std::pair<int, int64_t>, QPDFObjGen> mcid_owner_;
    // Annotation object number to the structure element that refers to it, filled while the tree
    // is walked.
    std::map<int, QPDFObjGen> annot_owner_;
    // Page object number to the ids its content marks.
    std::map<int, std::set<int64_t>> page_mcids_;

    void fail(std::string s) { problems_.push_back(std::move(s)); }

    void header(const std::string& pdf) {
        if ((c_.pdfa2b || c_.ua1) && pdf.rfind("%PDF-1.", 0) != 0) fail("the header is not of PDF 1.x");
        auto nl = pdf.find('\n');
        // The line after the first newline must start with a percent sign and four bytes of 128 or
        // more. The size test comes before the indexing and keeps those positions inside the
        // string.
        if (c_.pdfa2b && (nl == std::string::npos || pdf.size() < nl + 6 || pdf[nl + 1] != '%' ||
                          std::any_of(pdf.begin() + nl + 2, pdf.begin() + nl + 6,
                                      [](char ch) { return static_cast<unsigned char>(ch) < 128; })))
            fail("the header lacks its binary comment");
    }

    void identifier() {
        QH id = q_.getTrailer().getKey("/ID");
        // Two strings, the first of 16 bytes; the length of the second is not tested.
        if (!id.isArray() || id.getArrayNItems() != 2 || !id.getArrayItem(0).isString() ||
            !id.getArrayItem(1).isString() || id.getArrayItem(0).getStringValue().size() != 16)
            fail("the trailer has no file identifier");
    }

    void metadata() {
        QH meta = q_.getRoot().getKey("/Metadata");
        // Without XMP there is nothing to compare, so the rest is skipped; the absence is itself a
        // problem only under a PDF/A or PDF/UA claim.
        if (!meta.isStream()) {
            if (c_.pdfa2b || c_.ua1) fail("no XMP metadata");
            return;
        }
        // Asked of the dictionary because bytes_of undoes the filter and the text would not show
        // it.
        if (c_.pdfa2b && meta.getDict().hasKey("/Filter")) fail("the XMP stream is filtered");
        std::string x = bytes_of(meta);
        auto part = xml_element(x, "pdfaid:part");
        // A missing element is an empty optional, which differs from the expected text and so
        // fails as well.
        if (c_.pdfa2b && (part != "2" || xml_element(x, "pdfaid:conformance") != "B"))
            fail("XMP does not identify PDF/A-2b");
        // The claims are tested in both directions: a file must not announce a standard it was not
        // said to meet.
        if (!c_.pdfa2b && part) fail("XMP claims PDF/A");
        auto ua = xml_element(x, "pdfuaid:part");
        if (c_.ua1 && ua != "1") fail("XMP does not identify PDF/UA-1");
        if (!c_.ua1 && ua) fail("XMP claims PDF/UA");
        // An archival file declares the schemas it uses.
        if (ua && c_.pdfa2b &&
            (xml_element(x, "pdfaSchema:prefix") != "pdfuaid" ||
             xml_element(x, "pdfaSchema:namespaceURI") != "http://www.aiim.org/pdfua/ns/id/"))
            fail("XMP uses pdfuaid without declaring its schema");

        QH info = q_.getTrailer().getKey("/Info");
        auto info_text = [&](const char* key) -> std::optional<std::string> {
            if (!info.isDictionary() || !info.getKey(key).isString()) return std::nullopt;
            return info.getKey(key).getUTF8Value();
        };
        // Archival files keep one item where the information dictionary
        // has one text; others may list several, which then join to it.
        auto single = [&](const char* tag) -> std::optional<std::string> {
            auto inner = xml_element(x, tag);
            if (!inner) return std::nullopt;
            // Plain text without an RDF container is taken as it stands.
            if (inner->find("<rdf:") == std::string::npos) return xml_unescape(*inner);
            auto items = rdf_items(*inner);
            if (items.size() == 1) return items[0];
            // Stands in for the value, so that the comparison fails and the message says how many
            // items there were.
            if (c_.pdfa2b) return "(" + std::to_string(items.size()) + " items)";
            std::string all;
            // Two authors A and B become "A, B", the form expected in the information dictionary.
            for (const auto& it : items) all += (all.empty() ? "" : ", ") + it;
            return all;
        };
        // Compares one entry in its two places. Missing from both counts as agreement, missing
        // from one as a difference. Dates are first reduced to a common form, since the two places
        // write them differently.
        auto agree = [&](const char* key, const char* tag, bool dates) {
            auto a = info_text(key);
            auto b = single(tag);
            if (dates) {
                if (a) a = date_key(*a);
                if (b) b = date_key(*b);
            }
            if (a != b)
                fail(std::string("Info ") + key + " (" + a.value_or("none") + ") and XMP " + tag + " (" +
                     b.value_or("none") + ") differ");
        };
        agree("/Title", "dc:title", false);
        agree("/Author", "dc:creator", false);
        agree("/Subject", "dc:description", false);
        agree("/Keywords", "pdf:Keywords", false);
        agree("/Creator", "xmp:CreatorTool", false);
        agree("/Producer", "pdf:Producer", false);
        agree("/CreationDate", "xmp:CreateDate", true);
        agree("/ModDate", "xmp:ModifyDate", true);
        if (c_.ua1 && !single("dc:title")) fail("XMP has no dc:title");
    }

    void output_intent() {
        QH intents = q_.getRoot().getKey("/OutputIntents");
        bool found = false;
        for (int i = 0; intents.isArray() && i < intents.getArrayNItems(); ++i) {
            QH oi = intents.getArrayItem(i);
            // Intents of other kinds are passed over and do not count as found.
            if (name_of(oi.getKey("/S")) != "/GTS_PDFA1") continue;
            // Set before the profile is examined, so an intent with a bad profile is not also
            // reported as missing.
            found = true;
            QH prof = oi.getKey("/DestOutputProfile");
            if (!prof.isStream()) {
                fail("the output intent has no profile");
                continue;
            }
            std::string icc = bytes_of(prof);
            cmsHPROFILE p = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
            if (!p) {
                fail("the output profile does not open");
                continue;
            }
            if (cmsGetColorSpace(p) != cmsSigRgbData || cmsChannelsOf(cmsGetColorSpace(p)) != 3)
                fail("the output profile is not an RGB profile of three components");
            if (cmsGetProfileVersion(p) >= 5.0) fail("the output profile is newer than ICC v4");
            cmsCloseProfile(p);
            // The dictionary's own count is tested apart from the profile's header, as the two
            // could disagree.
            QH n = prof.getDict().getKey("/N");
            if (!n.isInteger() || n.getIntValue() != 3) fail("the output profile's N is not 3");
        }
        if (!found) fail("no PDF/A output intent");
    }

    // Every value reachable inside `o` without following references.
    void visit(QH o, const std::function<void(QH)>& f) {
        // A stream is represented by its dictionary; its data is not searched.
        if (o.isStream()) o = o.getDict();
        f(o);
        if (o.isArray()) {
            for (int i = 0; i < o.getArrayNItems(); ++i) {
                QH it = o.getArrayItem(i);
                // Indirect values are left out because objects visits them in their own right.
                // This also keeps the recursion from running round a cycle of references.
                if (!it.isIndirect()) visit(it, f);
            }
        } else if (o.isDictionary()) {
            for (const auto& k : o.getKeys()) {
                QH it = o.getKey(k);
                if (!it.isIndirect()) visit(it, f);
            }
        }
    }

    void objects() {
        for (QH o : q_.getAllObjects()) {
            visit(o, [&](QH v) {
                if (c_.pdfa2b && v.isDictionary() && v.getKey("/Interpolate").isBool() &&
                    v.getKey("/Interpolate").getBoolValue())
                    fail("image smoothing asked for in " + obj_text(o));
                // Finds the name wherever it stands as a value, for instance as the base inside an
                // Indexed colour space array. The operators that set CMYK directly are caught by
                // the content walk.
                if (c_.pdfa2b && name_of(v) == "/DeviceCMYK") fail("device CMYK in " + obj_text(o));
            });
            if (!o.isStream() && !o.isDictionary()) continue;
            QH d = o.isStream() ? o.getDict() : o;
            // A stream with a PatternType is a tiling pattern, whose content is parsed like a
            // form's. Painting inside need not be marked here, since the rule is applied to the
            // page's own content.
            if (o.isStream() &&
                (name_of(d.getKey("/Subtype")) == "/Form" || d.getKey("/PatternType").isInteger()))
                content(o, "form " + obj_text(o), false);
            if (name_of(d.getKey("/Type")) == "/Font") font(d, o);
        }
    }

    // Parses one content stream, or a page's contents taken together, and reports what the walk
    // found. The walk is returned so that pages can keep the ids. If parsing throws, the findings
    // up to that point are still reported.
    ContentWalk content(QH stream_or_page, const std::string& what, bool page) {
        ContentWalk w;
        w.need_marked = page && c_.ua1;
        try {
            if (page)
                QPDFPageObjectHelper(stream_or_page).parseContents(&w);
            else
                stream_or_page.parseAsContents(&w);
        } catch (const std::exception& e) {
            fail(what + ": content does not parse: " + e.what());
        }
        // A depth of 28 passes and 29 is reported.
        if (w.max_depth > 28) fail(what + ": q nesting " + std::to_string(w.max_depth));
        if (w.unbalanced) fail(what + ": unbalanced q/Q or marked content");
        if (w.unmarked) fail(what + ": content is neither tagged nor an artifact");
        if (c_.pdfa2b && w.cmyk) fail(what + ": device CMYK colour");
        return w;
    }

    // Compares the widths a font dictionary states with the advances in its embedded program. Only
    // Type 0 and Type 3 fonts are accepted; other kinds are reported as simple fonts.
    void font(QH f, QH obj) {
        // Made at the first font and shared by all later ones, until the program ends.
        static FtLibrary ft;
        std::string sub = name_of(f.getKey("/Subtype"));
        std::string what = "font " + obj_text(obj);
        if (sub == "/Type3") {
            type3_widths(f, what);
            return;
        }
        // Descendant fonts are checked through their Type 0 font.
        if (sub == "/CIDFontType0" || sub == "/CIDFontType2") return;
        if (sub != "/Type0") {
            fail(what + ": a simple font");
            return;
        }
        QH cid = f.getKey("/DescendantFonts").getArrayItem(0);
        QH fd = cid.getKey("/FontDescriptor");
        // TrueType programs are in FontFile2, CFF and OpenType ones in FontFile3.
        QH prog = fd.getKey("/FontFile2");
        if (!prog.isStream()) prog = fd.getKey("/FontFile3");
        if (!prog.isStream()) {
            fail(what + ": not embedded");
            return;
        }
        std::string data = bytes_of(prog);
        FT_Face face = nullptr;
        // FreeType reads from `data` without copying it, so the string must outlive the face.
        // Since `hold` is declared after `data`, it is destroyed first and the order is right.
        if (FT_New_Memory_Face(ft.lib, reinterpret_cast<const FT_Byte*>(data.data()),
                               static_cast<FT_Long>(data.size()), 0, &face)) {
            fail(what + ": the embedded program does not open");
            return;
        }
        std::unique_ptr<FT_FaceRec, decltype(&FT_Done_Face)> hold(face, FT_Done_Face);
        QH map = cid.getKey("/CIDToGIDMap");
        // Stays empty when the map is the name Identity or is absent; CIDs are then resolved by
        // the rules further down.
        std::string gid_map = map.isStream() ? bytes_of(map) : std::string();
        std::map<uint32_t, uint32_t> cff_cids;
        FT_Bool cid_keyed = 0;
        // A CID-keyed program lists its glyphs by index, while the widths are given by CID, so the
        // relation is turned round once here.
        if (FT_Get_CID_Is_Internally_CID_Keyed(face, &cid_keyed) == 0 && cid_keyed)
            for (FT_Long g = 0; g < face->num_glyphs; ++g) {
                FT_UInt c = 0;
                if (FT_Get_CID_From_Glyph_Index(face, static_cast<FT_UInt>(g), &c) == 0) cff_cids[c] = g;
            }
        // Turns a CID into a glyph index: through the map stream if there is one, else through the
        // program's own CIDs, else unchanged. Minus one means the CID has no glyph.
        auto glyph_of = [&](uint32_t c) -> int64_t {
            if (!gid_map.empty()) {
                // Two bytes for each CID, high byte first: CID 5 uses bytes 10 and 11, and the
                // pair 01 2C there means glyph 300.
                if (2 * c + 1 >= gid_map.size()) return -1;
                return static_cast<unsigned char>(gid_map[2 * c]) << 8 |
                       static_cast<unsigned char>(gid_map[2 * c + 1]);
            }
            if (cid_keyed) {
                auto it = cff_cids.find(c);
                return it == cff_cids.end() ? -1 : it->second;
            }
            return c;
        };
        // Guards the division below against a program that gives no units per em.
        double upem = face->units_per_EM ? face->units_per_EM : 1000;
        int bad = 0;
        auto check = [&](uint32_t c, double w) {
            int64_t g = glyph_of(c);
            if (g < 0 || g >= face->num_glyphs ||
                FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) {
                ++bad;
                return;
            }
            // Loaded unscaled, the advance is in font units and is brought to thousandths of an
            // em: 1229 of 2048 is about 600.1, so a stated width of 600 passes. A difference of up
            // to 1 is allowed for rounding.
            double expect = static_cast<double>(face->glyph->metrics.horiAdvance) * 1000.0 / upem;
            if (std::fabs(expect - w) > 1.0) ++bad;
        };
        QH W = cid.getKey("/W");
        // The array mixes two forms, a first CID with a list of widths, and a first and last CID
        // with one width. From [3 [500 600] 10 12 250], CID 3 gets 500, CID 4 gets 600, and CIDs
        // 10 to 12 get 250. The step is two entries for the first form and three for the second.
        for (int i = 0; W.isArray() && i + 1 < W.getArrayNItems();) {
            auto first = static_cast<uint32_t>(W.getArrayItem(i).getIntValue());
            QH next = W.getArrayItem(i + 1);
            if (next.isArray()) {
                for (int k = 0; k < next.getArrayNItems(); ++k)
                    check(first + k, next.getArrayItem(k).getNumericValue());
                i += 2;
            } else {
                auto last = static_cast<uint32_t>(next.getIntValue());
                double w = W.getArrayItem(i + 2).getNumericValue();
                for (uint32_t k = first; k <= last; ++k) check(k, w);
                i += 3;
            }
        }
        // One problem for the whole font with a count, instead of one for each glyph.
        if (bad) fail(what + ": " + std::to_string(bad) + " widths differ from the embedded program");
    }

    void type3_widths(QH f, const std::string& what) {
        QH widths = f.getKey("/Widths");
        int64_t first = f.getKey("/FirstChar").getIntValue();
        QH diffs = f.getKey("/Encoding").getKey("/Differences");
        QH procs = f.getKey("/CharProcs");
        int64_t code = 0;
        // A number sets the code and the names after it take consecutive codes: in [65 /a /b], a
        // is 65 and b is 66.
        for (int i = 0; diffs.isArray() && i < diffs.getArrayNItems(); ++i) {
            QH it = diffs.getArrayItem(i);
            if (it.isInteger()) {
                code = it.getIntValue();
                continue;
            }
            QH proc = procs.getKey(it.getName());
            std::string body = proc.isStream() ? bytes_of(proc) : std::string();
            // A Type 3 glyph procedure begins with its horizontal advance, so the first number in
            // it is the width. A missing procedure reads as 0.
            double wx = std::strtod(body.c_str(), nullptr);
            // The widths array starts at FirstChar, so with FirstChar 65 code 66 is entry 1. Codes
            // outside the array are reported too.
            int64_t at = code - first;
            if (at < 0 || at >= widths.getArrayNItems() ||
                std::fabs(widths.getArrayItem(static_cast<int>(at)).getNumericValue() - wx) > 0.01)
                fail(what + ": the width of code " + std::to_string(code) + " differs from its glyph");
            ++code;
        }
    }

    void pages() {
        int n = 0;
        for (auto& page : QPDFPageDocumentHelper(q_).getAllPages()) {
            ++n;
            QH po = page.getObjectHandle();
            std::string what = "page " + std::to_string(n);
            ContentWalk w = content(po, what, true);
            // Filed under the page's object number, the same key the structure elements' page
            // references give.
            page_mcids_[po.getObjectID()] = w.mcids;
            QH annots = po.getKey("/Annots");
            for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i) {
                QH a = annots.getArrayItem(i);
                // Absent flags count as 0, which fails under PDF/A because the print bit is
                // missing.
                int64_t flags = a.getKey("/F").isInteger() ? a.getKey("/F").getIntValue() : 0;
                // Bit 4 (print) must be set, and 1 (invisible), 2 (hidden) and 32 (no view) must
                // be clear: 4 passes, 0 and 36 do not.
                if (c_.pdfa2b && ((flags & 4) == 0 || (flags & (1 | 2 | 32)) != 0))
                    fail(what + ": annotation " + obj_text(a) + " has flags " + std::to_string(flags));
                if (c_.tagged && !a.getKey("/StructParent").isInteger())
                    fail(what + ": annotation " + obj_text(a) + " is not in the structure tree");
                if (c_.ua1 && !a.getKey("/Contents").isString())
                    fail(what + ": annotation " + obj_text(a) + " has no alternative text");
            }
            // The tab order is asked for only where the page has an array of annotations.
            if (c_.ua1 && annots.isArray() && name_of(po.getKey("/Tabs")) != "/S")
                fail(what + ": the tab order is not the structure's");
            if (c_.tagged && !w.mcids.empty() && !po.getKey("/StructParents").isInteger())
                fail(what + ": marked content but no StructParents");
        }
    }

    // Number tree entries.
    void number_tree(QH node, std::map<int64_t, QH>& out, int depth = 0) {
        // The depth limit ends the recursion if the tree's Kids lead back to a node above.
        if (depth > 32 || !node.isDictionary()) return;
        QH nums = node.getKey("/Nums");
        for (int i = 0; nums.isArray() && i + 1 < nums.getArrayNItems(); i += 2)
            out[nums.getArrayItem(i).getIntValue()] = nums.getArrayItem(i + 1);
        QH kids = node.getKey("/Kids");
        for (int i = 0; kids.isArray() && i < kids.getArrayNItems(); ++i)
            number_tree(kids.getArrayItem(i), out, depth + 1);
    }

    // Follows the role map from a custom type towards a standard one, for at most eight steps, so
    // types mapped to each other in a circle do not loop for ever. A type that is not mapped comes
    // back unchanged.
    std::string role(QH root, std::string type) {
        QH map = root.getKey("/RoleMap");
        for (int i = 0; i < 8 && map.isDictionary() && map.getKey(type).isName(); ++i)
            type = map.getKey(type).getName();
        return type;
    }

    // Checks one structure element, records the content it holds and goes on to its children.
    // `seen` is shared by the whole walk, so an element reached a second time is reported and not
    // entered again, which also ends cycles.
    void element(QH root, QH e, QH parent, std::set<QPDFObjGen>& seen, int depth) {
        if (!e.isIndirect() || !seen.insert(e.getObjGen()).second || depth > 10000) {
            fail("the structure tree is not a tree at " + obj_text(e));
            return;
        }
        // The parent named must be the one the walk came from. For elements at the top that is the
        // tree root itself.
        if (!(e.getKey("/P").isIndirect() && e.getKey("/P").getObjGen() == parent.getObjGen()))
            fail("structure element " + obj_text(e) + " names another parent");
        std::string type = role(root, name_of(e.getKey("/S")));
        // Either text is enough. The type has been through the role map, so a custom type that
        // maps to Figure is held to this too.
        if (c_.ua1 && (type == "/Figure" || type == "/Formula") && !e.getKey("/Alt").isString() &&
            !e.getKey("/ActualText").isString())
            fail(type.substr(1) + " " + obj_text(e) + " has no alternative text");
        QH pg = e.getKey("/Pg");
        // A child takes one of four forms: a bare MCID on the element's own page, a reference to
        // marked content with its own page, a reference to an object such as an annotation, or
        // another element.
        auto kid = [&](QH k) {
            if (k.isInteger()) {
                if (!pg.isIndirect()) {
                    fail("structure element " + obj_text(e) + " holds content but names no page");
                    return;
                }
                own(pg.getObjectID(), k.getIntValue(), e);
            } else if (k.isDictionary() && name_of(k.getKey("/Type")) == "/MCR") {
                own(k.getKey("/Pg").getObjectID(), k.getKey("/MCID").getIntValue(), e);
            } else if (k.isDictionary() && name_of(k.getKey("/Type")) == "/OBJR") {
                annot_owner_[k.getKey("/Obj").getObjectID()] = e.getObjGen();
            } else if (k.isDictionary()) {
                element(root, k, e, seen, depth + 1);
            }
        };
        QH kids = e.getKey("/K");
        // The entry may hold an array or a single child; no entry at all means an empty element
        // and is accepted.
        if (kids.isArray())
            for (int i = 0; i < kids.getArrayNItems(); ++i) kid(kids.getArrayItem(i));
        else if (!kids.isNull())
            kid(kids);
    }

    void own(int page, int64_t mcid, QH e) {
        // emplace leaves an existing entry alone, so the first owner stays and the second is
        // reported.
        if (!mcid_owner_.emplace(std::pair(page, mcid), e.getObjGen()).second)
            fail("MCID " + std::to_string(mcid) + " of object " + std::to_string(page) + " is held twice");
    }

    // Checks the catalog's entries, walks the tree to learn which element owns what, and then
    // compares three records of the same facts: the ids marked on the pages, the owners in the
    // tree, and the parent tree that leads back from content to element.
    void structure() {
        QH root = q_.getRoot();
        QH mark = root.getKey("/MarkInfo");
        if (!mark.isDictionary() || !mark.getKey("/Marked").isBool() ||
            !mark.getKey("/Marked").getBoolValue())
            fail("the catalog does not say the file is tagged");
        if (c_.ua1) {
            if (!root.getKey("/Lang").isString() || root.getKey("/Lang").getUTF8Value().empty())
                fail("the catalog names no language");
            QH vp = root.getKey("/ViewerPreferences");
            if (!vp.isDictionary() || !vp.getKey("/DisplayDocTitle").isBool() ||
                !vp.getKey("/DisplayDocTitle").getBoolValue())
                fail("viewers are not asked to show the title");
        }
        QH tree = root.getKey("/StructTreeRoot");
        if (!tree.isDictionary()) {
            fail("no structure tree");
            // Without a tree there are no owners to compare with, so the remaining checks are left
            // out.
            return;
        }
        std::set<QPDFObjGen> seen;
        QH kids = tree.getKey("/K");
        // Must be finished before the loop over the pages, which reads the owners recorded here.
        for (int i = 0; kids.isArray() && i < kids.getArrayNItems(); ++i)
            element(tree, kids.getArrayItem(i), tree, seen, 0);
        if (kids.isDictionary()) element(tree, kids, tree, seen, 0);

        std::map<int64_t, QH> parents;
        number_tree(tree.getKey("/ParentTree"), parents);
        int64_t next_key = tree.getKey("/ParentTreeNextKey").isInteger()
                               ? tree.getKey("/ParentTreeNextKey").getIntValue()
                               : 0;
        // The map is ordered, so its last key is the largest: if that is 7, the next key must be
        // at least 8. A missing next key counts as 0 and fails as soon as the parent tree has an
        // entry from 0 up.
        if (!parents.empty() && parents.rbegin()->first >= next_key) fail("ParentTreeNextKey is too small");
        int n = 0;
        for (auto& page : QPDFPageDocumentHelper(q_).getAllPages()) {
            ++n;
            QH po = page.getObjectHandle();
            const auto& used = page_mcids_[po.getObjectID()];
            QH key = po.getKey("/StructParents");
            // A page's entry is an array indexed by MCID. Without a usable key it stays null, and
            // each owned id of the page is then reported as missed.
            QH arr = key.isInteger() && parents.count(key.getIntValue()) ? parents[key.getIntValue()]
                                                                         : QH::newNull();
            for (int64_t m : used) {
                auto owner = mcid_owner_.find({po.getObjectID(), m});
                if (owner == mcid_owner_.end()) {
                    fail("page " + std::to_string(n) + ": MCID " + std::to_string(m) +
                         " is in no structure element");
                    continue;
                }
                // Position m must refer to the very element that holds MCID m in the tree; a
                // direct value there does not count. The bounds are tested before the array is
                // read.
                if (!arr.isArray() || m >= arr.getArrayNItems() ||
                    !arr.getArrayItem(static_cast<int>(m)).isIndirect() ||
                    arr.getArrayItem(static_cast<int>(m)).getObjGen() != owner->second)
                    fail("page " + std::to_string(n) + ": the parent tree misses MCID " + std::to_string(m));
            }
            // The opposite direction: ids that the tree claims for this page although its content
            // never marks them.
            for (const auto& [at, owner] : mcid_owner_)
                if (at.first == po.getObjectID() && !used.count(at.second))
                    fail("page " + std::to_string(n) + ": the structure holds MCID " +
                         std::to_string(at.second) + " that the page does not mark");
            QH annots = po.getKey("/Annots");
            for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i) {
                QH a = annots.getArrayItem(i);
                QH sp = a.getKey("/StructParent");
                auto owner = annot_owner_.find(a.getObjectID());
                // For an annotation the parent tree entry is the element itself, not an array. It
                // must be the one whose object reference names this annotation.
                if (!sp.isInteger() || owner == annot_owner_.end() || !parents.count(sp.getIntValue()) ||
                    parents[sp.getIntValue()].getObjGen() != owner->second)
                    fail("page " + std::to_string(n) + ": annotation " + obj_text(a) +
                         " and the parent tree disagree");
            }
        }
    }
};

}  // namespace

std::vector<std::string> check_conformance(const std::string& pdf, const Claims& claims) {
    // A new checker for each call, so nothing recorded for one file can reach the next.
    return Checker(claims).run(pdf);
}

}  // namespace pdf_test
