// Copying and destroying search nodes. Only a node the search graph holds
// owns the rows its annotations name; copies share targets through handles of
// their own and never remove a row the original still uses.

#include "api/search_node.hpp"
#include "platform/core/kelp_database.hpp"
#include "platform/core/model.hpp"

namespace zeph {

search_node::search_node(search_node const& other)
    : graph_node(rehandle(other.graph_node)),
      dbase(rehandle(other.dbase)),
      user_id(other.user_id),
      node_word(other.node_word),
      node_id(other.node_id),
      annotations(other.annotations) {}

search_node& search_node::operator=(search_node const& other) {
  if (this == &other) return *this;
  graph_node = rehandle(other.graph_node);
  dbase = rehandle(other.dbase);
  user_id = other.user_id;
  node_word = other.node_word;
  node_id = other.node_id;
  annotations = other.annotations;
  // The rows named now are other's; whoever owned them still does.
  owns_rows_ = false;
  return *this;
}

search_node::~search_node() {
  if (owns_rows_) remove_owned_rows();
}

void search_node::remove_owned_rows() const {
  if (!dbase) return;
  kelp::database& db = **dbase;
  // A row (or table) already gone is skipped: remove_row answers false.
  for (annotation const& a : annotations) db.remove_row(a.table_id(), a.row_id());
}

full_node::full_node(full_node const& other)
    : search_node(other),
      info_row(other.info_row),
      model_handle(rehandle(other.model_handle)),
      visible(other.visible) {}

full_node& full_node::operator=(full_node const& other) {
  if (this == &other) return *this;
  search_node::operator=(other);
  info_row = other.info_row;
  model_handle = rehandle(other.model_handle);
  visible = other.visible;
  return *this;
}

full_node::~full_node() = default;

}  // namespace zeph
