/*
 * Writes the parts of a document that lead readers around it and describe it: destinations,
 * outline, page labels, links, attached files, the information dictionary and the XMP packet.
 * write_navigation stores its objects in the document and returns their references in
 * CatalogParts, which write_catalog_entries hangs on the catalog, so it has to run first. Name and
 * number trees go through write_tree, and explicit page targets through write_destination. The
 * information dictionary and the XMP packet draw on the same metadata and joining helper, which
 * keeps their values alike. The end holds the parser for MIME types.
 */
#include "nav.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "standards.hpp"

namespace platform_pdf::detail {

namespace {

// Name and number trees: leaves of at most kLeaf pairs under nodes of at
// most kLeaf kids, far inside the array limit.
constexpr std::size_t kLeaf = 256;

// One key with a callback that writes its value into the leaf, so values of different forms share
// one tree writer. The callback runs inside write_tree, after the entry was made, so what it
// captures must live until then.
template <class Key>
struct TreeEntry {
    Key key;
    std::function<void(Obj)> value;
};

void write_key(Obj o, const std::string& k) { o.string(k); }
void write_key(Obj o, int64_t k) { o.integer(k); }

// Writes the entries in [lo, hi) as a subtree and returns its node. Entries must already be in
// ascending key order, because readers search by the Limits, which are taken from the first and
// last entry.
template <class Key>
Ref write_tree(DocumentImpl& d, const std::vector<TreeEntry<Key>>& entries, const char* leaf_key,
               std::size_t lo, std::size_t hi, bool root) {
    Ref node = d.alloc();
    std::size_t n = hi - lo;
    std::vector<Ref> kids;
    std::vector<std::pair<std::size_t, std::size_t>> kid_ranges;
    if (n > kLeaf) {
        // The step is the smallest power of 256 that needs at most 256 kids. 1000 entries give
        // leaves of 256, 256, 256 and 232; 100000 give a step of 65536 and two kids, the second
        // splitting its 34464 entries into 135 leaves.
        std::size_t step = kLeaf;
        while (step * kLeaf < n) step *= kLeaf;
        for (std::size_t a = lo; a < hi; a += step) {
            std::size_t b = std::min(hi, a + step);
            // Kids are written in full before this node's object is begun, since its Kids array
            // needs their references.
            kids.push_back(write_tree(d, entries, leaf_key, a, b, false));
            kid_ranges.push_back({a, b});
        }
    }
    d.put_object(node, [&](Obj o) {
        Dict t = o.dict();
        // The root carries no Limits, and an empty range has no entry to take them from.
        if (!root && n > 0) {
            Array l = t.key("Limits").array();
            write_key(l.item(), entries[lo].key);
            write_key(l.item(), entries[hi - 1].key);
        }
        if (kids.empty()) {
            Array a = t.key(leaf_key).array();
            for (std::size_t i = lo; i < hi; ++i) {
                write_key(a.item(), entries[i].key);
                entries[i].value(a.item());
            }
        } else {
            Array a = t.key("Kids").array();
            for (Ref r : kids) a.push_ref(r);
        }
    });
    return node;
}

// `[page /XYZ x y null]`, as an array of those items writes it, in one
// piece: every link and bookmark has one.
void write_destination(DocumentImpl& d, Obj o, const Destination& dest) {
    // Callers must have checked that dest.page is below the page count.
    const auto& page = d.pages[dest.page];
    const double x = (std::isfinite(dest.x) ? dest.x : 0) / page.unit;
    // Destinations count y down from the top, PDF up from the bottom: y 100 on a page 842 high
    // gives 742 at unit 1. A value that is not finite becomes 0, as PDF has no way to write it.
    const double y = (page.settings.height - (std::isfinite(dest.y) ? dest.y : 0)) / page.unit;
    // The numbers bypass the array writer, so their limits are noted by hand.
    d.limits.note_real(x);
    d.limits.note_real(y);
    // One term for each piece in order: bracket, reference, the XYZ name with its spaces, x,
    // space, y, and the closing null. A change to the text needs a change here.
    char buf[1 + kRefRoom + 6 + kRealRoom + 1 + kRealRoom + 6];
    char* p = buf;
    *p++ = '[';
    p = put_ref(p, page.ref);
    std::memcpy(p, " /XYZ ", 6);
    p = put_real(p + 6, x);
    *p++ = ' ';
    p = put_real(p, y);
    std::memcpy(p, " null]", 6);
    o.raw(std::string_view(buf, static_cast<std::size_t>(p + 6 - buf)));
}

// Writes the outline under `root`; returns the first and last top-level
// items and the number of items written.
struct OutlineWriter {
    DocumentImpl& d;

