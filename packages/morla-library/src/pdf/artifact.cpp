// Content wrapped as an artifact.
#include "morla_library/pdf/artifact.hpp"

namespace morla_library::pdf {

foundations::content::Content artifact_of(foundations::content::Content body,
                                          foundations::cast::ArtifactKind kind) {
    // The span is read before the body is moved into the element, because a moved-from body can't
    // be relied on to still have it.
    const morla_syntax::Span span = body.span();
    ArtifactElem a;
    a.kind = kind;
    a.body = std::move(body);
    return foundations::content::content_new(std::move(a)).spanned(span);
}

}  // namespace morla_library::pdf
