// What a request sends as its body: the bytes, a file streamed as the body,
// or a text converted to the charset first.
#pragma once

class DataBuffer;
class XString;

struct HttpBodySource {
    const DataBuffer *bytes;
    const char *localPath = nullptr;
    XString *text = nullptr;
    XString *charset = nullptr;
};