    // Links are indexes into items rather than pointers, with npos for none.
    struct Item {
        const OutlineEntry* entry;
        Ref ref;
        std::size_t parent;  // index into items, or npos for the root
        std::size_t prev = npos, next = npos, first = npos, last = npos;
        int64_t count = 0;
    };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Works in three passes: link the items and allocate their references, sum the counts, then
    // write. The references must all exist before the first item is written, because Next and
    // First point forward.
    int64_t write(const std::vector<OutlineEntry>& entries, Ref root, Ref& first, Ref& last) {
        std::vector<Item> items;
        items.reserve(entries.size());
        // The open path: indexes into `items`, with each one's depth.
        std::vector<std::pair<std::size_t, uint32_t>> open;
        std::size_t root_first = npos, root_last = npos;
        // Entries under one that cannot be written are left out with it.
        std::optional<uint32_t> skip_below;
        uint32_t prev_depth = 0;
        bool any = false;
        for (const auto& e : entries) {
            // The first entry is taken as top level and later ones go at most one level deeper
            // than the entry before: depths 2, 5, 1 become 0, 1, 1.
            uint32_t depth = any ? std::min(e.depth, prev_depth + 1) : 0;
            any = true;
            prev_depth = depth;
            // An entry at the skipped one's depth or above ends the skipping.
            if (skip_below && depth > *skip_below) continue;
            skip_below.reset();
            if (e.destination.page >= d.pages.size()) {
                skip_below = depth;
                continue;
            }
            while (!open.empty() && open.back().second >= depth) open.pop_back();
            // Entries as deep or deeper have just been closed, so the last one open is the parent.
            std::size_t parent = open.empty() ? npos : open.back().first;
            std::size_t i = items.size();
            items.push_back(Item{&e, d.alloc(), parent});
            // Either the root's or the parent's ends of the child list, so both cases share the
            // linking below.
            std::size_t& pf = parent == npos ? root_first : items[parent].first;
            std::size_t& pl = parent == npos ? root_last : items[parent].last;
            if (pf == npos) pf = i;
            if (pl != npos) {
                items[pl].next = i;
                items[i].prev = pl;
            }
            pl = i;
            open.push_back({i, depth});
        }
        int64_t total = 0;
        // Runs backwards because children come after their parent, so each count is complete when
        // it is passed up. A holding B holding C gives C 0, B 1, A 2 and a total of 3.
        for (std::size_t i = items.size(); i-- > 0;) {
            if (items[i].parent == npos)
                total += 1 + items[i].count;
            else
                items[items[i].parent].count += 1 + items[i].count;
        }
        for (const Item& it : items) {
            d.put_object(it.ref, [&](Obj o) {
                Dict t = o.dict();
                t.pair_text("Title", it.entry->title);
                t.pair_ref("Parent", it.parent == npos ? root : items[it.parent].ref);
                if (it.prev != npos) t.pair_ref("Prev", items[it.prev].ref);
                if (it.next != npos) t.pair_ref("Next", items[it.next].ref);
                if (it.first != npos) {
                    t.pair_ref("First", items[it.first].ref);
                    t.pair_ref("Last", items[it.last].ref);
                    // A positive count makes the item show open, with all its descendants counted.
                    t.pair("Count", it.count);
                }
                write_destination(d, t.key("Dest"), it.entry->destination);
            });
        }
        // With nothing written, first and last keep what the caller passed, which write_navigation
        // tests with valid().
        if (root_first != npos) {
            first = items[root_first].ref;
            last = items[root_last].ref;
        }
        return total;
    }
};

const char* label_style(PageLabelStyle s) {
    switch (s) {
        case PageLabelStyle::Decimal:
            return "D";
        case PageLabelStyle::LowerRoman:
            return "r";
        case PageLabelStyle::UpperRoman:
            return "R";
        case PageLabelStyle::LowerAlpha:
            return "a";
        case PageLabelStyle::UpperAlpha:
            return "A";
    }
    return "D";
}

// Writes one entry for each run of pages whose labels count on, not one per page, and nothing at
// all when no page has a label.
Ref write_page_labels(DocumentImpl& d) {
    bool any = std::any_of(d.pages.begin(), d.pages.end(),
                           [](const PageRecord& p) { return p.settings.label.has_value(); });
    if (!any) return {};
    std::vector<TreeEntry<int64_t>> entries;
    std::optional<PageLabel> prev;
    std::size_t prev_index = 0;
    for (std::size_t i = 0; i < d.pages.size(); ++i) {
        // A page without a label of its own shows its number in the file.
        PageLabel l = d.pages[i].settings.label.value_or(
            PageLabel{PageLabelStyle::Decimal, std::nullopt,
                      static_cast<uint32_t>(std::min<std::size_t>(i + 1, UINT32_MAX))});
        // Label numbers start at 1 in PDF, so a start of 0 is treated as not given.
        if (l.start && *l.start == 0) l.start.reset();
        bool continues = false;
        if (prev && prev->style == l.style && prev->prefix == l.prefix) {
            uint64_t base = prev->start.value_or(1);
            // A run that began at index 2 with start 5 expects 7 at index 4. A styled label
            // without a start counts as 1 and so begins a new run; labels without a style show
            // just the prefix and continue whenever it is equal.
            continues = l.style ? l.start.value_or(1) == base + (i - prev_index) : true;
        }
        if (continues) continue;
        // prev stays at the first page of the run, from which the distance above is measured.
        prev = l;
        prev_index = i;
        // The label is captured by value, as l is gone when the tree is written.
        entries.push_back({static_cast<int64_t>(i), [l](Obj o) {
                               Dict t = o.dict();
                               if (l.style) t.pair_name("S", label_style(*l.style));
                               if (l.prefix) t.pair_text("P", *l.prefix);
                               if (l.start && *l.start != 1) t.pair("St", *l.start);
                           }});
    }
    return write_tree(d, entries, "Nums", 0, entries.size(), true);
}

const char* relationship_name(FileRelationship r) {
    switch (r) {
        case FileRelationship::Source:
            return "Source";
        case FileRelationship::Data:
            return "Data";
        case FileRelationship::Alternative:
            return "Alternative";
        case FileRelationship::Supplement:
            return "Supplement";
        case FileRelationship::Unspecified:
            return "Unspecified";
    }
    return "Unspecified";
}

// Works byte by byte: UTF-8 bytes from 0x80 up pass through, which is why the control test
// compares as unsigned.
std::string xml_escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // Control characters other than tab and line ends are not XML.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
                out += c;
        }
    }
    return out;
}

