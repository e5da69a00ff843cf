#pragma once
// A comparison hook that runs an inference engine on every work node: chosen
// entries of the engine's answer become columns of the node's row, and the
// engine's proposed changes go to the search graph with their certificates.

#include <list>
#include <map>
#include <string>
#include <utility>

#include "api/basic_alltype.hpp"
#include "api/datamap.hpp"
#include "api/inference_engine.hpp"
#include "api/wnc_hook_base.hpp"
#include "zephos/counted_ptr.hpp"
#include "zephos/triple.hpp"

namespace zeph {

class inference_engine_comp_hook : public wnc_hook_base {
 public:
  // (information entry name, plain flag, index): a plain entry is read under
  // its name, any other as entry index of the indexed family of that name.
  using info_key = triple<std::string, bool, int>;
  // (column name, default value); the default's kind is the column's type.
  using column_spec = std::pair<std::string, basic_alltype>;

  inference_engine_comp_hook(std::string name, counted_ptr<inference_engine> engine, control_data control,
                             std::map<info_key, column_spec> columns, double threshold)
      : wnc_hook_base(std::move(name)),
        engine(std::move(engine)),
        control(std::move(control)),
        columns(std::move(columns)),
        threshold(threshold) {}

  // Copies share the engine: the last copy to go deletes it.
  wnc_hook_base* new_copy() const override { return new inference_engine_comp_hook(*this); }
  // Rebinds the engine to node and asks it; throws api_exception (type 5)
  // when the engine refuses the node. Deltas whose weight passes the
  // threshold go to the lists when they are given.
  void operator()(work_node const& node, dbt_row& row, std::list<delta>* deltas,
                  std::list<certificate>* certificates) const override;
  // One column per entry of columns, in key order; an empty default raises
  // api_exception (type 5), leaving the columns added before.
  bool init_columns(kelp::standard_table& table) override;
  bool drop_columns(kelp::standard_table& table) override { return _drop_columns(table); }

  counted_ptr<inference_engine> engine;
  control_data control;
  std::map<info_key, column_spec> columns;
  double threshold;
};

}  // namespace zeph
