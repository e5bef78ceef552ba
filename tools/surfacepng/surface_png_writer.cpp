/*
 * Turns an engine drawing surface into a PNG file in two steps: PreparePng reads the surface's
 * format and palette into a PngSource, and WritePng encodes that source with libpng. A 1-bit
 * black-and-white surface becomes Mono, an 8-bit surface with an all-grey palette becomes Grey8
 * with a lookup table, and a 24-bit blue-first surface becomes Bgr24. Any other surface is copied
 * whole as 0x00RRGGBB through ReadSurfaceRgb. During encoding, a Sink is both libpng's output and
 * its error pointer, and it records the first errno and the last encoder message. Encode holds the
 * setjmp, and WriteImage converts each row into one shared buffer.
 */
#include "surface_png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zwin/gdi/objects.h"
#include "zwin/gdi/page_pictures.h"

namespace zelm_png {
namespace {

// strerror_r in either of its two forms: the encoder runs on a worker thread.
[[maybe_unused]] std::string Picked(int, const char* buffer) { return buffer; }
// The GNU form returns a char* that may point at static text instead of the buffer, so its pointer
// is used; the int-returning XSI form picks the overload above, which reads the buffer.
[[maybe_unused]] std::string Picked(const char* text, const char*) { return text; }
// The zeroed buffer gives an empty string if the int form fails without writing.
std::string ErrnoText(int error) {
  char buffer[128] = {};
  return Picked(strerror_r(error, buffer, sizeof(buffer)), buffer);
}

// The top byte is ignored: 0x808080 is grey, while 0x808081 is not.
bool IsGrey(uint32_t rgb) { return ((rgb >> 16) & 0xFF) == ((rgb >> 8) & 0xFF) && ((rgb >> 8) & 0xFF) == (rgb & 0xFF); }

// Walks cx pixels of 3 bytes on each of cy rows, with rows delta bytes apart, and stops at the
// first pixel whose three bytes differ; it is only used for Bgr24 sources.
bool AllGrey(const PngSource& s) {
  for (long y = 0; y < s.cy; ++y) {
    const uint8_t* p = s.bits + y * s.delta;
    for (long x = 0; x < s.cx; ++x, p += 3)
      if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

// Where libpng's output goes: the file, and the first failure's errno.
struct Sink {
  FILE* file;
  // 0 until a write or close fails; once set, it wins over message when the reason is reported.
  int error;
  // Holds the encoder's last error text, cut to 159 characters.
  char message[160];
};

// A short fwrite keeps only the first errno (EIO when fwrite set none) and then calls png_error,
// which goes through SinkError and never returns here.
void SinkWrite(png_structp png, png_bytep data, size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, sink->file) != length) {
    if (sink->error == 0) sink->error = errno != 0 ? errno : EIO;
    png_error(png, "write error");
  }
}

// Flush failures are not checked here; a write that fails late still surfaces through fclose in
// WritePng.
void SinkFlush(png_structp png) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  std::fflush(sink->file);
}

// Must not return to libpng: png_longjmp goes back to the setjmp in Encode, which then answers
// false.
void SinkError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof(sink->message), "%s", message ? message : "encoder error");
  png_longjmp(png, 1);
}

// Warnings are dropped.
void SinkWarning(png_structp, png_const_charp) {}

// The rows of one picture, converted into `row` when the format asks for it.
void WriteImage(png_structp png, png_infop info, const PngSource& s, bool greyRgb, png_byte* row) {
  int depth = s.kind == PngSource::Mono ? 1 : 8;
  int type = (s.kind == PngSource::Mono || s.kind == PngSource::Grey8 || greyRgb) ? PNG_COLOR_TYPE_GRAY
                                                                                   : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.cx), static_cast<png_uint_32>(s.cy), depth, type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Pictures of pages are mostly flat: the fastest zlib level loses little.
  png_set_compression_level(png, 1);
  // 1-bit rows go unfiltered; 8-bit rows use the Sub filter only.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, depth == 1 ? PNG_FILTER_NONE : PNG_FILTER_SUB);
  png_write_info(png, info);
  // Rounds up to whole bytes: cx 10 needs 2 bytes.
  const size_t monoBytes = static_cast<size_t>(s.cx + 7) / 8;
  for (long y = 0; y < s.cy; ++y) {
    // Only Rgb sources have no bits; their pixels come from s.rgb.
    const uint8_t* src = s.bits ? s.bits + y * s.delta : nullptr;
    switch (s.kind) {
      case PngSource::Mono:
        // A 1 bit already means white, as in a 1-bit grey PNG, so the surface row is written
        // without a copy and continue skips the shared write below.
        if (!s.invert) {
          png_write_row(png, src);
          continue;
        }
        // Index 0 is white here, so every byte of the row is flipped.
        for (size_t i = 0; i < monoBytes; ++i) row[i] = static_cast<png_byte>(~src[i]);
        break;
      case PngSource::Grey8:
        // Maps each palette index to its grey level through the table filled by PreparePng.
        for (long x = 0; x < s.cx; ++x) row[x] = s.grey[src[x]];
        break;
      case PngSource::Bgr24:
        if (greyRgb) {
          // Every pixel has equal bytes, so the first (blue) byte is the grey level.
          for (long x = 0; x < s.cx; ++x) row[x] = src[3 * x];
        } else {
          for (long x = 0; x < s.cx; ++x) {
            // The source is blue first and PNG wants red first, so bytes 0 and 2 are swapped.
            row[3 * x] = src[3 * x + 2];
            row[3 * x + 1] = src[3 * x + 1];
            row[3 * x + 2] = src[3 * x];
          }
        }
        break;
      case PngSource::Rgb: {
        // Rgb pixels are packed cx per row, with no delta.
        const uint32_t* rgb = s.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(s.cx);
        for (long x = 0; x < s.cx; ++x) {
          row[3 * x] = static_cast<png_byte>(rgb[x] >> 16);
          row[3 * x + 1] = static_cast<png_byte>(rgb[x] >> 8);
          row[3 * x + 2] = static_cast<png_byte>(rgb[x]);
        }
        break;
      }
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
}

// libpng reports errors by longjmp: this frame holds nothing that changes
// after setjmp.
bool Encode(png_structp png, png_infop info, const PngSource& s, bool greyRgb, png_byte* row) {
  // A nonzero return means SinkError jumped back during WriteImage.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  WriteImage(png, info, s, greyRgb, row);
  return true;
}

}  // namespace

