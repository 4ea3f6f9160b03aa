// Opening an EPUB book: refused when protected, then the container, the
// package with its spine, every chapter read once for its ids and its text
// size, and the contents from the navigation document or the NCX.
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/epub.hpp"
#include "dorvex_emit/formats/xml.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "markdown/md_image.hpp"

namespace dorvex_emit::formats::epub {

using html::HtmlNode;
using morla_utils::err;
using xml::parse::XmlTree;

namespace {

// Turns the files of a book into a Book with its title, chapters and contents. One reader serves
// the whole opening: the protection check comes first, then the container names the package, whose
// manifest and spine decide which chapters are read. Failures up to and including the chapters end
// the opening with an error, while trouble in the contents only leaves them empty. The navigation
// document is tried before the NCX, and both fill the same tree of TocEntry.
constexpr std::string_view kDcNamespace = "http://purl.org/dc/elements/1.1/";

ReadError damaged(std::string text) { return ReadError::with_text(ReadError::EbookDamaged, std::move(text)); }
ReadError missing(std::string_view name) {
    return ReadError::with_text(ReadError::ZipMissing, std::string(name));
}

// The result has no trailing slash and is empty for a file at the top: "OEBPS/content.opf" gives
// "OEBPS", "content.opf" gives "". It is a view into the path, which must outlive it.
std::string_view folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Compares whole words, so "nav" is found in "cover nav" but not in "navigation".
bool has_token(std::string_view list, std::string_view token) {
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && xml_space(list[i])) ++i;
        std::size_t j = i;
        while (j < list.size() && !xml_space(list[j])) ++j;
        if (j > i && list.substr(i, j - i) == token) return true;
        i = j;
    }
    return false;
}

// Matches by local name whatever the namespace. An absent attribute and a blank one both come back
// empty, so callers can't tell them apart.
std::string_view attr_of(const XmlTree& tree, const XmlTree::Node& n, std::string_view local) {
    for (const XmlTree::Attr& a : tree.attributes(n))
        if (a.local == local) return dorvex_core::unicode_text::trim(a.value);
    return {};
}

// The tree is at most 512 levels deep.
void append_text(const XmlTree& tree, std::uint32_t el, std::string& out) {
    // Text is gathered from every level in document order, so a label with inline elements in it
    // still reads as one string.
    for (std::uint32_t c = tree.node(el).first_child; c != XmlTree::kNone; c = tree.node(c).next_sibling) {
        const XmlTree::Node& n = tree.node(c);
        if (n.kind == XmlTree::Kind::Text) out += n.text;
        if (n.kind == XmlTree::Kind::Element) append_text(tree, c, out);
    }
}

// Looks at direct children only, so a nested navPoint's label is never taken for its parent's.
std::optional<std::uint32_t> child_named(const XmlTree& tree, std::uint32_t parent, std::string_view local) {
    for (std::uint32_t c = tree.node(parent).first_child; c != XmlTree::kNone; c = tree.node(c).next_sibling)
        if (tree.node(c).kind == XmlTree::Kind::Element && tree.local(tree.node(c)) == local) return c;
    return std::nullopt;
}

// Scans the flat node list, so the element is found at any depth.
std::optional<std::uint32_t> first_named(const XmlTree& tree, std::string_view local) {
    for (std::uint32_t i = 0; i < tree.nodes.size(); ++i)
        if (tree.nodes[i].kind == XmlTree::Kind::Element && tree.local(tree.nodes[i]) == local) return i;
    return std::nullopt;
}

// A reference of the contents: its path resolved against the document
// that holds it, its fragment decoded.
void set_target(TocEntry& e, std::string_view folder, std::string_view href) {
    href = dorvex_core::unicode_text::trim(href);
    // No path is set here, so the entry keeps its title but has no target of its own.
    if (href.empty()) return;
    const std::size_t hash = href.find('#');
    const std::string_view path = href.substr(0, hash);
    // The split comes before any decoding, so an escaped %23 in the path isn't taken for the start
    // of the fragment.
    if (hash != std::string_view::npos) e.fragment = markdown::percent_decode(href.substr(hash + 1));
    // A reference with a scheme leads out of the book. The entry stays as a heading without a
    // target.
    if (mrl::url_scheme(path)) {
        e.fragment.reset();
        return;
    }
    e.path = resolve_in_book(folder, path);
    // Keeps the rule that a fragment is present only together with a path.
    if (!e.path) e.fragment.reset();
}

