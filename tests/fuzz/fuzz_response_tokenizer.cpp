// Reads hostile update-server answers the way the dialog does: both comma
// passes, narrow and wide, then the members of the arrays it asks for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/ResponseTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view answer(reinterpret_cast<const char *>(data), size);
    CStringArray out;
    ExtractAnswerMember(answer, "FileList", "verdiff", out);
    ExtractAnswerMember(answer, "countryList", "name", out);
    // The first line names the array and member to pull out of the rest.
    const size_t line = answer.find('\n');
    const size_t colon = answer.substr(0, line).find(':');
    if (line != std::string_view::npos && colon != std::string_view::npos)
        ExtractAnswerMember(answer.substr(line + 1), answer.substr(0, colon), answer.substr(colon + 1, line - colon - 1),
                            out);
    std::u16string wide(answer.begin(), answer.end());
    InsertQuoteCommasW(InsertArrayCommasW(wide));
    return 0;
}