std::string join(const std::vector<std::string>& items, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

// Lays the 128 bits out as 8-4-4-4-12 hex digits, three groups from hi and two from lo; the 36
// characters and the final zero fit the buffer.
std::string uuid_text(morla_utils::Hash128 h) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(h.hi >> 32),
                  static_cast<unsigned>((h.hi >> 16) & 0xFFFF), static_cast<unsigned>(h.hi & 0xFFFF),
                  static_cast<unsigned>(h.lo >> 48),
                  static_cast<unsigned long long>(h.lo & 0xFFFFFFFFFFFFull));
    return buf;
}

}  // namespace

namespace {

// A date in the information dictionary's form (D:YYYYMMDDHHmmSS+HH'mm')
// or in XMP's (YYYY-MM-DDTHH:mm:SS+HH:mm).
std::string date_text(const PdfDate& date, bool xmp) {
    char buf[40];
    std::snprintf(buf, sizeof buf, xmp ? "%04u-%02u-%02u" : "D:%04u%02u%02u",
                  std::min<unsigned>(date.year, 9999), std::clamp<unsigned>(date.month, 1, 12),
                  std::clamp<unsigned>(date.day, 1, 31));
    std::string out = buf;
    if (!date.time) return out;
    std::snprintf(buf, sizeof buf, xmp ? "T%02u:%02u:%02u" : "%02u%02u%02u",
                  std::min<unsigned>(date.time->hour, 23), std::min<unsigned>(date.time->minute, 59),
                  std::min<unsigned>(date.time->second, 59));
    out += buf;
    if (!date.utc_offset) return out;
    // The hours carry the sign and the minutes follow as they are: -5 and 30 give -05'30' or, in
    // XMP, -05:30.
    int h = std::clamp<int>(date.utc_offset->hours, -23, 23);
    unsigned m = std::min<unsigned>(date.utc_offset->minutes, 59);
    if (h == 0 && m == 0) {
        out += 'Z';
    } else {
        std::snprintf(buf, sizeof buf, xmp ? "%c%02d:%02u" : "%c%02d'%02u'", h < 0 ? '-' : '+', std::abs(h),
                      m);
        out += buf;
    }
    return out;
}

}  // namespace

