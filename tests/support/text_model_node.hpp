#pragma once

#include <memory>
#include <string>

#include "api/handles.hpp"
#include "api/work_node.hpp"
#include "platform/services/gams_reader.hpp"

namespace zeph_test {

// A work node over a model read from GAMS text, its box at the declared
// bounds of every node, with a handle for building engines on it.
// Header-only: it needs the reader, which the support library does not link.
struct text_model_node {
  std::unique_ptr<zeph::model> m;
  zeph::work_node node;
  ptr<zeph::work_node> handle{node};

  explicit text_model_node(const std::string& text) : m(zeph::gams::read_model_text(text, "test.gms")) {
    node.model_handle = std::make_unique<ptr<zeph::model>>(*m);
    for (unsigned k = 0; k < m->number_of_nodes(); ++k) node.ranges.push_back(m->node(k).bounds);
  }
};

}  // namespace zeph_test
