// The report file names of a run: one per input, never one for two inputs.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "zephos/report_names.hpp"

namespace {

TEST(ReportNames, TwoInputsNeverShareOneFile) {
  struct names_case {
    std::vector<std::string> inputs, names;
  };
  std::vector<names_case> const cases{
      {{"x/q.gms", "r.gms"}, {"q.res", "r.res"}},
      {{"a/p.gms", "b/p.gms"}, {"a_p.res", "b_p.res"}},
      {{"a/./p.gms", "b/c/../p.gms"}, {"a_p.res", "b_p.res"}},
      {{"p.gms", "p.dat"}, {"p.res", "p-2.res"}},
      {{"a/p.gms", "a_p.gms", "b/p.gms"}, {"a_p.res", "a_p-2.res", "b_p.res"}},
      // A report never takes the name of an input of the run.
      {{"model.res"}, {"model-2.res"}},
      {{"./model.res"}, {"model-2.res"}},
      {{"p.gms", "p.res"}, {"p-2.res", "p-3.res"}},
      {{"q.gms", "sub/../q.res"}, {"q-2.res", "q-3.res"}},
      // The same input twice is one problem with one report.
      {{"a/p.gms", "a/p.gms"}, {"p.res", "p.res"}},
  };
  for (names_case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.inputs));
    std::vector<std::string> const names = report_names(c.inputs);
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace
