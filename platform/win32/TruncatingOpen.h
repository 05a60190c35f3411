#pragma once
// Opening a file that is to start empty. Some FUSE file systems (fusefat) lose
// a non-empty file's clusters, and corrupt both FATs, when it is truncated as
// it is opened (O_TRUNC) and then written through that descriptor; a truncation
// by path first, then a plain open, gives the same result everywhere. Every
// truncating open of the stand-ins goes this way.
#include <string>

namespace win32 {

enum class WhenMissing { Create, Fail };

// Empties the file at the POSIX path and opens it with the open(2) flags
// (O_TRUNC is dropped); a missing file is created (flags gain O_CREAT) or,
// with WhenMissing::Fail, the call fails. The descriptor, or -1 with errno set.
int openEmptied(const std::string &posixPath, int flags, WhenMissing whenMissing);

} // namespace win32
