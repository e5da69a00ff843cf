/*
 * Counts variable occurrences by walking a constraint's expression graph with count_eval, which
 * adds into four dense arrays indexed by variable. constraint_counts is the entry point: it drops
 * the kept rows when the model or its graph version changes, then has kept_rows walk a constraint
 * the first time its row is asked for. After the walk the arrays are packed into a sparse row and
 * zeroed, so each count must start from clean arrays.
 */
#include "engines/brindle/interval_inference_count.hpp"

#include <cstdint>
#include <optional>

#include "api/evaluators/short_cut_walk.hpp"
#include "engines/brindle/interval_inference_kinds.hpp"
#include "platform/core/expression_kinds.hpp"

namespace zeph_im {

using namespace zeph;  // the node kinds

// Only addresses are stored, so the copies made for the children all add to the same four arrays,
// and these and the model must outlive the walk.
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

// Returns 0 at constants and variables, 1 where the walk goes on to the operands. The path state
// is set before the descent: in x*(y*x) the outer x adds depth 1 and the inner one 2, giving x
// count 2 and depth 3.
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
    // Exponent -2 sets both flags, -3 only the transcendental one, 3 neither; 0 counts as even.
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

namespace {

using row = std::vector<interval_inference::variable_counts>;

// Kept per thread for one model at a time: the rows by constraint number,
// counted on demand, and one dense scratch row, reset after each constraint
// at the variables it holds (the walk writes by variable number).
struct kept_rows {
  zeph::model const* model = nullptr;
  std::uint64_t version = 0;
  std::vector<std::optional<row>> rows;
  std::vector<unsigned> n, p;
  std::vector<bool> t, e;

  row count(zeph::model const& m, zeph::model::walker const& c) {
    unsigned const nvars = m.number_of_variables();
    zeph::recursive_short_cut_walk(c, count_eval(n, p, t, e, m));
    row r;
    // Only variables in the indicator are copied and reset, so it must name every variable the
    // walk reaches; otherwise a leftover count would leak into the next constraint.
    for (unsigned j : c->var_indicator.variables()) {
      if (j >= nvars) continue;
      r.push_back({j, n[j], p[j], t[j], e[j]});
      n[j] = p[j] = 0;
      t[j] = e[j] = false;
    }
    return r;
  }
};

}  // namespace

// k must be below the number of constraints; it is not checked.
row const& constraint_counts(zeph::model const& m, std::size_t k) {
  thread_local kept_rows kept;
  if (kept.model != &m || kept.version != m.graph_version()) {
    unsigned const nvars = m.number_of_variables();
    kept.model = &m;
    kept.version = m.graph_version();
    kept.rows.clear();
    kept.n.assign(nvars, 0);
    kept.p.assign(nvars, 0);
    kept.t.assign(nvars, false);
    kept.e.assign(nvars, false);
  }
  if (kept.rows.size() < m.constraints().size()) kept.rows.resize(m.constraints().size());
  // Filling one row leaves the others untouched, which lets generate_info hold spans into several
  // rows at once.
  std::optional<row>& r = kept.rows[k];
  if (!r) {
    // A count cut short by a refused kind leaves the scratch row dirty: the
    // next call then starts afresh.
    kept.model = nullptr;
    r = kept.count(m, m.constraints()[k]);
    kept.model = &m;
  }
  return *r;
}

}  // namespace zeph_im
