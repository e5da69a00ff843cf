#pragma once
// Nodes of the search graph. A search node records, through annotations, the
// database rows that belong to it; a full node adds the model and the rows the
// node may see.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "api/handles.hpp"

namespace kelp {
class database;
}

namespace zeph {

class model;

// Names one row of one kelp table: (table id, row id).
class annotation : public std::pair<unsigned, unsigned long long> {
 public:
  annotation() = default;
  annotation(unsigned table_id, unsigned long long row_id) : pair(table_id, row_id) {}
  annotation(annotation const&) = default;
  annotation& operator=(annotation const&) = default;
  virtual ~annotation() = default;

  unsigned table_id() const { return first; }
  unsigned long long row_id() const { return second; }
};

class search_node {
 public:
  search_node() = default;
  // A copy shares the source's targets through handles of its own and never
  // owns rows: the rows stay with the node the search graph holds.
  search_node(search_node const& other);
  search_node& operator=(search_node const& other);
  virtual ~search_node();

  virtual bool is_delta() const { return false; }

  // A node that owns its rows removes those its annotations name from the
  // database when it goes. Nodes start without, copies never own them, and
  // the search graph removes the rows of the nodes it holds itself.
  void set_owns_rows(bool owns) { owns_rows_ = owns; }
  bool owns_rows() const { return owns_rows_; }

  std::unique_ptr<gptr<search_node>> graph_node;
  std::unique_ptr<gptr<kelp::database>> dbase;
  unsigned user_id = 0;
  std::uint32_t node_word = 0;
  unsigned node_id = 0;

 private:
  // Here, in the room the three numbers above leave before the next word:
  // the search graph holds a node for each open box.
  bool owns_rows_ = false;

 public:
  std::vector<annotation> annotations;

 protected:
  // A fresh non-owning handle on what source refers to; null for null.
  template <class T>
  static std::unique_ptr<gptr<T>> rehandle(std::unique_ptr<gptr<T>> const& source) {
    return source ? std::make_unique<ptr<T>>(&**source) : nullptr;
  }

 private:
  void remove_owned_rows() const;
};

class full_node : public search_node {
 public:
  static constexpr unsigned long long no_row = ~0ULL;

  full_node() = default;
  full_node(full_node const& other);
  full_node& operator=(full_node const& other);
  ~full_node() override;

  bool is_delta() const override { return false; }

  // This node's row of the table "search info"; no_row when it has none.
  unsigned long long info_row = no_row;
  std::unique_ptr<gptr<model>> model_handle;
  // The rows this node may see; the work node's view shows exactly these.
  std::vector<annotation> visible;
};

}  // namespace zeph
