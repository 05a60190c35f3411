/*
 * Loads one small document through ClsXml and through TreeNode::parseXmlSb, and checks the written
 * text of the first and the root tag of the second.
 */
#include <gtest/gtest.h>

#include "core/strings/XString.h"
#include "xml/ClsXml.h"

TEST(XmlSmoke, LoadAndGet)
{
    ClsXml *x = ClsXml::create();
    XString in("<a x='1'><b>t</b></a>"), out;
    ASSERT_TRUE(x->LoadXml(in));
    ASSERT_TRUE(x->GetXml(out));
    EXPECT_STREQ(out.getUtf8(), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<a x=\"1\">\r\n    <b>t</b>\r\n</a>\r\n");
    ClsBase::releaseIfValid(x);
}
#include "xml/TreeNode.h"
#include "xml/TreeInfo.h"
TEST(XmlSmoke, Parse)
{
    StringBuffer sb("<a x='1'><b>t</b></a>");
    bool opened = false;
    TreeNode *r = TreeNode::parseXmlSb(sb, nullptr, true, false, false, &opened);
    ASSERT_TRUE(r);
    EXPECT_TRUE(opened);
    EXPECT_STREQ(r->getTag(), "a");
    // Deleting the document frees the root with it, so r is not deleted itself.
    delete r->getDocument();
}
