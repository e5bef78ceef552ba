// Reader of ZELM job streams: turns a job (or a bare record stream) into
// readable text, block by block and record by record, and reports the first
// place where the stream is malformed. It knows the format only, not the
// encoders, so it can check what they write.
#pragma once

#include <cstddef>
#include <string>

#define ZJ_SHOW_DATA 0x1     // every data byte in hex instead of a checksum
#define ZJ_RECORDS_ONLY 0x2  // the input is the payload of one 0xF5 block
// The input is a whole job (not a piece of one): it holds at least one block,
// and every page text block and page-begin record is closed by its end.
#define ZJ_WHOLE_JOB 0x4

struct ZjResult {
  int ok;              // 1: the whole input was read
  size_t errorOffset;  // where reading stopped (ok 0)
  char error[160];
  unsigned long blocks;
  unsigned long records;
  unsigned long pages;
};

// Appends the text to *text (which may be null). Returns result->ok.
int ZjDecode(const unsigned char* data, size_t size, unsigned options, std::string* text,
             ZjResult* result);

// The checksum the text shows for data (32-bit FNV-1a).
unsigned ZjChecksum(const unsigned char* data, size_t size);
