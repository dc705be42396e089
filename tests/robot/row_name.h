// Names each row of a parameterised table after its `name` field.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace torvane::robot::testing {

struct RowName {
    template <class Row> std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

} // namespace torvane::robot::testing
