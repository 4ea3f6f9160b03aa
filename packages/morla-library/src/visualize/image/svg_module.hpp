#pragma once
// The SVG renderer (librsvg drawing through cairo) lives in a module of its
// own, loaded on the first SVG image, so that a process that never draws one
// never maps those libraries. Its interface is plain C: a document handle,
// sizes, and bytes handed to a sink; nothing is allocated on one side and
// freed on the other.
#include <string>
#include <vector>

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Raised whenever a function's meaning changes, so that a stale module is
// refused.
#define MORLA_SVG_MODULE_VERSION 1

// Receives bytes (an error text, a PDF); may be called several times.
typedef void (*MorlaSvgSink)(void* closure, const char* data, size_t size);

typedef int (*MorlaSvgVersionFn)(void);
// Parses `text` (no base file: it can reach nothing else) at 96 dpi. The
// document and its size in user units, or null with the error's text sent
// to `error`.
typedef void* (*MorlaSvgOpenFn)(const char* text, size_t size, double* width, double* height,
                                MorlaSvgSink error, void* closure);
// The drawing on one page of width × 0.75 by height × 0.75 points, as PDF
// bytes sent to `out`. One document is never drawn on two threads at once.
typedef void (*MorlaSvgRenderPdfFn)(void* document, double width, double height, MorlaSvgSink out,
                                    void* closure);
typedef void (*MorlaSvgCloseFn)(void* document);
}

namespace morla_library::visualize::image::svg_module {

inline constexpr const char* kFileName = "libmorla-svg-render.so";

struct Module {
    MorlaSvgOpenFn open = nullptr;
    MorlaSvgRenderPdfFn render_pdf = nullptr;
    MorlaSvgCloseFn close = nullptr;
    std::string error;  // why it could not be loaded; empty once loaded
};

// The process's module, loaded on the first call from the executable's
// folder, then the build's module folder.
const Module& get();

// Loads the module from the first of `folders` that holds it.
Module load_from(const std::vector<std::string>& folders);

// For tests: the folders `get` searches, when called before its first use.
void use_folders(std::vector<std::string> folders);

}  // namespace morla_library::visualize::image::svg_module
