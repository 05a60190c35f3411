/*
 * Checks DataBuffer in memory: how its capacity grows, who owns the block, how edits, reads and
 * searches treat their limits, and when a secure buffer wipes its bytes. Many tests run tables of
 * cases through fresh buffers, and the growth tables hold exact capacities, so a changed growth
 * step has to be changed here too. The wipe tests depend on order: FreeWatch::watch is called on
 * the current block just before the operation that should free it, then wasFreed is asserted
 * before wasZeroWhenFreed is asked.
 */
#include "core/buffers/DataBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/core/Corrupt.h"
#include "tests/core/FreeWatch.h"
#include "core/strings/CStrings.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"

namespace {

std::string bytes(const DataBuffer &db)
{
    return std::string(reinterpret_cast<const char *>(db.getData()), db.getSize());
}

TEST(DataBufferGrowth, SingleByteSteps)
{
    // The step is 64 below 64 bytes, 256 below 256, 1024 below 1024, then 10000.
    struct Step { uint32_t appends; uint32_t capacity; };
    // The step is added to the full capacity: 64 + 256 = 320, 320 + 1024 = 1344, 1344 + 10000 =
    // 11344. Rows such as 64 and 65 pair the last byte that fits with the first that does not.
    const Step expected[] = {{1, 64}, {64, 64}, {65, 320}, {320, 320}, {321, 1344}, {1344, 1344}, {1345, 11344}};
    DataBuffer db;
    // The count runs on from row to row in one buffer, so the rows must stay in ascending order of
    // appends.
    uint32_t done = 0;
    for (const Step &s : expected) {
        while (done < s.appends) {
            ASSERT_TRUE(db.appendChar(uint8_t(done)));
            ++done;
        }
        EXPECT_EQ(db.getCapacity(), s.capacity) << "after " << s.appends << " bytes";
    }
    // Index 300 was written at capacity 320 and has since moved through two growths; it holds 300
    // - 256 = 44.
    EXPECT_EQ(db.byteAt(300), uint8_t(300));
}

TEST(DataBufferGrowth, BlockSteps)
{
    struct Case { uint32_t held; uint32_t append; uint32_t capacity; };
    // Expected capacities count from the bytes held: 60000 + 50000 = 110000. When the append
    // reaches the step it alone is added, so 5000000 + 4500000 = 9500000 and not 9000000.
    const Case cases[] = {
        {0, 100, 20000},               // at least 20,000
        {0, 30000, 30000},             // exactly the append
        {60000, 10, 110000},           // step 50,000 from 50,000 bytes on
        {5000000, 10, 9000000},        // step 4,000,000
        {5000000, 4500000, 9500000},   // an append at least as large as the step is exact
        {13000000, 100, 25000000},     // the largest step, 12,000,000
    };
    for (const Case &c : cases) {
        DataBuffer db;
        std::vector<unsigned char> held(c.held, 1);
        // With nothing held the vector's pointer may be null, and setData must still succeed for
        // length 0.
        ASSERT_TRUE(db.setData(held.data(), c.held));
        std::vector<unsigned char> more(c.append, 2);
        ASSERT_TRUE(db.append(more.data(), c.append));
        EXPECT_EQ(db.getCapacity(), c.capacity) << c.held << " + " << c.append;
        EXPECT_EQ(db.getSize(), c.held + c.append);
    }
}

TEST(DataBufferGrowth, ExactGrowthOperations)
{
    DataBuffer db;
    // getAppendPtr makes room without changing the size; what is written there counts only after
    // addToSize. A later call that grows the buffer may move the block, so the pointer should not
    // be kept. The room is one byte more than asked for.
    unsigned char *room = db.getAppendPtr(10);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(db.getCapacity(), 11u);
    std::memcpy(room, "0123456789", 10);
    db.addToSize(10);
    db.addToSize(5); // past the capacity: ignored
    EXPECT_EQ(bytes(db), "0123456789");
    // 10 + 2 bytes do not fit in 11, and prepend grows to exactly 12 with no growth step.
    EXPECT_TRUE(db.prepend("ab", 2));
    EXPECT_EQ(db.getCapacity(), 12u);
    EXPECT_EQ(bytes(db), "ab0123456789");
    EXPECT_TRUE(db.ensureBuffer(100));
    EXPECT_EQ(db.getCapacity(), 100u);
    // The 12 bytes held keep a capacity of 16, so the three bytes appended next fit without a new
    // block.
    EXPECT_TRUE(db.shrinkToFit());
    EXPECT_EQ(db.getCapacity(), 16u);
    EXPECT_TRUE(db.appendCharN('z', 3));
    EXPECT_EQ(db.getCapacity(), 16u);
    // Now 15 bytes are held and 10 more do not fit in 16, so the new block is the 15, the 10 and a
    // step of 10000.
    EXPECT_TRUE(db.appendCharN('z', 10));
    EXPECT_EQ(db.getCapacity(), 15u + 10u + 10000u);
}

TEST(DataBufferOwnership, BorrowedMemoryIsCopiedOnGrowthAndNeverFreed)
{
    unsigned char caller[4] = {'a', 'b', 'c', 'd'};
    DataBuffer db;
    // The array is on the stack, so the buffer must not free it. Its 4 bytes are also the whole
    // capacity, so the next append has to move to an own block.
    db.borrowData(caller, 4);
    EXPECT_TRUE(db.isBorrowed());
    EXPECT_EQ(db.getHeapSize(), 0u);
    EXPECT_TRUE(db.append("e", 1));
    EXPECT_FALSE(db.isBorrowed());
    EXPECT_NE(db.getData(), caller);
    EXPECT_EQ(bytes(db), "abcde");
    EXPECT_EQ(std::memcmp(caller, "abcd", 4), 0);

    DataBuffer view;
    EXPECT_TRUE(view.setBorrowed(caller, 4));
    EXPECT_TRUE(view.isBorrowed());
    EXPECT_EQ(view.getData(), caller);
    EXPECT_EQ(view.getSize(), 4u);
    EXPECT_EQ(view.getCapacity(), 4u);
    // Clearing a borrowed buffer lets go of the memory, pointer and capacity included, while an
    // owned buffer below keeps its block and only drops the size to 0.
    view.clearData();
    EXPECT_EQ(view.getData(), nullptr);
    EXPECT_EQ(view.getCapacity(), 0u);

    DataBuffer owned;
    owned.append("xyz", 3);
    owned.clearData();
    EXPECT_EQ(owned.getSize(), 0u);
    EXPECT_GT(owned.getCapacity(), 0u);
}

TEST(DataBufferOwnership, Transfers)
{
    DataBuffer a;
    a.append("first", 5);
    const unsigned char *block = a.getData();
    DataBuffer b;
    b.append("second", 6);
    // The equal pointer proves that the block itself moves and nothing is copied. The source is
    // left with no block, so there is one owner at a time.
    EXPECT_TRUE(b.takeDb(a));
    EXPECT_EQ(b.getData(), block);
    EXPECT_EQ(bytes(b), "first");
    EXPECT_EQ(a.getData(), nullptr);
    EXPECT_EQ(a.getSize(), 0u);

    DataBuffer c;
    c.append("third", 5);
    const unsigned char *cBlock = c.getData();
    uint32_t cCapacity = c.getCapacity();
    // Not a plain swap: c receives b's content, but b receives c's old block emptied, with size 0
    // and the capacity kept for reuse.
    EXPECT_TRUE(c.exchangeData(b));
    EXPECT_EQ(bytes(c), "first");
    EXPECT_EQ(b.getData(), cBlock);
    EXPECT_EQ(b.getSize(), 0u);
    EXPECT_EQ(b.getCapacity(), cCapacity);

    c.setSecure(true);
    b.append("x", 1);
    // Here content and the secure flag both change sides, so the protection stays with the bytes
    // it was set for.
    c.swapContents(b);
    EXPECT_EQ(bytes(c), "x");
    EXPECT_TRUE(b.isSecure());
    EXPECT_FALSE(c.isSecure());

    StringBuffer sb;
    sb.appendCharN('s', 100);
    const char *text = sb.getString();
    DataBuffer d;
    // The string's block is adopted along with its spare room, hence 303 for 100 bytes, and the
    // string is left empty.
    EXPECT_TRUE(d.takeString(sb));
    EXPECT_EQ(reinterpret_cast<const char *>(d.getData()), text);
    EXPECT_EQ(d.getSize(), 100u);
    EXPECT_EQ(d.getCapacity(), 303u);
    EXPECT_EQ(sb.getSize(), 0u);

    // Between detachData and takeData the test owns the block. takeData is told only the length,
    // so the capacity becomes 100 though the block was larger.
    unsigned char *detached = d.detachData();
    EXPECT_EQ(d.getSize(), 0u);
    EXPECT_TRUE(d.takeData(detached, 100));
    EXPECT_EQ(d.getCapacity(), 100u);

    DataBuffer copy(d);
    EXPECT_TRUE(copy.equals(d));
    // A copy needs its own block; with a shared one both destructors would free the same memory.
    EXPECT_NE(copy.getData(), d.getData());
    DataBuffer copied;
    EXPECT_TRUE(copied.copyFrom(d));
    EXPECT_TRUE(copied.equals(d));
}

TEST(DataBufferOwnership, WrongMagicRefusesAndReports)
{
    DataBuffer broken;
    ASSERT_TRUE(corruptByte(broken, DataBuffer::kMagic));
    DataBuffer *db = &broken;
    // The counter outlives this test, so it is read first and only the rise is compared. The four
    // calls below must add one each.
    uint32_t hooks = Psdk::corruptObjectHookCount();
    EXPECT_FALSE(db->append("x", 1));
    EXPECT_FALSE(db->appendChar('x'));
    EXPECT_FALSE(db->checkValid());
    EXPECT_EQ(db->getAppendPtr(4), nullptr);
    EXPECT_EQ(Psdk::corruptObjectHookCount(), hooks + 4);
}

TEST(DataBufferEdits, RemovingAndInserting)
{
    struct Case { int32_t offset; int32_t n; bool ok; const char *left; };
    // A count past the end is cut: offset 3, count 10 removes just "de". Offsets at or past the
    // end and a count of 0 succeed without change; the negative offset is the one refused.
    const Case cases[] = {
        {3, 10, true, "abc"}, {7, 1, true, "abcde"}, {1, 2, true, "ade"},
        {-1, 1, false, "abcde"}, {2, 0, true, "abcde"}, {5, 1, true, "abcde"},
    };
    for (const Case &c : cases) {
        DataBuffer db;
        db.append("abcde", 5);
        EXPECT_EQ(db.removeChunk(c.offset, c.n), c.ok);
        EXPECT_EQ(bytes(db), c.left) << c.offset << "," << c.n;
    }
    DataBuffer db;
    db.append("abcdef", 6);
    db.removeFront(2);
    EXPECT_EQ(bytes(db), "cdef");
    db.keepLastN(3);
    EXPECT_EQ(bytes(db), "def");
    // shorten returns the size that is left, here 3 - 1 = 2.
    EXPECT_EQ(db.shorten(1), 2u);
    EXPECT_TRUE(db.insertAt(1, "XY", 2));
    EXPECT_EQ(bytes(db), "dXYe");
    // An offset past the end is taken as the end, so this acts as an append.
    EXPECT_TRUE(db.insertAt(99, "!", 1));
    EXPECT_EQ(bytes(db), "dXYe!");
    // The source "dXY" spans the insertion point: its Y, at index 2, is moved by the insert
    // itself. Reading the source after the shift would give wrong bytes.
    EXPECT_TRUE(db.insertAt(2, db.getData(), 3)); // from its own bytes
    EXPECT_EQ(bytes(db), "dXdXYYe!");
    // The buffer grows from 8 to 10 bytes and the added ones are zero.
    EXPECT_TRUE(db.resizeFill(10));
    EXPECT_EQ(db.getSize(), 10u);
    EXPECT_EQ(db.lastByte(), 0);
    // Removing more than is held empties the buffer and does not wrap the size below zero.
    db.removeFront(50);
    EXPECT_TRUE(db.isEmpty());
}

TEST(DataBufferEdits, SelfAppendAcrossGrowth)
{
    DataBuffer db;
    db.append("0123456789", 10);
    // Source and target are the same block, which moves when it grows, so the source pointer must
    // not be used after the old block is gone. Fourteen doublings take 10 bytes to 163840.
    for (int i = 0; i < 14; ++i)
        ASSERT_TRUE(db.appendDb(db));
    EXPECT_EQ(db.getSize(), 10u << 14);
    EXPECT_EQ(std::memcmp(db.getData() + db.getSize() - 10, "0123456789", 10), 0);
    // The source again lies in the block being changed: "56789" is put before the "0123456789" at
    // the front.
    ASSERT_TRUE(db.prepend(db.getData() + 5, 5));
    EXPECT_EQ(std::memcmp(db.getData(), "567890123456789", 15), 0);
}

TEST(DataBufferEdits, EnsureNulTerminated)
{
    struct Case { std::string in; std::string out; };
    // The result ends in exactly one zero byte: one is added to "ab", three are cut to one, and an
    // empty buffer becomes a single zero.
    const Case cases[] = {
        {"ab", std::string("ab\0", 3)},
        {std::string("ab\0\0\0", 5), std::string("ab\0", 3)},
        {std::string("\0\0", 2), std::string("\0", 1)},
        {"", std::string("\0", 1)},
    };
    for (const Case &c : cases) {
        DataBuffer db;
        db.append(c.in.data(), uint32_t(c.in.size()));
        EXPECT_TRUE(db.ensureNulTerminated());
        EXPECT_EQ(bytes(db), c.out);
    }
}

TEST(DataBufferAppend, IntegersAndWideStrings)
{
    DataBuffer db;
    db.appendUint16Le(0x1234);
    db.appendUint16Be(0x1234);
    db.appendUint32Le(0x11223344);
    db.appendUint32Be(0x11223344);
    db.appendUint64Be(0x0102030405060708ull);
    db.appendUint64Le(0x0102030405060708ull);
    // The bytes stand in call order: 0x1234 gives 34 12, then 12 34. For the 64-bit pair the
    // big-endian call comes first.
    const unsigned char expected[] = {0x34, 0x12, 0x12, 0x34, 0x44, 0x33, 0x22, 0x11, 0x11, 0x22, 0x33, 0x44,
                                      1, 2, 3, 4, 5, 6, 7, 8, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_TRUE(db.equalsBytes(expected, sizeof expected));

    DataBuffer w;
    w.appendUtf16Z(u"hi");
    w.appendUtf32Z(nullptr);
    // "hi" takes 4 bytes and its terminator 2; the null UTF-32 string adds a 4-byte terminator
    // alone, which makes 10.
    EXPECT_EQ(bytes(w), std::string("h\0i\0\0\0\0\0\0\0", 10));
    w.clearData();
    w.appendMaybeReversed("abc", 3, true);
    // From offset 1 of "cba" only two bytes are left, so the count of 10 is cut and "ba" is added,
    // again from the buffer's own bytes.
    w.appendRange(w, 1, 10);
    EXPECT_EQ(bytes(w), "cbaba");
    EXPECT_FALSE(w.appendRange(w, 5, 1));
    // Offset 3 of "cbaba" leaves two bytes. The exact form refuses a count of 3 where appendRange
    // would cut it.
    EXPECT_FALSE(w.appendRangeExact(w, 3, 3));
    EXPECT_TRUE(w.appendRangeExact(w, 3, 2));
    EXPECT_EQ(bytes(w), "cbababa");
}

TEST(DataBufferRead, OffsetsAdvanceOnlyOnSuccess)
{
    DataBuffer db;
    const unsigned char data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11};
    db.append(data, sizeof data);
    uint32_t off = 0;
    uint16_t v16 = 0;
    // The flag picks the byte order: false reads 12 34 as 0x1234, and true below reads 56 78 9A BC
    // as 0xBC9A7856.
    EXPECT_TRUE(db.readUint16(off, false, v16));
    EXPECT_EQ(v16, 0x1234);
    EXPECT_EQ(off, 2u);
    uint32_t v32 = 0;
    EXPECT_TRUE(db.readUint32(off, true, v32));
    EXPECT_EQ(v32, 0xBC9A7856u);
    off = db.getSize() - 1;
    v16 = 7;
    // One byte is left. The failed read keeps the offset but sets the output to 0, so the 7 put
    // there before is lost.
    EXPECT_FALSE(db.readUint16(off, true, v16));
    EXPECT_EQ(off, db.getSize() - 1);
    EXPECT_EQ(v16, 0);
    off = 0;
    uint64_t v64 = 0;
    EXPECT_TRUE(db.readUint64(off, false, v64));
    EXPECT_EQ(v64, 0x123456789ABCDEF0ull);
    unsigned char b = 0;
    // The 64-bit read moved the offset to 8, so this takes the last byte and the next read finds
    // none.
    EXPECT_TRUE(db.readByte(off, b));
    EXPECT_EQ(b, 0x11);
    EXPECT_FALSE(db.readByte(off, b));
    off = 0;
    // A mismatch does not consume the byte, so the right value can still be matched at the same
    // offset.
    EXPECT_FALSE(db.readExpectByte(off, 0x34));
    EXPECT_TRUE(db.readExpectByte(off, 0x12));
    StringBuffer sb;
    EXPECT_TRUE(db.readToSb(off, 0, sb));
    // The offset stays at 1 after this failure, which is why the 3-byte read below ends at 4.
    EXPECT_FALSE(db.readToSb(off, 100, sb));
    DataBuffer out;
    EXPECT_TRUE(db.readToDb(off, 3, out));
    EXPECT_EQ(off, 4u);
    EXPECT_EQ(out.getSize(), 3u);
    unsigned char rev[4];
    // Passing false copies back to front, so rev[0] is data[3].
    EXPECT_TRUE(db.copyBytesAt(false, 0, 4, rev));
    EXPECT_EQ(rev[0], 0x78);
    // 41 bytes exceed both the 9 held and the 4 in rev, so the refusal must come before anything
    // is written. In the next call 8 + 2 passes the end by one.
    EXPECT_FALSE(db.copyBytesAt(true, 0, 41, rev));
    EXPECT_FALSE(db.copyBytesAt(true, 8, 2, rev));
}

TEST(DataBufferSearch, FindsAndCompares)
{
    DataBuffer db;
    db.append("GET / HTTP/1.1\r\nHost: x\r\n", 25);
    uint32_t index = 0;
    EXPECT_TRUE(db.findBytesFrom("Host", 0, 0, &index));
    EXPECT_EQ(index, 16u);
    // The third argument limits the search, with 0 for no limit; 10 stops it short of the match at
    // 16.
    EXPECT_FALSE(db.findBytesFrom("Host", 0, 10, &index));
    // On a miss index is set to the start, 17, so only the return value tells a miss from a hit
    // there.
    EXPECT_FALSE(db.findBytesFrom("Host", 17, 0, &index));
    EXPECT_EQ(index, 17u);
    EXPECT_TRUE(db.containsSubstring("HTTP", 0));
    bool found = false;
    EXPECT_EQ(db.findBytesIndex("\r\n", 2, &found), 14u);
    EXPECT_TRUE(found);
    EXPECT_TRUE(db.beginsWithBytes("GET", 3));
    EXPECT_TRUE(db.endsWithStr("\r\n"));
    EXPECT_TRUE(db.endsWithStr(""));
    EXPECT_FALSE(db.hasBareLineBreak());
    EXPECT_TRUE(db.is7bit(0));
    // A count of 0 asks for the whole rest, 25 - 20 = 5, and at the end of the data the answer is
    // 0.
    EXPECT_EQ(db.clampCount(20, 0), 5u);
    EXPECT_EQ(db.clampCount(20, 2), 2u);
    EXPECT_EQ(db.clampCount(25, 2), 0u);
    // A carriage return with no line feed after it counts as bare, while the two pairs before it
    // do not.
    db.appendChar('\r');
    EXPECT_TRUE(db.hasBareLineBreak());
    db.appendChar(0x80);
    EXPECT_FALSE(db.is7bit(0));
    // The argument limits the check to the first 3 bytes, so the 0x80 at the end is not reached.
    EXPECT_TRUE(db.is7bit(3));

    DataBuffer empty;
    DataBuffer empty2;
    EXPECT_TRUE(empty.equals(empty2));
    EXPECT_FALSE(empty.equalsBytes(nullptr, 1));
    // The pattern is longer than the two bytes searched, so nothing past them may be read.
    EXPECT_EQ(DataBuffer::findBytes(db.getData(), 2, reinterpret_cast<const unsigned char *>("GET"), 3), nullptr);
}

// A secure buffer zeroes its block before it is freed, reallocated, cleared or handed on.
TEST(DataBufferSecure, WipesOnGrowthFreeClearAndTransfer)
{
    REQUIRE_FREE_WATCH();
    DataBuffer db;
    db.setSecure(true);
    db.append("secret-key-bytes", 16);

    // Watching the capacity and not the size covers spare bytes as well.
    FreeWatch::watch(db.getData(), db.getCapacity());
    // The first block takes at least 20,000 bytes by the block step, so 30000 more are needed to
    // force a new one.
    std::vector<unsigned char> big(30000, 7);
    db.append(big.data(), uint32_t(big.size()));
    ASSERT_TRUE(FreeWatch::wasFreed());
    EXPECT_TRUE(FreeWatch::wasZeroWhenFreed()) << "reallocation";

    db.clearData();
    // The size is 0 now, so the check goes over the capacity to reach the bytes that were held.
    for (uint32_t i = 0; i < db.getCapacity(); ++i)
        ASSERT_EQ(*db.getDataAtCapacity(i), 0) << "clearData at " << i;

    db.append("again", 5);
    FreeWatch::watch(db.getData(), db.getCapacity());
    db.freeData();
    ASSERT_TRUE(FreeWatch::wasFreed());
    EXPECT_TRUE(FreeWatch::wasZeroWhenFreed()) << "freeData";

    db.append("third", 5);
    DataBuffer other;
    other.append("x", 1);
    FreeWatch::watch(db.getData(), db.getCapacity());
    // It is db's own block, with "third" in it, that is freed here as other's block takes its
    // place.
    db.takeDb(other);
    ASSERT_TRUE(FreeWatch::wasFreed());
    EXPECT_TRUE(FreeWatch::wasZeroWhenFreed()) << "takeDb";

    DataBuffer plain;
    plain.append("room", 4);
    db.append("fourth", 6);
    // plain receives the block that held "fourth", so it must be zero before the other buffer can
    // reach it.
    db.exchangeData(plain);
    for (uint32_t i = 0; i < plain.getCapacity(); ++i)
        ASSERT_EQ(*plain.getDataAtCapacity(i), 0) << "exchangeData at " << i;

    DataBuffer secret;
    secret.setSecure(true);
    secret.append("moved secret", 12);
    DataBuffer receiver;
    receiver.takeDb(secret);
    EXPECT_TRUE(receiver.isSecure()) << "a moved secret keeps its protection";
    FreeWatch::watch(receiver.getData(), receiver.getCapacity());
    receiver.setData("y", 1);
    ASSERT_TRUE(FreeWatch::wasFreed());
    EXPECT_TRUE(FreeWatch::wasZeroWhenFreed()) << "setData";

    {
        DataBuffer scoped;
        scoped.setSecure(true);
        scoped.append("abcdefgh", 8);
        scoped.shorten(4); // the cut bytes are wiped too
        // Set inside the scope, because the block is freed by the destructor at the closing brace.
        FreeWatch::watch(scoped.getData(), scoped.getCapacity());
    }
    ASSERT_TRUE(FreeWatch::wasFreed());
    EXPECT_TRUE(FreeWatch::wasZeroWhenFreed()) << "destructor";
}

} // namespace

