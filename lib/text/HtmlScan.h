// Byte scanning shared by the HTML routines: ASCII case-insensitive search
// and the walk over meta tags.
#pragma once

#include <cstddef>
#include <string>

#include "core/strings/StringBuffer.h"
#include "text/HtmlHelp.h"

namespace htmlscan {

// Position of needle in text at or after from, ignoring ASCII case; npos when absent.
size_t findNoCase(const std::string &text, const char *needle, size_t from = 0);
bool equalsNoCase(const std::string &a, const char *b);
// From from up to the next '>' outside quotes; when the text ends first, up to
// the first '>' ignoring quotes, or to the end. Returns the end position.
size_t toUnquotedClose(const std::string &text, size_t from);
std::string trimmed(const std::string &s);

// Calls fn(normalisedTag) for each "<meta" tag in order until fn returns true.
template <typename Fn>
void forEachMeta(const std::string &text, Fn fn)
{
    size_t pos = 0;
    while ((pos = findNoCase(text, "<meta", pos)) != std::string::npos) {
        const size_t end = toUnquotedClose(text, pos);
        std::string tag = text.substr(pos, end - pos) + ">";
        StringBuffer clean;
        _zdHtmlHelp::cleanTag(tag.c_str(), clean, nullptr);
        if (fn(std::string(clean.getString(), clean.getSize())))
            return;
        if (end >= text.size())
            return;
        pos = end;
    }
}


} // namespace htmlscan
