#pragma once
// A problem read from GAMS text, with its Karush-John system, a database, a
// work node at the declared bounds and the built-in engine bound to it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/datamap.hpp"
#include "api/work_node.hpp"
#include "platform/core/global_info.hpp"
#include "platform/core/kelp_database.hpp"
#include "platform/core/problem_tables.hpp"
#include "platform/services/gams_reader.hpp"
#include "platform/services/kj_generation.hpp"
#include "quistor/quistor_eval.hpp"

namespace zeph_im::testing {

using zeph::interval;
using box = std::vector<interval>;

// "Variables ...; Equations ...; ...": the declarations and equations of a
// problem whose objective variable is obj; the solve statement is added.
inline std::string problem(std::string const& body) {
  return body + "\nModel m /all/; Solve m using nlp minimizing obj;";
}

struct qix_problem {
  // edit may change the model after its Karush-John system is added
  // (unless karush_john is false: then the model has none).
  template <class Edit = void (*)(zeph::model&)>
  explicit qix_problem(std::string const& text, Edit edit = [](zeph::model&) {}, bool karush_john = true)
      : model(zeph::gams::read_model_text(text, "qix.gms")) {
    if (karush_john) zeph::kj_generation(*model);
    edit(*model);
    zeph::create_problem_tables(db);
    node.bind_database(db_handle, 1);
    node.model_handle = std::make_unique<ptr<zeph::model>>(*model);
    node.ranges.clear();
    for (unsigned k = 0; k < model->number_of_nodes(); ++k)
      node.ranges.push_back(model->node(k).bounds);
    engine = std::make_unique<qix_engine>(handle);
  }

  interval& var(unsigned i) { return node.ranges[model->var(i)->node_num]; }
  void set_box(box const& x) {
    for (unsigned i = 0; i < x.size(); ++i) var(i) = x[i];
  }
  void set_fmin(double v) { zeph::write_global_info(db, "fmin", zeph::basic_alltype(v)); }

  zeph::ie_return_type ask(char const* service, zeph::control_data cd = {}) {
    cd.service(service);
    return engine->infer(cd);
  }

  std::unique_ptr<zeph::model> model;
  kelp::database db;
  ptr<kelp::database> db_handle{db};
  zeph::work_node node;
  ptr<zeph::work_node> handle{node};
  std::unique_ptr<qix_engine> engine;
};

inline zeph::basic_alltype value(box const& v) { return zeph::basic_alltype(v); }

}  // namespace zeph_im::testing
