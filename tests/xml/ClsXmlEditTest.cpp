/*
 * Exercises changes and queries on an XML tree through handles that stand on one element. A
 * typical test loads a short document, calls one group of methods, and compares a one-line dump of
 * the whole tree, so unwanted side effects show up as well. Methods whose name ends in 2 move the
 * handle itself, while their counterparts return a new handle that the test must release. Where
 * elements move within or between documents, the tests also check that the handle counts still
 * agree with the handles that exist.
 */
#include "tests/xml/XmlTestSupport.h"

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/containers/ExtPtrArrayRc.h"
#include "core/log/LogBase.h"

namespace {

// The dump writes a tag, then attributes in square brackets, content in braces and children in
// parentheses. Empty braces mean content that was set to nothing, as opposed to an element that
// has had none.
std::string treeOf(ClsXml &x) { return dumpTree(x.treeNode()); }

// Shared fixture with one handle; the aliases below give the same fixture several suite names. A
// failed assertion inside load leaves load but not the test that called it, so the later checks
// still run.
struct Loaded : testing::Test {
    void load(const char *text)
    {
        XString doc(text);
        ASSERT_TRUE(x->LoadXml(doc));
    }
    XmlHandle x;
};

using ClsXmlAttributes = Loaded;

TEST_F(ClsXmlAttributes, AppendReplaceAndOrder)
{
    load("<e a='1' b='2' c='3'/>");
    XString b("b"), v("9"), first("1st"), spaced(" my attr "), sa(" a"), a("a");
    // An update removes the old attribute and appends the new one, so b moves behind c.
    EXPECT_TRUE(x->UpdateAttribute(b, v));
    EXPECT_EQ(treeOf(*x), "e[a=1,c=3,b=9]");
    // Names are repaired on the way in: a leading digit gets an A in front, and blanks are
    // dropped. Adding does not look for an existing name, which is why a ends up there twice.
    EXPECT_TRUE(x->AddAttribute(first, v));
    EXPECT_TRUE(x->AddAttribute(spaced, v));
    EXPECT_TRUE(x->AddAttribute(a, v));
    EXPECT_EQ(treeOf(*x), "e[a=1,c=3,b=9,A1st=9,myattr=9,a=9]");
    // Both attributes called a are replaced by a single one at the end.
    EXPECT_TRUE(x->UpdateAttribute(a, v));
    EXPECT_EQ(treeOf(*x), "e[c=3,b=9,A1st=9,myattr=9,a=9]");
    EXPECT_TRUE(x->UpdateAttribute(sa, v));
    EXPECT_TRUE(x->HasAttribute(sa));
    // Attribute names are compared with case, so A does not find a.
    XString upper("A");
    EXPECT_FALSE(x->HasAttribute(upper));
}

// The count of 150 makes sure that an update clears a long run of duplicates and not just the
// first few.
TEST_F(ClsXmlAttributes, ManyDuplicatesAllReplaced)
{
    std::string text = "<e";
    for (int i = 0; i < 150; ++i)
        text += " d='" + std::to_string(i) + "'";
    load((text + "/>").c_str());
    XString d("d"), v("new"), spacedD(" d ");
    EXPECT_TRUE(x->UpdateAttribute(d, v));
    EXPECT_EQ(treeOf(*x), "e[d=new]");
    // Removal ignores blanks around the name, so this takes out d.
    EXPECT_TRUE(x->RemoveAttribute(spacedD));
    EXPECT_EQ(treeOf(*x), "e");
}

TEST_F(ClsXmlAttributes, AddToAttribute)
{
    load("<e n='x' m='1'/>");
    XString n("n"), k("k");
    // A missing attribute starts from 0: k becomes 3 and then 6. The x in n is not a number and
    // also counts as 0, which gives 3. The changed attribute goes to the end, so n lands behind k.
    EXPECT_TRUE(x->AddToAttribute(k, 3));
    EXPECT_TRUE(x->AddToAttribute(k, 3));
    EXPECT_TRUE(x->AddToAttribute(n, 3));
    EXPECT_EQ(treeOf(*x), "e[m=1,k=6,n=3]");
    EXPECT_EQ(x->GetAttrValueInt(k), 6);
    XString missing("zz");
    EXPECT_EQ(x->GetAttrValueInt(missing), 0);
    // An index past the end must clear the buffer and not leave the earlier text in it.
    StringBuffer out("stale");
    EXPECT_FALSE(x->getAttributeNameAt(5, out));
    EXPECT_TRUE(out.isEmpty());
}

using ClsXmlEditing = Loaded;

TEST_F(ClsXmlEditing, NewChildBeforeAndAfter)
{
    load("<r><c1/><c2/></r>");
    XString myTag(" my tag "), x1("x"), ab("a|b"), t("t"), empty("");
    // Blanks around the tag are cut off and the one inside becomes an underscore.
    XmlHandle h1(x->NewChildBefore(0, myTag, x1));
    // Index 5 is past the two or three children, so this appends, and the bar is read as a path
    // that creates a with b inside. At index 1 below the same text is a plain tag, and the bar is
    // dropped to give ab.
    XmlHandle h2(x->NewChildBefore(5, ab, x1));
    XmlHandle h3(x->NewChildBefore(1, ab, x1));
    // Index -1 acts like 0, so t comes after the first child and not before it.
    XmlHandle h4(x->NewChildAfter(-1, t, empty));
    EXPECT_EQ(treeOf(*x), "r(my_tag{x} t{} ab{x} c1 c2 a{}(b{x}))");
}

TEST_F(ClsXmlEditing, RemoveChildForms)
{
    load("<r><item/><p:item/><a><b/><b/><c/></a><a><b/></a><z>k</z></r>");
    XString item("item"), any("*:item"), ab("a|b"), k("k");
    // A plain tag matches just the element without a prefix; p:item stays until the *:item form
    // removes it.
    x->RemoveChild(item);
    EXPECT_EQ(treeOf(*x), "r(p:item a(b b c) a(b) z{k})");
    x->RemoveChild(any);
    // The path follows the first a and removes both b elements there. The b in the second a is
    // untouched.
    x->RemoveChild(ab);
    EXPECT_EQ(treeOf(*x), "r(a(c) a(b) z{k})");
    x->RemoveChildWithContent(k);
    // An index past the end changes nothing. The next call removes the second a, since z is
    // already gone.
    x->RemoveChildByIndex(7);
    x->RemoveChildByIndex(1);
    EXPECT_EQ(treeOf(*x), "r(a(c))");
    x->RemoveAllChildren();
    EXPECT_EQ(treeOf(*x), "r");
}

TEST_F(ClsXmlEditing, ContentArithmeticAndTypedValues)
{
    load("<r>abc</r>");
    // Content that is not a number counts as 0, so abc plus 5 gives 5.
    EXPECT_TRUE(x->AddToContent(5));
    EXPECT_EQ(treeOf(*x), "r{5}");
    XString count("count"), empty("");
    // The first call creates count with 1 and the second raises it to 2.
    EXPECT_TRUE(x->AddToChildContent(count, 1));
    EXPECT_TRUE(x->AddToChildContent(count, 1));
    EXPECT_TRUE(x->AppendToContent(empty));
    EXPECT_TRUE(x->newChildBool("f", false));
    DataBuffer bytes;
    bytes.append("\x01\x02\x03", 3);
    EXPECT_TRUE(x->newChildBase64("b", bytes));
    bool flag = true;
    EXPECT_TRUE(x->getChildBool("f", flag));
    EXPECT_FALSE(flag);
    int32_t n = -1;
    // A missing child still reports success, and the value is set to 0, not left at -1.
    EXPECT_TRUE(x->getChildInt("missing", n));
    EXPECT_EQ(n, 0);
    DataBuffer back;
    EXPECT_TRUE(x->getChildBase64Decoded("b", back));
    EXPECT_TRUE(back.equalsBytes(bytes.getData(), 3));
    StringBuffer secret;
    // The content moves out: the buffer receives 2 and the element stays behind empty. A second
    // transfer therefore succeeds and replaces the buffer with nothing.
    EXPECT_TRUE(x->transferChildContent("count", secret));
    EXPECT_STREQ(secret.getString(), "2");
    EXPECT_TRUE(x->transferChildContent("count", secret));
    EXPECT_TRUE(secret.isEmpty());
    EXPECT_EQ(treeOf(*x), "r{5}(count{} f{false} b{AQID})");
}

TEST_F(ClsXmlEditing, FindOrAddNewChild)
{
    load("<r/>");
    XString ab("a|b"), spaced("x y");
    // A path creates its missing steps on the first call, and the second call finds the same
    // element.
    XmlHandle first(x->FindOrAddNewChild(ab));
    XmlHandle again(x->FindOrAddNewChild(ab));
    EXPECT_EQ(first->treeNode(), again->treeNode());
    // The tag is stored as x_y, so searching for the text with a blank does not find it, and the
    // second call adds another element.
    XmlHandle s1(x->FindOrAddNewChild(spaced));
    XmlHandle s2(x->FindOrAddNewChild(spaced));
    EXPECT_EQ(treeOf(*x), "r(a{}(b{}) x_y{} x_y{})");
}

using ClsXmlMoves = Loaded;

TEST_F(ClsXmlMoves, SwapNodeAndTree)
{
    load("<r><a k='1'>A<a1/></a><b>B<b1/></b></r>");
    XmlHandle a(x->GetChild(0)), b(x->GetChild(1));
    // SwapNode exchanges tag, attributes and content but leaves the children in place: a1 is now
    // below b. SwapTree below exchanges the elements together with their children.
    EXPECT_TRUE(a->SwapNode(*b));
    EXPECT_EQ(treeOf(*x), "r(b{B}(a1) a[k=1]{A}(b1))");
    EXPECT_TRUE(a->SwapTree(*b));
    EXPECT_EQ(treeOf(*x), "r(a[k=1]{A}(b1) b{B}(a1))");
    XmlHandle child(a->GetChild(0));
    // An element cannot trade places with its own descendant, because it would end up inside
    // itself.
    EXPECT_FALSE(a->SwapTree(*child));
    EXPECT_TRUE(x->handleCountsConsistent());
}

TEST_F(ClsXmlMoves, SwapTreeAcrossDocumentsMovesHandles)
{
    load("<r><a><a1/></a></r>");
    XmlHandle other;
    XString doc("<s><b><b1/></b></s>");
    ASSERT_TRUE(other->LoadXml(doc));
    XmlHandle a(x->GetChild(0)), b(other->GetChild(0));
    XmlHandle a1(a->GetChild(0));
    // The a subtree moves under s and takes a1 with it, so the handle on a1 must now count for the
    // other document.
    EXPECT_TRUE(a->SwapTree(*b));
    EXPECT_EQ(a1->treeNode()->getDocument(), other->treeNode()->getDocument());
    // The two releases drop the handles that loaded or moved the subtree. The pointers are cleared
    // at once so that the wrappers do not keep hold of released objects. The a1 handle must still
    // find its parent afterwards.
    ClsBase::releaseIfValid(a.p);
    a.p = nullptr;
    ClsBase::releaseIfValid(x.p);
    x.p = nullptr;
    EXPECT_TRUE(a1->GetParent2());
    EXPECT_EQ(dumpTree(other->treeNode()), "s(a(a1))");
    EXPECT_TRUE(other->handleCountsConsistent());
    EXPECT_TRUE(a1->handleCountsConsistent());
}

TEST_F(ClsXmlMoves, AddChildTreeMergesOtherDocument)
{
    load("<r><c1/><c2/><c3/></r>");
    XmlHandle other;
    XString doc("<?xml version='1.0' encoding='ISO-8859-1'?><t/>");
    ASSERT_TRUE(other->LoadXml(doc));
    // An index past the end appends. The other handle keeps standing on t, which now belongs to
    // this document.
    EXPECT_TRUE(x->InsertChildTreeAfter(99, *other));
    EXPECT_EQ(treeOf(*x), "r(c1 c2 c3 t)");
    EXPECT_EQ(other->treeNode()->getDocument(), x->treeNode()->getDocument());
    XmlHandle last(x->GetChild(2));
    // Moving from c3 to t shows that the sibling order is right for navigation and not just in the
    // dump.
    EXPECT_TRUE(last->NextSibling2());
    EXPECT_TRUE(last->tagEquals("t"));
    XmlHandle parent(x->GetChild(0));
    // Adding the root below its own child would close a loop, so it is refused.
    EXPECT_FALSE(parent->AddChildTree(*x));
    // Inserting an element that is already in the tree moves it: t goes from the end to the front
    // without a second copy.
    EXPECT_TRUE(x->InsertChildTreeBefore(0, *other));
    EXPECT_EQ(treeOf(*x), "r(t c1 c2 c3)");
    EXPECT_TRUE(x->handleCountsConsistent());
}

TEST_F(ClsXmlMoves, RemoveFromTreeAndExtract)
{
    load("<r><a><g/></a><b/></r>");
    XmlHandle a(x->GetChild(0));
    a->RemoveFromTree();
    EXPECT_EQ(treeOf(*x), "r(b)");
    // The removed element is the root of its own document, so going to the root stays on a.
    a->GetRoot2();
    EXPECT_TRUE(a->tagEquals("a"));
    XmlHandle b(x->ExtractChildByIndex(0));
    EXPECT_TRUE(b);
    // The only child left has just been extracted, so there is nothing at index 0.
    EXPECT_EQ(x->ExtractChildByIndex(0), nullptr);
    // Removing a root that has no parent must leave the handle counts intact.
    x->RemoveFromTree();
    EXPECT_TRUE(x->handleCountsConsistent());
    EXPECT_TRUE(a->handleCountsConsistent());
}

TEST_F(ClsXmlMoves, CopyTakesOwnDataOnly)
{
    load("<r><to x='1'><kid/></to><from b=' 2' a='3'>text</from></r>");
    XmlHandle to(x->GetChild(0)), from(x->GetChild(1));
    // The target takes over tag, content and attributes, loses its old x, and keeps its own child.
    // The blank in the value of b survives.
    to->Copy(*from);
    EXPECT_EQ(treeOf(*x), "r(from[b= 2,a=3]{text}(kid) from[b= 2,a=3]{text})");
}

using ClsXmlNavigation = Loaded;

TEST_F(ClsXmlNavigation, MovesFailInPlace)
{
    load("<r><a>1</a><b/></r>");
    // A failed move leaves the handle where it was. The steps below rely on this, going from r to
    // a, on to b, back to a and up to r.
    EXPECT_FALSE(x->GetChild2(-1));
    EXPECT_FALSE(x->GetChild2(2));
    EXPECT_FALSE(x->GetParent2());
    EXPECT_TRUE(x->FirstChild2());
    EXPECT_FALSE(x->FirstChild2());
    EXPECT_TRUE(x->NextSibling2());
    EXPECT_FALSE(x->NextSibling2());
    EXPECT_TRUE(x->PreviousSibling2());
    EXPECT_TRUE(x->GetParent2());
    XString out("stale");
    EXPECT_FALSE(x->GetChildTag(3, out));
    EXPECT_STREQ(out.getUtf8(), "");
    // The second child exists but has no content, so this succeeds with an empty result, unlike
    // the missing child above.
    EXPECT_TRUE(x->GetChildContent(1, out));
    EXPECT_STREQ(out.getUtf8(), "");
    XString a("a"), one("1");
    XmlHandle exact(x->GetChildExact(a, one));
    EXPECT_TRUE(exact);
    XmlHandle c1(x->GetChild(0)), c2(x->GetChild(0));
    EXPECT_NE(c1.p, c2.p);
    EXPECT_EQ(c1->treeNode(), c2->treeNode());
    // Four handles stand in this document: x, exact, c1 and c2. Two handles on the same element
    // count separately.
    EXPECT_EQ(x->treeNode()->getDocHandleCount(), 4);
}

using ClsXmlQueries = Loaded;

TEST_F(ClsXmlQueries, ChildLookups)
{
    load("<r><item id='7x'>a</item><x/><item id='8'>b</item><ds:Signature/><p><q>z</q></p></r>");
    XString spaced(" x "), anySig("*:Signature"), path("p|q"), item("item"), lead(" item");
    // This lookup trims blanks, accepts any prefix through *: and follows paths.
    // GetNthChildWithTag2 below does not trim, so the leading blank makes it fail.
    XmlHandle h1(x->GetChildWithTag(spaced));
    XmlHandle h2(x->GetChildWithTag(anySig));
    XmlHandle h3(x->GetChildWithTag(path));
    EXPECT_TRUE(h1 && h2 && h3);
    EXPECT_FALSE(x->GetNthChildWithTag2(lead, 1));
    // Index 1 is the second item, since counting starts at 0. The handle itself moves there and
    // must be brought back before the next lookups.
    EXPECT_TRUE(x->GetNthChildWithTag2(item, 1));
    EXPECT_TRUE(x->tagEquals("item"));
    EXPECT_STREQ(x->getContentPtr(), "b");
    x->GetParent2();
    XString nowhere("zz|q");
    EXPECT_EQ(x->NumChildrenHavingTag(nowhere), 0);
    XmlHandle withAttr(x->getChildWithAttr("item", "id", "7*"));
    ASSERT_TRUE(withAttr);
    EXPECT_STREQ(withAttr->getContentPtr(), "a");
    XString empty(""), id("id"), eight("8");
    // Searching for empty content returns the first child that has none.
    XmlHandle noContent(x->GetChildWithContent(empty));
    EXPECT_TRUE(noContent->tagEquals("x"));
    XmlHandle extracted(x->ExtractChildByName(item, id, eight));
    ASSERT_TRUE(extracted);
    // Extraction took the item with id 8 out of the tree, which leaves one of two.
    EXPECT_EQ(x->NumChildrenHavingTag(item), 1);
    StringBuffer prefix;
    // The prefix is returned with its colon.
    h2->getTagPrefix(prefix);
    EXPECT_STREQ(prefix.getString(), "ds:");
}

TEST_F(ClsXmlQueries, RecordsAndPatterns)
{
    load("<r><rec><name>Ann</name></rec><rec><name>Jo</name></rec><rec><name>Jim</name></rec><rec/></r>");
    XString name("name"), j("J*"), none("X*"), all("*");
    XmlHandle first(x->GetChild(0));
    XmlHandle found(first->FindNextRecord(name, j));
    ASSERT_TRUE(found);
    // The search begins with the record the handle stands on, so asking again from a match returns
    // the same element.
    XmlHandle again(found->FindNextRecord(name, j));
    EXPECT_EQ(again->treeNode(), found->treeNode());
    EXPECT_EQ(first->FindNextRecord(name, none), nullptr);
    XmlHandle last(x->GetChild(3));
    // The last record has no name child, and even the pattern * does not match a missing field.
    EXPECT_EQ(last->FindNextRecord(name, all), nullptr);
    XString pattern("a*c"), upper("ABC");
    XmlHandle leaf;
    XString abc("<v>abc</v>");
    leaf->LoadXml(abc);
    EXPECT_TRUE(leaf->ContentMatches(pattern, true));
    leaf->setContent("ABC");
    EXPECT_FALSE(leaf->ContentMatches(pattern, true));
    EXPECT_TRUE(leaf->ContentMatches(pattern, false));
    XString ab("a|b"), create("a|b");
    // A path that does not exist gives -1, which sets it apart from an element without children,
    // which gives 0.
    EXPECT_EQ(leaf->NumChildrenAt(ab), -1);
    XString v("v");
    // With false the missing path is an error; with true its steps are created.
    EXPECT_FALSE(leaf->UpdateAt(ab, false, v));
    EXPECT_TRUE(leaf->UpdateAt(create, true, v));
    EXPECT_EQ(leaf->NumChildrenAt(ab), 0);
    // True is accepted in any case, as is a number other than 0. The word yes is neither and reads
    // as false.
    for (const char *t : {"TRUE", "1", "-3"}) {
        leaf->updateChildContent("a|b", t);
        EXPECT_TRUE(leaf->GetChildBoolValue(ab)) << t;
    }
    for (const char *t : {"False", "0", "yes"}) {
        leaf->updateChildContent("a|b", t);
        EXPECT_FALSE(leaf->GetChildBoolValue(ab)) << t;
    }
}

TEST_F(ClsXmlQueries, SearchesVisitLevelByLevel)
{
    load("<r><a><b>deep</b></a><b>one</b><c><b>two</b></c></r>");
    XString b("b");
    std::string order;
    ClsXml *after = nullptr;
    // Each result is the starting point for the next call, so the old handle can be released just
    // after that call. The loop ends with the last match still held, which is why one more release
    // follows.
    while (ClsXml *next = x->SearchForTag(after, b)) {
        order += std::string(next->getContentPtr()) + " ";
        ClsBase::releaseIfValid(after);
        after = next;
    }
    ClsBase::releaseIfValid(after);
    // The b directly below the root comes before the deeper ones, although deep stands first in
    // the text.
    EXPECT_EQ(order, "one deep two ");
    XString r("r"), star("*"), empty("");
    // The search includes the starting element itself.
    XmlHandle self(x->SearchForTag(nullptr, r));
    EXPECT_EQ(self->treeNode(), x->treeNode());
    XmlHandle any(x->SearchAllForContent(nullptr, star));
    EXPECT_EQ(any->treeNode(), x->treeNode());
    XString id("id");
    EXPECT_EQ(x->SearchForAttribute(nullptr, empty, id, star), nullptr);
    XmlHandle outside;
    // A starting point from another document yields nothing.
    EXPECT_EQ(x->SearchForTag(outside.p, b), nullptr);
}

TEST_F(ClsXmlQueries, GatheringOrders)
{
    load("<a><b>x</b><c><b>y</b></c><b>z</b></a>");
    XString b(" b "), none(""), skipC("c"), out;
    EXPECT_TRUE(x->AccumulateTagContent(b, none, out));
    // Matches are joined with blanks level by level, so y from the deeper level comes last. With c
    // to be skipped, y drops out, and the output is replaced, not extended.
    EXPECT_STREQ(out.getUtf8(), "x z y");
    EXPECT_TRUE(x->AccumulateTagContent(b, skipC, out));
    EXPECT_STREQ(out.getUtf8(), "x z");
    StringBuffer all;
    x->GetAllContent(all, ',');
    // The order is a, b, c, b and then the inner b. The elements a and c are empty but still take
    // part, hence the leading and the double comma.
    EXPECT_STREQ(all.getString(), ",x,,z,y");
}

TEST_F(ClsXmlQueries, BinaryContentWithOutsideParts)
{
    load("<a><b>AQID</b><c src='ext'>0</c></a>");
    ExtPtrArray parts;
    // The array owns its parts and frees the one allocated below.
    parts.setOwnsItems(true);
    auto *part = new DataBuffer();
    part->append("\x09\x08", 2);
    parts.appendObject(part);
    DataBuffer out;
    // The Base64 in b gives 01 02 03. The element c refers to outside data, so the part's 09 08
    // follows in place of its own text.
    EXPECT_TRUE(x->collectBinaryContent(out, &parts));
    EXPECT_TRUE(out.equalsBytes(reinterpret_cast<const unsigned char *>("\x01\x02\x03\x09\x08"), 5));
}

TEST_F(ClsXmlQueries, SignaturesFound)
{
    // Just two of the three count as signatures. The middle one has a prefix that its children
    // lack.
    load("<r><ds:Signature><ds:SignedInfo/><ds:SignatureValue/></ds:Signature>"
         "<ds:Signature><SignedInfo/><SignatureValue/></ds:Signature>"
         "<x><Signature><SignedInfo/><SignatureValue/></Signature></x></r>");
    ExtPtrArrayRc found;
    LogNull quiet;
    EXPECT_TRUE(x->findSignatuers(found, quiet));
    EXPECT_EQ(found.getSize(), 2);
}

TEST_F(ClsXmlQueries, SortModes)
{
    load("<r><e n='2'>b<k>2</k></e><e n='10'>C<k>10</k></e><e n='1'>a<k>1</k></e></r>");
    TreeNode *r = x->treeNode();
    auto contents = [&] {
        std::string s;
        for (int i = 0; i < r->getNumChildren(); ++i)
            s += std::string(r->getChild(i)->getContent()) + " ";
        return s;
    };
    // Sorting by number puts 2 before 10, where sorting as text would put 10 first.
    r->sortByAttributeInt("n", true);
    EXPECT_EQ(contents(), "a b C ");
    r->sortByAttributeInt("n", false);
    EXPECT_EQ(contents(), "C b a ");
    r->sortRecordsByContentInt("k", true);
    EXPECT_EQ(contents(), "a b C ");
    // The second flag ignores case. Without it the capital C comes before the small letters.
    r->sortByContent(true, false);
    EXPECT_EQ(contents(), "C a b ");
    r->sortByContent(true, true);
    EXPECT_EQ(contents(), "a b C ");
    XmlHandle first(x->GetChild(0));
    // The sibling steps must follow the new order after sorting.
    EXPECT_TRUE(first->NextSibling2());
    EXPECT_STREQ(first->getContentPtr(), "b");
}

} // namespace
