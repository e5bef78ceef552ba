// Serialising a compile state into the model image, and relocating an image
// (freshly built or read from its cache file) so that its references become
// pointers. The record layouts are in mdl_image.h; docs/formats.md gives the
// image's byte layout and every decision taken on it.
//
// An image before relocation is exactly the cache file: the header at offset
// 0, then the rule area, the descriptor area and the tail area, every record
// starting at a multiple of 8 (strings and the records of odd length are
// padded with zeros).
#pragma once

#include "model/mdl_compile.h"

constexpr DWORD kMdlHeaderSize = sizeof(ModelImageHeader);  // 15,952

// ---------------------------------------------------------------------------
// Sizes, in bytes, of the three areas that follow the header; every string
// and record counted at its padded size. They are exactly what the writers
// below write for the same compile state.

ULONGLONG MdlRulesSize(const MdlCompileState* state);
ULONGLONG MdlDescriptorsSize(const MdlCompileState* state);
ULONGLONG MdlTailSize(const MdlCompileState* state);
// 15,952 + the three areas; 0 when the image would not fit 32 bits.
DWORD MdlImageSize(const MdlCompileState* state);

// Moves every descriptor with a non-zero variant/shared word to the front of
// the header's descriptor list, each one becoming the new head, so that they
// stand in the reverse of their file order before every base descriptor.
void MdlArrangeVariants(MdlCompileState* state);

// Serialises the compile state into a zero-filled block of `size` bytes
// (MdlImageSize) whose header total-size field is set. The writers free
// what they copy; the compile state itself is freed in every case. 1 when
// the image was written exactly to its size, 0 otherwise.
int MdlSerializeImage(ModelImage* image, DWORD size, MdlCompileState* state);

// Sizes, allocates (MdlAlloc) and serialises: the image before relocation,
// or null. The compile state is freed in every case.
ModelImage* MdlImageFromState(MdlCompileState* state);

// Relocates an image in place: validates every reference first (see
// docs/formats.md), then turns every plain and tagged offset it reaches into
// a pointer. The block must hold the header's total size in bytes. 1 when
// the image was relocated; 0 when it is refused, in which case it is left
// as it was. An image is relocated once.
int MdlRelocateImage(ModelImage* image);
