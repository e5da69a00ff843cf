/*
 * Fills an empty model in a fixed order: variables, then rows, then the objective, because the
 * expression builder needs the map of variable nodes made first. Before that, the equations are
 * searched for one that can define the objective variable; the result decides which variable and
 * row are skipped and how the objective is formed. The sides of a row are combined as affine forms
 * and become model nodes only when materialized. Input that cannot be modelled ends in an
 * exception.
 */
#include "platform/services/gams_model_builder.hpp"

#include <cmath>
#include <limits>
#include <sstream>

#include "platform/services/gams_anchor.hpp"
#include "platform/services/gams_decimal.hpp"
#include "platform/services/gams_error.hpp"
#include "platform/services/gams_expression_builder.hpp"
#include "platform/services/gams_lexer.hpp"
#include "platform/services/gams_row_scale.hpp"

namespace zeph::gams {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Names are compared without folding case, which works because the parser stores name nodes and
// the objective in lower case. A repeated name counts each time: z*z gives 2, which rules out a
// substitution.
std::size_t occurrences(const expr& e, const std::string& name) {
  std::size_t n = e.kind == expr::op::name && e.name == name ? 1 : 0;
  for (const auto& a : e.args) n += occurrences(*a, name);
  return n;
}

// The objective variable as a term +-z of a sum side, with the sign it has
// on that side; none when it sits anywhere else.
const expr* top_level_term(const expr& side, const std::string& name, double& sign) {
  if (side.kind == expr::op::name && side.name == name) {
    sign = 1.0;
    return &side;
  }
  if (side.kind != expr::op::sum) return nullptr;
  // Only direct children of the sum are looked at, so z inside a product or a call is not found.
  // For x - z the second child matches and sign becomes -1.
  for (std::size_t i = 0; i < side.args.size(); ++i) {
    if (side.args[i]->kind == expr::op::name && side.args[i]->name == name) {
      sign = side.inverted[i] ? -1.0 : 1.0;
      return side.args[i].get();
    }
  }
  return nullptr;
}

struct substitution {
  const equation_decl* equation = nullptr;
  const expr* term = nullptr;
  bool on_lhs = true;
  double sign = 1.0;  // coefficient of z in lhs - rhs
};

// Occurrences are added to the total before the relation is tested, so z in an inequality or in a
// second row also blocks the substitution. In x =E= z + y the term has sign +1 on the right,
// stored as -1 because the row is taken as lhs - rhs.
substitution find_substitution(const problem& p) {
  substitution s;
  if (!p.has_objective) return s;
  const variable_decl& z = p.variables[p.variable_index.at(p.objective)];
  if (z.lo != -inf || z.up != inf) return s;  // its bounds would be lost
  std::size_t total = 0;
  for (const equation_decl& e : p.equations) {
    if (!e.defined) continue;
    const std::size_t n = occurrences(*e.lhs, p.objective) + occurrences(*e.rhs, p.objective);
    if (n == 0) continue;
    total += n;
    if (n != 1 || e.rel != relation::eq) continue;
    double sign = 1.0;
    if (const expr* t = top_level_term(*e.lhs, p.objective, sign)) {
      s = substitution{&e, t, true, sign};
    } else if (const expr* t2 = top_level_term(*e.rhs, p.objective, sign)) {
      s = substitution{&e, t2, false, -sign};
    }
  }
  return total == 1 ? s : substitution{};
}

interval relation_range(relation r, double rhs) {
  switch (r) {
    case relation::eq: return interval(rhs, rhs);
    case relation::le: return interval(-inf, rhs);
    case relation::ge: return interval(rhs, inf);
    case relation::none: break;
  }
  return interval(-inf, inf);
}

std::string number_text(double v) {
  std::ostringstream os;
  os.precision(17);
  os << v;
  return os.str();
}

void fill_model(const problem& p, model& m, load_poll* poll) {
  if (!p.solved) throw api_exception(api_data_error, p.file + ": the file has no solve statement");
  for (const equation_decl& e : p.equations)
    if (!e.defined) fail(p.file, e.line, "equation '" + e.name + "' is declared but not defined");

  const substitution sub = find_substitution(p);
  std::map<std::string, model::walker> variables;
  for (const variable_decl& v : p.variables) {
    const std::string key = lower(v.name);
    if (sub.equation && key == p.objective) continue;
    if (v.lo > v.up)
      fail(p.file, v.bound_line ? v.bound_line : v.line,
           "bounds of '" + v.name + "' are inconsistent: lower " + number_text(v.lo) + " above upper " +
               number_text(v.up));
    const std::optional<double> anchor = v.fixed() ? std::nullopt : anchor_for_range(v.lo, v.up);
    const double a = anchor.value_or(0.0);
    // Range and start level must be shifted by the same anchor, which is 0 for a variable that has
    // none.
    model::walker w = m.add_variable(v.name, interval(v.lo - a, v.up - a));
    const auto index = static_cast<unsigned>(w->params.nn());
    if (anchor) m.set_anchor(index, a);
    m.start_point()[index] = v.level - a;
    variables.emplace(key, w);
  }

  expression_builder b(m, p.file, variables, p.scalars, poll);
  affine_algebra& alg = b.algebra();
  for (const equation_decl& e : p.equations) {
    // An =N= row relates nothing: kept as a row, the domain of its functions
    // (a logarithm, a root) would still cut boxes, so it is left out.
    if (&e == sub.equation || e.rel == relation::none) continue;
    // One scale covers both sides, which keeps the relation between them; it is reset afterwards
    // so that the next expression does not inherit it.
    b.scale_by_power_of_ten(integer_scale(*e.lhs, *e.rhs, variables).value_or(0));
    affine lhs = b.build(*e.lhs);
    affine rhs = b.build(*e.rhs);
    b.scale_by_power_of_ten(0);
    model::walker body;
    interval range;
    // A constant right side goes into the range: x + y =L= 5 becomes x + y in [-inf, 5]. Otherwise
    // all moves left: x =L= y becomes x - y in [-inf, 0].
    if (rhs.is_constant()) {
      body = alg.materialize(lhs);
      range = relation_range(e.rel, rhs.constant);
    } else {
      body = alg.materialize(alg.add(std::move(lhs), alg.negate(rhs)));
      range = relation_range(e.rel, 0.0);
    }
    body->sem.property |= ex_original;
    m.add_constraint(body, range, e.name);
  }

  const model::sense sense = p.maximize ? model::sense::maximize : model::sense::minimize;
  if (!p.has_objective) {
    m.set_objective(model::walker(), 0, sense);
    return;
  }
  affine objective;
  if (sub.equation) {
    // s*z + rest = 0 gives z = -s * rest, with rest = lhs - rhs less the term.
    // A row scaled into integers gives that exact sum over the power of ten.
    const equation_decl& e = *sub.equation;
    const int k = integer_scale(*e.lhs, *e.rhs, variables, sub.term).value_or(0);
    b.scale_by_power_of_ten(k);
    // For 2 - z =E= x the sign is -1 and rest is 2 - x, so z = 2 - x.
    affine rest = alg.add(b.build_without(*e.lhs, sub.on_lhs ? sub.term : nullptr),
                          alg.negate(b.build_without(*e.rhs, sub.on_lhs ? nullptr : sub.term)));
    b.scale_by_power_of_ten(0);
    objective = alg.scale(rest, -sub.sign);
    if (k > 0) objective = alg.apply(EXPRINFO_DIV, {objective, alg.constant(power_of_ten(k))}, basic_alltype(1.0));
  } else {
    objective = alg.variable(variables.at(p.objective));
  }
  if (p.maximize) objective = alg.negate(objective);
  m.set_objective(alg.materialize(objective), 1, sense);
}

}  // namespace

std::unique_ptr<model> build_model(const problem& p, load_poll* poll) {
  auto m = std::make_unique<model>();
  try {
    fill_model(p, *m, poll);
  } catch (...) {
    // When the poll reports leaves_to_exit, the partly filled model is given up without running
    // its destructor. In other cases the unique_ptr destroys it as the exception passes on.
    if (poll != nullptr && poll->leaves_to_exit()) static_cast<void>(m.release());
    throw;
  }
  return m;
}

}  // namespace zeph::gams
