// The process-wide trust anchors: the roots the application activated
// (TrustedRoots), the roots taken over from the system stores
// (SysTrustedRoots), and the switch that lets the system stores vouch for a
// root. Nothing is trusted implicitly: an empty cache trusts no one.
#pragma once

#include <atomic>

class DataBuffer;
class ExtPtrArray;
class LogBase;

class TrustedRoots {
public:
    virtual ~TrustedRoots() = default;

    static void checkInitialize();
    // True with the root's DER in der (and noExplicitRoots cleared) when dn is
    // an activated root; otherwise false with noExplicitRoots set, an empty
    // cache included. A null dn leaves both outputs alone.
    static bool lookupBySubjectDN(const char *dn, DataBuffer &der, bool &noExplicitRoots);
    // source holds UnparsedCert entries.
    static bool replaceAll(const ExtPtrArray &source, LogBase &log);
    // DataBuffers with the DER of every activated root, in search order.
    static bool copyAllDer(ExtPtrArray &out);
    static void shutdown();

    // Set when an activation named no certificate; never cleared.
    static std::atomic<bool> activatedEmpty;
    // Whether the system stores may vouch for a root (initially on).
    static std::atomic<bool> TrustSystemCaRoots;
};

class SysTrustedRoots {
public:
    virtual ~SysTrustedRoots() = default;

    static void checkInitialize();
    static bool lookupBySubjectDN(const char *dn, DataBuffer &der, LogBase &log);
    static bool replaceAll(const ExtPtrArray &source, LogBase &log);
    static void shutdown();
};
