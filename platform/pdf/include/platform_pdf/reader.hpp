#pragma once
// Reading other PDF files (through qpdf, in a module loaded on the first
// file opened): opening one from its bytes with
// a password (by default the empty one, repairing a damaged cross-reference
// table), its
// pages' boxes and rotation, and a page's contents with every object its
// resources reach, in a plain form that the writer copies.
//
// This header and its source are plain C++17 and hold no qpdf type: the
// packaged qpdf headers do not compile as C++20 with clang 14.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform_pdf::reader {

struct PageInfo {
    double media[4] = {0, 0, 0, 0};  // left, bottom, right, top
    double crop[4] = {0, 0, 0, 0};   // the media box when the page has none
    int rotate = 0;                  // 0, 90, 180 or 270
};

// Unavailable: the reader's module is missing or could not be loaded (see
// `unavailable_reason`).
enum class OpenStatus : uint8_t { Ok, Encrypted, Invalid, Unavailable };

// Why no file can be read, worded for the user; empty when files can be.
const std::string& unavailable_reason();

// An opened file; reading it changes qpdf's caches, so users lock it.
class Document;

struct Opened {
    OpenStatus status = OpenStatus::Invalid;
    std::shared_ptr<Document> document;
    std::vector<PageInfo> pages;
    bool optional_content = false;  // the catalogue declares optional content
    bool encrypted = false;         // opened, but the file is encrypted
    // The PDF version the file claims (its header's, or its catalogue's when
    // later) in tenths: 17 for PDF 1.7; 0 when it claims none.
    int version = 0;
};

struct OpenOptions {
    std::string password;
    // Rebuild a damaged cross-reference table by scanning the objects.
    bool recover = true;
};

// `data` is read in place and must outlive the document.
Opened open(const uint8_t* data, std::size_t size, const OpenOptions& options = {});

// A value of the other file; `Ref` indexes `PageCopy::objects`.
struct Object {
    enum class Kind : uint8_t { Null, Bool, Int, Real, Name, String, Array, Dict, Ref };
    Kind kind = Kind::Null;
    bool boolean = false;
    int64_t integer = 0;
    double real = 0;
    std::string text;  // a name without its slash, or a string's bytes
    std::vector<Object> items;
    std::vector<std::pair<std::string, Object>> entries;  // keys without their slash
    std::size_t ref = 0;

    // Defined once the type is complete: clang 14 would instantiate the
    // vectors' members of an incomplete type inside the class.
    Object();
    Object(const Object&);
    Object(Object&&) noexcept;
    Object& operator=(const Object&);
    Object& operator=(Object&&) noexcept;
    ~Object();
};

inline Object::Object() = default;
inline Object::Object(const Object&) = default;
inline Object::Object(Object&&) noexcept = default;
inline Object& Object::operator=(const Object&) = default;
inline Object& Object::operator=(Object&&) noexcept = default;
inline Object::~Object() = default;

struct Indirect {
    Object value;  // a stream's dictionary for a stream
    bool stream = false;
    std::string data;  // a stream's data as stored (still encoded)
};

struct PageCopy {
    std::string error;     // set when the page cannot be copied
    std::string contents;  // the page's content streams, decoded and joined
    Object resources;
    Object group;
    std::vector<Indirect> objects;
};

// Copies page `index`: at most `max_objects` indirect objects, nested at
// most `max_depth` deep.
PageCopy copy_page(const Opened& opened, std::size_t index, std::size_t max_objects, int max_depth);

}  // namespace platform_pdf::reader
