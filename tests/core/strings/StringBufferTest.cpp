/*
 * Pins down the memory behaviour of the string buffer: when text leaves the inline area, how large
 * each heap block is, who owns it, and what is wiped before it is freed. Short text lives inside
 * the object and a heap size of 0 shows that state. Growth allocates the old length plus the added
 * length plus the current step plus 1, so many tests reach an exact capacity by choosing the step
 * and length first. The secure tests must register a block for watching before the call that frees
 * it.
 */
#include "core/strings/StringBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/core/Corrupt.h"
#include "tests/core/FreeWatch.h"
#include "core/strings/CStrings.h"
#include "core/buffers/DataBuffer.h"

namespace {

// Uses the stored size, so NUL characters inside the text take part in the comparison, which
// getString alone would cut short.
std::string text(const StringBuffer &sb) { return std::string(sb.getString(), sb.getSize()); }

TEST(StringBufferGrowth, InlineUpTo81BytesThenFirstHeapBlock)
{
    StringBuffer sb;
    sb.appendCharN('a', 81);
    EXPECT_EQ(sb.getHeapSize(), 0u);
    sb.appendChar('b');
    EXPECT_EQ(sb.getSize(), 82u);
    EXPECT_EQ(sb.getHeapSize(), 285u); // 82 + 202 + 1
    EXPECT_EQ(sb.getGrowBy(), 202u);   // the move out of the inline area keeps the step
}

TEST(StringBufferGrowth, CapacitySequenceOfHundredByteAppends)
{
    struct Step { uint32_t capacity; uint32_t growBy; };
    // After each 100-byte append: a block of L + n + step + 1, and from the
    // first reallocation on the step is half the new capacity.
    const Step expected[] = {
        {303, 202}, {303, 202}, {303, 202}, {603, 301}, {603, 301}, {603, 301},
        {1002, 501}, {1002, 501}, {1002, 501}, {1002, 501}, {1602, 801},
    };
    const std::string chunk(100, 'x');
    StringBuffer sb;
    // The fourth append shows the rule: 300 + 100 + 202 + 1 = 603, and the step becomes 301. The
    // seventh gives 600 + 100 + 301 + 1 = 1002 and a step of 501. Appends in between fit the block
    // and change neither number.
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        ASSERT_TRUE(sb.append(chunk.c_str()));
        EXPECT_EQ(sb.getHeapSize(), expected[i].capacity) << "append " << i + 1;
        EXPECT_EQ(sb.getGrowBy(), expected[i].growBy) << "append " << i + 1;
    }
    EXPECT_EQ(sb.getSize(), 1100u);
}

TEST(StringBufferGrowth, StepEndsAtExactlyHalfAMillion)
{
    StringBuffer sb;
    const std::string chunk(100000, 'y');
    uint32_t lastCapacity = 0;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(sb.append(chunk.c_str()));
        EXPECT_LE(sb.getGrowBy(), 500000u);
        // The spare room is measured when a new block appears, since later appends into that block
        // just use it up. By the formula it is the step plus 1, so the bound leaves one more chunk
        // of tolerance.
        if (sb.getHeapSize() != lastCapacity) {
            EXPECT_LE(sb.getHeapSize() - sb.getSize(), 500001u + 100000u);
            lastCapacity = sb.getHeapSize();
        }
    }
    EXPECT_EQ(sb.getGrowBy(), 500000u);
    EXPECT_EQ(sb.getSize(), 6000000u);
}

TEST(StringBufferGrowth, LargeStepIsKeptAndZeroStepIsExact)
{
    // A step chosen by the caller may lie above the 500,000 at which the automatic step stops, and
    // it is not pulled down.
    StringBuffer *big = StringBuffer::createWithGrowBy(700000);
    ASSERT_NE(big, nullptr);
    big->appendCharN('a', 100);
    big->appendCharN('a', 700000);
    EXPECT_EQ(big->getGrowBy(), 700000u);
    StringBuffer::deleteSb(big);

    StringBuffer src;
    src.appendCharN('q', 5000);
    StringBuffer *copy = StringBuffer::createCopy(src);
    ASSERT_NE(copy, nullptr);
    // An exact copy has room for 5000 characters and the terminator, with no spare. The step stays
    // at its default, so later growth follows the usual rule.
    EXPECT_EQ(copy->getHeapSize(), 5001u);
    EXPECT_EQ(copy->getGrowBy(), 202u);
    StringBuffer::deleteSb(copy);

    StringBuffer exact("abc");
    exact.appendSbExact(src);
    EXPECT_EQ(exact.getHeapSize(), 5004u);
    EXPECT_EQ(exact.getGrowBy(), 202u);
}

