// Table rows of parameterised tests: each row is a struct whose `name` field names it in test
// listings and output.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace torvane::testing {

template <class Row>
concept NamedRow = requires(const Row& row) {
    std::string(row.name);
};

// The name generator of INSTANTIATE_TEST_SUITE_P: RowName().
struct RowName {
    template <NamedRow Row> std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return std::string(row.param.name);
    }
};

// Rows print as their names, not as bytes; brought in with `using testing::PrintTo` where
// the rows are declared.
template <NamedRow Row> void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

} // namespace torvane::testing
