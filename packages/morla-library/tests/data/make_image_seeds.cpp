// Writes the seed corpora of the raster and SVG fuzz targets. Built and run
// by hand when the seeds should change:
//   g++ -std=c++20 -I packages/morla-library/tests data/make_image_seeds.cpp \
//       $(pkg-config --cflags --libs libpng libjpeg libwebp zlib) -lgif -o /tmp/seeds && /tmp/seeds DIR
// Each raster seed starts with its selector byte (the format), then the file.
#include <cstdio>
#include <string>

#include "image_fixtures.hpp"

namespace fx = image_fixtures;

static void write(const std::string& path, std::uint8_t selector, const fx::Buf& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fputc(selector, f);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}
// An odd selector sends the text on to the renderer.
static void write_text(const std::string& path, const std::string& text) {
    write(path, '1', fx::Buf(text.begin(), text.end()));
}

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string raster = std::string(argv[1]) + "/raster_decode/";
    const std::string svg = std::string(argv[1]) + "/svg_load/";
    fx::ExifFields f;
    f.orientation = 6;
    f.has_x = true, f.xres_num = 300, f.xres_den = 1;
    write(raster + "png_exif_phys", 0,
          fx::png_file(3, 2, fx::gradient_rgb(3, 2), PNG_COLOR_TYPE_RGB, 8,
                       {fx::png_chunk("eXIf", fx::exif_tiff(f)), fx::phys_chunk(11811, 11811, 1)}));
    write(raster + "png16", 0, fx::png_file(2, 1, fx::Buf(12, 0x80), PNG_COLOR_TYPE_RGB, 16));
    fx::JpegOptions o;
    o.exif = fx::exif_tiff(f);
    o.density_unit = 2, o.x_density = 118, o.y_density = 118;
    write(raster + "jpeg_exif", 1, fx::jpeg_file(8, 8, fx::gradient_rgb(8, 8), o));
    fx::JpegOptions cmyk;
    cmyk.cmyk = true;
    write(raster + "jpeg_cmyk", 1, fx::jpeg_file(4, 4, fx::Buf(64, 0x40), cmyk));
    write(raster + "gif_two_frames", 2, fx::gif_file(3, 2));
    write(raster + "webp_exif", 3, fx::webp_file(3, 2, fx::gradient_rgb(3, 2), fx::exif_tiff(f)));
    write(raster + "raw_rgb", 4, fx::Buf{0, 2, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});

    const std::string head =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"20\" height=\"10\" viewBox=\"0 0 20 10\">";
    write_text(
        svg + "shapes",
        head + "<rect width=\"10\" height=\"5\" fill=\"red\"/><circle cx=\"15\" cy=\"5\" r=\"3\"/></svg>");
    write_text(svg + "links", head +
                                  "<image href=\"a.png\"/><image xlink:href=\"/b.png\"/><image "
                                  "href=\"data:image/png;base64,AA==\"/></svg>");
    write_text(svg + "entities",
               "<!DOCTYPE svg [<!ENTITY w \"20\">]>" + head + "<text x=\"&w;\">&amp; hi</text></svg>");
    write_text(svg + "mismatch", head + "<g></h></svg>");
    const std::string text = head + "<path d=\"M0 0 L20 10\" stroke=\"black\"/></svg>";
    const fx::Buf z = fx::gzip(text);
    write(svg + "compressed", '1', z);
    return 0;
}
