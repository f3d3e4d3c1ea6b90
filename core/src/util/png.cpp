/*
 * Encodes and decodes 8-bit PNG in memory. Encoding drives libpng's write API with callbacks that
 * append the output to a vector. Errors are reported by storing the message in the caller's string
 * and jumping back to the setjmp in encode. opaque decides beforehand whether the alpha byte is
 * dropped. Decoding uses libpng's simplified png_image API: it reads the header first, then
 * converts every pixel to RGBA.
 */
#include "util/png.h"

#include <png.h>

#include <csetjmp>
#include <string>

namespace vantorel::util {
namespace {

// libpng reports errors by longjmp; the message is kept for the caller.
void on_error(png_structp png, png_const_charp message) {
  // The error pointer is the std::string that encode passes to png_create_write_struct.
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message ? message : "PNG error";
  std::longjmp(png_jmpbuf(png), 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, size_t len) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + len);
}

void on_flush(png_structp) {}

// Holds only trivially destructible locals, so the longjmp from libpng skips no destructor.
bool opaque(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride) {
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    for (uint32_t x = 0; x < width; ++x)
      if (row[static_cast<size_t>(x) * 4 + 3] != 0xFF) return false;
  }
  return true;
}

bool encode(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride, bool rgb, std::vector<uint8_t>& out,
            std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
  if (!png) {
    error = "cannot create PNG writer";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Every later libpng error lands here through on_error, so this branch frees both structs. info
  // is null here only when its own creation failed.
  if (!info || setjmp(png_jmpbuf(png))) {
    if (error.empty()) error = "cannot create PNG header";
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &out, on_write, on_flush);
  png_set_IHDR(png, info, width, height, 8, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  // Unfiltered rows: on rendered pages this is both faster and smaller than SUB, as the
  // compressor then finds the repeated glyphs.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  if (rgb) png_set_filler(png, 0, PNG_FILLER_AFTER);  // the rows stay RGBA: libpng drops the alpha byte
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, pixels + static_cast<size_t>(y) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Result<std::vector<uint8_t>> png_encode_rgba(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride) {
  if (!pixels || width == 0 || height == 0) return fail("empty image");
  if (stride < static_cast<size_t>(width) * 4) return fail("row stride shorter than a row");
  std::vector<uint8_t> out;
  std::string error;
  // The alpha scan covers the pixels before encoding starts and stops at the first byte below
  // 0xFF.
  if (!encode(pixels, width, height, stride, opaque(pixels, width, height, stride), out, error)) return fail(error);
  return out;
}

Result<RgbaImage> png_decode_rgba(std::span<const uint8_t> bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // On failure image.message holds libpng's reason, which is copied before png_image_free releases
  // the image.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    std::string why = image.message;
    png_image_free(&image);
    return fail(why);
  }
  // The format is set only after the header is read, so finish_read converts whatever colour type
  // the file has to 4 bytes per pixel.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = image.width;
  out.height = image.height;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks libpng for packed rows. These match the buffer that PNG_IMAGE_SIZE
  // sized as width x height x 4 bytes.
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    return fail(why);
  }
  return out;
}

}  // namespace vantorel::util
