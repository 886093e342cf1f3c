/*
 * Decodes a JPEG file with libjpeg into a packed RGB buffer, then copies it pixel by pixel into a
 * bitmap. JpegDecode sends the library's fatal errors through a setjmp/longjmp error manager, so a
 * damaged file returns false with the library's message instead of ending the process. The bitmap
 * is resized only after a decode succeeds, so a failure leaves it as it was.
 */
#include "JpegPicture.h"

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <vector>

#include "Graphics.h"

namespace {

// The error manager: the library's fatal errors come back here by longjmp instead of exit().
struct JpegErrorMgr {
  // Must stay the first member: the library keeps a pointer to Pub, and JpegErrorExit casts that
  // pointer back to the whole struct.
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr Info) {
  auto* e = reinterpret_cast<JpegErrorMgr*>(Info->err);
  (*Info->err->format_message)(Info, e->Message);
  // Jumps back to the setjmp in JpegDecode, so the library call that failed never returns.
  std::longjmp(e->Jump, 1);
}

// Drops warnings and trace output so nothing is printed.
void JpegQuiet(j_common_ptr, int) {}

// Decodes into Rgb (3 bytes a pixel). No object with a destructor lives across the setjmp.
bool JpegDecode(FILE* In, std::vector<unsigned char>& Rgb, int& W, int& H, char* Message) {
  jpeg_decompress_struct cinfo;
  JpegErrorMgr err;
  cinfo.err = jpeg_std_error(&err.Pub);
  err.Pub.error_exit = JpegErrorExit;
  err.Pub.emit_message = JpegQuiet;
  err.Message[0] = '\0';
  if (setjmp(err.Jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    // Hands the library's formatted message to the caller's buffer, which is also JMSG_LENGTH_MAX
    // long.
    std::snprintf(Message, JMSG_LENGTH_MAX, "%s", err.Message);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, In);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  W = static_cast<int>(cinfo.output_width);
  H = static_cast<int>(cinfo.output_height);
  // Bounds the buffer: a 4096 by 4096 picture already needs 4096 × 4096 × 3 = 50,331,648 bytes.
  if (W <= 0 || H <= 0 || W > 4096 || H > 4096) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(Message, JMSG_LENGTH_MAX, "picture size out of range");
    return false;
  }
  Rgb.resize(static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Row y starts y × W × 3 bytes in; for W = 100, row 2 starts at byte 600.
    JSAMPROW row =
        Rgb.data() + static_cast<std::size_t>(cinfo.output_scanline) * static_cast<std::size_t>(W) * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

bool LoadJpegPicture(const std::string& Path, TBitmap* Into, std::string* Error) {
  FILE* in = std::fopen(Path.c_str(), "rb");
  if (in == nullptr) {
    if (Error != nullptr) *Error = "cannot open " + Path;
    return false;
  }
  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
  char message[JMSG_LENGTH_MAX] = "";
  const bool ok = JpegDecode(in, rgb, w, h, message);
  std::fclose(in);
  if (!ok) {
    if (Error != nullptr) *Error = message;
    return false;
  }
  Into->SetSize(w, h);
  TCanvas* c = Into->Canvas();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* p =
          rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 3;
      // Packs red into the low byte, then green, then blue: (255, 128, 0) gives 0x0080FF.
      c->SetPixels(x, y, static_cast<TColor>(p[0] | (p[1] << 8) | (p[2] << 16)));
    }
  }
  return true;
}
