/*
 * Decodes a ZELM job into readable text while checking it, and stops at the first error. ZjDecode
 * builds a single-use Decoder; Blocks walks 8-byte block heads (a type byte, three zero bytes and
 * a little-endian length) and hands each F5 payload to Records, which splits it into opcode
 * records through RecordLength, MinLength and Record and then passes each to a per-opcode printer
 * and checker. State that crosses block boundaries lives in the decoder: an image record whose
 * data runs into later F5 blocks, an F4 block awaiting its F0 block, and a page-begin awaiting its
 * page-end. Run reports any of these still open at the end, and Fail records only the first error,
 * so each walker stops once failed_ is set.
 */
#include "zelmjob_decode.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// One FNV-1a pass over size bytes, continued from a running hash. A hash carried across pieces, as
// ImageData and the glyph unpacker do, therefore equals one pass over the joined bytes.
uint32_t Fnv(uint32_t hash, const unsigned char* data, size_t size) {
  for (size_t i = 0; i < size; i++) {
    hash ^= data[i];
    hash *= 16777619u;
  }
  return hash;
}
constexpr uint32_t kFnvStart = 2166136261u;

// Little-endian readers. Callers must already know the bytes are in range. The signed forms
// reinterpret as two's complement, so bytes ff ff read as -1 through S16.
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t S16(const unsigned char* p) { return static_cast<int16_t>(U16(p)); }
uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t S32(const unsigned char* p) { return static_cast<int32_t>(U32(p)); }

// Rounds up to a multiple of 4: 57 becomes 60, and 56 stays 56.
uint64_t Round4(uint64_t n) { return (n + 3) & ~static_cast<uint64_t>(3); }

// Only these types may start a block. Any other byte, including F2 and F6, reads as the start of
// unframed bytes.
bool IsBlockType(unsigned char type) {
  return type == 0xF0 || type == 0xF1 || type == 0xF3 || type == 0xF4 || type == 0xF5 ||
         type == 0xF7;
}

// F7 and every unlisted value fall to the default, so callers pass only types that IsBlockType
// accepted.
const char* BlockName(unsigned char type) {
  switch (type) {
    case 0xF0: return "empty";
    case 0xF1: return "page-end-text";
    case 0xF3: return "job-text";
    case 0xF4: return "page-text";
    case 0xF5: return "commands";
    default: return "devmode";
  }
}

// Image data still owed by a record whose rows go on in later 0xF5 blocks.
constexpr size_t kNoLength = static_cast<size_t>(-1);
// Caps the unpacked size of a packed glyph before any unpacking. Width and height come from the
// input, and the unpacker hashes byte by byte, so without the cap a small record could demand
// billions of steps.
constexpr uint64_t kMaxGlyphBytes = 16u * 1024 * 1024;  // far above any real glyph

// Progress of an image record's data, which may span several F5 blocks. total is the record length
// minus the 56-byte head and the palette, so it includes the zero fill up to the record length;
// only the first dataBytes of it are hashed.
struct PendingImage {
  bool active;
  size_t recordOffset;
  uint64_t dataBytes;  // row bytes the record carries
  uint64_t total;      // data bytes up to the record length (rows + fill)
  // Bytes of total taken so far. The image stays active until done reaches total.
  uint64_t done;
  uint32_t hash;
  uint64_t rowBytes;
  uint64_t headBytes;  // data bytes the head's reservation carries (0 or 2)
};

// Decodes one input once. It holds pointers it does not own: data and result must outlive it, and
// text may be null to validate without output. ZjDecode guarantees result is not null.
class Decoder {
 public:
  Decoder(const unsigned char* data, size_t size, unsigned options, std::string* text,
          ZjResult* result)
      : data_(data), size_(size), options_(options), text_(text), result_(result) {}

  // A bare record stream must be a multiple of 4 bytes because every record length is. After the
  // walk, the open-state checks run in this order; since Fail keeps only the first error, an
  // unfinished image is reported ahead of an open page.
  void Run() {
    if ((options_ & ZJ_RECORDS_ONLY) != 0) {
      if (size_ % 4 != 0) {
        Fail(0, "record stream of %zu bytes is not a multiple of 4", size_);
      } else {
        Records(0, size_);
      }
    } else {
      Blocks();
    }
    // The input ended while an image still owed data, for example a record stream or last F5 block
    // that stops mid-image. The error is placed at the end of the input.
    if (!failed_ && image_.active) {
      Fail(size_, "image record at %06zx lacks %llu data bytes", image_.recordOffset,
           static_cast<unsigned long long>(image_.total - image_.done));
    }
    if (!failed_ && (options_ & ZJ_WHOLE_JOB) != 0) {
      // Passthrough bytes alone are not a job: a picture or a text file would
      // otherwise read as one.
      if (result_->blocks == 0) {
        Fail(0, "not a ZELM job");
      } else if (pageText_ != kNoLength) {
        Fail(size_, "F4 block at %06zx is not followed by its F0 block", pageText_);
      } else if (pageBegin_ != kNoLength) {
        Fail(size_, "page-begin record at %06zx has no page-end", pageBegin_);
      }
    }
    // ok is set here only, so any Fail during the run leaves it 0. The summary line appears only
    // for a successful decode.
    if (!failed_) {
      Out("end: %lu blocks, %lu records, %lu pages\n", result_->blocks, result_->records,
          result_->pages);
      result_->ok = 1;
    }
  }

 private:
  // ---- text ----------------------------------------------------------------

  __attribute__((format(printf, 2, 3))) void Out(const char* format, ...) {
    // A null text means validation only, as in the self-test's second decode. vsnprintf returns
    // the full formatted length, so a line longer than 511 characters is clamped to what fits in
    // the buffer.
    if (text_ == nullptr) return;
    char line[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n > 0) text_->append(line, static_cast<size_t>(n) < sizeof(line) ? n : sizeof(line) - 1);
  }

  // Only the first error is stored; later calls return at once, so the reported offset is the
  // earliest problem found. It always returns false, which lets checks end with "return
  // Fail(...)".
  __attribute__((format(printf, 3, 4))) bool Fail(size_t offset, const char* format, ...) {
    if (failed_) return false;
    failed_ = true;
    va_list args;
    va_start(args, format);
    vsnprintf(result_->error, sizeof(result_->error), format, args);
    va_end(args);
    result_->ok = 0;
    result_->errorOffset = offset;
    Out("error at %06zx: %s\n", offset, result_->error);
    return false;
  }

