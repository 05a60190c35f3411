// One JSON document: its top object and the source bytes that parsed names
// and texts refer into.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "json/ZdJsonBase.h"
#include "json/ZdJsonPool.h"
#include "json/ZdJsonSelfRefs.h"
#include "json/ZdJsonText.h"

class LogBase;
class _zdJsonObject;

class _zdJsonDoc : public _zdJsonBase {
public:
    // A document without top object and with an empty source; null when memory runs out.
    static _zdJsonDoc *createNew();
    ~_zdJsonDoc() override;

    _zdJsonObject *topObject() const { return m_top; }
    _zdJsonPool *pool() { return &m_pool; }
    _zdJsonSelfRefs &selfRefs() { return m_selfRefs; }
    const DataBuffer &source() const { return m_source; }

    // Deletes the tree, starts a new empty top object and clears the source.
    bool resetDoc();
    // The lenient parser: fresh document (target null) or into the target.
    bool parseJsonDoc(DataBuffer &bytes, bool takeOwnership, _zdJsonObject *target, LogBase &log);

    // The bytes of a span; false when it does not lie wholly inside the source.
    bool spanBytes(const _zdJsonSpan &span, const char *&bytes, uint32_t &n) const;
    bool appendSpan(const _zdJsonSpan &span, StringBuffer &out) const;
    bool decodeSpan(const _zdJsonSpan &span, StringBuffer &out) const;

private:
    _zdJsonDoc() : _zdJsonBase(kDocNode, nullptr) {}
    // Deletes the top object with its tree and starts a new empty one.
    bool replaceTopObject();

    // Destroyed after the tree, which the destructor deletes first.
    _zdJsonPool m_pool{this};
    _zdJsonSelfRefs m_selfRefs;
    _zdJsonObject *m_top = nullptr;
    DataBuffer m_source;
};
