#include "zephos/lopt_choice.hpp"

#include <cstdlib>
#include <iostream>

#include "api/exceptions.hpp"
#include "engines/parvane/locopt_chooser.hpp"
#include "platform/services/hcs_toolkit.hpp"

namespace {

// The chooser probes the problem once on the box at hand (which its
// propagation may narrow) and answers with the recommended set-up; 0 (the
// toolkit's default) when every set-up is excluded or the chooser fails:
// the choice only steers a heuristic, so the search goes on without it.
int recommended_setup(zeph_hcs::hcs_parameters const& params, gptr<zeph::work_node>& node) {
  try {
    zeph_im::locopt_chooser chooser(node);
    chooser.get_structure_info();
    zeph::control_data request;
    request.service("choose");
    request.set("weight_sc", zeph::basic_alltype(params.setting_59));
    request.set("weight_fmin", zeph::basic_alltype(params.setting_60));
    request.set("exclude_solvers", zeph::basic_alltype(params.setting_58));
    zeph::ie_return_type const answer = chooser.infer(request);
    return answer.code == 0 ? answer.information.sfind("choice").nn() : 0;
  } catch (zeph::api_exception const& e) {
    std::cerr << "Locopt Chooser failed (" << e.what() << "); local optimization uses exact second derivatives"
              << std::endl;
    return 0;
  }
}

}  // namespace

void use_locopt_chooser(strategy_parameters& params) {
  if (char const* fixed = std::getenv("ZEPHOS_LOPT_SETUP")) params.setting_61 = std::atoi(fixed);
  zeph_hcs::install_lopt_setup_chooser(recommended_setup);
}
