#pragma once
// A problem database with its tables and a work node bound to it, with a box
// of three node ranges; no model is needed for what the nodes and deltas do.

#include <gtest/gtest.h>

#include <limits>

#include "api/delta.hpp"
#include "api/ie_return_type.hpp"
#include "api/work_node.hpp"
#include "platform/core/kelp_database.hpp"
#include "platform/core/problem_tables.hpp"

namespace zeph::testing {

class bound_work_node : public ::testing::Test {
 protected:
  bound_work_node() {
    create_problem_tables(db);
    node.bind_database(db_handle, 1);
    node.ranges = {interval(0, 4), interval(-1, 1), interval(2, 3)};
  }

  // Registers d with the node's delta table and answers its id.
  unsigned long long register_delta(delta_base const& d) {
    ie_return_type answer;
    answer.deltas.emplace_back(d);
    answer.weights.push_back(1.0);
    answer.certificates.emplace_back(no_certificate());
    return answer.get(node, -std::numeric_limits<double>::infinity()).front();
  }

  unsigned long long apply(delta_base const& d) {
    unsigned long long const id = register_delta(d);
    node += id;
    return id;
  }

  kelp::database db;
  ptr<kelp::database> db_handle{db};
  work_node node;
};

}  // namespace zeph::testing
