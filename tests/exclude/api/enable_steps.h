// Where each step of ZELMDrvEnable starts, in the stand-in's allocations.
#pragma once

#include <functional>
#include <vector>

namespace exc_api_test {

// Runs `enable` (one ZELMDrvEnable call) and answers the allocation counts
// at which its steps start and end, sorted, each once: failing allocations
// from each of them on fails the enable in each of its steps.
std::vector<unsigned long> RecordEnableSteps(const std::function<void()>& enable);

}  // namespace exc_api_test