namespace {

uintptr_t offsetIn(const DataBuffer &db, uintptr_t align) { return reinterpret_cast<uintptr_t>(db.getData()) % align; }

} // namespace

// Room for a read: the block starts on a cache line (a page from 64 KiB on)
// whatever the buffer held before, and the content comes along unchanged.
TEST(DataBufferGrowth, AlignedRoomForReads)
{
    unsigned char caller[3] = {'b', 'o', 'r'};
    // The rows with an empty heap block already have enough capacity; what they may lack is the
    // alignment, so having room is not reason enough to keep a block.
    const struct {
        const char *name;
        std::string content;
        bool borrowed;
        uint32_t blockFirst; // capacity made by ensureBuffer before, 0 for none
        uint32_t room;
    } cases[] = {
        {"nothing", "", false, 0, 100},
        {"empty 1 MiB heap block", "", false, 1u << 20, 1u << 20},
        {"empty small heap block", "", false, 4096, 4096},
        {"content growing", "abc", false, 0, 1u << 20},
        {"borrowed", "bor", true, 0, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DataBuffer db;
        if (c.borrowed) {
            db.borrowData(caller, 3);
        } else {
            ASSERT_TRUE(c.blockFirst == 0 || db.ensureBuffer(c.blockFirst));
            db.append(c.content.data(), uint32_t(c.content.size()));
        }
        ASSERT_TRUE(db.ensureAlignedRoom(c.room));
        EXPECT_EQ(bytes(db), c.content);
        EXPECT_FALSE(db.isBorrowed());
        // The room asked for comes on top of the content and does not include it.
        EXPECT_GE(db.getCapacity(), c.content.size() + c.room);
        // The alignment follows the capacity actually made, not the room asked for.
        EXPECT_EQ(offsetIn(db, db.getCapacity() >= 65536 ? 4096 : 64), 0u);
    }
    EXPECT_EQ(std::memcmp(caller, "bor", 3), 0);

    // A block that has the room stays: aligned and empty, or holding content.
    DataBuffer db;
    ASSERT_TRUE(db.ensureAlignedRoom(5000));
    const unsigned char *block = db.getData();
    EXPECT_TRUE(db.ensureAlignedRoom(5000));
    db.append("kept", 4);
    // 4 bytes held plus 4000 still fit in the 5000 made above, so the content does not have to
    // move.
    EXPECT_TRUE(db.ensureAlignedRoom(4000));
    EXPECT_EQ(db.getData(), block);
    // Past 4 GiB nothing changes.
    EXPECT_FALSE(db.ensureAlignedRoom(UINT32_MAX - 2));
    // The 4 bytes held plus UINT32_MAX - 2 make 2^32 + 1, which would wrap to 1 in 32 bits and
    // seem to fit.
    EXPECT_EQ(bytes(db), "kept");
    EXPECT_EQ(db.getData(), block);
}

// A secure buffer's old block is wiped when its content moves for a read.
TEST(DataBufferSecure, WipedWhenMovedToAnAlignedBlock)
{
    REQUIRE_FREE_WATCH();
    DataBuffer db;
    db.setSecure(true);
    db.append("secret-key-bytes", 16);
    FreeWatch::watch(db.getData(), db.getCapacity());
    // The first block is too small for 1 MiB, so the secret is copied to a new one and the old one
    // is freed.
    ASSERT_TRUE(db.ensureAlignedRoom(1u << 20));
    ASSERT_TRUE(FreeWatch::wasFreed());
    EXPECT_TRUE(FreeWatch::wasZeroWhenFreed());
    EXPECT_TRUE(db.isSecure());
    EXPECT_EQ(bytes(db), "secret-key-bytes");
}
