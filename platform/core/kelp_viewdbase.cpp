// Database views.

#include "api/kelp_viewdbase.hpp"

namespace kelp {

// Keeps pointers to the database and the context, which must outlive this object, but its own copy
// of the table names.
_KELP_viewdbase::_KELP_viewdbase(database const& db, unsigned user_id, _KELP_context const& context, _V_enum kind)
    : db_(&db), table_names_(db.table_names()), user_id_(user_id), context_(&context), kind_(kind) {}

// Goes from name to id to view. Only the read-only kind makes missing views; others return what
// views_ already holds. views_ owns the result, so callers must not delete it.
_KELP_standardview* viewdbase::get_view(char const* table_name) const {
  if (!table_name) return nullptr;
  unsigned id = 0;
  auto cached = table_names_.find(table_name);
  if (cached != table_names_.end())
    id = cached->second;
  else if (kind_ == V_readonly)
    id = db_->table_id(table_name);

  auto view = views_.find(id);
  if (view != views_.end()) return view->second.get();
  if (kind_ != V_readonly) return nullptr;

  standard_table* table = db_->table(id);
  if (!table) return nullptr;
  auto& made = views_[id];
  made = std::make_unique<_KELP_standardview>(id, table, *context_, V_readonly);
  table_names_ = db_->table_names();
  return made.get();
}

}  // namespace kelp
