/*
 * Exercises the base classes for inference engines, management and report modules and search
 * hooks, and the way an engine's answer reaches a node. An answer keeps deltas, weights and
 * certificates in parallel lists; get registers those that pass a threshold in the node's database
 * and returns their new ids, which `node += id` then applies. Engines and reports reach the view
 * through their node, so they have to follow it when it changes. Global information and hook
 * columns live in database tables, where one object sees what another wrote.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "api/delta_bound.hpp"
#include "api/delta_infeasible.hpp"
#include "api/exceptions.hpp"
#include "api/inference_engine.hpp"
#include "api/kelp_viewdbase.hpp"
#include "api/management_module.hpp"
#include "api/report_module.hpp"
#include "api/wnc_hook_base.hpp"
#include "platform/core/global_info.hpp"
#include "tests/api/work_node_fixture.hpp"

namespace zeph::testing {
namespace {

// As a threshold this lets every weight through, however low.
constexpr double minus_inf = -std::numeric_limits<double>::infinity();

TEST(ie_return_type, StartsAsSuccessAndCopiesEachAddedDelta) {
  ie_return_type answer;
  EXPECT_EQ(answer.state, "SUCCESS");
  EXPECT_EQ(answer.code, 0);
  EXPECT_TRUE(answer.deltas.empty() && answer.weights.empty() && answer.certificates.empty() &&
              answer.delta_ids.empty());

  // One local object is added twice. Each entry holds its own copy, so the answer does not depend
  // on how long `d` lives.
  infeasible_delta d;
  answer += {&d, 0.5};
  answer += {&d, 2.0};
  ASSERT_EQ(answer.deltas.size(), 2u);
  EXPECT_NE(answer.deltas.front().get(), answer.deltas.back().get());
  EXPECT_NE(answer.deltas.front().get(), &d);
  EXPECT_EQ(answer.weights, (std::list<double>{0.5, 2.0}));
  for (certificate const& c : answer.certificates) EXPECT_EQ(c->get_contents(), "not certified");
}

using registering = bound_work_node;

// The weights are -1, 3 and NaN: a threshold of minus infinity passes all three, one of 0 drops
// only the first.
TEST_F(registering, GivesNewIdsInAnswerOrderForTheDeltasThatPassTheThreshold) {
  bound_delta low({0}, {interval(1, 2)});
  infeasible_delta high;
  bound_delta unweighted({1}, {interval(0, 1)});
  ie_return_type answer;
  answer += {&low, -1.0};
  answer += {&high, 3.0};
  answer += {&unweighted, std::nan("")};

  std::list<unsigned long long> const all = answer.get(node, minus_inf);
  ASSERT_EQ(all.size(), 3u);
  // Asking again registers the deltas anew, so no id of the first list may come back in the
  // second.
  std::list<unsigned long long> const again = answer.get(node, minus_inf);
  auto id = all.begin();
  EXPECT_EQ(node.get_delta(*id++).action(), "change bounds");
  EXPECT_EQ(node.get_delta(*id++).action(), "infeasible");
  EXPECT_EQ(node.get_delta(*id).action(), "change bounds");
  for (unsigned long long a : all)
    for (unsigned long long b : again) EXPECT_NE(a, b);
  // A weight that cannot be compared is not silently dropped.
  EXPECT_EQ(answer.get(node, 0.0).size(), 2u);

  std::list<delta> deltas;
  std::list<certificate> certificates;
  // Filters as get does but hands out the deltas themselves instead of ids. The delta of weight -1
  // is dropped together with its certificate, which leaves the infeasible one in front.
  answer.getd(deltas, certificates, 0.0);
  ASSERT_EQ(deltas.size(), 2u);
  EXPECT_EQ(deltas.front()->action(), "infeasible");
  EXPECT_EQ(certificates.size(), 2u);

  // The second id marks the node infeasible, yet the third is still applied and recorded, so
  // `applied` matches the whole list in order.
  for (unsigned long long i : all) node += i;
  EXPECT_TRUE(node.infeasible);
  EXPECT_EQ(node.ranges[0].inf(), 1);
  EXPECT_EQ(node.applied, all);
}

TEST(registering_without_database, Throws) {
  work_node lone;
  infeasible_delta d;
  ie_return_type answer;
  // Adding to an answer needs no database; only get does, because it has to register the deltas.
  answer += {&d, 1.0};
  EXPECT_THROW(answer.get(lone, minus_inf), api_exception);
}

TEST(ie_return_type, RefusesListsOfDifferentLength) {
  ie_return_type answer;
  // A weight without its delta and certificate: entries belong together by position, so lists of
  // unequal length cannot be paired and are refused.
  answer.weights.push_back(1.0);
  std::list<delta> deltas;
  std::list<certificate> certificates;
  EXPECT_THROW(answer.getd(deltas, certificates, minus_inf), api_exception);
}

using engine_base = bound_work_node;

TEST_F(engine_base, AnswersSuccessAndNeutralStatisticsAndTracksTheNode) {
  ptr<work_node> handle(node);
  inference_engine engine(handle, "test engine");
  control_data request;
  ie_return_type const answer = engine.infer(request);
  EXPECT_EQ(answer.state, "SUCCESS");
  EXPECT_EQ(answer.code, 0);
  // Repeated calls leave the statistics as they are: the base class counts nothing and reports an
  // effectiveness of 1.
  for (int k = 0; k < 3; ++k) engine.infer(request);
  EXPECT_EQ(engine.last_call_stat().effectiveness, 1.0);
  EXPECT_EQ(engine.last_call_stat().calls, 0);
  EXPECT_EQ(engine.cumulative_stat().calls, 0);

  unsigned long long const id = apply(infeasible_delta());
  // The engine's list changes only in update_engine, not when the node applies a delta.
  EXPECT_TRUE(engine.delta_list.empty());
  EXPECT_TRUE(engine.update_engine(handle));
  EXPECT_EQ(engine.delta_list, std::vector<unsigned long long>{id});
  EXPECT_TRUE(engine.prev_delta_list.empty());
  // Each update moves the current list to `prev_delta_list` before reading the node's again. With
  // no new delta in between, both now hold the one id.
  engine.update_engine(handle);
  EXPECT_EQ(engine.delta_list, engine.prev_delta_list);

  // Assigning another box to the node replaces its view and context; the
  // engine must see the new ones, not the freed old ones.
  work_node other(node);
  node = other;
  // No update_engine call comes between the assignment and these checks, so pointers remembered
  // from construction would fail here.
  EXPECT_EQ(engine.node_view(), node.view());
  EXPECT_EQ(engine.node_context(), node.context.get());
}

TEST(engine_and_report_on_no_node, AreRefused) {
  ptr<work_node> nothing;
  EXPECT_THROW(inference_engine(nothing, "engine"), api_exception);
  EXPECT_THROW(report_module("report", nothing), api_exception);
}

TEST_F(engine_base, ManagementAndReportDefaultsReportMisuse) {
  management_module manager("test manager");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(manager.manage(control_data()), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "called the virtual manage function\n");

  ptr<work_node> handle(node);
  report_module report("test report", handle);
  std::ostringstream given;
  ::testing::internal::CaptureStderr();
  // The default print ignores the stream it is given and returns std::cerr, so a caller that
  // chains output must use the returned stream.
  std::ostream& used = report.print(control_data(), given);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "called the virtual print function\n");
  EXPECT_EQ(&used, &std::cerr);
  EXPECT_TRUE(given.str().empty());
}

TEST_F(engine_base, AReportOnTheDatabaseUsesTheAlternativeViewWhenThereIsOne) {
  ptr<work_node> handle(node);
  report_module plain("plain", handle);
  report_module on_db("on db", handle, db_handle, false);
  // The view is chosen at each call: the node's own for now, and the alternative as soon as
  // `alt_view` is set. The report made without a database handle keeps to the node's own.
  EXPECT_EQ(on_db.node_view(), node.view());
  kelp::viewdbase alternative(db, 2, *node.context, std::vector<std::pair<unsigned, unsigned long long>>{},
                              kelp::V_readonly);
  node.alt_view = &alternative;
  EXPECT_EQ(on_db.node_view(), &alternative);
  EXPECT_EQ(plain.node_view(), node.view());
  // The node belongs to the fixture and outlives the local view, so the pointer is cleared before
  // that view is destroyed.
  node.alt_view = nullptr;
}

using global_information = bound_work_node;

TEST_F(global_information, IsReachedFromEveryWorkNodeOfTheProblem) {
  // A name not yet written reads as an empty value, not as an error.
  EXPECT_EQ(node.global_info("fmin").kind(), alltype_empty);
  write_global_info(db, "fmin", basic_alltype(3.5));
  write_global_info(db, "note", basic_alltype(std::string("kept")));
  // The copy shares the database, so it sees entries written through it without being told.
  work_node copy(node);
  EXPECT_EQ(copy.global_info("fmin").nd(), 3.5);
  write_global_info(db, "fmin", basic_alltype(-1.25));
  EXPECT_EQ(node.global_info("fmin").nd(), -1.25);
  EXPECT_EQ(node.global_info(std::string("note")).s(), "kept");
  // An entry may change its kind.
  write_global_info(db, "fmin", basic_alltype(7));
  EXPECT_EQ(node.global_info("fmin").nn(), 7);
  // Four writes under two names still leave a single row: a new value replaces the old one, and a
  // new name adds no row.
  EXPECT_EQ(db.table(global_info_table_name)->row_count(), 1u);

  // A vector is not a kind of value that can be stored here, and the write throws. Reading is
  // milder: a node without a database gets an empty value.
  EXPECT_THROW(write_global_info(db, "box", basic_alltype(std::vector<double>{1.0})), api_exception);
  work_node lone;
  EXPECT_EQ(lone.global_info("fmin").kind(), alltype_empty);
}

class constant_hook : public wnc_hook_base {
 public:
  using wnc_hook_base::wnc_hook_base;
  // Copies through the real class, so a handle that holds a hook by its base keeps both its
  // behaviour and its list of columns.
  wnc_hook_base* new_copy() const override { return new constant_hook(*this); }
  void operator()(work_node const&, dbt_row& row, std::list<delta>*,
                  std::list<certificate>*) const override {
    row.add("answer", 42.0);
  }
  // Returns true only if the column was added by this call; if the table already has it, the
  // result is false and the hook does not list it.
  bool init_columns(kelp::standard_table& table) override {
    return _init_column<double>(table, "answer", 0.0);
  }
  bool drop_columns(kelp::standard_table& table) override { return _drop_columns(table); }
};

TEST_F(engine_base, AHookRecordsOnlyTheColumnsItAdded) {
  kelp::standard_table& table = *db.table(search_info_table_name);
  constant_hook first("first");
  constant_hook second("second");
  EXPECT_TRUE(first.init_columns(table));
  EXPECT_FALSE(second.init_columns(table));
  EXPECT_EQ(first.columns, std::list<std::string>{"answer"});
  EXPECT_TRUE(second.columns.empty());

  work_node_comp_hook const handle(first);
  work_node_comp_hook const copy(handle);
  // The copy must know the columns as well, since dropping goes by that list.
  EXPECT_EQ(copy->columns, first.columns);
  // A hook that added nothing removes nothing.
  second.drop_columns(table);
  // Both hooks use the same column name, but the second did not add it, so its drop has to leave
  // the column for the first to remove.
  EXPECT_EQ(table.col_names.count("answer"), 1u);
  EXPECT_TRUE(first.drop_columns(table));
  EXPECT_EQ(table.col_names.count("answer"), 0u);
}

}  // namespace
}  // namespace zeph::testing
