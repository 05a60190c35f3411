// Forward declarations of the kernel and OS-services types the digest and
// cipher classes take by reference.
#pragma once

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class DataBuffer;
class XString;
class LogBase;
class DataSource;
class ProgressMonitor;
class _zdOutput;
class _zdBufferSet;
class Oid;
