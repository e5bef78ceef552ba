// Integer angles and trigonometry for rotated text.
#pragma once

#include "zwin/types.h"

#define GR_TANGENT_ENTRIES 450
#define GR_SINE_ENTRIES 91

extern const SHORT kGrTangentTable[GR_TANGENT_ENTRIES];  // tan(i/10 deg) * 32767
extern const SHORT kGrSineTable[GR_SINE_ENTRIES];        // sin(i deg) * 16384

// Direction of (x, y) in whole degrees, -180..180.
SHORT GrVectorAngle(LONG x, LONG y);
// sin and cos of whole degrees, times 16384.
LONG GrSin(LONG degrees);
LONG GrCos(LONG degrees);
// value * factor in single precision, truncated toward zero.
LONG GrScaleFloat(FLOAT value, LONG factor);
