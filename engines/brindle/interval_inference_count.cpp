#include "engines/brindle/interval_inference_count.hpp"

#include "engines/brindle/interval_inference_kinds.hpp"
#include "platform/core/expression_kinds.hpp"

namespace zeph_im {

using namespace zeph;  // the node kinds

count_eval::count_eval(std::vector<unsigned>& counts, std::vector<unsigned>& depths,
                       std::vector<bool>& transcendental, std::vector<bool>& even,
                       zeph::model const& m) {
  eval_data.counts = &counts;
  eval_data.depths = &depths;
  eval_data.transcendental = &transcendental;
  eval_data.even = &even;
  eval_data.model = &m;
}

zeph::model::walker count_eval::short_cut_to(zeph::expression_node const&) {
  return eval_data.model->node_walker(0);
}

int count_eval::calculate(zeph::expression_node const& n) {
  auto& d = eval_data;
  switch (n.function_type) {
    case EXPRINFO_GHOST: return 1;
    case EXPRINFO_CONSTANT: return 0;
    case EXPRINFO_VARIABLE: {
      unsigned const j = static_cast<unsigned>(n.params.nn());
      (*d.counts)[j] += 1;
      (*d.depths)[j] += d.product_depth;
      if (d.transcendental_on_path) (*d.transcendental)[j] = true;
      if (d.even_on_path) (*d.even)[j] = true;
      return 0;
    }
    case EXPRINFO_SUM:
    case EXPRINFO_LINEAR:
    case EXPRINFO_MAX:
    case EXPRINFO_MIN:
      return 1;
    case EXPRINFO_PROD:
    case EXPRINFO_MONOME:
      ++d.product_depth;
      return 1;
    case EXPRINFO_RECIPROCAL:
    case EXPRINFO_SQRT:
    case EXPRINFO_EXP:
    case EXPRINFO_LOG:
      d.transcendental_on_path = true;
      return 1;
    case EXPRINFO_SQUARE:
    case EXPRINFO_ABS:
    case EXPRINFO_POLY:
      d.even_on_path = true;
      return 1;
    case EXPRINFO_IPOW: {
      int const exponent = n.params.nn();
      if (exponent < 0) d.transcendental_on_path = true;
      if (exponent % 2 == 0) d.even_on_path = true;
      return 1;
    }
    case EXPRINFO_SIN:
    case EXPRINFO_COS:
    case EXPRINFO_GAUSS:
      d.transcendental_on_path = true;
      d.even_on_path = true;
      return 1;
    case EXPRINFO_POW:
    case EXPRINFO_DIV:
    case EXPRINFO_ATAN2:
      d.transcendental_on_path = true;
      ++d.product_depth;
      return 1;
    default:
      reject_node_kind(n.function_type);
  }
}

}  // namespace zeph_im
