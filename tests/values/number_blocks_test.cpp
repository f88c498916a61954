// Number blocks: what a block holds after it is taken, kept, grown or moved.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "values/number_blocks.h"

namespace {

constexpr size_t kMB = (size_t)1 << 20;

// The first byte in [from, to) of p that is not `want`, or to.
size_t FirstOther(const void* p, size_t from, size_t to, unsigned char want)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = from; i < to; ++i)
        if (b[i] != want) return i;
    return to;
}

}  // namespace

// A zero block is zeros wherever it comes from: the heap, a fresh mapping, or
// a block that held numbers and was kept for reuse.
TEST(NumberBlocks, ZeroBlocksAreZeroWhereverTheyComeFrom)
{
    const size_t sizes[] = {100, 512 * 1024, 3 * kMB, 40 * kMB};
    for (size_t bytes : sizes) {
        for (int round = 0; round < 2; ++round) {  // the second round takes what the first kept
            void* used = AllocNumberBlock(bytes);
            ASSERT_NE(used, nullptr);
            EXPECT_GE(NumberBlockCapacity(used), bytes);
            std::memset(used, 0xAB, bytes);
            FreeNumberBlock(used);
            for (size_t want : {bytes, bytes - bytes / 3}) {
                void* z = AllocZeroNumberBlock(want);
                ASSERT_NE(z, nullptr);
                EXPECT_EQ(FirstOther(z, 0, want, 0), want) << bytes << " as " << want;
                std::memset(z, 0xCD, want);
                FreeNumberBlock(z);
            }
        }
    }
    DropKeptNumberBlocks();
}

// Growth keeps the bytes in use and gives zeros after them: in place within
// the capacity (where a reused block still holds old numbers past them),
// from the heap into a mapping, and beyond a mapping, where the pages move.
TEST(NumberBlocks, GrowthKeepsTheNumbersAndZerosTheRest)
{
    struct Step {
        size_t had, bytes;
    };
    const struct {
        const char* name;
        Step steps[3];
    } cases[] = {
        {"small", {{64, 64}, {64, 4096}, {4096, 200000}}},
        {"heap to mapping", {{1000, 1000}, {1000, 3 * kMB}, {3 * kMB, 3 * kMB + 8}}},
        {"mapping beyond itself", {{3 * kMB, 3 * kMB}, {3 * kMB, 5 * kMB}, {5 * kMB, 70 * kMB}}},
    };
    for (const auto& k : cases) {
        // A kept block that held other numbers first, for the mapped cases.
        void* old = AllocNumberBlock(k.steps[0].bytes * 2);
        std::memset(old, 0xEE, k.steps[0].bytes * 2);
        FreeNumberBlock(old);
        void* p = AllocNumberBlock(k.steps[0].bytes);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5A, k.steps[0].had);
        size_t filled = k.steps[0].had;
        for (const Step& s : k.steps) {
            p = GrowNumberBlock(p, filled, s.bytes);
            ASSERT_NE(p, nullptr) << k.name;
            EXPECT_GE(NumberBlockCapacity(p), s.bytes);
            EXPECT_EQ(FirstOther(p, 0, filled, 0x5A), filled) << k.name << " to " << s.bytes;
            EXPECT_EQ(FirstOther(p, filled, s.bytes, 0), s.bytes) << k.name << " to " << s.bytes;
            // The new bytes are the caller's now: marked for the next step.
            std::memset(static_cast<char*>(p) + filled, 0x5A, s.bytes - filled);
            filled = s.bytes;
        }
        FreeNumberBlock(p);
    }
    DropKeptNumberBlocks();
}

TEST(NumberBlocks, BlocksHoldComplexPairsAligned)
{
    for (size_t bytes : {(size_t)8, (size_t)4000, 2 * kMB, 33 * kMB}) {
        void* p = AllocNumberBlock(bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % 16, 0u) << bytes;
        FreeNumberBlock(p);
    }
    CNumberArray<double> a(1000, true);
    ASSERT_TRUE(a);
    EXPECT_EQ(a[999], 0.0);
    EXPECT_TRUE(a.Reset(0));
    EXPECT_FALSE(a);
    DropKeptNumberBlocks();
}