std::string pdf_date_text(const PdfDate& date) { return date_text(date, false); }
std::string xmp_date_text(const PdfDate& date) { return date_text(date, true); }

// Returns one reference per link in the order of record.links, so a caller can match them by
// index; a link left out has an invalid one.
std::vector<Ref> write_links(DocumentImpl& d, uint32_t page, const std::vector<int64_t>& struct_parent) {
    std::vector<Ref> refs;
    const auto& record = d.pages[page];
    const auto& links = record.links;
    for (std::size_t li = 0; li < links.size(); ++li) {
        const auto& link = links[li];
        // The placeholder goes in before the checks so that a skipped link keeps its place.
        refs.emplace_back();
        if (link.quads.empty()) continue;
        // A direct page target is tested here; named and URI targets are written as given.
        if (auto* dest = std::get_if<Destination>(&link.target); dest && dest->page >= d.pages.size())
            continue;
        // The Rect must enclose all quads, so it starts as the first and grows: x 10 to 50 and x
        // 30 to 90 give 10 to 90.
        Rect all = record.to_default(link.quads[0]);
        for (const auto& q : link.quads) {
            Rect r = record.to_default(q);
            all = {std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1),
                   std::max(all.y1, r.y1)};
        }
        Ref r = d.alloc();
        d.put_object(r, [&](Obj o) {
            Dict a = o.dict();
            a.pair_name("Type", "Annot");
            a.pair_name("Subtype", "Link");
            {
                Array rect = a.key("Rect").array();
                rect.push_reals({all.x0, all.y0, all.x1, all.y1});
            }
            // A link of several quads lists each of them; for a single one the Rect says it all.
            if (link.quads.size() > 1) {
                Array qp = a.key("QuadPoints").array();
                for (const auto& q : link.quads) {
                    Rect p = record.to_default(q);
                    qp.push_reals({p.x0, p.y0, p.x1, p.y0, p.x1, p.y1, p.x0, p.y1});
                }
            }
            // Without this entry viewers draw a border one unit wide.
            a.key("Border").raw("[0 0 0]");
            a.pair("F", 4);
            if (link.alt) a.pair_text("Contents", *link.alt);
            // Both a missing and a negative entry mean that the link has no structure parent.
            if (li < struct_parent.size() && struct_parent[li] >= 0)
                a.pair("StructParent", struct_parent[li]);
            if (auto* uri = std::get_if<UriTarget>(&link.target)) {
                Dict act = a.key("A").dict();
                act.pair_name("Type", "Action");
                act.pair_name("S", "URI");
                act.key("URI").string(uri->uri);
            } else if (auto* named = std::get_if<NamedTarget>(&link.target)) {
                a.key("Dest").string(named->name);
            } else {
                write_destination(d, a.key("Dest"), std::get<Destination>(link.target));
            }
        });
        refs.back() = r;
    }
    return refs;
}

