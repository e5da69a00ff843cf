// After the search: the best bound, the purge of solution boxes above it,
// the last point search and the two reports.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "api/work_node.hpp"
#include "platform/services/best_point_engine.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/report_modules.hpp"
#include "platform/services/search_end.hpp"
#include "zephos/simple_strategy.hpp"
#include "zephos/toolkit_calls.hpp"

// Gives 0 when the wanted reports are out, and -1 when the report file cannot be opened or
// written. With gamsrep off it gives 0 and report_name is not used.
int strategy_post(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db,
                  std::string const& report_name) {
  zeph::control_data cd;
  cd.service("find bound");
  cd.set("use unverified", zeph::basic_alltype(true));
  zeph_im::best_point engine(node);
  zeph::ie_return_type const answer = engine.infer(cd);
  // Code 0 alone is taken to carry a bound. After another code the purge is left out, while the
  // point search and the reports still run.
  if (answer.code == 0) {
    double const bound = answer.information.sfind("upper bound").nd();
    zeph::solution_management solutions(&node, nullptr, &db);
    cd.service("purge");
    cd.set("threshold", zeph::basic_alltype(bound));
    solutions.manage(cd);
  }
  toolkit().search_points(params, node);
  zeph_hcs::note_search_stop(params, zeph_hcs::problem_session::of(db.get_local_copy()));
  // Goes to the console before the file is opened, so a failure there does not cost the user this
  // report.
  if (params.report) zeph_rm::solution_report(node, db).print(cd, std::cout);
  if (!params.gamsrep) return 0;
  zeph_rm::gams_report report(node, db);
  cd.service("print");
  cd.set("search box restriced", zeph::basic_alltype(params.sbox_used));
  return write_report_file(report_name, [&](std::ostream& out) { report.print(cd, out); });
}

// Opening truncates, so an earlier report of the same name is lost even if write fails afterwards.
int write_report_file(std::string const& name, std::function<void(std::ostream&)> const& write) {
  std::ofstream file(name, std::ios::out | std::ios::trunc);
  if (!file) {
    std::cout << "Error opening " << name << ": " << std::strerror(errno) << std::endl;
    return -1;
  }
  write(file);
  // Closing flushes what is still buffered. Tested before that, the stream could look good
  // although the last bytes never reached the disk.
  file.close();
  if (file) return 0;
  std::cout << "Error writing " << name << std::endl;
  return -1;
}
