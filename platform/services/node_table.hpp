#pragma once
// The search graph's nodes by id in one flat table of their addresses (open
// addressing, linear probing, at most three quarters full), each node's id
// read from the node itself: a slot is one pointer for each of the open
// boxes, where a table of positions beside a dense vector of handles and one
// of ids took about three times as much.

#include <cstddef>
#include <memory>
#include <vector>

namespace zeph {

class search_graph_node;

class node_table {
 public:
  node_table() = default;
  node_table(node_table const&) = delete;
  node_table& operator=(node_table const&) = delete;
  ~node_table();

  // The node with that id, or null.
  search_graph_node* find(unsigned id) const;
  // Takes n over; the table must hold no node of its id.
  void emplace(std::unique_ptr<search_graph_node> n);
  // Hands over the node with that id; null when none is held.
  std::unique_ptr<search_graph_node> take(unsigned id);
  // Hands over some node; null when none is left. Taking them all one by one
  // reads the table about once.
  std::unique_ptr<search_graph_node> take_any();
  // f(node) for every node held, in no particular order.
  template <class F>
  void for_each(F f) const {
    for (search_graph_node const* n : slots_)
      if (n != nullptr) f(*n);
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  std::size_t home(unsigned id) const;
  std::size_t next(std::size_t at) const { return (at + 1) & (slots_.size() - 1); }
  // The slot of id's node, or the table's size when none is held.
  std::size_t slot_of(unsigned id) const;
  void put(search_graph_node* n);
  void grow();
  std::unique_ptr<search_graph_node> erase_at(std::size_t at);

  std::vector<search_graph_node*> slots_;
  unsigned shift_ = 64;
  std::size_t size_ = 0;
  std::size_t scan_ = 0;  // where take_any looks first
};

}  // namespace zeph
