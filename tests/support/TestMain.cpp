// The test programs' main: the peers' own policies first, then GoogleTest.
#include <gtest/gtest.h>

#include "tests/support/PeerPolicy.h"

int main(int argc, char **argv)
{
    zdtest::usePeerPolicies();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
