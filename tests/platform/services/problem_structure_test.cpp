// The structure, convexity and differentiability engines against problems
// classified by hand: small GAMS models of each kind and the examples.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/services/gams_reader.hpp"
#include "platform/services/simple_convexity.hpp"
#include "platform/services/simple_diff.hpp"
#include "platform/services/structure_info.hpp"

namespace zeph {
namespace {

// Owns a model and a node bound to it, and puts one question at a time to a new engine. The order
// of the members matters: handle is made from *m and node_handle from node, so each must follow
// what it refers to.
struct bound_problem {
  std::unique_ptr<model> m;
  ptr<model> handle;
  work_node node;
  ptr<work_node> node_handle{node};

  // The handle is taken from the member m, since the parameter has been moved from by then. The
  // node is bound last, once both exist.
  explicit bound_problem(std::unique_ptr<model> read) : m(std::move(read)), handle(*m) { node.bind_model(handle); }

  ie_return_type ask(inference_engine& engine, const char* service) const {
    control_data request;
    request.service(service);
    return engine.infer(request);
  }
  ie_return_type structure() {
    zeph_im::structure_info e(node_handle);
    return ask(e, "info");
  }
  ie_return_type convexity() {
    zeph_im::simple_convexity e(node_handle);
    return ask(e, "test and type");
  }
  ie_return_type differentiability() {
    zeph_im::simple_diff e(node_handle);
    return ask(e, "info");
  }
};

// The body has to declare its equations and define objvar. The range [1, 4] keeps x3 positive, so
// that log(x3), sqrt(x3) and x1 / x3 are defined, while x1 and x2 range over both signs.
bound_problem from_text(const std::string& body) {
  const std::string text = "Variables x1, x2, x3, objvar;\n" + body +
                           "\nx1.lo = -2; x1.up = 3; x2.lo = -2; x2.up = 3; x3.lo = 1; x3.up = 4;\n"
                           "Model m / all /;\nSolve m using NLP minimizing objvar;\n";
  return bound_problem(gams::read_model_text(text, "case.gms"));
}

struct classified {
  const char* name;
  const char* gams;
  // In the cases below 1 is linear, 2 convex quadratic, 3 convex of another kind, 4 concave and 5
  // neither convex nor concave.
  int objective;       // convexity detector's objective code
  // In the cases below 0 goes with a linear or convex quadratic objective over convex constraints,
  // 3 with other convex problems and 1 with the rest, a concave objective to be minimized among
  // them.
  int problem_class;   // convexity detector's problem class
  // 1 as soon as abs, max or min occurs, otherwise 0.
  int diff;            // differentiability class as written
  unsigned objective_class;  // 12..15 position set, 0 for "other"
};

class hand_classified : public ::testing::TestWithParam<classified> {};

TEST_P(hand_classified, engines_agree) {
  const classified& c = GetParam();
  bound_problem p = from_text(c.gams);
  const ie_return_type conv = p.convexity();
  EXPECT_EQ(conv.information.sfind("objective").nn(), c.objective) << c.name;
  EXPECT_EQ(conv.information.sfind("problem class").nn(), c.problem_class) << c.name;
  const ie_return_type diff = p.differentiability();
  EXPECT_EQ(diff.information.sfind("problem class").nn(), c.diff) << c.name;
  // Nothing changes the problem between binding and asking, so the processed class must equal the
  // class as written.
  EXPECT_EQ(diff.information.sfind("processed problem class").nn(), c.diff) << c.name;
  const ie_return_type structure = p.structure();
  const auto& obj = structure.information.sfind("objectives").u();
  // Stops here on a wrong size, since the loop reads up to index 15.
  ASSERT_EQ(obj.size(), 16u);
  // At most one of the four positions is set: 12 linear, 13 quadratic, 14 polynomial, 15 rational.
  // An expected class of 0 equals no k, so all four must then be 0.
  for (unsigned k = 12; k < 16; ++k) EXPECT_EQ(obj[k], k == c.objective_class ? 1u : 0u) << c.name << " " << k;
}

// Some cases differ in a single respect. Turning =L= into =G= in the disk constraint leaves the
// objective code at 1 but moves the problem class from 0 to 1, because the outside of a disk is
// not convex. The convex quadratic has the Hessian [[2, 1], [1, 2]] with eigenvalues 1 and 3,
// while x1*x2 alone has 1 and -1. The cube of x1 changes curvature at 0, inside [-2, 3].
INSTANTIATE_TEST_SUITE_P(
    small_problems, hand_classified,
    ::testing::Values(
        classified{"linear", "Equations e1, e2; e1.. objvar =E= 2*x1 - x2 + x3; e2.. x1 + x2 =L= 1;", 1, 0, 0, 12},
        classified{"convex_quadratic",
                   "Equations e1, e2; e1.. objvar =E= sqr(x1 - 1) + x1*x2 + x2*x2; e2.. x1 + x2 =L= 1;", 2, 0,
                   0, 13},
        classified{"nonconvex_quadratic", "Equations e1; e1.. objvar =E= x1*x2 + x3;", 5, 1, 0, 13},
        classified{"convex_quadratic_constraint",
                   "Equations e1, e2; e1.. objvar =E= x1; e2.. sqr(x1) + sqr(x2) =L= 4;", 1, 0, 0, 12},
        classified{"reversed_quadratic_constraint",
                   "Equations e1, e2; e1.. objvar =E= x1; e2.. sqr(x1) + sqr(x2) =G= 4;", 1, 1, 0, 12},
        classified{"polynomial", "Equations e1; e1.. objvar =E= power(x1, 3) + x2;", 5, 1, 0, 14},
        classified{"rational", "Equations e1; e1.. objvar =E= x1 / x3;", 5, 1, 0, 15},
        classified{"convex_composition", "Equations e1; e1.. objvar =E= exp(x1 + x2) - log(x3);", 3, 3, 0, 0},
        classified{"concave", "Equations e1; e1.. objvar =E= sqrt(x3) + log(x3);", 4, 1, 0, 0},
        classified{"abs_max", "Equations e1; e1.. objvar =E= abs(x1) + max(x1, x2);", 3, 3, 1, 0},
        classified{"min_nonconvex", "Equations e1; e1.. objvar =E= min(x1, sqr(x2));", 5, 1, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(problem_structure, counts_of_a_small_problem) {
  bound_problem p = from_text(
      "Equations e1, e2, e3, e4; e1.. objvar =E= x1*x2 + x3; e2.. x1 + x2 =E= 1; e3.. x3 =L= 3;"
      " e4.. sqr(x1) + exp(x2) =L= 5;");
  const ie_return_type answer = p.structure();
  const auto& info = answer.information;
  EXPECT_EQ(info.sfind("variables").u()[0], p.m->number_of_variables());
  EXPECT_EQ(info.sfind("nodes").u()[0], p.m->number_of_nodes());
  const auto& con = info.sfind("constraints").u();
  // Fixes the length before the entries up to index 18 are read.
  ASSERT_EQ(con.size(), 19u);
  EXPECT_EQ(con[0], p.m->constraints().size());
  // Entries 1 and 2 split the constraints into two groups that together make up the total in entry
  // 0.
  EXPECT_EQ(con[1] + con[2], con[0]);
  EXPECT_EQ(con[13], 1u);  // x3 <= 3 is a bound
  EXPECT_EQ(con[18], 1u);  // the exponential
  EXPECT_EQ(con[4], 1u);   // the linear equality
  const auto& der = info.sfind("derivatives").u();
  ASSERT_EQ(der.size(), 2u);
  // Just the presence of derivative counts is checked, so the test does not depend on how the
  // expressions are stored.
  EXPECT_GT(der[0], 0u);
  EXPECT_GT(der[1], 0u);
}

TEST(problem_structure, examples) {
  struct expectation {
    const char* file;
    int problem_class;
  };
  // A class of -1 leaves the convexity answer unchecked; the file must still be read and
  // classified without an exception, and the other two engines are checked on it as well.
  for (const expectation& e : {expectation{"convex_quadratic", 0}, expectation{"circle_equality", 1},
                               expectation{"disk_inequality", -1}, expectation{"boundary_maximum", -1}}) {
    bound_problem p(gams::read_model(std::string(ZEPH_SOURCE_DIR) + "/examples/" + e.file + ".gms"));
    const int got = p.convexity().information.sfind("problem class").nn();
    if (e.problem_class >= 0) {
      EXPECT_EQ(got, e.problem_class) << e.file;
    }
    EXPECT_EQ(p.differentiability().information.sfind("problem class").nn(), 0) << e.file;
    EXPECT_EQ(p.structure().information.sfind("variables").u()[0], p.m->number_of_variables()) << e.file;
  }
}

TEST(problem_structure, refusals) {
  bound_problem p = from_text("Equations e1; e1.. objvar =E= x1;");
  zeph_im::structure_info s(p.node_handle);
  // The structure engine answers "info" above, so it is the service name that is refused here.
  EXPECT_THROW(p.ask(s, "choose"), inference_engine_exception);
  work_node bare;
  ptr<work_node> bare_handle(bare);
  // Making an engine on a node without a model must succeed; the refusal is due when it is asked,
  // although "info" is a service it knows.
  zeph_im::simple_diff d(bare_handle);
  EXPECT_THROW(p.ask(d, "info"), inference_engine_exception);
}

}  // namespace
}  // namespace zeph
