#include "os/io/StreamIo.h"

bool _zdStreamIo::writeData(const unsigned char *, uint32_t, uint32_t, _zdIoParams &, LogBase &) { return false; }

bool _zdStreamIo::readData(DataBuffer &, uint32_t, uint32_t, _zdIoParams &, LogBase &) { return false; }

void _zdStreamIo::closeStream(LogBase &) {}
