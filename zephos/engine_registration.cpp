#include "zephos/engine_registration.hpp"

#include <memory>

#include "api/work_node.hpp"
#include "engines/brindle/interval_inference.hpp"
#include "engines/parvane/locopt_chooser.hpp"
#include "engines/tressel/linrel_engine.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_plugins.hpp"

void register_zephos_engines() {
  zeph_hcs::register_engine(zeph_hcs::hard_variables_engine, [](gptr<zeph::work_node> const& node) {
    // The node's children-before-parents order is what the engine's mark
    // propagation walks.
    zeph::work_node const& wn = *node;
    return std::make_unique<zeph_im::interval_inference>(node, &wn.index_list);
  });
  zeph_hcs::register_engine(zeph_hcs::lopt_chooser_engine, [](gptr<zeph::work_node> const& node) {
    // The chooser probes the problem's structure once, before its first
    // "choose".
    auto chooser = std::make_unique<zeph_im::locopt_chooser>(node);
    chooser->get_structure_info();
    return chooser;
  });
  zeph_hcs::register_engine(zeph_hcs::linear_relaxation_engine, [](gptr<zeph::work_node> const& node) {
    return std::make_unique<zeph_im::slope_relaxation_engine>(node, zeph_hcs::interrupt_noted);
  });
}
