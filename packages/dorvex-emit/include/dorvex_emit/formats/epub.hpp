#pragma once
// EPUB books: the package, its reading order and contents read at open from
// the book's files, and the emitter that writes every chapter into one
// document, each from a new page, with its links, images and bookmarks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/options.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/formats/book_files.hpp"
#include "dorvex_emit/formats/html.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_emit/read_error.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_emit::formats::epub {

// One entry of the book's contents; `path` is resolved inside the book.
struct TocEntry {
    std::string title;
    std::vector<TocEntry> children;
    std::optional<std::string> path;
    std::optional<std::string> fragment;
    friend bool operator==(const TocEntry&, const TocEntry&) = default;
};

struct ManifestItem {
    std::string id;
    std::string href;                 // as written
    std::optional<std::string> path;  // resolved against the package's folder; none above the root
    std::string media_type;
    std::string properties;
};

struct SpineEntry {
    std::string idref;
    bool linear = true;  // clear only for linear="no"
};

struct Package {
    std::vector<ManifestItem> manifest;
    std::vector<SpineEntry> spine;
};

struct ReadingEntry {
    const ManifestItem* item = nullptr;
    bool linear = true;
};

// The linear spine entries, then the others, each naming a manifest item
// (the first of an id).
std::vector<ReadingEntry> reading_order(const Package& package);

struct TocHref {
    std::string path;
    std::optional<std::string> fragment;
    friend bool operator==(const TocHref&, const TocHref&) = default;
};
// The entry's own reference, else its first descendant's, depth first.
std::optional<TocHref> first_toc_href(const TocEntry& entry);

// UTF-16 code units as UTF-8; lone surrogates U+FFFD, an odd last byte
// ignored.
std::string decode_utf16(bool big_endian, std::string_view bytes);

// zip.damaged "NAME: reason".
ReadError zip_damaged(std::string_view entry, std::string_view error);

// An entry's bytes as text: a UTF-8 mark dropped, UTF-16 after its mark.
std::string entry_text(std::string_view bytes);

// A path inside the book: `href` percent-decoded and resolved against the
// folder (no trailing '/'; empty for the root); none when it climbs above
// the root.
std::optional<std::string> resolve_in_book(std::string_view folder, std::string_view href);

// An XHTML chapter as nodes: through the guarded XML reader (names as
// written), else the HTML5 parser as a document.
struct ChapterTree {
    std::vector<html::HtmlNode> body;    // the children of body
    std::vector<std::string> outer_ids;  // of the html and body elements
    bool xml = true;
};
ChapterTree read_chapter(std::string_view text);

// The ids of the nodes and everything below them, in document order.
std::vector<std::string> chapter_ids(const std::vector<html::HtmlNode>& body);
// Bytes of text below the nodes.
std::uint64_t chapter_text_size(const std::vector<html::HtmlNode>& body);

struct Chapter {
    std::string path;  // the entry's name
    std::size_t entry = 0;
    bool linear = true;
    std::vector<std::string> ids;        // below body, in document order
    std::vector<std::string> outer_ids;  // of html and body
    std::uint64_t text_size = 0;
};

// A book as opened: never changed, shared by the job and its renders.
struct Book : morla_utils::RefCounted {
    morla_utils::Arc<BookFiles> files;
    std::vector<Chapter> chapters;
    std::vector<TocEntry> toc;
    std::optional<std::string> title;  // the first dc:title, trimmed, not empty
    bool fixed_layout = false;
    // The characters of every chapter's text.
    std::uint64_t text_size() const noexcept;
};

// ebook.drm, zip.missing (no container or package), ebook.damaged (a
// package that can't be read, no chapter, a chapter that can't be read),
// and the files' own read errors.
morla_utils::Result<morla_utils::Arc<Book>, ReadError> open_epub(morla_utils::Arc<BookFiles> files);

// Never fails: what can't be shown becomes a placeholder or a warning.
// `stem` is the file's name without its extension.
EmittedBody emit_epub(const Book& book, std::string_view stem,
                      const dorvex_core::options::ConvertOptions& options, const EmitContext& context);

}  // namespace dorvex_emit::formats::epub
