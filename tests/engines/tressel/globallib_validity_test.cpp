// The strong test of the relaxation: for every shared GLOBALLib model and
// every function the generator relaxes, over random boxes inside the declared
// bounds (tiny, middling and wide ones, the wide ones reaching the bounds
// where functions such as log or sqrt become singular), every sampled point
// of the box that meets the function's bounds meets each of its rows, checked
// exactly in MPFR.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <utility>

#include "api/exceptions.hpp"
#include "engines/tressel/linrel_slope.hpp"
#include "platform/services/gams_reader.hpp"
#include "tests/engines/tressel/row_check.hpp"
#include "tests/engines/tressel/slope_helper.hpp"
#include "tests/support/globallib_models.hpp"
#include "tests/support/model_point_eval.hpp"

namespace zeph {
namespace {

namespace fs = std::filesystem;
using W = model::walker;

constexpr int boxes_per_model = 6;
constexpr int points_per_box = 25;

double uniform(std::mt19937_64& rng, double lo, double hi) {
  return lo + (hi - lo) * std::uniform_real_distribution<double>(0.0, 1.0)(rng);
}

// Box number b around the known point: 0 and 1 tiny, 2 and 3 middling, the
// rest the declared bounds (unbounded sides cut off far out).
std::vector<interval> make_box(model const& m, std::vector<double> const& known, int b,
                               std::mt19937_64& rng) {
  std::vector<interval> box;
  for (unsigned i = 0; i < m.number_of_variables(); ++i) {
    interval const decl = m.var(i)->bounds;
    const double k = known[i];
    const double scale = 1.0 + std::fabs(k);
    const double far = b < 2 ? 1e-6 * scale : b < 4 ? 0.3 * scale : 1e3 * scale;
    const double lo = std::max(decl.lo, k - far * uniform(rng, 0.2, 1.0));
    const double hi = std::min(decl.hi, k + far * uniform(rng, 0.2, 1.0));
    box.emplace_back(b >= 4 ? std::max(decl.lo, k - far) : lo, b >= 4 ? std::min(decl.hi, k + far) : hi);
  }
  return box;
}

// Box number b around the known point, the natural ranges of the model's
// nodes over it (none when the interval evaluator refuses a kind of the
// model) and a random point of it, the slopes' centre.
struct sampled_box {
  std::vector<interval> box;
  std::optional<std::vector<interval>> ranges;
  std::vector<double> center;
};

sampled_box sample_box(model const& m, std::vector<double> const& known, int b, std::mt19937_64& rng) {
  sampled_box s;
  s.box = make_box(m, known, b, rng);
  try {
    s.ranges = testing::natural_ranges(m, s.box);
  } catch (api_exception const&) {
    return s;
  }
  for (auto const& x : s.box) s.center.push_back(uniform(rng, x.lo, x.hi));
  return s;
}

class globallib_relaxation : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { ZEPH_SKIP_WITHOUT_GLOBALLIB(); }
};

// A shared model with its known point and its nonlinear functions (the
// objective first, when there is one), the ones relaxed.
struct library_case {
  std::unique_ptr<model> m;
  std::vector<double> known;
  std::vector<W> functions;

