#include "app/FileList.h"

#include "app/ResponseTokenizer.h"

namespace {

bool answerFits(std::string_view answer) { return answer.size() <= kMaxAnswerBytes; }

} // namespace

void FileList::Clear()
{
    for (CStringArray *array : {&wdcode, &ctcode, &filetype, &filetypesub, &filepath, &filemaxver, &verdiff})
        array->RemoveAll();
}

bool ReadFileListAnswer(std::string_view answer, FileList &list)
{
    list.Clear();
    if (!answerFits(answer))
        return false;
    struct Member {
        const char *name;
        CStringArray *values;
    };
    const Member members[] = {
        {"wdcode", &list.wdcode},         {"ctcode", &list.ctcode},         {"filetype", &list.filetype},
        {"filetypesub", &list.filetypesub}, {"filepath", &list.filepath}, {"filemaxver", &list.filemaxver},
        {"verdiff", &list.verdiff},
    };
    for (const Member &member : members)
        ExtractAnswerMember(answer, "FileList", member.name, *member.values);
    for (const Member &member : members)
        if (member.values->GetSize() != list.wdcode.GetSize()) {
            list.Clear();
            return false;
        }
    return true;
}

bool ReadCountryListAnswer(std::string_view answer, CStringArray &names, CStringArray &codes)
{
    if (!answerFits(answer))
        return false;
    CStringArray newNames, newCodes;
    ExtractAnswerMember(answer, "countryList", "name", newNames);
    ExtractAnswerMember(answer, "countryList", "code", newCodes);
    if (newNames.GetSize() != newCodes.GetSize())
        return false;
    names.Append(newNames);
    codes.Append(newCodes);
    return true;
}

bool ReadVersionDiffAnswer(std::string_view answer, CStringArray &texts)
{
    if (!answerFits(answer))
        return false;
    ExtractAnswerMember(answer, "FileList", "verdiff", texts);
    for (int i = texts.GetUpperBound(); i >= 0; --i)
        if (texts[i] == L" ")
            texts.RemoveAt(i);
    return true;
}