// The caller supplies the pairs in ascending key order; they are moved over as they come, not
// sorted. The same holds for write_name_tree.
Ref write_number_tree(DocumentImpl& d, NumberEntries entries) {
    std::vector<TreeEntry<int64_t>> e;
    e.reserve(entries.size());
    for (auto& [k, v] : entries) e.push_back({k, std::move(v)});
    return write_tree(d, e, "Nums", 0, e.size(), true);
}

Ref write_name_tree(DocumentImpl& d, NameEntries entries) {
    std::vector<TreeEntry<std::string>> e;
    e.reserve(entries.size());
    for (auto& [k, v] : entries) e.push_back({std::move(k), std::move(v)});
    return write_tree(d, e, "Names", 0, e.size(), true);
}

CatalogParts write_navigation(DocumentImpl& d) {
    CatalogParts parts;
    if (!d.destinations.empty()) {
        std::vector<TreeEntry<std::string>> entries;
        // Names go into the tree in the order of d.destinations. Each callback copies its
        // destination and runs before this block ends.
        for (const auto& [name, dest] : d.destinations) {
            if (dest.page >= d.pages.size()) continue;
            entries.push_back({name, [&d, dest = dest](Obj o) { write_destination(d, o, dest); }});
        }
        if (!entries.empty()) parts.dests = write_tree(d, entries, "Names", 0, entries.size(), true);
    }
    if (!d.outline.empty()) {
        // The root's reference comes first because top-level items name it as Parent, but its
        // object is written last, once First, Last and Count are known.
        Ref root = d.alloc();
        OutlineWriter w{d};
        Ref first, last;
        int64_t count = w.write(d.outline, root, first, last);
        d.put_object(root, [&](Obj o) {
            Dict t = o.dict();
            t.pair_name("Type", "Outlines");
            // Left out when no entry could be written; the outline then stays empty with a count
            // of 0.
            if (first.valid()) {
                t.pair_ref("First", first);
                t.pair_ref("Last", last);
            }
            t.pair("Count", count);
        });
        parts.outlines = root;
    }
    parts.page_labels = write_page_labels(d);
    if (!d.files.empty()) {
        std::vector<TreeEntry<std::string>> entries;
        for (const auto& f : d.files) {
            Ref stream = d.alloc();
            Ref file_dict = d.alloc();
            // An attachment without data becomes an empty stream with Size 0.
            auto bytes = f.data ? f.data->bytes() : std::span<const uint8_t>{};
            std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            d.put_stream(stream, data, f.compress ? StreamKind::Binary : StreamKind::Stored, [&](Dict& s) {
                s.pair_name("Type", "EmbeddedFile");
                if (f.mime_type) s.pair_name("Subtype", f.mime_type->text());
                Dict p = s.key("Params").dict();
                p.pair("Size", static_cast<int64_t>(bytes.size()));
                if (f.date) p.key("ModDate").string(pdf_date_text(*f.date));
            });
            d.put_object(file_dict, [&](Obj o) {
                Dict s = o.dict();
                s.pair_name("Type", "Filespec");
                // F holds the name as a plain string and UF the same name as a text string, for
                // readers that know just one; both lead to the same stream.
                s.key("F").string(f.name);
                s.pair_text("UF", f.name);
                {
                    Dict ef = s.key("EF").dict();
                    ef.pair_ref("F", stream);
                    ef.pair_ref("UF", stream);
                }
                if (f.description) s.pair_text("Desc", *f.description);
                s.pair_name("AFRelationship", relationship_name(f.relationship));
            });
            parts.associated_files.push_back(file_dict);
            // The key is the encoded name, since readers compare the bytes found in the tree.
            entries.push_back({text_string_bytes(f.name), [file_dict](Obj o) { o.ref(file_dict); }});
        }
        // The tree needs sorted keys, while associated_files keeps the order of d.files. A stable
        // sort leaves files with equal names in that order too.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.key < b.key; });
        parts.files = write_tree(d, entries, "Names", 0, entries.size(), true);
    }
    return parts;
}

