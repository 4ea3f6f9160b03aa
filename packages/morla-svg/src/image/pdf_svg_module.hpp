#pragma once
// PDF pages drawn as SVG (poppler onto cairo's SVG surface) live in a module
// of their own, loaded on the first PDF image shown in a web page, so that
// no other process maps poppler. Its interface is plain C: bytes in, bytes
// handed to a sink.
#include <stddef.h>
#include <stdint.h>

extern "C" {

// Raised whenever a function's meaning changes, so that a stale module is
// refused.
#define MORLA_PDF_SVG_MODULE_VERSION 1

typedef void (*MorlaPdfSvgSink)(void* closure, const char* data, size_t size);
typedef int (*MorlaPdfSvgVersionFn)(void);
// Page `page` (from 0) of the document in `data` as an SVG document sent to
// `out`, at most `max_bytes` of it and `max_seconds` of drawing. 1 on
// success; 0 with the reason sent to `error`.
typedef int (*MorlaPdfSvgPageFn)(const uint8_t* data, size_t size, int page, size_t max_bytes,
                                 double max_seconds, MorlaPdfSvgSink out, MorlaPdfSvgSink error,
                                 void* closure);
}
