// The end of a problem: the best point's code, the best upper bound, the
// solution report and the file's mark on the error stream.

#include <iostream>
#include <sstream>

#include "api/work_node.hpp"
#include "platform/services/best_point_engine.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/report_modules.hpp"
#include "platform/services/search_end.hpp"
#include "platform/services/solution_findings.hpp"
#include "quistor/quistor_strategy.hpp"

int strategy_post(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db,
                  std::string const&) {
  zeph::control_data cd;
  cd.service("find bound");
  cd.set("use unverified", zeph::basic_alltype(false));
  zeph_im::best_point engine(node);
  zeph::ie_return_type const ans = engine.infer(cd);
  std::cout << "best point returned: " << ans.code << std::endl;
  if (ans.code == 0) {
    double const bound = ans.information.sfind("upper bound").nd();
    // Default formatting, whatever precision the stream was left with.
    std::ostringstream text;
    text << bound;
    // A model without objective has no value to bound.
    if ((**node->model_handle).objective_factor() != 0)
      std::cout << "Best upper bound: " << text.str() << std::endl;
    cd.service("purge");
    cd.set("threshold", zeph::basic_alltype(bound));
    zeph::solution_management solutions(&node, nullptr, &db);
    solutions.manage(cd);
  }
  zeph_hcs::problem_session& session = zeph_hcs::problem_session::of(db.get_local_copy());
  zeph_hcs::note_search_stop(params, session);
  if (params.solreport) zeph_rm::solution_report(node, db).print(cd, std::cout);
  // The file's mark on the error stream: 1 for a search that ran to its end
  // or to the requested gap, 0 for one that did not, as its report says.
  zeph_hcs::search_end const end = zeph_hcs::end_of_search(session, zeph_hcs::gather_findings(session, *node));
  std::cerr << (end == zeph_hcs::search_end::complete || end == zeph_hcs::search_end::within_gap ? " 1 " : " 0 ");
  return 0;
}