// Adds just the keys that have something to point to; an invalid reference or an empty list leaves
// its key out.
void write_catalog_entries(DocumentImpl& d, Dict& c, const CatalogParts& parts) {
    if (parts.page_labels.valid()) c.pair_ref("PageLabels", parts.page_labels);
    if (parts.outlines.valid()) c.pair_ref("Outlines", parts.outlines);
    if (parts.dests.valid() || parts.files.valid()) {
        Dict n = c.key("Names").dict();
        if (parts.dests.valid()) n.pair_ref("Dests", parts.dests);
        if (parts.files.valid()) n.pair_ref("EmbeddedFiles", parts.files);
    }
    if (!parts.associated_files.empty()) {
        Array af = c.key("AF").array();
        for (Ref r : parts.associated_files) af.push_ref(r);
    }
    if (d.metadata) {
        if (d.metadata->language) c.pair_text("Lang", *d.metadata->language);
    }
    bool rtl = d.metadata && d.metadata->direction == TextDirection::RightToLeft;
    if (rtl || d.settings.ua1) {
        Dict v = c.key("ViewerPreferences").dict();
        if (rtl) v.pair_name("Direction", "R2L");
        // Viewers show the title, not the file name.
        if (d.settings.ua1) v.pair_bool("DisplayDocTitle", true);
    }
}

// Returns an invalid reference when there is no metadata; empty strings and lists leave their keys
// out.
Ref write_info(DocumentImpl& d) {
    if (!d.metadata) return {};
    const Metadata& m = *d.metadata;
    Ref r = d.alloc();
    d.put_object(r, [&](Obj o) {
        Dict t = o.dict();
        auto text = [&](const char* key, const std::optional<std::string>& v) {
            if (v && !v->empty()) t.pair_text(key, *v);
        };
        text("Title", m.title);
        if (!m.authors.empty()) t.pair_text("Author", join(m.authors, ", "));
        text("Subject", m.subject);
        if (!m.keywords.empty()) t.pair_text("Keywords", join(m.keywords, ", "));
        text("Creator", m.creator);
        if (m.date) {
            std::string date = pdf_date_text(*m.date);
            t.key("CreationDate").string(date);
            t.key("ModDate").string(date);
        }
    });
    return r;
}

