/*
 * Keeps a document's content beside a hash taken at construction, so the content can be dropped
 * and remade on demand while the hash stays the same.
 */
#include "morla_layout/pages/document_content.hpp"

#include <utility>

namespace morla_layout::pages {

namespace lib = morla_library;
using lib::foundations::content::Content;

namespace {

morla_utils::Hash128 hash_of(const Content& content) {
    return morla_utils::hash128_with(
        [&](morla_utils::Hasher& h) { lib::foundations::content::content_hash(content, h); });
}

}  // namespace

// The hash reads content_, so content_ must be declared before hash_ in the class.
DocumentContent::DocumentContent(Content content, Remake remake)
    : content_(std::move(content)), remake_(std::move(remake)), hash_(hash_of(*content_)) {}

lib::diag::SourceResult<Content> DocumentContent::get() {
    if (content_) return *content_;
    MORLA_TRY_ASSIGN(Content remade, remake_());
    content_.emplace(remade);
    return remade;
}

void DocumentContent::let_go() noexcept {
    if (remake_) content_.reset();
}

}  // namespace morla_layout::pages
