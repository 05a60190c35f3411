// The comparator handed to the library's quicksort.
#pragma once

class ZandrelQSorter {
public:
    // a and b point at array slots. The default treats each slot as holding a
    // StringBuffer pointer: mode 1 sorts ascending by bytes, mode 2 descending;
    // other modes, null slots and null buffers compare equal.
    virtual int compare(int mode, const void *a, const void *b);
    virtual ~ZandrelQSorter() = default;
};