TEST(StringBufferCore, AppendNDropsTrailingNulsButAppendCharKeepsThem)
{
    StringBuffer sb;
    sb.appendN("ab\0\0", 4);
    EXPECT_EQ(sb.getSize(), 2u);
    sb.appendChar(0);
    EXPECT_EQ(sb.getSize(), 3u);
    EXPECT_EQ(sb.charAt(2), 0);
    EXPECT_EQ(sb.lastChar(), 0);
    // Size is 3, so index 3 is the terminator. charAt gives 0 there just as for the stored NUL at
    // index 2, and pCharAt still returns a pointer; one further it returns null.
    EXPECT_EQ(sb.charAt(3), 0);
    EXPECT_EQ(sb.pCharAt(3), sb.getString() + 3);
    EXPECT_EQ(sb.pCharAt(4), nullptr);
}

TEST(StringBufferCore, AppendVariantsAndLimits)
{
    StringBuffer sb;
    EXPECT_TRUE(sb.append(nullptr));
    EXPECT_TRUE(sb.appendChar2('a', 'b'));
    EXPECT_TRUE(sb.appendChar3('c', 'd', 'e'));
    EXPECT_TRUE(sb.append2("f", "g"));
    EXPECT_TRUE(sb.append3("h", nullptr, "i"));
    // Counts this large add nothing and still return true, so the result does not prove that
    // characters were appended. The text check below shows the length is unchanged.
    EXPECT_TRUE(sb.appendCharN('z', 0xC00001));
    EXPECT_TRUE(sb.appendCharN('z', 0x8000000 | 3));
    EXPECT_EQ(text(sb), "abcdefghi");
    EXPECT_TRUE(sb.prepend("0"));
    EXPECT_EQ(text(sb), "0abcdefghi");
    StringBuffer empty;
    EXPECT_TRUE(empty.prepend("x"));
    EXPECT_EQ(text(empty), "x");
}

TEST(StringBufferCore, SetStringAndSetSbKeepTheHeapBlock)
{
    StringBuffer sb;
    sb.appendCharN('a', 500);
    uint32_t capacity = sb.getHeapSize();
    sb.setString("short");
    EXPECT_EQ(text(sb), "short");
    EXPECT_EQ(sb.getHeapSize(), capacity);
    StringBuffer other("other");
    sb.setSb(other);
    EXPECT_EQ(text(sb), "other");
    EXPECT_TRUE(sb.setSb(sb));
    EXPECT_EQ(text(sb), "other");
    // A null string empties the text but keeps the block, so the buffer can be refilled without a
    // new allocation.
    sb.setString(nullptr);
    EXPECT_EQ(sb.getSize(), 0u);
    EXPECT_EQ(sb.getHeapSize(), capacity);
}

TEST(StringBufferCore, ClearingAndShortening)
{
    StringBuffer sb;
    sb.appendCharN('a', 300);
    uint32_t capacity = sb.getHeapSize();
    sb.weakClear();
    EXPECT_EQ(sb.getHeapSize(), capacity);
    EXPECT_STREQ(sb.getString(), "");
    sb.append("hello");
    sb.shorten(2);
    EXPECT_EQ(text(sb), "hel");
    // Dropping 10 of 3 characters stops at zero. The size is unsigned, so a plain subtraction
    // would wrap to a huge length.
    sb.shorten(10);
    EXPECT_EQ(sb.getSize(), 0u);
    // Unlike weakClear, this gives the heap block back and leaves the step at its default.
    sb.clear();
    EXPECT_EQ(sb.getHeapSize(), 0u);
    EXPECT_EQ(sb.getGrowBy(), 202u);
    sb.append("still usable");
    EXPECT_EQ(text(sb), "still usable");
}

TEST(StringBufferCore, MinimizeMemoryUsage)
{
    struct Case { uint32_t length; uint32_t capacity; uint32_t after; };
    const Case cases[] = {
        {81, 300, 0},      // moves inline
        {1000, 1300, 1001}, // more than 256 spare: exact
        {1000, 1256, 1256}, // 256 spare is not more than 256: unchanged
    };
    for (const Case &c : cases) {
        // A first heap block of exactly the capacity, then one byte dropped.
        StringBuffer sb;
        // Solves the growth formula for the step. For 1000 and 1300 it is 298, and the append of
        // 1001 characters then allocates 1001 + 298 + 1 = 1300. The extra character also pushes
        // the 81 case out of the inline area before it is dropped again.
        sb.setGrowBy(c.capacity - c.length - 2);
        sb.appendCharN('m', c.length + 1);
        sb.shorten(1);
        ASSERT_EQ(sb.getHeapSize(), c.capacity);
        sb.minimizeMemoryUsage();
        EXPECT_EQ(sb.getHeapSize(), c.after) << c.length << "/" << c.capacity;
        EXPECT_EQ(sb.getSize(), c.length);
        EXPECT_EQ(std::string(sb.getString()), std::string(c.length, 'm'));
    }
}

