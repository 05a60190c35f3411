// The interface of objects that receive strings one at a time.
#pragma once

class StringConsumer {
public:
    virtual ~StringConsumer() = default;
    virtual void consumeString(const char *) {}
};
