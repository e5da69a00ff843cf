#include "zephos/engine_registration.hpp"

#include <memory>

#include "api/work_node.hpp"
#include "engines/brindle/interval_inference.hpp"
#include "platform/services/hcs_plugins.hpp"

void register_zephos_engines() {
  zeph_hcs::register_engine(zeph_hcs::hard_variables_engine, [](gptr<zeph::work_node> const& node) {
    // The node's children-before-parents order is what the engine's mark
    // propagation walks.
    zeph::work_node const& wn = *node;
    return std::make_unique<zeph_im::interval_inference>(node, &wn.index_list);
  });
}
