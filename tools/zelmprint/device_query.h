// zelmprint query: the silent device query of the sample printer against
// the bidi stand-in its driver package carries.
#pragma once

#include <string>

// Asks the device of the installed sample printer in the machine root and
// writes what it left into report: the device items that are not 0, the
// flags in printer data and the device mode, and the printer's section of
// the device cache. 1 when the query succeeded; 0 with message otherwise.
int ZpQuery(const std::string& root, std::string* report, std::string* message);
