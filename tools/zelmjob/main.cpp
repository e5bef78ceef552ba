// zelmjob: shows a ZELM job file block by block and record by record.
//   zelmjob [--data] [--records] FILE   (FILE "-" reads standard input)
//   zelmjob --self-test
// Exit status: 0 a well-formed job, 1 malformed or not a job, 2 usage or
// input error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zelmjob_decode.h"

namespace {

// A one-page job: job text, page text, the empty block, one command block
// (page begin, colour, rectangle, a 1-bit image with palette, page end) and
// the page-end text.
const unsigned char kTinyJob[] = {
    0xf3, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x40, 0x50, 0x4a, 0x4c,
    0x20, 0x53, 0x45, 0x54, 0x20, 0x43, 0x4f, 0x50, 0x49, 0x45, 0x53, 0x20,
    0x3d, 0x20, 0x31, 0x20, 0x0d, 0x0a, 0xf4, 0x00, 0x00, 0x00, 0x14, 0x00,
    0x00, 0x00, 0x40, 0x50, 0x4a, 0x4c, 0x20, 0x53, 0x45, 0x54, 0x20, 0x50,
    0x41, 0x47, 0x45, 0x20, 0x3d, 0x20, 0x31, 0x20, 0x0d, 0x0a, 0xf0, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf5, 0x00, 0x00, 0x00, 0x8c, 0x00,
    0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0xc0, 0x12, 0x00, 0x00, 0x90, 0x1a,
    0x00, 0x00, 0x58, 0x02, 0x58, 0x02, 0x30, 0x08, 0x01, 0x00, 0x11, 0x22,
    0x33, 0x00, 0x10, 0x00, 0x01, 0x00, 0x28, 0x00, 0x00, 0x00, 0x0a, 0x00,
    0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x6e, 0x00, 0x00, 0x00, 0x46, 0x00,
    0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x6e, 0x00,
    0x00, 0x00, 0x46, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x48, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x02, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xf0, 0x0f, 0x00, 0x00,
    0x0f, 0xf0, 0x00, 0x00, 0x00, 0x00, 0x61, 0x00, 0x00, 0x00, 0xf1, 0x00,
    0x00, 0x00, 0x0b, 0x00, 0x00, 0x00, 0x40, 0x50, 0x4a, 0x4c, 0x20, 0x45,
    0x4f, 0x50, 0x20, 0x0d, 0x0a,
};

// Expected text for kTinyJob, compared whole in SelfTest, so any change to the decoder's wording,
// spacing or offsets must be made here too. Block lines start with a six-digit hex offset from the
// start of the input, and the records of an F5 block are indented under it.
const char kTinyJobText[] = R"(000000 F3 job-text 22 bytes
         "@PJL SET COPIES = 1 \r\n"
00001e F4 page-text 20 bytes (page 1)
         "@PJL SET PAGE = 1 \r\n"
00003a F0 empty
000042 F5 commands 140 bytes
00004a   60 page-begin 4800x6800 dots 600x600 dpi
00005a   30 color flags 01 fg 112233
000062   10 rect fill 1 (10,20)-(110,70) (10,20)-(110,70)
00008a   20 image format 00.00.00 1bpp length 72 bounds (0,0)-(8,2)
           source (0,0) 8x2 px, row 4 bytes, dest (0,0) 8x2
           palette 000000 ffffff
           rows 8 bytes fnv1a be6b17cf
0000d2   61 page-end
0000d6 F1 page-end-text 11 bytes
         "@PJL EOP \r\n"
end: 5 blocks, 5 records, 1 pages
)";

// Checks twice: the whole built-in job must decode with ok set and exactly kTinyJobText, and the
// same bytes four short must be rejected. The decoded text is printed only after both checks pass.
// Any mismatch returns 1, as a malformed job would.
int SelfTest() {
  std::string text;
  ZjResult result;
  ZjDecode(kTinyJob, sizeof(kTinyJob), ZJ_WHOLE_JOB, &text, &result);
  if (result.ok != 1 || text != kTinyJobText) {
    std::fprintf(stderr, "zelmjob: self-test failed; decoded:\n%s", text.c_str());
    return 1;
  }
  // A cut job must be reported at its end, not read past it.
  ZjDecode(kTinyJob, sizeof(kTinyJob) - 4, ZJ_WHOLE_JOB, nullptr, &result);
  // This decode passed a null text pointer, so the first decode's text is still intact for the
  // print below. ZjDecode zeroes result on every call, so ok reflects only this run.
  if (result.ok != 0) {
    std::fprintf(stderr, "zelmjob: self-test failed; a cut job was accepted\n");
    return 1;
  }
  std::printf("%s", text.c_str());
  std::printf("zelmjob: self-test passed\n");
  return 0;
}

// Appends every byte of the file, or of standard input when path is "-", in 64 KiB reads. Returns
// false when the file cannot be opened or a read error occurred; an empty file is true with
// nothing appended. Standard input is left open.
bool ReadAll(const char* path, std::vector<unsigned char>* bytes) {
  std::FILE* file = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb");
  if (file == nullptr) return false;
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    bytes->insert(bytes->end(), buffer, buffer + n);
  }
  bool ok = std::ferror(file) == 0;
  if (file != stdin) std::fclose(file);
  return ok;
}

const char kUsage[] =
    "usage: zelmjob [--data] [--records] FILE\n"
    "       zelmjob --self-test\n"
    "  --data     show every data byte in hex instead of a checksum\n"
    "  --records  FILE is a bare record stream (the payload of one F5 block)\n"
    "Exit status: 0 a well-formed job, 1 malformed or not a job, 2 usage or input error.\n";

int Usage() {
  std::fprintf(stderr, "%s", kUsage);
  return 2;
}

}  // namespace

// Arguments may come in any order. --self-test and --help act as soon as they are seen, even after
// other arguments. A lone "-" counts as the path, because argv[i][1] is its terminating zero; any
// other dash word that is not an option, or a second path, is a usage error.
int main(int argc, char** argv) {
  unsigned options = 0;
  const char* path = nullptr;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--self-test") == 0) return SelfTest();
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("%s", kUsage);
      return 0;
    }
    if (std::strcmp(argv[i], "--data") == 0) {
      options |= ZJ_SHOW_DATA;
    } else if (std::strcmp(argv[i], "--records") == 0) {
      options |= ZJ_RECORDS_ONLY;
    } else if (path == nullptr && (argv[i][0] != '-' || argv[i][1] == 0)) {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr) return Usage();
  std::vector<unsigned char> bytes;
  if (!ReadAll(path, &bytes)) {
    std::fprintf(stderr, "zelmjob: cannot read %s\n", path);
    return 2;
  }
  std::string text;
  ZjResult result;
  // Without --records the whole-job checks also run: at least one block, no F4 left without its F0
  // and no page-begin left without its page-end. --records decodes a bare record stream without
  // them.
  if ((options & ZJ_RECORDS_ONLY) == 0) options |= ZJ_WHOLE_JOB;
  ZjDecode(bytes.data(), bytes.size(), options, &text, &result);
  // The text is written even on failure, because it ends with the "error at" line. A malformed job
  // exits 1; a read error has already returned 2.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return result.ok ? 0 : 1;
}
