// The end of a problem: the best point's code, the best upper bound and the
// solution report.

#include <iostream>
#include <sstream>

#include "api/work_node.hpp"
#include "platform/services/best_point_engine.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/report_modules.hpp"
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
    std::cout << "Best upper bound: " << text.str() << std::endl;
    cd.service("purge");
    cd.set("threshold", zeph::basic_alltype(bound));
    zeph::solution_management solutions(&node, nullptr, &db);
    solutions.manage(cd);
  }
  if (params.solreport) zeph_rm::solution_report(node, db).print(cd, std::cout);
  return 0;
}
