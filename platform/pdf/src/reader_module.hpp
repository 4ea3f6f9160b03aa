#pragma once
// The qpdf side of reading other PDF files lives in a module of its own,
// loaded on the first file read, so that a process that reads none never
// maps qpdf and the libraries it brings. Its interface is plain C: a
// document handle, page boxes, and bytes handed to a sink; nothing is
// allocated on one side and freed on the other. Plain C++17, as reader.hpp.
#include <string>
#include <vector>

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Raised whenever a function's meaning or the page copy's encoding changes,
// so that a stale module is refused.
#define PDF_READER_MODULE_VERSION 2

enum { PDF_READER_OK = 0, PDF_READER_ENCRYPTED = 1, PDF_READER_INVALID = 2 };

typedef struct PdfReaderPage {
    double media[4];
    double crop[4];
    int rotate;
} PdfReaderPage;

typedef struct PdfReaderOpened {
    int status;
    void* document;  // when the status is PDF_READER_OK
    size_t page_count;
    int optional_content;
    int encrypted;
    int version;  // the file's PDF version in tenths (17 for 1.7)
} PdfReaderOpened;

// Receives bytes; may be called several times.
typedef void (*PdfReaderSink)(void* closure, const char* data, size_t size);

typedef int (*PdfReaderVersionFn)(void);
// `data` is read in place and must outlive the document.
typedef void (*PdfReaderOpenFn)(const uint8_t* data, size_t size, const char* password, int recover,
                                PdfReaderOpened* out);
// The boxes of page `index` (< page_count) as read when it was opened.
typedef void (*PdfReaderPageFn)(void* document, size_t index, PdfReaderPage* out);
// Page `index` copied (see reader.hpp's copy_page), in the encoding of
// reader.cpp's decoder, sent to `out`. One document is never read on two
// threads at once.
typedef void (*PdfReaderCopyPageFn)(void* document, size_t index, size_t max_objects, int max_depth,
                                    PdfReaderSink out, void* closure);
typedef void (*PdfReaderCloseFn)(void* document);
}

namespace platform_pdf::reader::module {

inline constexpr const char* kFileName = "libplatform-pdf-reader.so";

struct Module {
    PdfReaderOpenFn open = nullptr;
    PdfReaderPageFn page = nullptr;
    PdfReaderCopyPageFn copy_page = nullptr;
    PdfReaderCloseFn close = nullptr;
    std::string error;  // why it could not be loaded; empty once loaded
};

// The process's module, loaded on the first call from the executable's
// folder, then the build's module folder.
const Module& get();

// Loads the module from the first of `folders` that holds it.
Module load_from(const std::vector<std::string>& folders);

// For tests: the folders `get` searches, when called before its first use.
void use_folders(std::vector<std::string> folders);

}  // namespace platform_pdf::reader::module
