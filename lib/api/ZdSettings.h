// The library's process-wide entry points: building the shared state on one
// thread before several threads use the library, freeing it all at the end,
// the heap check and the process's code pages. All static; no data.
#pragma once

class ZdSettings {
public:
    ZdSettings() = default;
    virtual ~ZdSettings() = default;

    // Builds on the calling thread what the library otherwise makes on first use.
    static void initializeMultithreaded();
    // Frees the process-wide state; for the end of the process's use of the
    // library, when no object is in use and no call runs.
    static void cleanupMemory();
    // No heap enumeration here: always true.
    static bool checkHeap();
    static int getAnsiCodePage();
    static int getOemCodePage();
    // Make cp the process's code page for every later conversion (0 puts
    // back the environment's or the default); return cp.
    static int setAnsiCodePage(int cp);
    static int setOemCodePage(int cp);
};