  // Prints 32 bytes per line, each line preceded by indent. For n of 0 it prints nothing.
  void Hex(const unsigned char* p, size_t n, const char* indent) {
    for (size_t i = 0; i < n; i += 32) {
      Out("%s", indent);
      for (size_t j = i; j < n && j < i + 32; j++) Out("%02x", p[j]);
      Out("\n");
    }
  }

  // "data N bytes fnv1a H", or the bytes in hex.
  void Data(const char* what, const unsigned char* p, size_t n, const char* indent) {
    // The checksum line is always printed; --data adds the full hex dump below it.
    Out("%s%s %zu bytes fnv1a %08x\n", indent, what, n, Fnv(kFnvStart, p, n));
    if ((options_ & ZJ_SHOW_DATA) != 0) Hex(p, n, indent);
  }

  // Escapes C-style so each piece stays on one output line. Any other byte becomes \xNN, so an ESC
  // byte shows as \x1b.
  void Quoted(const unsigned char* p, size_t n) {
    Out("\"");
    for (size_t i = 0; i < n; i++) {
      unsigned char c = p[i];
      if (c == '\r') Out("\\r");
      else if (c == '\n') Out("\\n");
      else if (c == '\t') Out("\\t");
      else if (c == '"' || c == '\\') Out("\\%c", c);
      else if (c >= 0x20 && c < 0x7F) Out("%c", c);
      else Out("\\x%02x", c);
    }
    Out("\"");
  }

  // Text blocks and passthrough text: one quoted line per text line.
  void TextLines(const unsigned char* p, size_t n) {
    // Splits after each '\n', keeping the newline inside the quoted piece, and ends the last piece
    // at n even without a newline. For example, "a\nb" prints "a\n" and "b" on two lines; n of 0
    // prints nothing.
    size_t start = 0;
    for (size_t i = 0; i < n; i++) {
      if (p[i] == '\n' || i + 1 == n) {
        Out("         ");
        Quoted(p + start, i + 1 - start);
        Out("\n");
        start = i + 1;
      }
    }
  }