  explicit library_case(std::string const& name) {
    const fs::path dir = testing::globallib_dir();
    m = gams::read_model((dir / (name + ".gms")).string());
    gams::read_known_optimum(*m, (dir / (name + ".inc")).string());
    known = m->known_optima().at(0);
    if (m->objective_factor() != 0) functions.push_back(m->objective());
    for (W const& c : m->constraints())
      if (!c->is(ex_linear_constraint)) functions.push_back(c);
  }
};

TEST_P(globallib_relaxation, rows_keep_every_point_that_meets_the_bounds) {
  const library_case lib(GetParam());
  auto const& [m, known, functions] = lib;

  std::mt19937_64 rng(20261214);
  long checked = 0;
  for (int b = 0; b < boxes_per_model; ++b) {
    const sampled_box sample = sample_box(*m, known, b, rng);
    if (!sample.ranges) GTEST_SKIP() << "the interval evaluator refuses a kind of this model";
    auto const& [box, enclosed, center] = sample;
    const std::vector<interval>& natural = *enclosed;
    std::vector<std::vector<double>> points;
    for (int p = 0; p < points_per_box; ++p) {
      std::vector<double> x;
      for (auto const& r : box) x.push_back(p == 0 ? r.lo : p == 1 ? r.hi : uniform(rng, r.lo, r.hi));
      points.push_back(x);
    }
    std::vector<std::vector<double>> values;
    for (auto const& x : points) {
      try {
        values.push_back(testing::point_values(*m, x));
      } catch (std::exception const&) {
        values.emplace_back();
      }
    }

    for (W const& f : functions) {
      std::vector<interval> ranges = natural;
      if (f != m->objective()) ranges[f->node_num].intersectwith(f->bounds);
      interval const bounds = ranges[f->node_num];
      if (bounds.is_empty()) continue;
      zeph_im::linear_relax_slope gen;
      gen.source_model = m.get();
      gen.ranges = &ranges;
      std::vector<zeph_im::relaxation_row> rows;
      try {
        const auto s = testing::slopes_of(*m, f, ranges, center);
        gen.compute_constraint(f, s.value.center_enclosure, s.slopes, center, rows);
      } catch (api_exception const&) {
        continue;  // a kind without a slope rule: no rows
      }
      for (std::size_t p = 0; p < points.size(); ++p) {
        if (values[p].empty()) continue;
        const double v = values[p][f->node_num];
        if (!(v >= bounds.lo && v <= bounds.hi)) continue;
        for (auto const& row : rows) {
          ++checked;
          EXPECT_TRUE(testing::row_holds(row, points[p]))
              << "box " << b << ", node " << f->node_num << ", value " << v << " in " << bounds;
        }
      }
    }
  }
  // Every model has a relaxed function with rows at some sampled point,
  // except where the objective alone is relaxed and is linear.
  if (functions.size() > 1) {
    EXPECT_GT(checked, 0);
  }
}

bool same_bits(double a, double b) { return a == b || (a != a && b != b); }
bool same_bits(interval const& a, interval const& b) { return same_bits(a.lo, b.lo) && same_bits(a.hi, b.hi); }

// The forward slope walk over the flat order, whose plan and results are
// kept from box to box, gives what the recursive walk gives on each new box:
// the centre value and enclosures, every node's slots and the slopes. So
// does it on slots kept from every earlier box and function, not prepared
// again, as the relaxation generator keeps them.
TEST_P(globallib_relaxation, flat_slope_walk_matches_the_recursive_walk_box_after_box) {
  const library_case lib(GetParam());
  auto const& [m, known, functions] = lib;
  std::mt19937_64 rng(20261216);
  slope_store kept_slots;
  for (int b = 0; b < boxes_per_model; ++b) {
    const sampled_box sample = sample_box(*m, known, b, rng);
    if (!sample.ranges) GTEST_SKIP() << "the interval evaluator refuses a kind of this model";
    auto const& [box, enclosed, center] = sample;
    const std::vector<interval>& ranges = *enclosed;
    for (W const& f : functions) {
      testing::slope_result flat, recursive;
      try {
        recursive = testing::slopes_of(*m, f, ranges, center, true);
      } catch (api_exception const&) {
        EXPECT_THROW(testing::slopes_of(*m, f, ranges, center), api_exception);
        continue;
      }
      flat = testing::slopes_of(*m, f, ranges, center);
      std::ostringstream where;
      where << "box " << b << ", node " << f->node_num;
      EXPECT_TRUE(same_bits(flat.value.center_value, recursive.value.center_value)) << where.str();
      EXPECT_TRUE(same_bits(flat.value.range, recursive.value.range)) << where.str();
      EXPECT_TRUE(same_bits(flat.value.center_enclosure, recursive.value.center_enclosure)) << where.str();
      ASSERT_EQ(flat.slopes.size(), recursive.slopes.size());
      for (std::size_t i = 0; i < flat.slopes.size(); ++i)
        EXPECT_TRUE(same_bits(flat.slopes[i], recursive.slopes[i])) << where.str() << ", variable " << i;
      testing::slope_result const reused = testing::slopes_of(*m, f, ranges, center, false, &kept_slots);
      EXPECT_TRUE(same_bits(reused.value.center_enclosure, recursive.value.center_enclosure)) << where.str();
      for (std::size_t i = 0; i < reused.slopes.size(); ++i)
        EXPECT_TRUE(same_bits(reused.slopes[i], recursive.slopes[i])) << where.str() << ", kept slots, variable " << i;
      ASSERT_EQ(flat.slots.size(), recursive.slots.size());
      for (std::size_t k = 0; k < flat.slots.size(); ++k) {
        ASSERT_EQ(flat.slots[k].size(), recursive.slots[k].size()) << where.str() << ", slots of " << k;
        for (std::size_t j = 0; j < flat.slots[k].size(); ++j)
          EXPECT_TRUE(same_bits(flat.slots[k][j], recursive.slots[k][j])) << where.str() << ", slot " << k << "/" << j;
      }
    }
  }
}

// The rows a relaxation wrote into a model, read back: its added linear
// constraints over variable nodes, in the model's constraint order, with the
// sum's constant moved to the bounds.
std::vector<zeph_im::relaxation_row> rows_written_into(model const& target) {
  std::vector<zeph_im::relaxation_row> rows;
  for (W const& c : target.constraints()) {
    if (c->function_type != EXPRINFO_SUM || !c->is(ex_added_linear)) continue;
    linalg::sparse_vector<double> v;
    for (std::size_t j = 0; j < c->child_nodes().size(); ++j) {
      auto const* child = c->child_nodes()[j];
      EXPECT_EQ(child->function_type, EXPRINFO_VARIABLE);
      const int k = child->params.nn();
      const double before = k < v.size() ? std::as_const(v)[k] : 0.0;
      v[k] = before + c->coeffs[j];
    }
    rows.emplace_back(v, c->bounds - interval(c->params.nd()));
  }
  return rows;
}

// The rows generated without a target are those written into one, in its
// order, bound for bound, and both agree on infeasibility: the relaxation
// engine takes the former and the LP sees them in this order.
TEST_P(globallib_relaxation, rows_without_a_target_are_those_written_into_one) {
  const library_case lib(GetParam());
  auto const& [m, known, functions] = lib;
  std::mt19937_64 rng(20261215);
  int compared = 0;
  for (int b = 0; b < boxes_per_model; ++b) {
    const std::vector<interval> box = make_box(*m, known, b, rng);
    std::vector<interval> ranges;
    try {
      ranges = testing::natural_ranges(*m, box);
    } catch (api_exception const&) {
      GTEST_SKIP() << "the interval evaluator refuses a kind of this model";
    }
    for (W const& c : m->constraints()) ranges[c->node_num].intersectwith(c->bounds);
    std::vector<double> center;
    for (auto const& x : box) center.push_back(uniform(rng, x.lo, x.hi));

    zeph_im::linear_relax_slope direct;
    direct.source_model = m.get();
    direct.ranges = &ranges;
    direct.copy_linear = true;
    model target;
    zeph_im::linear_relax_slope written = direct;
    written.target_model = &target;
    written.target_variables.assign(m->number_of_variables(), target.entry());
    std::vector<zeph_im::relaxation_row> rows;
    int code = 0;
    try {
      code = direct.lr_rows(false, center, rows);
    } catch (api_exception const&) {
      EXPECT_THROW(written.lr_gen(false, center), api_exception);
      continue;  // a kind without a slope rule
    }
    ASSERT_EQ(written.lr_gen(false, center), code) << "box " << b;
    if (code != 0) {
      EXPECT_TRUE(rows.empty());
      continue;
    }
    const auto expected = rows_written_into(target);
    ASSERT_EQ(rows.size(), expected.size()) << "box " << b;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      EXPECT_EQ(rows[r].first.indices(), expected[r].first.indices()) << "box " << b << ", row " << r;
      EXPECT_EQ(rows[r].first.values(), expected[r].first.values()) << "box " << b << ", row " << r;
      EXPECT_EQ(rows[r].second.lo, expected[r].second.lo) << "box " << b << ", row " << r;
      EXPECT_EQ(rows[r].second.hi, expected[r].second.hi) << "box " << b << ", row " << r;
    }
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "no box of this model could be relaxed";
}

INSTANTIATE_TEST_SUITE_P(models, globallib_relaxation,
                         ::testing::ValuesIn(testing::globallib_model_names()),
                         [](auto const& info) { return info.param; });

}  // namespace
}  // namespace zeph
