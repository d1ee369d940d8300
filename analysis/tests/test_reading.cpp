#include <gtest/gtest.h>
#include "orvalia/analysis.h"
TEST(Smoke, OneToTen) {
    std::string data; for (int i=1;i<=10;++i) data += std::to_string(i) + "\r\n";
    auto r = orvalia::analyzeData(data, '.');
    ASSERT_TRUE(r.ok()) << orvalia::describe(r.error());
}
