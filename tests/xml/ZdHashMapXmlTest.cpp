#include "tests/xml/XmlTestSupport.h"

#include "core/containers/ClsHashtable.h"
#include "core/containers/ZdHashMap.h"
#include "core/log/LogBase.h"
#include "core/strings/ClsStringBuilder.h"

namespace {

TEST(ZdHashMapXml, RoundTripThroughToXml)
{
    _zdHashMap map;
    map.insertStr("a<b", "x&y");
    map.insertStr("plain", "caf\xC3\xA9");
    map.insertStr("empty", "");
    XString xml;
    LogNull quiet;
    ASSERT_TRUE(map.toXml(xml, quiet));
    _zdHashMap back;
    ASSERT_TRUE(back.addFromXml(xml, quiet));
    StringBuffer v;
    EXPECT_TRUE(back.lookupStr("a<b", v));
    EXPECT_STREQ(v.getString(), "x&y");
    EXPECT_TRUE(back.lookupStr("plain", v));
    EXPECT_STREQ(v.getString(), "caf\xC3\xA9");
    EXPECT_TRUE(back.containsKey("empty"));
}

TEST(ZdHashMapXml, NotXmlAddsNothingAndEntryWithoutChildren)
{
    LogNull quiet;
    _zdHashMap map;
    TempFile file(".xml");
    file.write("<hashtable><e><k>from</k><v>file</v></e></hashtable>");
    XString text("no markup"), path(file.path.c_str());
    EXPECT_TRUE(map.addFromXml(text, quiet));
    EXPECT_TRUE(map.addFromXml(path, quiet));
    EXPECT_FALSE(map.containsKey("from"));
    XString bare("<hashtable><e/><e><k>k</k><v>1</v></e><e><k>k</k><v>2</v></e></hashtable>");
    EXPECT_TRUE(map.addFromXml(bare, quiet));
    StringBuffer v;
    EXPECT_TRUE(map.lookupStr("", v));
    EXPECT_TRUE(map.lookupStr("k", v));
    EXPECT_STREQ(v.getString(), "2");
}

// The table's XML form read back through a builder: entries are added to
// what the table holds (a key already there takes the new value), and a text
// that is no XML adds nothing but still makes the map.
TEST(ClsHashtableXml, AddFromXmlSbReadsWhatToXmlSbWrote)
{
    ClsHashtable *from = ClsHashtable::createNewCls(), *to = ClsHashtable::createNewCls();
    ClsStringBuilder *sb = ClsStringBuilder::createNewCls();
    ASSERT_TRUE(from && to && sb);
    const struct {
        const char *key, *value;
    } entries[] = {{"a<b", "x&y"}, {"plain", "caf\xC3\xA9"}, {"shared", "new"}};
    for (const auto &e : entries) {
        XString k(e.key), v(e.value);
        ASSERT_TRUE(from->AddStr(k, v));
    }
    XString keep("keep"), one("1"), shared("shared"), old("old");
    ASSERT_TRUE(to->AddStr(keep, one));
    ASSERT_TRUE(to->AddStr(shared, old));
    ASSERT_TRUE(from->ToXmlSb(*sb));
    ASSERT_TRUE(to->AddFromXmlSb(*sb));
    XString logText;
    to->get_LastLogText(logText);
    EXPECT_NE(std::string(logText.getUtf8()).find("AddFromXmlSb"), std::string::npos);
    EXPECT_NE(std::string(logText.getUtf8()).find("DllDate"), std::string::npos);
    for (const auto &e : entries) {
        XString k(e.key), out;
        EXPECT_TRUE(to->LookupStr(k, out)) << e.key;
        EXPECT_STREQ(out.getUtf8(), e.value) << e.key;
    }
    XString out;
    EXPECT_TRUE(to->LookupStr(keep, out));
    EXPECT_STREQ(out.getUtf8(), "1");

    ClsHashtable *fresh = ClsHashtable::createNewCls();
    sb->text().clear();
    sb->text().appendUtf8("no markup");
    EXPECT_TRUE(fresh->AddFromXmlSb(*sb));
    EXPECT_GT(fresh->bucketCount(), 0u);
    EXPECT_FALSE(fresh->Contains(keep));
    for (ClsBase *o : {static_cast<ClsBase *>(from), static_cast<ClsBase *>(to), static_cast<ClsBase *>(sb),
                       static_cast<ClsBase *>(fresh)})
        ClsBase::releaseIfValid(o);
}

TEST(ClsXmlStale, RecoversOnRroot)
{
    XmlHandle x;
    XString doc("<r><c/></r>");
    ASSERT_TRUE(x->LoadXml(doc));
    XmlHandle c(x->GetChild(0));
    c->RemoveFromTree();
    TreeNode *node = c->treeNode();
    TreeInfo *oldDoc = node->getDocument();
    // Plays an element destroyed under its handle: its magic byte (the last
    // field) no longer says alive.
    auto *bytes = reinterpret_cast<unsigned char *>(node);
    size_t at = sizeof(TreeNode);
    while (node->isValid() && --at > sizeof(void *))
        if (bytes[at] == TreeNode::kAlive) {
            bytes[at] = TreeNode::kDead;
            if (node->isValid())
                bytes[at] = TreeNode::kAlive;
        }
    ASSERT_FALSE(node->isValid());
    XString out, logText;
    EXPECT_FALSE(c->GetXml(out));
    c->get_LastLogText(logText);
    EXPECT_NE(std::string(logText.getUtf8()).find("m_tree is invalid."), std::string::npos);
    EXPECT_TRUE(c->tagEquals("rroot"));
    EXPECT_TRUE(c->GetXml(out));
    bytes[at] = TreeNode::kAlive;
    delete oldDoc;
}

} // namespace
