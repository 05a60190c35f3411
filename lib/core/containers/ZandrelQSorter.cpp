#include "core/containers/ZandrelQSorter.h"

#include "core/strings/CStrings.h"
#include "core/strings/StringBuffer.h"

int ZandrelQSorter::compare(int mode, const void *a, const void *b)
{
    if (mode != 1 && mode != 2)
        return 0;
    if (!a || !b)
        return 0;
    const StringBuffer *sa = *static_cast<const StringBuffer *const *>(a);
    const StringBuffer *sb = *static_cast<const StringBuffer *const *>(b);
    if (!sa || !sb)
        return 0;
    int order = compareStrings(sa->getString(), sb->getString());
    return mode == 1 ? order : -order;
}
