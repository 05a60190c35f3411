#include "platform/win32/PageTable.h"

#include "platform/codepages/Base64Codec.h"
#include "platform/codepages/StoredList.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace win32 {

namespace {

// The first record for a byte, a code or a unit wins, as in the library's tables.
void setOnce(std::vector<uint16_t> &map, uint32_t index, uint16_t value)
{
    if (map[index] == 0)
        map[index] = value;
}

// Reads a plain delta list ("x", then the base64 of "a"/"x" and "u").
std::unique_ptr<PageTable> buildTable(const char *stored)
{
    if (!stored || stored[0] != 'x')
        return nullptr;
    const size_t textLength = std::strlen(stored + 1);
    std::vector<unsigned char> list(base64codec::decodedBound(textLength));
    list.resize(base64codec::decode(stored + 1, textLength, list.data()));
    if (list.size() < 2 || list[1] != 'u')
        return nullptr;
    auto table = std::make_unique<PageTable>();
    table->identity = list[0] == 'a';
    table->toUnit.assign(0x10000, 0);
    table->toCode.assign(0x10000, 0);
    PageTable &t = *table;
    codepagedata::walkDeltaList(
        list.data() + 2, list.size() - 2,
        [&t](unsigned char byte, uint16_t unit) {
            setOnce(t.toCode, unit, byte);
            if (!(t.identity && byte < 0x80))
                setOnce(t.toUnit, byte, unit);
        },
        [&t](uint16_t code, uint16_t unit) {
            setOnce(t.toCode, unit, code);
            setOnce(t.toUnit, code, unit);
            t.lead[code >> 8] = true;
        });
    return table;
}

} // namespace

const PageTable *pageTableOf(UINT codePage)
{
    static std::mutex guard;
    static std::map<UINT, std::unique_ptr<PageTable>> tables;
    std::lock_guard<std::mutex> lock(guard);
    auto found = tables.find(codePage);
    if (found != tables.end())
        return found->second.get();
    const codepagedata::StoredPage *page = codepagedata::storedPageOf(static_cast<int32_t>(codePage));
    if (!page)
        return nullptr;
    try {
        std::unique_ptr<PageTable> table = buildTable(page->stored);
        const PageTable *result = table.get();
        if (result)
            tables.emplace(codePage, std::move(table));
        return result;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

} // namespace win32