  // Accepts printable ASCII plus CR, LF, tab and ESC. An empty range is not text.
  static bool LooksLikeText(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; i++) {
      unsigned char c = p[i];
      if (!(c >= 0x20 && c < 0x7F) && c != '\r' && c != '\n' && c != '\t' && c != 0x1B) {
        return false;
      }
    }
    return n > 0;
  }

  // ---- blocks --------------------------------------------------------------

  bool HeadAt(size_t p) const {
    // Requires p no greater than size_, so the subtraction cannot wrap. A head needs all 8 bytes
    // present and three zero bytes after the type.
    return size_ - p >= 8 && IsBlockType(data_[p]) && data_[p + 1] == 0 && data_[p + 2] == 0 &&
           data_[p + 3] == 0;
  }

  // A head that also fits the input and its type's rules: where unframed
  // bytes end.
  bool PlausibleHeadAt(size_t p) const {
    // HeadAt has already ensured at least 8 bytes, so size_ - p - 8 cannot wrap. Rejecting an F0
    // head with a length and an F5 head whose length is not a multiple of 4 keeps stray bytes in
    // passthrough data from passing as a head.
    if (!HeadAt(p)) return false;
    uint32_t length = U32(data_ + p + 4);
    if (length > size_ - p - 8) return false;
    if (data_[p] == 0xF0 && length != 0) return false;
    if (data_[p] == 0xF5 && length % 4 != 0) return false;
    return true;
  }

  // Walks the input head by head. Bytes that do not start a head are shown as one unframed run up
  // to the next plausible head or the end of the input. previous is reset after such a run, so an
  // F0 block must come directly after an F4 block.
  void Blocks() {
    size_t p = 0;
    int previous = -1;
    while (p < size_ && !failed_) {
      if (!HeadAt(p)) {
        if (pageText_ != kNoLength) {
          Fail(p, "F4 block at %06zx is not followed by its F0 block", pageText_);
          return;
        }
        // The scan starts one byte on so it cannot stop at p itself; it uses the stricter head
        // test so that an F-byte inside passthrough data does not cut the run short.
        size_t q = p + 1;
        while (q < size_ && !PlausibleHeadAt(q)) q++;
        // Image data continues only in F5 blocks, so unframed bytes while an image is open are an
        // error.
        if (image_.active) {
          Fail(p, "image record at %06zx lacks %llu data bytes", image_.recordOffset,
               static_cast<unsigned long long>(image_.total - image_.done));
          return;
        }
        Out("%06zx unframed %zu bytes\n", p, q - p);
        if (LooksLikeText(data_ + p, q - p)) {
          TextLines(data_ + p, q - p);
        } else {
          Data("data", data_ + p, q - p, "         ");
        }
        p = q;
        previous = -1;
        continue;
      }
      unsigned char type = data_[p];
      uint32_t length = U32(data_ + p + 4);
      // A block whose payload would pass the end of the input is rejected before anything in it is
      // read.
      if (length > size_ - p - 8) {
        Fail(p, "%02X block of %u bytes runs past the end of the input", type, length);
        return;
      }
      result_->blocks++;
      // An F4 block must be followed at once by an F0 block; any other block type in between
      // fails, and unframed bytes fail above.
      if (type != 0xF0 && pageText_ != kNoLength) {
        Fail(p, "F4 block at %06zx is not followed by its F0 block", pageText_);
        return;
      }
      // A text page end may not arrive while a page-begin record is still open.
      if (type == 0xF1 && pageBegin_ != kNoLength) {
        Fail(p, "page-begin record at %06zx has no page-end", pageBegin_);
        return;
      }
      // Only a following F5 block may carry the rest of an open image's data.
      if (type != 0xF5 && image_.active) {
        Fail(p, "image record at %06zx lacks %llu data bytes", image_.recordOffset,
             static_cast<unsigned long long>(image_.total - image_.done));
        return;
      }
      const unsigned char* payload = data_ + p + 8;
      switch (type) {
        // pages counts F4 blocks, not page-begin records.
        case 0xF4:
          result_->pages++;
          pageText_ = p;
          Out("%06zx F4 %s %u bytes (page %lu)\n", p, BlockName(type), length, result_->pages);
          TextLines(payload, length);
          break;
        case 0xF0:
          if (length != 0) {
            Fail(p, "F0 block carries %u bytes", length);
            return;
          }
          // previous is -1 at the start and after unframed bytes, so an F0 block is valid only
          // directly after an F4 block.
          if (previous != 0xF4) {
            Fail(p, "F0 block does not follow an F4 block");
            return;
          }
          pageText_ = kNoLength;
          Out("%06zx F0 %s\n", p, BlockName(type));
          break;
        case 0xF1:
        case 0xF3:
          Out("%06zx %02X %s %u bytes\n", p, type, BlockName(type), length);
          TextLines(payload, length);
          break;
        case 0xF7:
          Out("%06zx F7 %s %u bytes\n", p, BlockName(type), length);
          Data("data", payload, length, "         ");
          break;
        // IsBlockType leaves only F5 for this branch.
        default:
          if (length % 4 != 0) {
            Fail(p, "F5 block of %u bytes is not a multiple of 4", length);
            return;
          }
          Out("%06zx F5 %s %u bytes\n", p, BlockName(type), length);
          Records(p + 8, length);
          break;
      }
      previous = type;
      // This cannot overflow, because length was already checked to fit in the rest of the input.
      p += 8 + static_cast<size_t>(length);
    }
  }

  // ---- records -------------------------------------------------------------

  void Records(size_t start, size_t length) {
    // An open image takes its remaining data first, and records resume after it. The image may be
    // split only at whole-row points after the head's reserved bytes: with headBytes 2 and
    // rowBytes 4, a block may end after 6 or 10 data bytes but not after 7.
    size_t q = start;
    size_t end = start + length;
    if (image_.active) {
      // Rows go on in a later block only in whole-row pieces behind the head.
      if (image_.done < image_.headBytes || (image_.done - image_.headBytes) % image_.rowBytes != 0) {
        Fail(start, "image record at %06zx: its rows stop mid-row before this block", image_.recordOffset);
        return;
      }
      q += ImageData(q, end - q);
    }
    while (q < end && !failed_) {
      size_t used = Record(q, end - q);
      // A zero result means Fail was called, so the rest of the block is skipped.
      if (used == 0) return;
      q += used;
    }
  }

  // Bytes that must be zero.
  bool Zero(size_t recordOffset, const unsigned char* r, size_t from, size_t to) {
    // Checks bytes [from, to) of the record at r and places any error at that byte. When from is
    // not below to it checks nothing.
    for (size_t i = from; i < to; i++) {
      if (r[i] != 0) {
        return Fail(recordOffset + i, "record %02X at %06zx: byte %zu must be zero", r[0],
                    recordOffset, i);
      }
    }
    return true;
  }

  // Length of the record at r from where its opcode keeps it; kNoLength
  // with an error when it cannot be read.
  size_t RecordLength(size_t at, const unsigned char* r, size_t avail) {
    // First checks that the opcode is known, then that enough bytes remain to read the length
    // field, then derives the length from the opcode. The length is fixed, a byte at 1, a 16-bit
    // field, or 32 bits at 4. For 40, a 6-byte head plus n data bytes is rounded up to 4: n of 2
    // gives (2 + 9) & ~3, which is 8.
    unsigned char op = r[0];
    if (!((op >= 0x10 && op <= 0x13) || op == 0x20 || (op >= 0x30 && op <= 0x37) || op == 0x40 ||
          (op >= 0x50 && op <= 0x57) || op == 0x60 || op == 0x61)) {
      Fail(at, "unknown opcode %02X", op);
      return kNoLength;
    }
    // need is the number of bytes needed to read the length: 2 for the byte at 1, 6 for the 16-bit
    // field at 4, and 16 for the field at 14.
    size_t need = 8;
    switch (op) {
      case 0x31: case 0x32: case 0x34: case 0x35: case 0x37: case 0x61: need = 4; break;
      case 0x30: need = 2; break;
      case 0x40: need = 6; break;
      case 0x50: case 0x56: need = 16; break;
      default: break;
    }
    if (avail < need) {
      Fail(at, "record %02X cut by the end of its block", op);
      return kNoLength;
    }
    switch (op) {
      case 0x10: {
        // Kinds 5 and 6 carry one rectangle in 24 bytes; every other kind carries two in 40, as
        // the self-test's fill record does.
        size_t length = (r[2] == 5 || r[2] == 6) ? 24 : 40;
        if (U32(r + 4) != length) {
          Fail(at + 4, "rectangle of kind %u has length %u, not %zu", r[2], U32(r + 4), length);
          return kNoLength;
        }
        return length;
      }
      case 0x31: case 0x32: case 0x34: case 0x35: case 0x37: case 0x61: return 4;
      case 0x33: case 0x36: return 8;
      case 0x60: return 16;
      case 0x30: return r[1];
      case 0x40: return (static_cast<size_t>(U16(r + 4)) + 9) & ~static_cast<size_t>(3);
      case 0x50: case 0x56: return U16(r + 14);
      case 0x11: case 0x12: case 0x13: case 0x20: case 0x51: case 0x52: case 0x53:
      case 0x54: case 0x55: case 0x57:
        return U32(r + 4);
      default:
        Fail(at, "unknown opcode %02X", op);
        return kNoLength;
    }
  }

  // The smallest length that holds each opcode's fixed fields. Record rejects anything shorter
  // before a printer reads them, so for example an image record is never under its 56-byte head.
  size_t MinLength(unsigned char op) {
    switch (op) {
      case 0x11: case 0x12: return 28;
      case 0x13: return 24;
      case 0x20: return 56;
      case 0x30: return 8;
      case 0x40: return 8;
      case 0x50: return 28;
      case 0x56: return 36;
      case 0x51: case 0x52: case 0x55: return 36;
      case 0x53: case 0x57: return 64;
      case 0x54: return 28;
      default: return 4;
    }
  }

  // An image record is handed to Image before the fit check, because its data may continue into
  // later blocks. Every other record must lie wholly inside its block.
  size_t Record(size_t at, size_t avail) {
    const unsigned char* r = data_ + at;
    size_t length = RecordLength(at, r, avail);
    if (length == kNoLength) return 0;
    unsigned char op = r[0];
    if (length % 4 != 0 || length < MinLength(op)) {
      Fail(at, "record %02X has a bad length %zu", op, length);
      return 0;
    }
    if (op == 0x20) {
      result_->records++;
      return Image(at, r, avail, length);
    }
    if (length > avail) {
      Fail(at, "record %02X of %zu bytes runs past the end of its block", op, length);
      return 0;
    }
    result_->records++;
    bool ok = true;
    switch (op) {
      case 0x10: ok = Rect(at, r, length); break;
      case 0x11: case 0x12: ok = Path(at, r, length); break;
      case 0x13: ok = Spans(at, r, length); break;
      case 0x30: ok = Color(at, r, length); break;
      case 0x31: case 0x32: case 0x34: case 0x35: case 0x37: case 0x61: ok = Short(at, r); break;
      case 0x33:
        Out("%06zx   33 line-style width %u unit %u pattern %08x\n", at, U16(r + 2), r[1],
            U32(r + 4));
        break;
      case 0x36: ok = Join(at, r); break;
      case 0x40: ok = Pattern(at, r, length); break;
      case 0x50: case 0x56: ok = Font(at, r, length); break;
      case 0x51: ok = Char(at, r, length); break;
      case 0x52: ok = String(at, r, length); break;
      case 0x53: case 0x57: ok = GlyphString(at, r, length); break;
      case 0x54: ok = GlyphDownload(at, r, length); break;
      case 0x55: ok = GlyphPositions(at, r, length); break;
      case 0x60: ok = PageBegin(at, r); break;
      default: break;
    }
    // A zero result stops Records; otherwise the record's full length is consumed.
    return ok ? length : 0;
  }

  void Rect4(const char* label, const unsigned char* p) {
    Out("%s(%d,%d)-(%d,%d)", label, S32(p), S32(p + 4), S32(p + 8), S32(p + 12));
  }

  // Only kinds 1 and 5 are named. The second rectangle is printed only for 40-byte records.
  bool Rect(size_t at, const unsigned char* r, size_t length) {
    if (!Zero(at, r, 1, 2) || !Zero(at, r, 3, 4)) return false;
    const char* kind = r[2] == 1 ? "fill" : r[2] == 5 ? "clip" : "kind";
    Out("%06zx   10 rect %s %u ", at, kind, r[2]);
    Rect4("", r + 8);
    if (length == 40) Rect4(" ", r + 24);
    Out("\n");
    return true;
  }

  // Figures of a path record or of a character outline, from p to end.
  // Counts what the size estimate counts.
  bool Figures(size_t at, const unsigned char* r, size_t from, size_t to, uint64_t* lines,
               uint64_t* curves, uint64_t* figures, bool outline) {
    // Each figure is a 12-byte head (element count and start point) followed by its elements: tag
    // 0 is a line of 12 bytes and tag 1 a curve of 28 bytes with three points. In an outline, a
    // tail of fewer than 12 zero bytes counts as fill; in a path, any leftover under 12 bytes
    // fails.
    size_t p = from;
    while (p < to) {
      if (outline && to - p < 12 && Zero(at, r, p, to)) break;  // fill of an outline
      if (to - p < 12) return Fail(at + p, "figure head cut by the end of the record");
      uint32_t count = U32(r + p);
      Out("           figure %u elements start (%d,%d)\n", count, S32(r + p + 4), S32(r + p + 8));
      (*figures)++;
      p += 12;
      for (uint32_t i = 0; i < count; i++) {
        if (to - p < 4) return Fail(at + p, "figure element cut by the end of the record");
        uint32_t tag = U32(r + p);
        if (tag == 0) {
          if (to - p < 12) return Fail(at + p, "line point cut by the end of the record");
          Out("             line (%d,%d)\n", S32(r + p + 4), S32(r + p + 8));
          (*lines)++;
          p += 12;
        } else if (tag == 1) {
          if (to - p < 28) return Fail(at + p, "curve cut by the end of the record");
          Out("             curve (%d,%d) (%d,%d) (%d,%d)\n", S32(r + p + 4), S32(r + p + 8),
              S32(r + p + 12), S32(r + p + 16), S32(r + p + 20), S32(r + p + 24));
          (*curves)++;
          p += 28;
        } else {
          return Fail(at + p, "unknown figure element %u", tag);
        }
      }
    }
    return true;
  }

  // One figure with two lines and one curve gives 3*2 + 7*1 + 3*1 = 16; with more than one figure
  // the total gains 1.
  static uint64_t Estimate(uint64_t lines, uint64_t curves, uint64_t figures) {
    return 3 * lines + 7 * curves + 3 * figures + (figures > 1 ? 1 : 0);
  }

  // The low three flag bits choose the mode, 0x08 marks closed, and 0x10 must be set exactly when
  // there is more than one figure. Record 12 may hold lines only, and the estimate at 24 must
  // equal what the figures give.
  bool Path(size_t at, const unsigned char* r, size_t length) {
    if (!Zero(at, r, 1, 2) || !Zero(at, r, 3, 4)) return false;
    static const char* const kModes[] = {"stroke", "fill-alternate", "fill-winding",
                                         "stroke-fill-alternate", "stroke-fill-winding",
                                         "clip", "mode6", "mode7"};
    unsigned char flags = r[2];
    Out("%06zx   %02X path %s%s%s flags %02x ", at, r[0], kModes[flags & 7],
        (flags & 0x08) ? " closed" : "", (flags & 0x10) ? " figures" : "", flags);
    Rect4("bounds ", r + 8);
    Out(" estimate %u\n", U32(r + 24));
    uint64_t lines = 0, curves = 0, figures = 0;
    if (!Figures(at, r, 28, length, &lines, &curves, &figures, false)) return false;
    if (figures == 0) return Fail(at, "path record without a figure");
    if (r[0] == 0x12 && curves != 0) return Fail(at, "path record 12 holds curves");
    if (((flags & 0x10) != 0) != (figures > 1)) {
      return Fail(at + 2, "path flag 10 does not match %llu figures",
                  static_cast<unsigned long long>(figures));
    }
    if (U32(r + 24) != Estimate(lines, curves, figures)) {
      return Fail(at + 24, "path size estimate %u, the figures give %llu", U32(r + 24),
                  static_cast<unsigned long long>(Estimate(lines, curves, figures)));
    }
    return true;
  }

  // After the 24-byte head come spans of three 16-bit values, or three 32-bit values with flag
  // 0x10, then under 4 zero fill bytes. With narrow spans, length 32 gives one span and 2 fill
  // bytes and passes; length 40 gives two spans and 4 fill bytes and fails.
  bool Spans(size_t at, const unsigned char* r, size_t length) {
    if (!Zero(at, r, 1, 2) || !Zero(at, r, 3, 4)) return false;
    unsigned char flags = r[2];
    size_t span = (flags & 0x10) ? 12 : 6;
    size_t count = (length - 24) / span;
    size_t fill = length - 24 - count * span;
    if (fill >= 4) return Fail(at + 4, "span record length %zu does not fit whole spans", length);
    Out("%06zx   13 spans flags %02x%s%s%s%s ", at, flags, (flags & 0x02) ? " first" : "",
        (flags & 0x04) ? " next" : "", (flags & 0x08) ? " last" : "",
        (flags & 0x10) ? " wide" : "");
    Rect4("target ", r + 8);
    Out(" %zu spans\n", count);
    for (size_t i = 0; i < count; i++) {
      const unsigned char* s = r + 24 + i * span;
      if (span == 6) {
        Out("           y %d x %d..%d\n", S16(s), S16(s + 2), S16(s + 4));
      } else {
        Out("           y %d x %d..%d\n", S32(s), S32(s + 4), S32(s + 8));
      }
    }
    return Zero(at, r, length - fill, length);
  }

  // Writes six hex digits and the terminating zero into out, which must hold 8 bytes.
  static void PutColor(char* out, const unsigned char* p) {
    snprintf(out, 8, "%02x%02x%02x", p[0], p[1], p[2]);
  }

  // The foreground is required; flags 0x08 and 0x10 add a background and a third colour after it.
  // The length must be Round4(4 + 3 * colours), so the self-test's single colour needs 8 bytes,
  // and byte 7 must be zero.
  bool Color(size_t at, const unsigned char* r, size_t length) {
    unsigned char flags = r[2];
    if (!Zero(at, r, 3, 4)) return false;
    if ((flags & 0x01) == 0) return Fail(at + 2, "colour record without its foreground flag");
    size_t colors = 1 + ((flags & 0x08) ? 1 : 0) + ((flags & 0x10) ? 1 : 0);
    if (length != Round4(4 + 3 * colors)) {
      return Fail(at + 1, "colour record of %zu colours has length %zu", colors, length);
    }
    char c[8];
    PutColor(c, r + 4);
    Out("%06zx   30 color flags %02x fg %s", at, flags, c);
    size_t p = 7;
    if (flags & 0x08) {
      PutColor(c, r + p);
      Out(" bg %s", c);
      p += 3;
    }
    if (flags & 0x10) {
      PutColor(c, r + p);
      Out(" third %s", c);
      p += 3;
    }
    Out("%s%s\n", (flags & 0x40) ? " text" : "", (flags & 0x80) ? " host-icm" : "");
    return Zero(at, r, p, length);
  }

  // Four-byte records whose value is byte 1. Clip-reset and page-end carry no value, so byte 1
  // must be zero too. A page-end clears pageBegin_ even when no page is open.
  bool Short(size_t at, const unsigned char* r) {
    if (!Zero(at, r, 2, 4)) return false;
    unsigned char v = r[1];
    switch (r[0]) {
      case 0x31: Out("%06zx   31 rop %02X\n", at, v); break;
      case 0x32:
        Out("%06zx   32 background-mode %u%s\n", at, v,
            v == 1 ? " transparent" : v == 2 ? " opaque" : "");
        break;
      case 0x34: Out("%06zx   34 dash-offset %u\n", at, v); break;
      case 0x35:
        Out("%06zx   35 line-cap %u%s\n", at, v,
            v == 0 ? " round" : v == 1 ? " butt" : v == 2 ? " square" : "");
        break;
      case 0x37:
        if (!Zero(at, r, 1, 2)) return false;
        Out("%06zx   37 clip-reset\n", at);
        break;
      default:
        if (!Zero(at, r, 1, 2)) return false;
        Out("%06zx   61 page-end\n", at);
        pageBegin_ = kNoLength;
        break;
    }
    return true;
  }

  bool Join(size_t at, const unsigned char* r) {
    if (!Zero(at, r, 2, 4)) return false;
    unsigned char v = r[1];
    Out("%06zx   36 line-join %u%s limit %u/256\n", at, v,
        v == 0 ? " round" : v == 1 ? " bevel" : v == 2 ? " miter" : "", U32(r + 4));
    return true;
  }

  // RecordLength made length (n + 9) & ~3, so the n data bytes after the 6-byte head always fit,
  // and the rest is zero fill.
  bool Pattern(size_t at, const unsigned char* r, size_t length) {
    if (r[3] != 1) return Fail(at + 3, "pattern record byte 3 is %u, not 1", r[3]);
    size_t n = U16(r + 4);
    Out("%06zx   40 pattern flags %02x%s%s%s side %u\n", at, r[1], (r[1] & 0x01) ? " 24bpp" : "",
        (r[1] & 0x40) ? " marker" : "", (r[1] & 0x80) ? " brush" : "", r[2]);
    Data("data", r + 6, n, "           ");
    return Zero(at, r, 6 + n, length);
  }

  // A 56 record is a definition with its name at 32; a 50 record has its name at 24. The expected
  // length is the name rounded up to even plus 28 or 36, rounded down to 4: a 5-byte name in a 50
  // record gives (6 + 28) & ~3, which is 32, with the zero byte at 29.
  bool Font(size_t at, const unsigned char* r, size_t length) {
    bool definition = r[0] == 0x56;
    size_t nameAt = definition ? 32 : 24;
    if (definition) {
      if (!Zero(at, r, 3, 4) || !Zero(at, r, 24, 32)) return false;
    } else if (!Zero(at, r, 1, 2)) {
      return false;
    }
    if (!Zero(at, r, 16, 20)) return false;
    size_t nameEnd = nameAt;
    while (nameEnd < length && r[nameEnd] != 0) nameEnd++;
    if (nameEnd == length) return Fail(at + nameAt, "face name without its zero byte");
    size_t nameBytes = nameEnd - nameAt;
    size_t expected = ((nameBytes + 1) / 2 * 2 + (definition ? 36 : 28)) & ~static_cast<size_t>(3);
    if (length != expected) {
      return Fail(at + 14, "font record of a %zu-byte name has length %zu, not %zu", nameBytes,
                  length, expected);
    }
    unsigned char charSet = definition ? r[1] : r[2];
    unsigned char pitch = definition ? r[2] : r[3];
    Out("%06zx   %02X %s charset %u pitch %02x flags %04x weight %u escapement %u size %ux%u "
        "leading %u default %04x name ",
        at, r[0], definition ? "font-definition" : "font", charSet, pitch, U16(r + 4), U16(r + 6),
        U16(r + 8), U16(r + 10), U16(r + 12), U16(r + 20), U16(r + 22));
    Quoted(r + nameAt, nameBytes);
    Out("\n");
    return Zero(at, r, nameEnd, length);
  }

  // Flag 0 is a fixed 36-byte record. Flag 1 adds an outline estimate at 36 and figures from 40,
  // whose counts must match that estimate.
  bool Char(size_t at, const unsigned char* r, size_t length) {
    if (!Zero(at, r, 1, 2) || !Zero(at, r, 3, 4) || !Zero(at, r, 34, 36)) return false;
    if (r[2] > 1) return Fail(at + 2, "character record flag %u", r[2]);
    Out("%06zx   51 char %04x ", at, U16(r + 32));
    Rect4("box ", r + 8);
    Out(" at (%d,%d)", S32(r + 24), S32(r + 28));
    if (r[2] == 0) {
      Out("\n");
      if (length != 36) return Fail(at + 4, "character record without outline has length %zu", length);
      return true;
    }
    if (length < 40) return Fail(at + 4, "character outline without its size estimate");
    Out(" outline estimate %u\n", U32(r + 36));
    uint64_t lines = 0, curves = 0, figures = 0;
    if (!Figures(at, r, 40, length, &lines, &curves, &figures, true)) return false;
    if (U32(r + 36) != Estimate(lines, curves, figures)) {
      return Fail(at + 36, "outline size estimate %u, the figures give %llu", U32(r + 36),
                  static_cast<unsigned long long>(Estimate(lines, curves, figures)));
    }
    return true;
  }

  void Codes(const unsigned char* p, size_t count) {
    for (size_t i = 0; i < count; i++) Out(" %04x", U16(p + 2 * i));
  }

  // Flag 0x80 gives one 16-bit advance per character, and flag 0 a single advance. Three
  // characters give 36 + Round4(12), which is 48, with 0x80, and 36 + Round4(8), which is 44,
  // without.
  bool String(size_t at, const unsigned char* r, size_t length) {
    if (!Zero(at, r, 1, 2) || !Zero(at, r, 3, 4) || !Zero(at, r, 34, 36)) return false;
    if (r[2] != 0 && r[2] != 0x80) return Fail(at + 2, "string record flags %02x", r[2]);
    size_t count = U16(r + 32);
    size_t advances = r[2] == 0x80 ? count : 1;
    size_t expected = 36 + Round4(2 * advances + 2 * count);
    if (length != expected) {
      return Fail(at + 4, "string of %zu characters has length %zu, not %zu", count, length,
                  expected);
    }
    Out("%06zx   52 string %zu chars ", at, count);
    Rect4("background ", r + 8);
    Out(" at (%d,%d)\n           advances", S32(r + 24), S32(r + 28));
    for (size_t i = 0; i < advances; i++) Out(" %d", S16(r + 36 + 2 * i));
    Out("\n           codes");
    Codes(r + 36 + 2 * advances, count);
    Out("\n");
    return Zero(at, r, 36 + 2 * advances + 2 * count, length);
  }

  // Glyph bitmap data: raw rows or packed runs that unpack to
  // ((width + 7) / 8) * height bytes.
  bool GlyphData(size_t at, const unsigned char* p, size_t n, unsigned form, int32_t width,
                 int32_t height) {
    // Negative sizes are rejected before they are widened to unsigned for the size.
    if (width < 0 || height < 0) return Fail(at, "glyph of negative size %dx%d", width, height);
    // Rows round up to whole bytes: a width of 10 and a height of 3 give 2 * 3, which is 6 bytes.
    uint64_t size = (static_cast<uint64_t>(width) + 7) / 8 * static_cast<uint64_t>(height);
    if (form == 0) {
      if (n != size) {
        return Fail(at, "raw glyph of %dx%d carries %zu bytes, not %llu", width, height, n,
                    static_cast<unsigned long long>(size));
      }
      Data("bitmap", p, n, "           ");
      return true;
    }
    if (form != 2) return Fail(at, "unknown glyph data form %u", form);
    if (size > kMaxGlyphBytes) return Fail(at, "glyph of %dx%d is too large", width, height);
    // The unpacked rows are only hashed, and kept for the hex dump.
    bool keep = (options_ & ZJ_SHOW_DATA) != 0;
    std::string bits;
    uint64_t produced = 0;
    uint32_t hash = kFnvStart;
    // Feeds the hash one byte at a time, so the result equals one FNV-1a pass over the unpacked
    // rows.
    auto put = [&](unsigned char byte, uint64_t count) {
      for (uint64_t k = 0; k < count; k++) hash = Fnv(hash, &byte, 1);
      if (keep) bits.append(static_cast<size_t>(count), static_cast<char>(byte));
      produced += count;
    };
    size_t i = 0;
    while (i < n) {
      // In each run head, bit 7 means repeat, bits 3 to 6 count leading zero bytes and bits 0 to 2
      // hold v. A zero count of 15 or a v of 7 takes extension bytes, the zero count's first. Head
      // 0x92 gives two zero bytes and then the next byte four times (v + 2); a literal copies v +
      // 1 bytes.
      unsigned char head = p[i++];
      uint64_t zeros = (head >> 3) & 15;
      uint64_t v = head & 7;
      // Extensions: 255s and a last byte below 255; the zero count's first.
      auto extend = [&](uint64_t* value) {
        while (true) {
          if (i >= n) return false;
          unsigned char e = p[i++];
          *value += e;
          if (e != 255) return true;
        }
      };
      if ((zeros == 15 && !extend(&zeros)) || (v == 7 && !extend(&v))) {
        return Fail(at + i, "packed glyph run cut short");
      }
      bool repeat = (head & 0x80) != 0;
      uint64_t count = repeat ? v + 2 : v + 1;
      // Checking before emitting keeps the output within size, which is already capped by
      // kMaxGlyphBytes.
      if (produced + zeros + count > size) {
        return Fail(at + i, "packed glyph unpacks past %llu bytes",
                    static_cast<unsigned long long>(size));
      }
      put(0, zeros);
      if (repeat) {
        if (i >= n) return Fail(at + i, "packed glyph run cut short");
        put(p[i++], count);
      } else {
        if (n - i < count) return Fail(at + i, "packed glyph literal cut short");
        for (uint64_t k = 0; k < count; k++) put(p[i++], 1);
      }
    }
    put(0, size - produced);  // trailing zeros are implied
    Out("           packed %zu bytes\n", n);
    Out("           bitmap %llu bytes fnv1a %08x\n", static_cast<unsigned long long>(size), hash);
    if (keep) {
      Out("           packed:\n");
      Hex(p, n, "           ");
      Out("           unpacked:\n");
      Hex(reinterpret_cast<const unsigned char*>(bits.data()), bits.size(), "           ");
    }
    return true;
  }

  // The data offset at 32 must be 64 when data is present and 0 when it is not. The data length is
  // at 52 and the form at 62. Flag 0x40 marks a cached glyph, which must carry no data, and record
  // 57 is printed as "once".
  bool GlyphString(size_t at, const unsigned char* r, size_t length) {
    if (!Zero(at, r, 1, 2) || !Zero(at, r, 3, 4) || !Zero(at, r, 56, 60) || !Zero(at, r, 63, 64)) {
      return false;
    }
    uint32_t offset = U32(r + 32);
    uint32_t n = U32(r + 52);
    if (offset != (n != 0 ? 64u : 0u)) {
      return Fail(at + 32, "glyph data offset %u with %u data bytes", offset, n);
    }
    // MinLength guarantees a length of at least 64, so length - 64 cannot wrap.
    if (n > length - 64) return Fail(at + 52, "glyph data of %u bytes runs past the record", n);
    if ((r[2] & 0x40) != 0 && n != 0) return Fail(at + 2, "cached glyph carries data");
    Out("%06zx   %02X glyph-string%s flags %02x code %04x ", at, r[0],
        r[0] == 0x57 ? " once" : "", r[2], U16(r + 60));
    Rect4("box ", r + 8);
    Out(" at (%d,%d) origin (%d,%d) size %dx%d form %u\n", S32(r + 24), S32(r + 28),
        S32(r + 36), S32(r + 40), S32(r + 44), S32(r + 48), r[62]);
    if (n != 0 && !GlyphData(at + 64, r + 64, n, r[62], S32(r + 44), S32(r + 48))) return false;
    return Zero(at, r, 64 + n, length);
  }

  // A download always carries data, which starts at 28; its size and form sit in the head.
  bool GlyphDownload(size_t at, const unsigned char* r, size_t length) {
    if (!Zero(at, r, 1, 2) || !Zero(at, r, 3, 4) || !Zero(at, r, 20, 24) || !Zero(at, r, 27, 28)) {
      return false;
    }
    uint32_t n = U32(r + 8);
    // MinLength guarantees a length of at least 28, so the subtraction cannot wrap.
    if (n == 0 || n > length - 28) return Fail(at + 8, "glyph download of %u data bytes", n);
    Out("%06zx   54 glyph-download flags %02x code %04x size %dx%d form %u\n", at, r[2],
        U16(r + 24), S32(r + 12), S32(r + 16), r[26]);
    if (!GlyphData(at + 28, r + 28, n, r[26], S32(r + 12), S32(r + 16))) return false;
    return Zero(at, r, 28 + n, length);
  }

  // Each 6-byte entry is a signed 16-bit x and y offset followed by a character code. Three
  // entries need 36 + Round4(18), which is 56 bytes.
  bool GlyphPositions(size_t at, const unsigned char* r, size_t length) {
    if (!Zero(at, r, 1, 2) || !Zero(at, r, 3, 4) || !Zero(at, r, 34, 36)) return false;
    size_t count = U16(r + 32);
    if (length != 36 + Round4(6 * count)) {
      return Fail(at + 4, "glyph positions of %zu entries have length %zu", count, length);
    }
    Out("%06zx   55 glyph-positions flags %02x %zu glyphs ", at, r[2], count);
    Rect4("background ", r + 8);
    Out(" origin (%d,%d)\n", S32(r + 24), S32(r + 28));
    for (size_t i = 0; i < count; i++) {
      const unsigned char* e = r + 36 + 6 * i;
      Out("           +(%d,%d) %04x\n", S16(e), S16(e + 2), U16(e + 4));
    }
    return Zero(at, r, 36 + 6 * count, length);
  }

  // Pages cannot nest. A page-begin stays open until a 61 record, and it is an error if another 60
  // record, an F1 block or, in whole-job mode, the end of the input comes first.
  bool PageBegin(size_t at, const unsigned char* r) {
    if (!Zero(at, r, 1, 4)) return false;
    if (pageBegin_ != kNoLength) {
      return Fail(at, "page-begin record at %06zx has no page-end", pageBegin_);
    }
    pageBegin_ = at;
    Out("%06zx   60 page-begin %dx%d dots %ux%u dpi\n", at, S32(r + 4), S32(r + 8), U16(r + 12),
        U16(r + 14));
    return true;
  }

  // ---- images --------------------------------------------------------------

  size_t Image(size_t at, const unsigned char* r, size_t avail, size_t length) {
    // A 56-byte head is followed by a palette of 3 bytes per entry (2, 16 or 256 entries for 1, 4
    // or 8 bpp; none for 24 bpp or with flag 0x20) and then rows padded to 32 bits. In the
    // self-test, 8 pixels at 1 bpp give 4-byte rows, so 2 rows are 8 bytes, and the length is
    // Round4(56 + 6 + 8), which is 72.
    if (avail < 56) {
      Fail(at, "image head cut by the end of its block");
      return 0;
    }
    unsigned char format0 = r[2];
    unsigned pixelFormat = format0 & 0xF;
    // Low nibbles 0, 1 and 2 map to 1, 4 and 8 bpp; every other value is read as 24 bpp.
    unsigned bpp = pixelFormat == 0 ? 1 : pixelFormat == 1 ? 4 : pixelFormat == 2 ? 8 : 24;
    size_t palette = 0;
    if ((format0 & 0x20) == 0) palette = bpp == 1 ? 6 : bpp == 4 ? 48 : bpp == 8 ? 768 : 0;
    int32_t perRow = S32(r + 32);
    int32_t rows = S32(r + 36);
    if (perRow <= 0 || rows <= 0) {
      Fail(at + 32, "image of %d pixels by %d rows", perRow, rows);
      return 0;
    }
    uint64_t rowBytes = (static_cast<uint64_t>(perRow) * bpp + 31) / 32 * 4;
    uint64_t dataBytes = rowBytes * static_cast<uint64_t>(rows);
    if (length != Round4(56 + palette + dataBytes)) {
      Fail(at + 4, "image of %d rows of %llu bytes has length %zu, not %llu", rows,
           static_cast<unsigned long long>(rowBytes), length,
           static_cast<unsigned long long>(Round4(56 + palette + dataBytes)));
      return 0;
    }
    if (avail < 56 + palette) {
      Fail(at, "image palette cut by the end of its block");
      return 0;
    }
    Out("%06zx   20 image format %02x.%02x.%02x %ubpp%s%s%s length %zu ", at, r[1], r[2], r[3],
        bpp, (format0 & 0x20) ? " no-palette" : "", (format0 & 0x10) ? " grey" : "",
        (r[3] & 0x04) ? " raster" : "", length);
    Rect4("bounds ", r + 8);
    Out("\n           source (%d,%d) %dx%d px, row %llu bytes, dest (%d,%d) %dx%d\n", S32(r + 24),
        S32(r + 28), perRow, rows, static_cast<unsigned long long>(rowBytes), S32(r + 40),
        S32(r + 44), S32(r + 48), S32(r + 52));
    if (palette != 0) {
      // Palettes of up to 16 colours print inline. Larger palettes, and any palette under --data,
      // get a checksum line and the dump instead.
      if (palette <= 48 && (options_ & ZJ_SHOW_DATA) == 0) {
        Out("           palette");
        for (size_t i = 0; i < palette; i += 3) {
          Out(" %02x%02x%02x", r[56 + i], r[57 + i], r[58 + i]);
        }
        Out("\n");
      } else {
        Data("palette", r + 56, palette, "           ");
      }
    }
    // image_ is set before the data is taken so that ImageData, and later Records calls, continue
    // the same image. In the self-test, total is 72 - 56 - 6, which is 10, and headBytes is 64 -
    // 62, which is 2.
    image_ = {true, at, dataBytes, length - 56 - palette, 0, kFnvStart, rowBytes, Round4(56 + palette) - (56 + palette)};
    // Consumes the head, the palette and whatever data this block holds. That can be less than
    // length, in which case Records finds the block exhausted and the next F5 block supplies the
    // rest.
    return 56 + palette + ImageData(at + 56 + palette, avail - 56 - palette);
  }

  // Takes the image data that lies in [at, at + avail); returns the bytes
  // taken.
  size_t ImageData(size_t at, size_t avail) {
    // Takes the smaller of avail and what the image still owes. An image wholly inside one piece
    // prints no "image data" line, only the rows summary once done reaches total.
    uint64_t left = image_.total - image_.done;
    size_t take = avail < left ? avail : static_cast<size_t>(left);
    const unsigned char* p = data_ + at;
    if (take != 0 && (image_.done != 0 || take < left)) {
      Out("%06zx     image data %zu bytes%s\n", at, take, image_.done != 0 ? " continued" : "");
    }
    for (size_t i = 0; i < take; i++) {
      uint64_t index = image_.done + i;
      // Bytes past the row data are fill and must be zero.
      if (index >= image_.dataBytes && p[i] != 0) {
        Fail(at + i, "image record at %06zx: fill byte must be zero", image_.recordOffset);
        return 0;
      }
    }
    // Only bytes still within the rows are hashed, so the fill never changes the checksum.
    uint64_t rowsLeft = image_.done < image_.dataBytes ? image_.dataBytes - image_.done : 0;
    size_t hashed = take < rowsLeft ? take : static_cast<size_t>(rowsLeft);
    image_.hash = Fnv(image_.hash, p, hashed);
    if ((options_ & ZJ_SHOW_DATA) != 0) Hex(p, take, "           ");
    image_.done += take;
    if (image_.done == image_.total) {
      Out("           rows %llu bytes fnv1a %08x\n",
          static_cast<unsigned long long>(image_.dataBytes), image_.hash);
      image_.active = false;
    }
    return take;
  }

  // Borrowed input; it must stay valid for the decoder's lifetime.
  const unsigned char* data_;
  size_t size_;
  unsigned options_;
  std::string* text_;
  ZjResult* result_;
  bool failed_ = false;
  PendingImage image_ = {};
  size_t pageText_ = kNoLength;   // an F4 block still owed its F0 block
  size_t pageBegin_ = kNoLength;  // a page-begin record still owed its page-end
};

}  // namespace

// Uses the same FNV-1a as the decoder's "fnv1a" lines, so a caller's value can be compared with
// the printed ones.
unsigned ZjChecksum(const unsigned char* data, size_t size) {
  return Fnv(kFnvStart, data, size);
}

// Zeroes result on every call and falls back to a local result when none is given, so a caller can
// ask for text alone. Null data with a non-zero size fails with "no input" and no text. Null data
// with size 0 gets a valid one-byte array while size stays 0, which in whole-job mode fails as
// "not a ZELM job". Returns result->ok, which is 1 or 0.
int ZjDecode(const unsigned char* data, size_t size, unsigned options, std::string* text,
             ZjResult* result) {
  ZjResult local;
  if (result == nullptr) result = &local;
  std::memset(result, 0, sizeof(*result));
  if (data == nullptr && size != 0) {
    std::snprintf(result->error, sizeof(result->error), "no input");
    return 0;
  }
  static const unsigned char kEmpty[1] = {0};
  Decoder decoder(data != nullptr ? data : kEmpty, size, options, text, result);
  decoder.Run();
  return result->ok;
}