TEST(StringBufferCore, SelfAssignmentKeepsTheText)
{
    StringBuffer sb;
    // At 200 characters the text is on the heap, so an assignment that released the block before
    // reading its source would lose it.
    sb.appendCharN('s', 200);
    StringBuffer &alias = sb;
    sb = alias;
    EXPECT_EQ(sb.getSize(), 200u);
    EXPECT_EQ(text(sb), std::string(200, 's'));
    StringBuffer copy;
    copy = sb;
    EXPECT_EQ(text(copy), std::string(200, 's'));
}

TEST(StringBufferCore, SelfAppendAndPrependSurviveGrowth)
{
    // Each case grows the buffer while reading from its own text.
    StringBuffer a;
    a.append("0123456789");
    // Ten characters doubled eight times make 2560. The source is the buffer itself: its length
    // must be known before the terminator is overwritten, and its old storage must outlive the
    // copy. The fourth doubling, from 80 to 160, leaves the inline area.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(a.append(a.getString()));
    EXPECT_EQ(a.getSize(), 2560u);
    EXPECT_EQ(std::string(a.getString(), 20), "01234567890123456789");

    std::string alphabet;
    for (int i = 0; i < 81; ++i)
        alphabet += char('A' + i % 26);
    StringBuffer b(alphabet.c_str());
    ASSERT_EQ(b.getHeapSize(), 0u);
    ASSERT_TRUE(b.appendSb(b)); // leaves the inline area
    EXPECT_EQ(text(b), alphabet + alphabet);

    StringBuffer c;
    c.appendCharN('x', 280);
    c.append("TAIL");
    // The source sits at offset 280 of the text being shifted. Once everything moves right by 4,
    // that offset holds "xxxx", so the four characters must be kept aside first.
    ASSERT_TRUE(c.prepend(c.getString() + 280)); // "TAIL" in front, growing past 285
    EXPECT_EQ(std::string(c.getString(), 8), "TAILxxxx");
    EXPECT_EQ(c.getSize(), 288u);

    StringBuffer d("keep-the-suffix");
    // Source and target overlap in the same storage, so the copy has to cope with that.
    d.setString(d.getString() + 9);
    EXPECT_EQ(text(d), "suffix");

    StringBuffer e("repeat");
    ASSERT_TRUE(e.appendN(e.getString(), e.getSize()));
    EXPECT_EQ(text(e), "repeatrepeat");
}

TEST(StringBufferCore, DetachAndTake)
{
    StringBuffer inlineText("short");
    uint32_t len = 0;
    // Inline text is part of the object and cannot be handed over, so the caller gets a heap copy
    // and must free it. The heap case below passes on the block itself.
    char *copy = inlineText.detachString(&len);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "short");
    EXPECT_EQ(len, 5u);
    EXPECT_EQ(inlineText.getSize(), 0u);
    freeNullSafe(copy);

    StringBuffer heap;
    heap.appendCharN('h', 100);
    const char *block = heap.getString();
    uint32_t capacity = 0;
    char *same = heap.detachBlock(&len, &capacity);
    EXPECT_EQ(same, block);
    EXPECT_EQ(capacity, 303u);
    freeNullSafe(same);
    EXPECT_TRUE(heap.append("usable"));
    EXPECT_EQ(text(heap), "usable");

    StringBuffer from;
    from.appendCharN('t', 400);
    from.setGrowBy(1234);
    const char *fromBlock = from.getString();
    StringBuffer to("old");
    // The block and its step move together, and the source goes back to an empty inline buffer
    // with the default step. Taking from itself, as tested below, must not empty it.
    EXPECT_TRUE(to.takeSb(from));
    EXPECT_EQ(to.getString(), fromBlock);
    EXPECT_EQ(to.getSize(), 400u);
    EXPECT_EQ(to.getGrowBy(), 1234u);
    EXPECT_EQ(from.getSize(), 0u);
    EXPECT_EQ(from.getHeapSize(), 0u);
    EXPECT_EQ(from.getGrowBy(), 202u);
    EXPECT_TRUE(to.takeSb(to));
    EXPECT_EQ(to.getSize(), 400u);
}

