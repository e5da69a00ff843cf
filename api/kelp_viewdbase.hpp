#pragma once
// Database views: one standard view per table of a database, for one client.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/kelp_standardview.hpp"
#include "platform/core/kelp_database.hpp"

namespace kelp {

// Owns its views, so it is neither copyable nor movable: the views' holders
// keep plain pointers to them.
class _KELP_viewdbase {
 public:
  _KELP_viewdbase(database const& db, unsigned user_id, _KELP_context const& context, _V_enum kind);
  _KELP_viewdbase(_KELP_viewdbase const&) = delete;
  _KELP_viewdbase& operator=(_KELP_viewdbase const&) = delete;
  _KELP_viewdbase(_KELP_viewdbase&&) = delete;
  _KELP_viewdbase& operator=(_KELP_viewdbase&&) = delete;
  virtual ~_KELP_viewdbase() = default;

  unsigned user_id() const { return user_id_; }

 protected:
  database const* db_;
  mutable std::map<std::string, unsigned> table_names_;
  mutable std::map<unsigned, std::unique_ptr<_KELP_standardview>> views_;
  unsigned user_id_;
  _KELP_context const* context_;
  _V_enum kind_;
};

class viewdbase : public _KELP_viewdbase {
 public:
  // `rows` lists (table id, row id) pairs; each table's view shows the rows
  // listed for it (kinds 0 and 1 show all rows when none is listed).
  template <class Container>
  viewdbase(database const& db, unsigned const& user_id, _KELP_context const& context, Container const& rows,
            _V_enum kind)
      : _KELP_viewdbase(db, user_id, context, kind) {
    for (auto const& [id, table] : db.tables()) {
      std::vector<unsigned long long> listed;
      for (auto const& entry : rows)
        if (entry.first == id) listed.push_back(entry.second);
      views_.emplace(id, std::make_unique<_KELP_standardview>(id, table.get(), context, kind, listed));
    }
  }

  // The view of the named table, or null. A kind-1 database view makes views of
  // tables added to the database after it.
  _KELP_standardview* get_view(char const* table_name) const;
};

}  // namespace kelp
