// The chooser as an engine: probing a problem with the outside engines,
// the service "choose" with its parameters and refusals, and the entries it
// requires of the outside engines.

#include <gtest/gtest.h>

#include <string>

#include "api/exceptions.hpp"
#include "engines/parvane/locopt_chooser.hpp"
#include "platform/services/gams_reader.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/structure_info.hpp"

namespace zeph_im {
namespace {

// A problem opened as a toolkit session, so that the probe's deltas have a
// delta table to go to.
struct session {
  // open() hands out a reference, so this pointer owns nothing by itself; the destructor gives the
  // session back through its database. example() returns a temporary that C++17 builds directly in
  // the caller's variable, so close() runs once for each opened session. Copying a session would
  // close it twice.
  zeph_hcs::problem_session* s;
  explicit session(std::unique_ptr<zeph::model> m) : s(&zeph_hcs::problem_session::open(std::move(m), "test")) {}
  ~session() { zeph_hcs::problem_session::close(s->database.get()); }
  static session example(char const* name) {
    return session(zeph::gams::read_model(std::string(ZEPH_SOURCE_DIR) + "/examples/" + name + ".gms"));
  }
};

// The plain request without weights or exclusions. Tests add parameters to a fresh one, so that no
// setting carries over from an earlier call.
zeph::control_data choose() {
  zeph::control_data r;
  r.service("choose");
  return r;
}

TEST(locopt_chooser, probes_a_convex_quadratic) {
  session p = session::example("convex_quadratic");
  locopt_chooser chooser(p.s->node_handle);
  // Compares addresses: the chooser must work on the session's own model and not on a copy of it.
  EXPECT_EQ(chooser.model, p.s->problem.get());
  chooser.get_structure_info();
  EXPECT_EQ(chooser.var_count, p.s->problem->number_of_variables());
  EXPECT_EQ(chooser.node_count, p.s->problem->number_of_nodes());
  EXPECT_EQ(chooser.obj_type, 2);
  EXPECT_EQ(chooser.conv_obj, 2);
  EXPECT_EQ(chooser.prob_class, 0);
  EXPECT_EQ(chooser.diff_class, 0);
  EXPECT_GT(chooser.first_der_density, 0);
  EXPECT_LE(chooser.first_der_density, 1);
  EXPECT_GT(chooser.second_der_density, 0);
  EXPECT_LE(chooser.second_der_density, 1);
  // The caller sizes both vectors, eight numeric features and six class codes, and set_feat_vals
  // fills them by position.
  std::vector<double> f(8);
  std::vector<int> c(6);
  chooser.set_feat_vals(f, c);
  EXPECT_EQ(f[0], chooser.var_count);
  EXPECT_EQ(f[7], 0);
  // con_type is read back from the chooser, so this checks where the value goes and not what it
  // is. Position 3 is the problem class, the same position that codes() fills in the selection
  // test.
  EXPECT_EQ(c, (std::vector<int>{2, chooser.con_type, 2, 0, 0, 0}));

  zeph::ie_return_type const a = chooser.infer(choose());
  EXPECT_EQ(a.state, "SUCCESS");
  EXPECT_EQ(a.code, 0);
  int const choice = a.information.sfind("choice").nn();
  // Which of the two set-ups wins depends on the reference tables, so only membership is checked
  // here.
  EXPECT_TRUE(choice == 1 || choice == 2) << choice;
  // With set-up 1 excluded the other one is the answer, and back.
  zeph::control_data only2 = choose();
  // One flag for each of the nine set-ups, true meaning excluded. Only position 2 is left open, so
  // the answer has to be 2 whatever the scores are.
  only2.set("exclude_solvers", zeph::basic_alltype(std::vector<bool>{true, true, false, true, true, true, true, true, true}));
  EXPECT_EQ(chooser.infer(only2).information.sfind("choice").nn(), 2);
  // update_engine must succeed without clearing the probed features, since infer() reads them and
  // no second get_structure_info() follows.
  EXPECT_TRUE(chooser.update_engine(p.s->node_handle));
  EXPECT_EQ(chooser.var_count, p.s->problem->number_of_variables());  // not probed again
}

// Without variables every count is 0 and the log of the variable count
// -inf: the choice is still defined.
TEST(locopt_chooser, problem_without_variables) {
  auto m = std::make_unique<zeph::model>();
  // A constant objective gives the model an expression to probe although there is no variable in
  // it.
  m->set_objective(m->constant(3.0), 1);
  session p(std::move(m));
  locopt_chooser chooser(p.s->node_handle);
  chooser.get_structure_info();
  EXPECT_EQ(chooser.var_count, 0u);
  // The comparison with 0 would also fail for NaN, so it rules out a density computed as 0/0.
  EXPECT_EQ(chooser.first_der_density, 0);
  EXPECT_EQ(chooser.second_der_density, 0);
  zeph::ie_return_type const a = chooser.infer(choose());
  ASSERT_EQ(a.state, "SUCCESS");
  int const choice = a.information.sfind("choice").nn();
  EXPECT_TRUE(choice == 1 || choice == 2) << choice;
}

TEST(locopt_chooser, refusals) {
  session p = session::example("circle_equality");
  locopt_chooser chooser(p.s->node_handle);
  chooser.get_structure_info();

  zeph::control_data other;
  other.service("solve");
  try {
    chooser.infer(other);
    // Reached only if infer() returned normally. ADD_FAILURE does not throw, so it cannot be
    // mistaken for the expected exception.
    ADD_FAILURE();
  } catch (zeph::inference_engine_exception const& e) {
    EXPECT_STREQ(e.what(), "Locopt Chooser: unknown service!");
  }

  zeph::control_data both = choose();
  // Set-ups 1 and 2 are excluded and the other seven are left open, yet nothing applies: the open
  // seven are no candidates. This outcome is an ordinary answer with code -1 and no entries, not
  // an exception.
  both.set("exclude_solvers", zeph::basic_alltype(std::vector<bool>{false, true, true, false, false, false, false, false, false}));
  zeph::ie_return_type const none = chooser.infer(both);
  EXPECT_EQ(none.state, "NO APPLICABLE SOLVERS FOUND");
  EXPECT_EQ(none.code, -1);
  EXPECT_TRUE(none.information.empty());

  // The length is checked before the features: an uncategorizable problem
  // still gets the length error.
  chooser.prob_class = 99;
  // One entry too few, one too many, and none at all. An exclude vector that is present but empty
  // is refused too; it does not count as "nothing excluded".
  for (std::size_t n : {0u, 8u, 10u}) {
    zeph::control_data wrong = choose();
    wrong.set("exclude_solvers", zeph::basic_alltype(std::vector<bool>(n, false)));
    try {
      chooser.infer(wrong);
      ADD_FAILURE() << n;
    } catch (zeph::inference_engine_exception const& e) {
      EXPECT_STREQ(e.what(), "Locopt Chooser: the assigned exclude vector is of incorrect size!");
    }
  }
  // Without an exclude vector there is no length to check, so the request gets as far as the class
  // 99 and is refused there.
  EXPECT_THROW(chooser.infer(choose()), zeph::inference_engine_exception);

  zeph::control_data int_weight = choose();
  // The weights are doubles elsewhere; here an int is stored under the same name and must be
  // refused, not converted. Class 99 is replaced before the call so that it cannot be the cause of
  // the exception.
  int_weight.set("weight_sc", zeph::basic_alltype(2));
  chooser.prob_class = 1;
  EXPECT_ANY_THROW(chooser.infer(int_weight));
}

TEST(locopt_chooser, every_weighting_gives_a_set_up) {
  session p = session::example("disk_inequality");
  locopt_chooser chooser(p.s->node_handle);
  chooser.get_structure_info();
  // Weights of 0 are included: the solver score then rests on its first estimate alone and must
  // still give a choice.
  for (double sc : {0.0, 1.0, 5.0})
    for (double fmin : {0.0, 1.0}) {
      zeph::control_data r = choose();
      r.set("weight_sc", zeph::basic_alltype(sc));
      r.set("weight_fmin", zeph::basic_alltype(fmin));
      int const choice = chooser.infer(r).information.sfind("choice").nn();
      EXPECT_TRUE(choice == 1 || choice == 2);
    }
}

TEST(locopt_chooser, missing_entries_name_engine_and_entry) {
  session p = session::example("convex_quadratic");
  // The engine is passed to the probe functions so that their error text can name it; the answers
  // themselves are made by hand.
  structure_info engine(p.s->node_handle);
  zeph::ie_return_type empty;
  try {
    probe_entry(empty, engine, "nodes");
    ADD_FAILURE();
  } catch (zeph::api_exception const& e) {
    EXPECT_NE(std::string(e.what()).find("Structure Info"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"nodes\""), std::string::npos) << e.what();
  }
  zeph::ie_return_type shorter;
  // Three values, so position 2 is the last valid one and 13 lies past the end. The second must
  // raise an error and not read beyond the vector.
  shorter.set_information("constraints", zeph::basic_alltype(std::vector<unsigned>(3, 1u)), false);
  EXPECT_EQ(probe_position(shorter, engine, "constraints", 2), 1u);
  EXPECT_THROW(probe_position(shorter, engine, "constraints", 13), zeph::api_exception);
}

}  // namespace
}  // namespace zeph_im