TEST(StringBufferCore, TakeDataBuffer)
{
    DataBuffer db;
    // These three bytes carry no terminator, so the string must supply one when it takes them
    // over.
    db.append("abc", 3);
    StringBuffer sb("old");
    EXPECT_TRUE(sb.takeDataBuffer(db));
    EXPECT_EQ(text(sb), "abc");
    EXPECT_EQ(db.getSize(), 0u);
    EXPECT_EQ(db.getData(), nullptr);

    DataBuffer empty;
    EXPECT_TRUE(sb.takeDataBuffer(empty));
    EXPECT_EQ(sb.getSize(), 0u);

    // Borrowed memory is copied, never adopted.
    char borrowed[] = {'x', 'y', 0};
    DataBuffer view;
    // The array is on the stack, so adopting it would later free memory that never came from the
    // heap.
    view.borrowData(borrowed, 2);
    EXPECT_TRUE(sb.takeDataBuffer(view));
    EXPECT_EQ(text(sb), "xy");
}

TEST(StringBufferCore, CopyOut)
{
    StringBuffer sb("hello world");
    char small[6];
    // Six bytes hold five characters and the terminator. The text is cut to fit, and the result
    // counts characters without the terminator.
    EXPECT_EQ(sb.copyToBuffer(small, sizeof small), 5u);
    EXPECT_STREQ(small, "hello");
    EXPECT_EQ(sb.copyToBuffer(nullptr, 5), 0u);
    uint32_t len = 0;
    char *copy = sb.copyToNewArray(&len);
    EXPECT_STREQ(copy, "hello world");
    EXPECT_EQ(len, 11u);
    freeNullSafe(copy);
}

TEST(StringBufferCore, WrongTagIsRefused)
{
    StringBuffer broken("x");
    // With a wrong tag the changing calls fail and leave the text alone, while getString still
    // reads it. A good buffer also refuses a source whose tag is wrong.
    ASSERT_TRUE(corruptByte(broken, StringBuffer::kTagByte));
    EXPECT_FALSE(broken.isValidObject());
    EXPECT_FALSE(broken.append("y"));
    EXPECT_FALSE(broken.appendChar('y'));
    EXPECT_EQ(broken.detachString(nullptr), nullptr);
    EXPECT_STREQ(broken.getString(), "x");

    StringBuffer foreign("z");
    ASSERT_TRUE(corruptByte(foreign, 0xE3)); // the low byte of the object tag
    StringBuffer good;
    EXPECT_FALSE(good.appendSb(foreign));
}

TEST(StringBufferSecure, GrowthWipesTheOldBlock)
{
    REQUIRE_FREE_WATCH();
    StringBuffer sb;
    sb.setSecure(true);
    sb.appendCharN('s', 200);
    // The block has 200 + 202 + 1 = 403 bytes, so the next 300 characters force its replacement.
    // The whole capacity is watched, not just the text.
    FreeWatch::watch(sb.getString(), sb.getHeapSize());
    sb.appendCharN('s', 300);
    ASSERT_TRUE(FreeWatch::wasFreed());
    EXPECT_TRUE(FreeWatch::wasZeroWhenFreed());
}

TEST(StringBufferSecure, ClearMinimizeAndDestructorWipe)
{
    REQUIRE_FREE_WATCH();
    StringBuffer sb;
    sb.setSecure(true);
    sb.appendCharN('p', 300);
    FreeWatch::watch(sb.getString(), sb.getHeapSize());
    sb.clear();
    ASSERT_TRUE(FreeWatch::wasFreed());
    EXPECT_TRUE(FreeWatch::wasZeroWhenFreed());

    // The secure flag is not set again here, so it has to survive clear. Ten characters remain
    // after the cut, and minimizing moves them inline and frees the block.
    sb.appendCharN('p', 300);
    sb.shorten(290);
    FreeWatch::watch(sb.getString(), sb.getHeapSize());
    sb.minimizeMemoryUsage();
    ASSERT_TRUE(FreeWatch::wasFreed());
    EXPECT_TRUE(FreeWatch::wasZeroWhenFreed());
    EXPECT_EQ(text(sb), std::string(10, 'p'));

    {
        StringBuffer scoped;
        scoped.setSecure(true);
        scoped.appendCharN('d', 500);
        // The shorter second text covers just the start of the block. Watching the full capacity
        // means leftovers of the first 500 characters would be noticed when the scope ends.
        scoped.weakClear();
        scoped.append("after weak clear");
        FreeWatch::watch(scoped.getString(), scoped.getHeapSize());
    }
    ASSERT_TRUE(FreeWatch::wasFreed());
    EXPECT_TRUE(FreeWatch::wasZeroWhenFreed());
}

TEST(StringBufferSecure, PlainBufferIsNotWiped)
{
    REQUIRE_FREE_WATCH();
    StringBuffer sb;
    sb.appendCharN('n', 300);
    // This is the control case: the same watch must report non-zero bytes when nothing was wiped,
    // otherwise the secure tests would prove nothing.
    FreeWatch::watch(sb.getString(), 8);
    sb.clear();
    ASSERT_TRUE(FreeWatch::wasFreed());
    EXPECT_FALSE(FreeWatch::wasZeroWhenFreed());
}

} // namespace
