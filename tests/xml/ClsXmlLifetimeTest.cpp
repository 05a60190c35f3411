/*
 * Checks how long documents live and who keeps them alive. Handles share a document and are
 * counted on it, so it stands while at least one handle does, even if that handle is on a child.
 * Cutting an element out gives its subtree a document of its own and moves the handles inside it
 * along. The last test runs calls on two handles from two threads in opposite order.
 */
#include "tests/xml/XmlTestSupport.h"

#include <thread>

namespace {

TEST(ClsXmlLifetime, NewHandleIsUnnamed)
{
    XmlHandle x;
    EXPECT_EQ(xmlOf(*x), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<unnamed />\r\n");
    x->put_IncludeDeclaration(false);
    EXPECT_EQ(xmlOf(*x), "<unnamed />\r\n");
}

TEST(ClsXmlLifetime, FailedLoadKeepsTree)
{
    XmlHandle x;
    XString doc("<a><b/></a>"), notXml("plain words"), empty("");
    ASSERT_TRUE(x->LoadXml(doc));
    const std::string before = xmlOf(*x);
    // Neither plain words nor empty text may touch the tree that was loaded before.
    EXPECT_FALSE(x->LoadXml(notXml));
    EXPECT_FALSE(x->LoadXml(empty));
    EXPECT_EQ(xmlOf(*x), before);
}

TEST(ClsXmlLifetime, TextIsNeverReadAsPath)
{
    TempFile file(".xml");
    file.write("<secret>x</secret>");
    XmlHandle x;
    XString path(file.path.c_str());
    // The path is parsed as XML text and fails; the file is read just by LoadXmlFile.
    EXPECT_FALSE(x->LoadXml(path));
    EXPECT_EQ(xmlOf(*x).find("secret"), std::string::npos);
    EXPECT_TRUE(x->LoadXmlFile(path));
    EXPECT_NE(xmlOf(*x).find("<secret>x</secret>"), std::string::npos);
}

TEST(ClsXmlLifetime, DocumentLivesWhileAnyHandleStands)
{
    XmlHandle a;
    XString doc("<r><c1/><c2/></r>"), other("<o/>");
    ASSERT_TRUE(a->LoadXml(doc));
    XmlHandle c(a->GetChild(1));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->treeNode()->getDocHandleCount(), 2);
    // Loading again moves this handle to a new document and gives up its share in the old one.
    EXPECT_TRUE(a->LoadXml(other));
    // The old document now hangs on c alone.
    EXPECT_EQ(c->treeNode()->getDocHandleCount(), 1);
    EXPECT_TRUE(c->handleCountsConsistent());
    XString tag;
    // No handle stands on the parent, yet it must still be reachable, because c keeps the whole
    // document.
    EXPECT_TRUE(c->GetParent2());
    EXPECT_TRUE(c->getTag(tag));
    EXPECT_STREQ(tag.getUtf8(), "r");
    EXPECT_TRUE(a->Clear());
    EXPECT_EQ(xmlOf(*a), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<unnamed />\r\n");
}

TEST(ClsXmlLifetime, CopyStandsOnSameElement)
{
    XmlHandle a;
    XString doc("<r><c/></r>");
    ASSERT_TRUE(a->LoadXml(doc));
    ASSERT_TRUE(a->FirstChild2());
    XmlHandle copy(new ClsXml(*a));
    EXPECT_EQ(copy->treeNode(), a->treeNode());
    EXPECT_EQ(a->treeNode()->getDocHandleCount(), 2);
    EXPECT_TRUE(copy->get_IncludeDeclaration());
}

TEST(ClsXmlLifetime, SerialsCount)
{
    // Nothing may create a document between this peek and the two handles below, or the expected
    // numbers shift.
    const int32_t next = TreeInfo::peekNextSerial();
    XmlHandle a, b;
    EXPECT_EQ(a->treeNode()->getDocSerial(), next);
    EXPECT_EQ(b->treeNode()->getDocSerial(), next + 1);
}

TEST(ClsXmlLifetime, DetachedHandleFailsCleanly)
{
    XmlHandle a, b;
    // The tree passes to b and leaves a without one. Later calls on a must fail with a log entry.
    ASSERT_TRUE(b->takeTree(*a));
    XString out;
    EXPECT_FALSE(a->GetXml(out));
    XString text;
    a->get_LastLogText(text);
    EXPECT_NE(std::string(text.getUtf8()).find("m_tree is null."), std::string::npos);
    EXPECT_FALSE(a->FirstChild2());
}

TEST(ClsXmlLifetime, RemovedSubtreeLivesOnForItsHandles)
{
    XmlHandle a;
    XString doc("<r><c><g/></c><d/></r>"), c("c");
    ASSERT_TRUE(a->LoadXml(doc));
    XmlHandle child(a->GetChild(0));
    XmlHandle grand(child->GetChild(0));
    // With this handle gone, the one on g is the single handle left inside the subtree about to be
    // cut.
    ClsBase::releaseIfValid(child.p);
    child.p = nullptr;
    a->RemoveChild(c);
    EXPECT_EQ(a->getNumChildren(), 1);
    // The grandchild's handle keeps the cut subtree as a document of its own.
    EXPECT_TRUE(grand->GetParent2());
    EXPECT_EQ(xmlOf(*grand), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<c>\r\n    <g />\r\n</c>\r\n");
    EXPECT_TRUE(grand->handleCountsConsistent());
    EXPECT_TRUE(a->handleCountsConsistent());
}

TEST(ClsXmlLifetime, CuttingOutOwnElementFreesTheRest)
{
    XString doc("<r><c><g/></c><d/></r>"), own("|..|c"), none(""), tagPath("|..|d");
    {
        XmlHandle root;
        ASSERT_TRUE(root->LoadXml(doc));
        XmlHandle c(root->GetChild(0));
        // Now c alone keeps the document. Removing its element leaves the old root without a
        // handle, while c must go on as the root of its own document.
        ClsBase::releaseIfValid(root.p);
        root.p = nullptr;
        // The path climbs to the parent and removes this handle's own element.
        c->RemoveChild(own);
        EXPECT_TRUE(c->tagEquals("c"));
        EXPECT_FALSE(c->GetParent2());
        EXPECT_TRUE(c->handleCountsConsistent());
    }
    XmlHandle root;
    ASSERT_TRUE(root->LoadXml(doc));
    XmlHandle d(root->GetChild(1));
    ClsBase::releaseIfValid(root.p);
    root.p = nullptr;
    XmlHandle extracted(d->ExtractChildByName(tagPath, none, none));
    ASSERT_TRUE(extracted);
    EXPECT_EQ(extracted->treeNode(), d->treeNode());
    // The extracted handle and d stand on the same element, so both count on its new document.
    EXPECT_EQ(d->treeNode()->getDocHandleCount(), 2);
}

TEST(ClsXmlLifetime, OppositeTwoHandleCallsDoNotDeadlock)
{
    XmlHandle a, b;
    XString d1("<r><x>1</x></r>"), d2("<s><y>2</y></s>");
    ASSERT_TRUE(a->LoadXml(d1));
    ASSERT_TRUE(b->LoadXml(d2));
    XmlHandle ac(a->GetChild(0)), bc(b->GetChild(0));
    // The threads get the same pair in opposite order, so locks taken simply in argument order
    // could block each other and hang the test. The handles outlive the threads because both are
    // joined first.
    auto run = [](ClsXml *p, ClsXml *q) {
        for (int i = 0; i < 2000; ++i) {
            p->SwapNode(*q);
            p->SwapTree(*q);
            p->Copy(*q);
        }
    };
    std::thread t1(run, ac.p, bc.p), t2(run, bc.p, ac.p);
    t1.join();
    t2.join();
    EXPECT_TRUE(a->handleCountsConsistent());
    EXPECT_TRUE(b->handleCountsConsistent());
}

} // namespace
