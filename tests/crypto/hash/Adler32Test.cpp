// Adler-32 against zlib's, for lengths around its reduction run, split feeds,
// megabytes of 0xFF and start values whose halves are not yet reduced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/crypto/CryptoTestUtil.h"
#include "os/checksum/Adler32.h"

using namespace cryptotest;

// Runs the Adler-32 code over pseudo-random inputs and one run of 0xFF, and compares the hex
// results with a Python peer. Each case is computed in one call and again in growing pieces. The
// peer answers all cases in one batch at the end, so ours and cases must stay in step index by
// index.
TEST(Adler32, AgreesWithZlib)
{
    EXPECT_EQ(Adler32::checksum(nullptr, 0), 1u);
    EXPECT_EQ(Adler32::update(0x12345678, nullptr, 10), 0x12345678u);
    std::vector<Bytes> inputs;
    for (size_t n : {1u, 15u, 16u, 17u, 5551u, 5552u, 5553u, 100000u})
        inputs.push_back(pseudoRandom(n, uint32_t(n)));
    inputs.push_back(Bytes(5u << 20, 0xFF));
    // Each half of the checksum is a sum modulo 65521 (0xFFF1), so 0xFFF0FFF0 is the largest
    // reduced pair and the two values after it are out of range.
    const uint32_t starts[] = {1u, 0u, 0xFFF0FFF0u, 0xFFF1FFF1u, 0xFFFFFFFFu};
    std::vector<std::string> cases, ours;
    for (auto &in : inputs)
        for (uint32_t start : starts) {
            if (in.size() > 200000 && start != 1)
                continue;
            uint32_t whole = Adler32::update(start, in.data(), uint32_t(in.size()));
            uint32_t split = start;
            // The pieces are 1, 4, 13, 40 and so on, with the last one cut to what is left: 15
            // bytes go in as 1, 4 and 10.
            for (size_t pos = 0, step = 1; pos < in.size(); pos += step, step = step * 3 + 1)
                split = Adler32::update(split, in.data() + pos, uint32_t(std::min(step, in.size() - pos)));
            EXPECT_EQ(split, whole) << in.size();
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08x", whole);
            ours.push_back(hex);
            cases.push_back("{\"kind\":\"adler32\",\"start\":" + std::to_string(start) + ",\"data\":\"" + toHex(in) +
                            "\"}");
        }
    auto peer = runPythonPeer(cases);
    ASSERT_EQ(peer.size(), ours.size()) << "python peer did not run";
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], peer[i]) << cases[i].substr(0, 40);
}
