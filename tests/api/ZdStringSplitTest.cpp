#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/ZdString.h"
#include "api/ZdStringArray.h"

namespace {

std::vector<std::string> entries(ZdStringArray *a)
{
    std::vector<std::string> out;
    for (int i = 0; a && i < a->get_Count(); ++i)
        out.emplace_back(a->strAt(i));
    return out;
}

} // namespace

TEST(ZdStringSplit, EachFormCutsTheUtf8Text)
{
    const struct {
        const char *text;
        std::function<ZdStringArray *(ZdString &)> cut;
        std::vector<std::string> want;
    } cases[] = {
        {"a,,b", [](ZdString &s) { return s.split(',', false, false, false); }, {"a", "b"}},
        {"a,,b", [](ZdString &s) { return s.split(',', false, false, true); }, {"a", "", "b"}},
        {"\"x,y\",z\\,w", [](ZdString &s) { return s.split(',', true, true, false); }, {"\"x,y\"", "z\\,w"}},
        {"\"x,y\",z", [](ZdString &s) { return s.split(',', false, false, false); }, {"\"x", "y\"", "z"}},
        {"a;b|c", [](ZdString &s) { return s.split2(";|", false, false, false); }, {"a", "b", "c"}},
        {"a;b|c", [](ZdString &s) { return s.split2W(L";|", false, false, false); }, {"a", "b", "c"}},
        {" one\t\"two three\"\r\nfour ", [](ZdString &s) { return s.splitAtWS(); }, {"one", "\"two three\"", "four"}},
        {"f(a, b);", [](ZdString &s) { return s.tokenize("(),;"); }, {"f", "(", "a", ",", "b", ")", ";"}},
        {"f(a)", [](ZdString &s) { return s.tokenizeW(L"()"); }, {"f", "(", "a", ")"}},
        {"x=\"a b\" y", [](ZdString &s) { return s.tokenize("="); }, {"x", "=", "\"a b\"", "y"}},
        {"", [](ZdString &s) { return s.split(',', false, false, true); }, {}},
        {"dup,dup", [](ZdString &s) { return s.split(',', false, false, false); }, {"dup", "dup"}},
    };
    for (const auto &c : cases) {
        ZdString s(c.text, true);
        std::unique_ptr<ZdStringArray> parts(c.cut(s));
        ASSERT_TRUE(parts) << c.text;
        EXPECT_FALSE(parts->get_Unique());
        EXPECT_EQ(entries(parts.get()), c.want) << c.text;
    }
}

TEST(ZdStringSplit, PartsKeepTheirUtf8Characters)
{
    ZdString s("Gr\xC3\xBC\xC3\x9F" "e|\xED\x95\x9C", true);
    std::unique_ptr<ZdStringArray> parts(s.split('|', false, false, false));
    ASSERT_TRUE(parts);
    parts->put_Utf8(true);
    EXPECT_STREQ(parts->strAt(0), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_STREQ(parts->strAt(1), "\xED\x95\x9C");
}
