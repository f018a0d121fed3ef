// The name of each case of a table test, taken from the case itself.

#pragma once

#include <gtest/gtest.h>

#include <string>

// Names each instance of a parameterized test after the `name` member of its
// parameter; pass CaseName() as the last argument of INSTANTIATE_TEST_SUITE_P. Give
// the case type a PrintTo that writes the same name, so that GoogleTest's messages
// and its list of tests name the case instead of dumping its bytes:
//     void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.name; }
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};