// Resets *source first, so a false answer leaves a default source.
bool PreparePng(const SURFOBJ* pso, PngSource* source) {
  *source = PngSource();
  if (!pso || !pso->pvScan0 || pso->sizlBitmap.cx <= 0 || pso->sizlBitmap.cy <= 0) return false;
  PngSource& s = *source;
  s.bits = static_cast<const uint8_t*>(pso->pvScan0);
  s.delta = pso->lDelta;
  s.cx = pso->sizlBitmap.cx;
  s.cy = pso->sizlBitmap.cy;
  uint32_t c0 = 0, c1 = 0;
  switch (pso->iBitmapFormat) {
    case BMF_1BPP:
      // Mono only when palette entries 0 and 1 are exactly black and white, in either order; any
      // other 1-bit palette falls through to Rgb.
      if (!zwin::gdi::SurfaceColourOf(pso, 0, &c0) || !zwin::gdi::SurfaceColourOf(pso, 1, &c1)) return false;
      if ((c0 == 0 && c1 == 0xFFFFFF) || (c0 == 0xFFFFFF && c1 == 0)) {
        s.kind = PngSource::Mono;
        // For example, c0 0xFFFFFF and c1 0 give invert true.
        s.invert = c0 == 0xFFFFFF;
        return true;
      }
      break;
    case BMF_8BPP: {
      bool grey = true;
      // Stops at the first non-grey entry, leaving the table partly filled; the source then
      // becomes Rgb and the table goes unread.
      for (ULONG v = 0; v < 256 && grey; ++v) {
        if (!zwin::gdi::SurfaceColourOf(pso, v, &c0)) return false;
        grey = IsGrey(c0);
        // For a grey entry, the low byte equals red and green.
        s.grey[v] = static_cast<uint8_t>(c0);
      }
      if (grey) {
        s.kind = PngSource::Grey8;
        return true;
      }
      break;
    }
    case BMF_24BPP:
      // Blue first is what the engine's 24-bit bitmaps hold; anything else is read through the palette.
      if (zwin::gdi::SurfaceColourOf(pso, 0x0000FF, &c0) && zwin::gdi::SurfaceColourOf(pso, 0xFF0000, &c1) &&
          c0 == 0x0000FF && c1 == 0xFF0000) {
        // A 24-bit surface whose colours do not map to themselves fails this test and is read
        // whole below.
        s.kind = PngSource::Bgr24;
        return true;
      }
      break;
    default:
      break;
  }
  // Clearing bits makes WritePng check rgb's size instead.
  s.kind = PngSource::Rgb;
  s.bits = nullptr;
  return zwin::gdi::ReadSurfaceRgb(pso, &s.rgb);
}

bool WritePng(const PngSource& source, const std::string& path, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  // Rejects an empty picture, a non-Rgb source without bits, and an Rgb source whose vector is not
  // exactly cx times cy.
  if (source.cx <= 0 || source.cy <= 0 || (source.kind != PngSource::Rgb && !source.bits) ||
      (source.kind == PngSource::Rgb &&
       source.rgb.size() != static_cast<size_t>(source.cx) * static_cast<size_t>(source.cy))) {
    *why = "no picture to write";
    return false;
  }
  bool greyRgb = source.kind == PngSource::Bgr24 && AllGrey(source);
  // Three bytes per pixel is the widest row any kind writes; Mono and Grey8 use fewer of them.
  std::vector<png_byte> row(static_cast<size_t>(source.cx) * 3);
  // "wb" creates or truncates the file before the encoder is started.
  Sink sink = {std::fopen(path.c_str(), "wb"), 0, {}};
  if (!sink.file) {
    *why = ErrnoText(errno);
    return false;
  }
  // The sink is libpng's error pointer, so SinkError can record messages into it.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, SinkError, SinkWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png && info) {
    png_set_write_fn(png, &sink, SinkWrite, SinkFlush);
    ok = Encode(png, info, source, greyRgb, row.data());
  } else {
    std::snprintf(sink.message, sizeof(sink.message), "the encoder could not start");
  }
  // Frees whichever of the two structures was created, passing null for any that was not.
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // Cleared so that an errno set by fclose can be told apart from older ones.
  errno = 0;
  // A close error only overturns a success; an earlier failure keeps its own reason.
  if (std::fclose(sink.file) != 0 && ok) {
    ok = false;
    sink.error = errno != 0 ? errno : EIO;
  }
  // The errno text is preferred over the encoder's message.
  if (!ok) *why = sink.error != 0 ? ErrnoText(sink.error) : std::string(sink.message);
  return ok;
}

// The failure reason from WritePng is discarded here.
bool WriteSurfacePng(const SURFOBJ* pso, const std::string& path) {
  PngSource source;
  std::string why;
  return PreparePng(pso, &source) && WritePng(source, path, &why);
}

}  // namespace zelm_png
