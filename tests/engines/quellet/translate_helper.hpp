#pragma once
// Runs the info generator on a model as the environment would: a work node
// bound to the model, the engine bound to the work node, one "info" request.

#include <string>

#include "api/work_node.hpp"
#include "engines/quellet/ostrand_info.hpp"

namespace zeph::testing {

struct translation {
  ie_return_type answer;
  std::string refusal;  // the exception's text when the engine refused
  int refusal_type = 0;
};

inline translation translate(model& m, std::string const& name = "problem") {
  ptr<model> handle(m);
  work_node node;
  node.bind_model(handle);
  ptr<work_node> node_handle(node);
  zeph_im::ostrand_info engine(node_handle);
  control_data request;
  request.service("info");
  request.set("problem name", basic_alltype(name));
  try {
    return {engine.infer(request), ""};
  } catch (api_exception const& e) {
    return {ie_return_type(), e.what(), e.type()};
  }
}

}  // namespace zeph::testing
