// The last phase of the translation: every number of the rows, bounds and
// univariate terms becomes an index into one table of constants, so that a
// consumer reads each number once as decimal text.

#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "api/interval_functions.hpp"
#include "platform/core/decimal_text.hpp"
#include "engines/quellet/ostrand_info.hpp"

namespace zeph_im {
namespace {

// The table of constants under construction: numbers and symbolic bound
// expressions share one numbering in order of first registration. 0.0 and
// -0.0 are one key; NaN, which has no place in the order, gets one index.
class constant_table {
 public:
  unsigned number(double v) {
    if (std::isnan(v)) {
      if (!nan_) nan_ = next_++;
      return *nan_;
    }
    if (v == 0.0) v = 0.0;  // -0.0 is the key 0.0 and reads as "0"
    auto [it, fresh] = numbers_.emplace(v, next_);
    if (fresh) ++next_;
    return it->second;
  }
  unsigned text(std::string const& t) {
    auto [it, fresh] = texts_.emplace(t, next_);
    if (fresh) ++next_;
    return it->second;
  }
  unsigned size() const { return next_; }
  std::vector<std::string> table() const {
    std::vector<std::string> out(next_);
    for (auto const& [v, k] : numbers_) out[k] = zeph::e2D(v);
    for (auto const& [t, k] : texts_) out[k] = t;
    if (nan_) out[*nan_] = zeph::e2D(std::numeric_limits<double>::quiet_NaN());
    return out;
  }

 private:
  std::map<double, unsigned> numbers_;
  std::map<std::string, unsigned> texts_;
  std::optional<unsigned> nan_;
  unsigned next_ = 0;
};

}  // namespace

void ostrand_info::encode(info_constants& ic) {
  constant_table constants;
  info made;

  auto const& a = ic.A.storage();
  std::vector<std::array<int, 3>> coefficients;
  for (int r = 0; r < ic.A.nrows(); ++r)
    for (int k = a.row_begin(r); k < a.row_end(r); ++k)
      if (a.value(k) != 0.0)
        coefficients.push_back({r + 1, a.column(k) + 1, static_cast<int>(constants.number(a.value(k)))});
  made.coef = linalg::matrix<int>(static_cast<int>(coefficients.size()), 3);
  for (std::size_t e = 0; e < coefficients.size(); ++e)
    for (int c = 0; c < 3; ++c) made.coef(static_cast<int>(e), c) = coefficients[e][c];
  made.coef_num = static_cast<unsigned>(coefficients.size());

  if (ic.objective_node >= 0) {
    // The objective row reads the record's own variable when it has one.
    made.shift = constants.number(ic.nodes[ic.objective_node].effective_constant()) + 1;
    made.opt = static_cast<unsigned>(ic.objective_row + 1);
  }

  made.constr_bounds = linalg::matrix<int>(static_cast<int>(ic.eq_count), 3);
  for (unsigned r = 0; r < ic.eq_count; ++r) {
    const int at = static_cast<int>(r);
    const double s = ic.rhs[r];
    double lo = ic.fbox[r].inf(), hi = ic.fbox[r].sup();
    if (ic.lower_names[r].empty()) lo += s;
    if (ic.upper_names[r].empty()) hi += s;
    ic.fbox[r] = zeph::interval(lo, hi);
    made.constr_bounds(at, 0) = at + 1;
    made.constr_bounds(at, 1) = static_cast<int>(constants.number(lo)) + 1;
    made.constr_bounds(at, 2) = static_cast<int>(constants.number(hi)) + 1;
    std::string const* names[] = {&ic.lower_names[r], &ic.upper_names[r]};
    for (int side = 0; side < 2; ++side) {
      if (names[side]->empty()) continue;
      const unsigned shift = constants.number(s) + 1;
      std::string expression = *names[side] + "(C(" + zeph::convert_to_str(made.constr_bounds(at, side + 1)) + "))";
      if (s != 0.0) expression += "+" + zeph::convert_to_str(shift);
      made.constr_bounds(at, side + 1) = static_cast<int>(constants.text(expression)) + 1;
    }
  }

  for (unsigned u = 0; u < ic.uni_count; ++u) {
    unifun_info const& f = ic.unifuns[u];
    const unsigned ka = constants.number(f.a) + 1;
    const unsigned kb = constants.number(f.b) + 1;
    made.uni_string.push_back("z " + zeph::convert_to_str(ka) + " * " + zeph::convert_to_str(kb) + " + " + f.name);
    made.uni_vars.push_back(static_cast<int>(f.argument));
    made.uni_newvars.push_back(static_cast<int>(f.result));
  }

  made.var_num = ic.var_count;
  made.ovar_num = ic.orig_var_count;
  made.ivar_num = ic.int_count;
  made.ivar_index = ic.int_vars;
  made.const_num = constants.size();
  made.constants = constants.table();
  made.constr_num = ic.eq_count;
  made.uni_num = ic.uni_count;
  made.optima_num = ic.optima_count;
  made.optima = ic.optima;
  made.origvnams = ic.orig_names;
  result_ = std::move(made);
}

}  // namespace zeph_im
