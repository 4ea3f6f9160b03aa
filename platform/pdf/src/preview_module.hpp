#pragma once
// Poppler, which draws the previews, lives in a module of its own, loaded at
// the first preview, so that a process that draws none never maps poppler
// and the libraries it brings (nss, openjpeg, tiff…). Its interface is plain
// C: a document handle and the pixels of a drawn page, each released by the
// side that made it.
#include <string>
#include <vector>

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Raised whenever a function's meaning changes, so that a stale module is
// refused.
#define PDF_PREVIEW_MODULE_VERSION 4

// A drawn page: rows of `width` RGB pixels (3 bytes, opaque over the white
// paper), or grey ones (1 byte) when asked, `stride` bytes apart.
typedef struct PdfPreviewPixels {
    const uint8_t* data;
    size_t stride;
    uint32_t width;
    uint32_t height;
} PdfPreviewPixels;

// A page's boxes (left, bottom, right, top; the crop box within the media
// box) and its turn (0, 90, 180 or 270), as the renderer reads them.
typedef struct PdfPreviewPageBox {
    double media[4];
    double crop[4];
    int rotate;
} PdfPreviewPageBox;

typedef int (*PdfPreviewVersionFn)(void);
// `data` is read in place and must outlive the document. Null when poppler
// cannot open the file or it needs a password.
typedef void* (*PdfPreviewOpenFn)(const uint8_t* data, size_t size);
// Page `index` drawn as preview.hpp's render_png says, before the cut or
// padding, in grey when `grey` is not 0 (for a page that paints in grey
// alone: the same pixels, in a third of the bytes); the image (to release)
// or null, `out` filled when not null. One document is never drawn on two
// threads at once.
typedef void* (*PdfPreviewRenderFn)(void* document, size_t index, double scale, uint32_t width,
                                    uint32_t height, int grey, PdfPreviewPixels* out);
typedef size_t (*PdfPreviewPageCountFn)(void* document);
// 0 when the page cannot be read.
typedef int (*PdfPreviewPageBoxFn)(void* document, size_t index, PdfPreviewPageBox* out);
typedef void (*PdfPreviewReleaseFn)(void* image);
typedef void (*PdfPreviewCloseFn)(void* document);
}

namespace platform_pdf::preview::module {

inline constexpr const char* kFileName = "libplatform-pdf-preview.so";

struct Module {
    PdfPreviewOpenFn open = nullptr;
    PdfPreviewRenderFn render = nullptr;
    PdfPreviewPageCountFn page_count = nullptr;
    PdfPreviewPageBoxFn page_box = nullptr;
    PdfPreviewReleaseFn release = nullptr;
    PdfPreviewCloseFn close = nullptr;
    std::string error;  // why it could not be loaded; empty once loaded
};

// The process's module, loaded on the first call from the executable's
// folder, then the build's module folder.
const Module& get();

// Loads the module from the first of `folders` that holds it.
Module load_from(const std::vector<std::string>& folders);

// For tests: the folders `get` searches, when called before its first use.
void use_folders(std::vector<std::string> folders);

}  // namespace platform_pdf::preview::module
