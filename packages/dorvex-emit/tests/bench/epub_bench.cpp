// Opening and emitting a book of 300 chapters of 30 KB each.
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_emit/formats/epub.hpp"
#include "zip_support.hpp"

namespace {

using namespace dorvex_emit::formats;

// The book as a deflated archive, opened under the default limits.
morla_utils::Arc<dorvex_emit::formats::BookFiles> novel() {
    std::map<std::string, std::string> f;
    f["META-INF/container.xml"] =
        "<container><rootfiles><rootfile "
        "full-path='OEBPS/content.opf'/></rootfiles></container>";
    std::string manifest, spine, nav;
    const std::string para =
        "<p id='p{n}'>It was a bright cold day in April, "
        "and the clocks were striking thirteen. "
        "<em>Winston</em> slipped quickly through the glass "
        "doors, though not quickly enough.</p>\n";
    // One id per chapter goes into the manifest, the spine, the navigation list and the file name,
    // so the four must change together or a reference would point at nothing.
    for (int c = 0; c < 300; ++c) {
        const std::string id = "c" + std::to_string(c);
        manifest += "<item id='" + id + "' href='" + id + ".xhtml' media-type='application/xhtml+xml'/>";
        spine += "<itemref idref='" + id + "'/>";
        nav += "<li><a href='" + id + ".xhtml'>Chapter " + std::to_string(c) + "</a></li>";
        std::string body = "<h2 id='top'>Chapter " + std::to_string(c) + "</h2>\n";
        // The size is tested before each paragraph, so a body ends at the first whole paragraph
        // that reaches 30,000 bytes.
        for (int n = 0; body.size() < 30'000; ++n) {
            std::string p = para;
            // Each paragraph starts from a fresh copy of para, so the placeholder is there to be
            // found. The 3 is the length of "{n}", and the number keeps ids unique within a
            // chapter: p0, p1 and so on.
            p.replace(p.find("{n}"), 3, std::to_string(n));
            body += p;
        }
        f["OEBPS/" + id + ".xhtml"] =
            "<?xml version='1.0'?><html "
            "xmlns='http://www.w3.org/1999/xhtml'><body>" +
            body + "</body></html>";
    }
    // The navigation document is added after the loop, when nav holds every chapter. It is listed
    // in the manifest but not in the spine, so it isn't part of the reading order.
    manifest +=
        "<item id='nav' href='nav.xhtml' properties='nav' "
        "media-type='application/xhtml+xml'/>";
    f["OEBPS/nav.xhtml"] =
        "<html xmlns='http://www.w3.org/1999/xhtml' "
        "xmlns:epub='http://www.idpf.org/2007/ops'><body>"
        "<nav epub:type='toc'><ol>" +
        nav + "</ol></nav></body></html>";
    f["OEBPS/content.opf"] =
        "<package xmlns='http://www.idpf.org/2007/opf'><metadata "
        "xmlns:dc='http://purl.org/dc/elements/1.1/'>"
        "<dc:title>Novel</dc:title></metadata><manifest>" +
        manifest + "</manifest><spine>" + spine + "</spine></package>";
    std::vector<zip_support::Part> parts;
    // The map hands out names in byte order, so c10.xhtml comes before c2.xhtml in the archive.
    // The reading order comes from the spine, which was filled by number.
    for (auto& [name, data] : f) parts.push_back({name, std::move(data)});
    return zipread::open_archive(zip_support::bytes_of(zip_support::written(parts)), {}).value();
}

void BM_EpubOpen(benchmark::State& state) {
    // The archive is built and opened once, outside the loop, so a pass times only the reading of
    // the book from files already at hand.
    const auto files = novel();
    for (auto _ : state) benchmark::DoNotOptimize(epub::open_epub(files).is_ok());
}
BENCHMARK(BM_EpubOpen)->Unit(benchmark::kMillisecond);

void BM_EmitEpub(benchmark::State& state) {
    // Opening is done here and kept out of the time, which makes this the counterpart of
    // BM_EpubOpen: the two together cover the path from archive to output.
    const auto book = epub::open_epub(novel()).value();
    for (auto _ : state) benchmark::DoNotOptimize(epub::emit_epub(*book, "novel", {}, {}).body.text.size());
}
BENCHMARK(BM_EmitEpub)->Unit(benchmark::kMillisecond);

}  // namespace
