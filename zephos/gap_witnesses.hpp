#pragma once
// Leaves that show the certified enclosure is still wider than the gap.
// The full check reads the objective bound of every box left; on a search
// of tens of thousands of boxes those reads miss the cache box after box,
// and a tenth of a pass went to them even at the schedule's pace
// (gap_check_schedule.hpp). One leaf whose bound is below the gap from the
// best certified value is enough for an answer of no: after a full check
// answers no, a few such leaves are kept, and the next checks ask them
// first. A kept leaf counts only while it is still a leaf whose bound, read
// as the full check reads it, is below the gap: the answer is then the full
// check's, and the search takes the same course.

#include <vector>

namespace zeph {
class work_node;
}

namespace zeph_hcs {
class problem_session;
struct search_gap;
}  // namespace zeph_hcs

class gap_witnesses {
 public:
  static constexpr unsigned kept = 8;

  // True when a kept leaf shows that the enclosure is wider than gap while
  // node is the box under work (false: only the full check can tell).
  bool show_gap_open(zeph_hcs::problem_session const& s, zeph::work_node const& node,
                     zeph_hcs::search_gap const& gap);
  // Keeps up to kept leaves that show it now, spread over the leaves' order
  // (the oldest are not all the first the search takes).
  void renew(zeph_hcs::problem_session const& s, zeph::work_node const& node, zeph_hcs::search_gap const& gap);

 private:
  std::vector<unsigned> ids_;
};
