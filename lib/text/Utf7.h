// UTF-7 (RFC 2152, code page 65000) and its modified form of mailbox names
// (RFC 3501), to and from UTF-16 in the host's byte order.
#pragma once

class DataBuffer;

// Encoders never fail; a leading U+FEFF is skipped.
bool utf16ToUtf7(const DataBuffer &in, DataBuffer &out);
bool utf16ToModifiedUtf7(const DataBuffer &in, DataBuffer &out);
// Decoders append all they decode; false when the input broke a rule.
bool utf7ToUtf16(const DataBuffer &in, DataBuffer &out);
bool modifiedUtf7ToUtf16(const DataBuffer &in, DataBuffer &out);

void initUtf7Tables();
void initModifiedUtf7Tables();
