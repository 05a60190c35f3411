#pragma once
// The resources of LinkscoutManager: dialog templates 102 (main) and 100 (about
// box), the string table and icon 128.
#include "platform/mfc/Resources.h"

const AfxResourceTable &LinkscoutResources();
