#pragma once
// System libraries that only some inputs need (libtiff for TIFF pages,
// libzip for archives and ebooks), opened on their first use instead of at
// every start of the program: with what they bring (the crypto, LZMA, Lerc
// and JBIG libraries…) they took a few milliseconds of each start, for
// files most conversions never see.
#include <string>

#include <dlfcn.h>

namespace dorvex_emit::system_library {

// A library by its file name, found as the loader finds the program's own
// ones and opened local and lazy; `error` says why not (`handle` null).
struct Opened {
    void* handle = nullptr;
    std::string error;
};

inline Opened open(const char* file_name) {
    Opened out;
    out.handle = dlopen(file_name, RTLD_LAZY | RTLD_LOCAL);
    if (!out.handle) {
        const char* why = dlerror();
        out.error = why ? why : file_name;
    }
    return out;
}

// The function `name` of an opened library as `F`, or null (with `error` set).
template <class F>
F bind(Opened& lib, const char* name) {
    if (!lib.handle) return nullptr;
    void* f = dlsym(lib.handle, name);
    if (!f && lib.error.empty()) lib.error = std::string(name) + " is missing";
    return reinterpret_cast<F>(f);
}

}  // namespace dorvex_emit::system_library

// A table's slot for function `f` of a library's header, and its binding
// into `out` from `opened`.
#define DORVEX_LIBRARY_SLOT(f) decltype(&::f) f = nullptr;
#define DORVEX_LIBRARY_BIND(f) out.f = ::dorvex_emit::system_library::bind<decltype(&::f)>(opened, #f);