// Each EncryptedData element must name one of the two font algorithms in its first
// EncryptionMethod. One without a method counts as real encryption, and a tree without any
// EncryptedData passes.
bool only_font_obfuscation(const XmlTree& tree) {
    for (const XmlTree::Node& n : tree.nodes) {
        if (n.kind != XmlTree::Kind::Element || tree.local(n) != "EncryptedData") continue;
        bool font = false;
        for (std::uint32_t c = n.first_child; c != XmlTree::kNone; c = tree.node(c).next_sibling) {
            const XmlTree::Node& m = tree.node(c);
            if (m.kind != XmlTree::Kind::Element || tree.local(m) != "EncryptionMethod") continue;
            const std::string_view alg = attr_of(tree, m, "Algorithm");
            font = alg == "http://www.idpf.org/2008/embedding" || alg == "http://ns.adobe.com/pdf/enc#RC";
            break;
        }
        if (!font) return false;
    }
    return true;
}

// The entries of a navigation list: each li's a or span, and its own list.
void nav_entries(const HtmlNode& ol, std::string_view folder, std::vector<TocEntry>& out) {
    for (const HtmlNode& li : ol.children) {
        if (li.is_text || li.name() != "li") continue;
        TocEntry e;
        for (const HtmlNode& c : li.children) {
            if (c.is_text) continue;
            // The first a or span that yields a title or a path settles the entry. An empty one
            // before it doesn't block the next.
            if ((c.name() == "a" || c.name() == "span") && e.title.empty() && !e.path) {
                e.title = html::collapse_ascii_whitespace(html::node_text(c));
                if (c.name() == "a")
                    if (std::optional<std::string_view> href = c.attr("href")) set_target(e, folder, *href);
            } else if (c.name() == "ol") {
                nav_entries(c, folder, e.children);
            }
        }
        // Kept even with no title or path, since its children may still have targets.
        out.push_back(std::move(e));
    }
}

// Walks depth first with its own stack, pushing in reverse so the first match in document order
// wins. The result points into the given nodes, which must stay alive and unchanged while it is
// used.
const HtmlNode* find_toc_nav(const std::vector<HtmlNode>& nodes) {
    std::vector<const HtmlNode*> stack;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) stack.push_back(&*it);
    while (!stack.empty()) {
        const HtmlNode* n = stack.back();
        stack.pop_back();
        if (n->is_text) continue;
        if (n->name() == "nav")
            if (std::optional<std::string_view> type = n->attr("epub:type"); type && has_token(*type, "toc"))
                return n;
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(&*it);
    }
    return nullptr;
}

// Nesting in the NCX is navPoint inside navPoint, so each recursion reads the direct children of
// one point and fills that entry's children. A point without a label or content still becomes an
// entry.
void ncx_points(const XmlTree& tree, std::uint32_t parent, std::string_view folder,
                std::vector<TocEntry>& out) {
    for (std::uint32_t c = tree.node(parent).first_child; c != XmlTree::kNone;
         c = tree.node(c).next_sibling) {
        const XmlTree::Node& n = tree.node(c);
        if (n.kind != XmlTree::Kind::Element || tree.local(n) != "navPoint") continue;
        TocEntry e;
        if (std::optional<std::uint32_t> label = child_named(tree, c, "navLabel"))
            if (std::optional<std::uint32_t> text = child_named(tree, *label, "text")) {
                std::string t;
                append_text(tree, *text, t);
                e.title = html::collapse_ascii_whitespace(t);
            }
        if (std::optional<std::uint32_t> content = child_named(tree, c, "content"))
            set_target(e, folder, attr_of(tree, tree.node(*content), "src"));
        ncx_points(tree, c, folder, e.children);
        out.push_back(std::move(e));
    }
}

