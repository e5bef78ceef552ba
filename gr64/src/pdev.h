// GrPdev, the physical device of the graphics library: one per printer DC.
// Only the fields the page stream and the record encoders read are here yet;
// the rest join at their places in the order of the record.
#pragma once

#include "records/draw_records.h"
#include "stream/pool.h"
#include "stream/stream.h"
#include "zwin/types.h"

#define GR_PDEV_SIGNATURE 0x19651013u

// flags
#define GR_PDEV_DOC_OPEN 0x4u
#define GR_PDEV_WRITE_FAILED 0x8u
#define GR_PDEV_PAGE_OPEN 0x8000u
#define GR_PDEV_RESET_IN_JOB 0x100000u

struct GrPdev {
  DWORD signature;
  GrPool* pool;
  HANDLE printer;
  DWORD flags;
  DWORD pageNumber;           // pages started in the document
  WORD rasterMode;            // non-zero: bands go out as image records
  WORD firstPageSuppressed;   // page 1's command blocks are dropped
  DWORD machineTypeColor;     // non-zero for a colour printer
  DWORD color;                // 1 monochrome, 2 colour
  GrScratchBrush scratchBrush;
  GrStream stream;
  DWORD printMethod;
  DWORD apiUse;
  DWORD devmodeBlock;         // the job carries a device-mode block
  DWORD printMethod7;         // printMethod is 7
  DWORD signatureEnd;
};
