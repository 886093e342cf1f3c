// Draws the player's about picture (a night-blue field, a record with its label and a sound
// wave across it) and writes it as a baseline JPEG to the path given.
// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cmath>
#include <vector>

namespace {

constexpr int kW = 96;
constexpr int kH = 96;

struct Rgb {
  double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Pixel(int x, int y) {
  const double pi = 3.14159265358979323846;
  Rgb c = Mix({10, 20, 70}, {30, 70, 140}, static_cast<double>(y) / kH);
  const double dx = x - kW / 2.0 + 0.5;
  const double dy = y - kH / 2.0 + 0.5;
  const double r = std::sqrt(dx * dx + dy * dy);
  if (r < 40) {
    c = Mix({15, 15, 18}, {45, 45, 50}, 0.5 + 0.5 * std::sin(r * 1.7));  // grooves
    if (r < 14) c = {0, 128, 128};                                       // the label
    if (r < 3) c = {230, 230, 230};                                      // the hole
  }
  const double wave = kH / 2.0 - 18 * std::sin(x * 4 * pi / kW) * std::sin(x * pi / kW);
  if (std::fabs(y - wave) < 1.6) c = {80, 255, 80};
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s out.jpg\n", argv[0]);
    return 2;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = kW;
  cinfo.image_height = kH;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(kW * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < kW; ++x) {
      const Rgb c = Pixel(x, y);
      row[x * 3 + 0] = static_cast<JSAMPLE>(std::lround(std::fmin(255, std::fmax(0, c.r))));
      row[x * 3 + 1] = static_cast<JSAMPLE>(std::lround(std::fmin(255, std::fmax(0, c.g))));
      row[x * 3 + 2] = static_cast<JSAMPLE>(std::lround(std::fmin(255, std::fmax(0, c.b))));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(out) == 0 ? 0 : 1;
}
