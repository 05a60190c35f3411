// The name/value pair lives with the text layer; this name is kept for the
// files that include it from here.
#pragma once

#include "text/StringPair.h"
