// Fires the six basic progress events at a sink, collecting the abort answers
// of the two that ask (each starts true, so a sink that says nothing shows).
#pragma once

#include <vector>

#include "core/progress/ProgressEvent.h"

inline void fireBasicEvents(ProgressEvent &sink, std::vector<bool> &answers)
{
    bool a = true;
    sink.PercentDone(40, &a);
    answers.push_back(a);
    a = true;
    sink.pollAbort(&a);
    answers.push_back(a);
    sink.reportInfo("k", "v");
    sink.reportText("t");
    sink.reportData(reinterpret_cast<const unsigned char *>("abc"), 3);
}
