// The shell's own arithmetic: randomNumber draws whole numbers with both ends included.
#include <gtest/gtest.h>

#include <set>

#include "game/code/main.h"

namespace nimbleton {
namespace {

TEST(mainTest, RandomNumberIsWholeAndIncludesBothEnds) {
    main::seedRandom(11);
    struct Range {
        double low, high;
    };
    for (Range r : {Range{0, 1}, Range{1, 3}, Range{-2, 2}, Range{5, 5}}) {
        std::set<double> seen;
        for (int i = 0; i < 400; ++i) {
            double v = main::randomNumber(r.low, r.high);
            EXPECT_EQ(v, double(long(v)));
            EXPECT_GE(v, r.low);
            EXPECT_LE(v, r.high);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), size_t(r.high - r.low + 1));
    }
    EXPECT_GE(main::randomNumber(), 0);  // defaults: 0 or 1
    EXPECT_LE(main::randomNumber(), 1);
}

}  // namespace
}  // namespace nimbleton
