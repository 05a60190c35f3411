// An ordered list of name/value parameters that can be sorted by name (the
// request-signing code sorts a request's parameters before it signs them).
// No lock.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/containers/ZandrelQSorter.h"

class StringPair;

class _zdParamSet : public NonRefCountedObj, public ZandrelQSorter {
public:
    static constexpr int kSortAscending = 10;
    static constexpr int kSortDescending = 11;

    _zdParamSet();
    _zdParamSet(const _zdParamSet &) = delete;
    _zdParamSet &operator=(const _zdParamSet &) = delete;

    static _zdParamSet *createNew();

    // Appends (name, value); without allowDuplicates every parameter of the
    // name is removed first. False for a null name or when memory runs out.
    bool addParam(const char *name, const char *value, bool allowDuplicates);
    // Removes the first parameter of the name, or all of them; true unless the name is null.
    bool removeParam(const char *name, bool all);
    // -1 when absent or for null.
    int32_t indexOf(const char *name) const;
    // Appends the first value of the name (out is not emptied); false when there is none.
    bool getParam(const char *name, StringBuffer &out) const;
    bool getParamAt(int32_t index, StringBuffer &outName, StringBuffer &outValue) const;
    int32_t getNumParams() const { return m_params.getSize(); }
    void clearParams() { m_params.removeAllObjects(); }

    // Appends the parameters of a URL query string, percent-decoded; names
    // lower-cased on request; a piece starting with '=' is skipped.
    bool loadQueryString(const StringBuffer &query, bool lowerCaseNames);
    // Byte order of the names (unsigned, so "B" sorts before "a").
    void sortByName(bool ascending);
    int compare(int mode, const void *a, const void *b) override;

private:
    StringPair *pairAt(int32_t index) const;

    ExtPtrArray m_params;
};
