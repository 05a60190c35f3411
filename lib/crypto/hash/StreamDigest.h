// The read loop every digest of a data source shares.
#pragma once

#include <cstdint>
#include <functional>

#include "crypto/CoreTypes.h"

namespace zandrel::crypto {

// Reads src to its end in 20,000-byte chunks; each chunk is appended to copy
// (when given), passed to absorb, and reported to the monitor. False when the
// chunk buffer cannot be had, a read fails (the source logs why) or the
// monitor asks to stop (abortText is logged).
bool digestSourceChunks(DataSource &src, ProgressMonitor *pm, LogBase &log, DataBuffer *copy, const char *abortText,
                        const std::function<void(const unsigned char *, uint32_t)> &absorb);

} // namespace zandrel::crypto
