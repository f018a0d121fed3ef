// The name of each case of a table test, taken from the case itself.

#pragma once

#include <gtest/gtest.h>

#include <string>

// Names each instance of a parameterized test after the `name` member of its
// parameter; pass CaseName() as the last argument of INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};
