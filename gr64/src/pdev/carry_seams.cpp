// The job fields and device mode that a reset inside a job carries to the
// new device.
#include "pdev/pdev_ops.h"

int GrCarryJobFields(GrPdev*, GrPdev*) {
  // seam: job settings across a reset carry the job fields
  return 1;
}

int GrCarryDevmode(GrPdev*, GrPdev*) {
  // seam: job settings across a reset carry the device mode
  return 0;
}