// Writes the packet into ref, which the caller has allocated; content is the hash that InstanceID
// is made from. Without metadata the packet still has its format and identifiers.
void write_xmp(DocumentImpl& d, Ref ref, morla_utils::Hash128 content) {
    Metadata empty;
    const Metadata& m = d.metadata ? *d.metadata : empty;
    std::string x;
    // The begin attribute holds the UTF-8 byte order mark, which tells readers the packet's
    // encoding.
    x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
    x += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    x += "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
         "xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">\n";
    x += "<dc:format>application/pdf</dc:format>\n";
    std::string lang = m.language ? xml_escape(*m.language) : "x-default";
    if (m.title && !m.title->empty()) {
        x += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_escape(*m.title) +
             "</rdf:li></rdf:Alt></dc:title>\n";
    }
    if (!m.authors.empty()) {
        // Archival readers compare the one creator with the information
        // dictionary's Author, which joins them.
        x += "<dc:creator><rdf:Seq>";
        if (d.pdfa2b())
            x += "<rdf:li>" + xml_escape(join(m.authors, ", ")) + "</rdf:li>";
        else
            for (const auto& a : m.authors) x += "<rdf:li>" + xml_escape(a) + "</rdf:li>";
        x += "</rdf:Seq></dc:creator>\n";
    }
    if (m.subject && !m.subject->empty()) {
        x += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_escape(*m.subject) +
             "</rdf:li></rdf:Alt></dc:description>\n";
    }
    if (!m.keywords.empty()) {
        x += "<dc:subject><rdf:Bag>";
        for (const auto& k : m.keywords) x += "<rdf:li>" + xml_escape(k) + "</rdf:li>";
        x += "</rdf:Bag></dc:subject>\n";
        // Keywords appear twice: one by one in the bag, and joined as in the information
        // dictionary.
        x += "<pdf:Keywords>" + xml_escape(join(m.keywords, ", ")) + "</pdf:Keywords>\n";
    }
    if (m.language) x += "<dc:language><rdf:Bag><rdf:li>" + lang + "</rdf:li></rdf:Bag></dc:language>\n";
    if (m.creator && !m.creator->empty())
        x += "<xmp:CreatorTool>" + xml_escape(*m.creator) + "</xmp:CreatorTool>\n";
    if (m.date) {
        std::string date = xmp_date_text(*m.date);
        x += "<xmp:CreateDate>" + date + "</xmp:CreateDate>\n";
        x += "<xmp:ModifyDate>" + date + "</xmp:ModifyDate>\n";
        x += "<xmp:MetadataDate>" + date + "</xmp:MetadataDate>\n";
    }
    // A given document_id keeps DocumentID the same across versions of a document while InstanceID
    // follows the content hash; without one the two are equal.
    morla_utils::Hash128 doc_id = content;
    if (m.document_id) doc_id = morla_utils::hash128_bytes(m.document_id->data(), m.document_id->size());
    x += "<xmpMM:DocumentID>uuid:" + uuid_text(doc_id) + "</xmpMM:DocumentID>\n";
    x += "<xmpMM:InstanceID>uuid:" + uuid_text(content) + "</xmpMM:InstanceID>\n";
    x += "</rdf:Description>\n";
    // Goes in after the Description is closed, so it has to bring whole elements of its own.
    x += xmp_identification(d);
    x += "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    d.put_stream(ref, x, StreamKind::Plain, [](Dict& s) {
        s.pair_name("Type", "Metadata");
        s.pair_name("Subtype", "XML");
    });
}

}  // namespace platform_pdf::detail

namespace platform_pdf {

namespace {

// Refuses spaces, control characters, the separators listed and bytes above ASCII; where char is
// signed those bytes are negative and fail the first test.
bool is_token_char(char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    switch (c) {
        case '(':
        case ')':
        case '<':
        case '>':
        case '@':
        case ',':
        case ';':
        case ':':
        case '\\':
        case '"':
        case '/':
        case '[':
        case ']':
        case '?':
        case '=':
            return false;
        default:
            return true;
    }
}

// all_of is true for an empty range, hence the separate test.
bool is_token(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_token_char); }

}  // namespace

// Splits at the first slash and checks the subtype up to a semicolon, but keeps parameters as
// given: text/plain;charset=utf-8 is stored as text and plain;charset=utf-8. A second slash within
// the subtype fails, as it is no token character.
std::optional<MimeType> MimeType::parse(std::string_view text) {
    auto slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view type = text.substr(0, slash);
    std::string_view rest = text.substr(slash + 1);
    std::string_view subtype = rest.substr(0, rest.find(';'));
    if (!is_token(type) || !is_token(subtype)) return std::nullopt;
    return MimeType{std::string(type), std::string(rest)};
}

}  // namespace platform_pdf