// Holds plain references, so the files and the reader must both outlive it.
struct Opener {
    const BookFiles& files;
    BookReader& reader;

    // The entry's text, or none when the book lacks it.
    morla_utils::Result<std::optional<std::string>, ReadError> text(std::string_view name) {
        // Absence is a value and not an error, which lets each caller decide: the container must
        // be there, the encryption list need not be. A failed read is an error in both cases.
        const std::optional<std::size_t> entry = files.find(name);
        if (!entry) return std::optional<std::string>();
        auto bytes = reader.read(*entry);
        if (bytes.is_err()) return err(std::move(bytes).error());
        return std::optional<std::string>(entry_text(bytes.value()));
    }
};

}  // namespace

// Adds up the sizes measured when the book was opened, in bytes of text without markup. No chapter
// is read again.
std::uint64_t Book::text_size() const noexcept {
    std::uint64_t n = 0;
    for (const Chapter& c : chapters) n += c.text_size;
    return n;
}

morla_utils::Result<morla_utils::Arc<Book>, ReadError> open_epub(morla_utils::Arc<BookFiles> files) {
    // The presence of this entry is enough to refuse the book; its content isn't read.
    if (files->find("META-INF/rights.xml")) return err(ReadError::of(ReadError::EbookDrm));
    auto pass = files->reader();
    if (pass.is_err()) return err(std::move(pass).error());
    Opener open{*files, *pass.value()};

    {
        auto enc = open.text("META-INF/encryption.xml");
        if (enc.is_err()) return err(std::move(enc).error());
        if (enc.value()) {
            const xml::parse::Guarded g = xml::parse::parse_guarded(*enc.value());
            // An encryption list that can't be parsed is treated as protection, since nothing then
            // shows that only fonts are affected.
            if (!g.tree || !only_font_obfuscation(*g.tree)) return err(ReadError::of(ReadError::EbookDrm));
        }
    }

    std::string opf_path;
    {
        auto container = open.text("META-INF/container.xml");
        if (container.is_err()) return err(std::move(container).error());
        if (!container.value()) return err(missing("META-INF/container.xml"));
        const xml::parse::Guarded g = xml::parse::parse_guarded(*container.value());
        if (!g.tree) return err(damaged("META-INF/container.xml"));
        // Only the first rootfile is used, even if the container lists several.
        const std::optional<std::uint32_t> rootfile = first_named(*g.tree, "rootfile");
        if (!rootfile) return err(damaged("META-INF/container.xml"));
        // The full path counts from the top of the book, not from META-INF, hence the empty
        // folder.
        const std::optional<std::string> path =
            resolve_in_book("", attr_of(*g.tree, g.tree->node(*rootfile), "full-path"));
        // An absent attribute resolves to an empty path, and one that climbs out of the book to
        // none. Neither can name a package.
        if (!path || path->empty()) return err(damaged("META-INF/container.xml"));
        opf_path = *path;
    }

    auto opf = open.text(opf_path);
    if (opf.is_err()) return err(std::move(opf).error());
    if (!opf.value()) return err(missing(opf_path));
    const xml::parse::Guarded g = xml::parse::parse_guarded(*opf.value());
    if (!g.tree) return err(damaged(opf_path));
    // The tree belongs to g and the folder below is a view into opf_path, so both must stay in
    // place until the manifest has been read.
    const XmlTree& tree = *g.tree;
    const std::string_view folder = folder_of(opf_path);

    auto book = morla_utils::make_arc<Book>();
    Book& b = *book;
    // The book shares ownership of the files, so chapters can be read again by their entry number
    // after this function returns.
    b.files = files;
    Package package;
    std::string ncx_id;
    // One pass over all nodes, whatever their nesting. Items and itemrefs may come in any order
    // because they are matched only later, in reading_order.
    for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
        const XmlTree::Node& n = tree.nodes[i];
        if (n.kind != XmlTree::Kind::Element) continue;
        const std::string_view local = tree.local(n);
        // The namespace check keeps title elements of other vocabularies out.
        if (local == "title" && tree.ns(n) == kDcNamespace && !b.title) {
            std::string t;
            append_text(tree, i, t);
            std::string title(dorvex_core::unicode_text::trim(html::collapse_ascii_whitespace(t)));
            // Only the first counts, even when blank.
            b.title = title;
        } else if (local == "meta" && attr_of(tree, n, "property") == "rendition:layout") {
            std::string t;
            append_text(tree, i, t);
            if (dorvex_core::unicode_text::trim(t) == "pre-paginated") b.fixed_layout = true;
        } else if (local == "item") {
            ManifestItem item;
            item.id = std::string(attr_of(tree, n, "id"));
            item.href = std::string(attr_of(tree, n, "href"));
            // The fragment is cut off because the path has to name an entry. The path is none when
            // the href climbs out of the book.
            item.path = resolve_in_book(folder, item.href.substr(0, item.href.find('#')));
            item.media_type = std::string(attr_of(tree, n, "media-type"));
            item.properties = std::string(attr_of(tree, n, "properties"));
            package.manifest.push_back(std::move(item));
        } else if (local == "spine") {
            // Stays empty without a toc attribute, which turns off the NCX step below.
            ncx_id = std::string(attr_of(tree, n, "toc"));
        } else if (local == "itemref") {
            package.spine.push_back(
                {std::string(attr_of(tree, n, "idref")), attr_of(tree, n, "linear") != "no"});
        }
    }
    // The blank title had to stay set during the scan to hold off later ones. Only now does it
    // become none.
    if (b.title && b.title->empty()) b.title.reset();

    // The entries point into package.manifest, so the manifest must not change from here on.
    for (const ReadingEntry& r : reading_order(package)) {
        if (!r.item->path) continue;
        const std::optional<std::size_t> entry = files->find(*r.item->path);
        // An item whose path leaves the book is skipped, but one that names an absent file fails
        // the whole opening.
        if (!entry) return err(missing(*r.item->path));
        auto bytes = open.reader.read(*entry);
        if (bytes.is_err()) return err(std::move(bytes).error());
        ChapterTree tree_of = read_chapter(entry_text(bytes.value()));
        Chapter c;
        // Takes the path as the files list it, not as the manifest wrote it.
        c.path = files->entries()[*entry];
        c.entry = *entry;
        c.linear = r.linear;
        c.ids = chapter_ids(tree_of.body);
        c.outer_ids = std::move(tree_of.outer_ids);
        c.text_size = chapter_text_size(tree_of.body);
        b.chapters.push_back(std::move(c));
    }
    // Reached when the spine is empty, or when none of its idrefs leads to an item with a path
    // inside the book.
    if (b.chapters.empty()) return err(damaged(opf_path));

    // The contents: a damaged or missing one leaves the book without.
    for (const ManifestItem& item : package.manifest) {
        // The first item marked nav with a usable path is the only one tried; each way through the
        // rest of the loop body ends in a break.
        if (!has_token(item.properties, "nav") || !item.path) continue;
        auto nav = open.text(*item.path);
        // A read error is dropped on purpose here, and the NCX still gets its turn.
        if (nav.is_err() || !nav.value()) break;
        const ChapterTree doc = read_chapter(*nav.value());
        if (const HtmlNode* toc = find_toc_nav(doc.body))
            for (const HtmlNode& c : toc->children)
                if (!c.is_text && c.name() == "ol") {
                    nav_entries(c, folder_of(*item.path), b.toc);
                    break;
                }
        break;
    }
    // The NCX serves only when the navigation document gave no entries at all.
    if (b.toc.empty() && !ncx_id.empty()) {
        for (const ManifestItem& item : package.manifest) {
            if (item.id != ncx_id || !item.path) continue;
            auto ncx = open.text(*item.path);
            if (ncx.is_err() || !ncx.value()) break;
            const xml::parse::Guarded n = xml::parse::parse_guarded(*ncx.value());
            if (!n.tree) break;
            if (std::optional<std::uint32_t> map = first_named(*n.tree, "navMap"))
                ncx_points(*n.tree, *map, folder_of(*item.path), b.toc);
            break;
        }
    }
    return book;
}

}  // namespace dorvex_emit::formats::epub
