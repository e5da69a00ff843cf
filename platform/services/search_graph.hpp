#pragma once
// The search graph: a tree of search nodes, each holding the committed state
// of its box. One node at a time is extracted into the work node; splitting
// adds children, finishing a box removes its node. Node ids are unique and
// increase with creation, so a removed id is never reused.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/datamap.hpp"
#include "api/delta.hpp"
#include "api/delta_certificate.hpp"
#include "api/handles.hpp"
#include "api/search_node.hpp"
#include "api/wnc_hook_base.hpp"
#include "platform/core/dag_walker.hpp"
#include "platform/core/interval.hpp"
#include "platform/services/leaf_ranking.hpp"
#include "platform/services/node_table.hpp"
#include "platform/services/stored_box.hpp"

namespace kelp {
class database;
class viewdbase;
class _KELP_context;
}  // namespace kelp

namespace zeph {

class work_node;
class search_graph;
class search_graph_walker;

// A node of the search graph. What all its nodes share (the database, the
// model, the rows they may see) the graph holds once and hands to the work
// nodes extracted from them: a graph holds a node for each open box. The
// graph removes a node's row of "search info" when the node goes.
class search_graph_node : public full_node {
 public:
  search_graph_node() = default;
  search_graph_node(search_graph_node const&) = delete;
  search_graph_node& operator=(search_graph_node const&) = delete;
  ~search_graph_node() override = default;

  std::vector<search_graph_node*> const& child_nodes() const;
  std::vector<search_graph_node*> const& parent_nodes() const;
  // False once a split has handed the node's box to its children: the node
  // then keeps only its place in the graph, and no box to extract.
  bool holds_box() const { return holds_box_; }
  // Whether the node is one of the graph's leaves, the boxes left.
  bool is_leaf() const { return is_leaf_; }

  // The committed box, read by expression-graph node number.
  stored_box ranges;
  double log_volume = 0.0;
  bool infeasible = false;
  // The committed information entries.
  datamap const& info() const;

 private:
  friend class search_graph;
  // The flags and the leaf links sit together in what the words above leave:
  // a graph holds a node for each open box, 168 bytes.
  bool is_leaf_ = false;
  bool holds_box_ = true;
  // The ids of its neighbours in the graph's list of leaves while it is one
  // (0, which no node has, for none).
  friend class leaf_list;
  unsigned earlier_leaf_ = 0;
  unsigned later_leaf_ = 0;
  // What a node holds only now and then, behind one pointer: its
  // information entries (most boxes carry none, and an empty map takes a
  // hundred bytes) and its edges (a split's node leaves the graph, so an open
  // box mostly has neither parent nor child).
  struct rarely_held {
    std::unique_ptr<datamap> info;
    std::vector<search_graph_node*> children;
    std::vector<search_graph_node*> parents;
  };
  std::unique_ptr<rarely_held> rare_;
  // The rarely held part, made when there is none yet.
  rarely_held& rare();
  // Lets the rarely held part go once it holds nothing.
  void release_if_bare();
  // Keeps info as the node's entries (none when it is null).
  void set_info(std::unique_ptr<datamap> info);
};

// The focus walker: it stands on one node of the search graph, or on none.
class search_graph_walker : public wisp::_DG_walker<search_graph_node> {
 public:
  using _DG_walker::_DG_walker;
  search_graph_walker(_DG_walker const& w) : _DG_walker(w) {}
};

// The leaves of a search graph in creation order, linked through the nodes
// themselves: a leaf leaves the list at once wherever it stands, and the list
// takes no allocation of its own for each of the open boxes.
class leaf_list {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = search_graph_walker;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = search_graph_walker;

    iterator() = default;
    search_graph_walker operator*() const { return search_graph_walker(at_); }
    iterator& operator++() {
      at_ = list_->later(*at_);
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(iterator const& other) const { return at_ == other.at_; }

   private:
    friend class leaf_list;
    iterator(search_graph_node* at, leaf_list const* list) : at_(at), list_(list) {}
    search_graph_node* at_ = nullptr;
    leaf_list const* list_ = nullptr;
  };

  // The list finds a leaf's neighbours by their ids in nodes, which holds
  // every node on the list.
  explicit leaf_list(node_table const& nodes) : nodes_(&nodes) {}
  leaf_list(leaf_list const&) = delete;
  leaf_list& operator=(leaf_list const&) = delete;

  iterator begin() const { return iterator(first_, this); }
  iterator end() const { return iterator(nullptr, this); }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // The earliest leaf; the list must not be empty.
  search_graph_walker front() const { return search_graph_walker(first_); }

 private:
  friend class search_graph;
  void push_back(search_graph_node* n);
  // n must be in the list.
  void erase(search_graph_node* n);
  // The leaves before and after n on the list; null for none.
  search_graph_node* earlier(search_graph_node const& n) const;
  search_graph_node* later(search_graph_node const& n) const;

  node_table const* nodes_;
  search_graph_node* first_ = nullptr;
  search_graph_node* last_ = nullptr;
  std::size_t size_ = 0;
};

class search_graph {
 public:
  // The root holds the state of root_box, which must carry the model and the
  // database; root_box is then set on the root.
  explicit search_graph(work_node& root_box);
  ~search_graph();
  search_graph(search_graph const&) = delete;
  search_graph& operator=(search_graph const&) = delete;

  // The node with that id, or an empty walker when the graph holds none.
  search_graph_walker find(unsigned id) const;
  bool holds(unsigned id) const { return nodes_.find(id) != nullptr; }
  // No node is left: the search has nothing more to explore.
  bool empty() const { return nodes_.empty(); }
  std::size_t size() const { return nodes_.size(); }
  // The first node created, while the graph holds it.
  search_graph_walker root() const { return find(root_id_); }
  // The nodes without children, in creation order.
  leaf_list const& leaves() const { return leaves_; }
  // Every node the graph holds, by id.
  std::vector<search_graph_node const*> nodes() const;
  // The leaves ranked by the keys key_of reads, kept up to date as leaves
  // come, go and are committed; made on the first call for that name, which
  // must name the same keys on every call.
  leaf_ranking& ranking(std::string const& name, leaf_ranking::key_function const& key_of);

  // A new work node standing on w, and the same into an existing work node,
  // which keeps its address: engines bound to it stay bound.
  std::unique_ptr<work_node> extract(search_graph_walker const& w) const;
  void extract(work_node& into, search_graph_walker const& w) const;

  // Stores the state of node (its current box) as w's committed state and
  // renews w's row of "search info"; the changes the hooks propose for the
  // box narrow the committed state (before a new child becomes a leaf).
  void commit(search_graph_walker const& w, work_node const& node);
  // A new child of parent holding the state of box.
  search_graph_walker add_child(search_graph_walker const& parent, work_node const& box);
  // Lets go of w's node, whose children a split has just made: they cover
  // its box, which is never taken up again. Its box, its information and its
  // row of "search info" go, and the node leaves the graph as remove would
  // take it out (its children move up to its parents): a node kept for each
  // split was a quarter of what a search held. The walker standing on it may
  // still read it and its children until the next split releases a node.
  void release_split(search_graph_walker const& w);
  // Removes w's node with its database rows; its children, if any, move up
  // to its parents. Unless just_this, parents left without children are
  // removed as well (their boxes are fully explored), except keep, which
  // stays (no leaf) for the walker standing on it.
  void remove(search_graph_walker const& w, bool just_this, search_graph_node const* keep = nullptr);

  // Frees up to count nodes of a graph whose search has ended, leaves first,
  // without moving children up to their parents; true once no node is left.
  // The graph then serves only its destruction. A closed problem's graph is
  // freed this way a slice at a time: freeing a few hundred thousand nodes
  // at once takes seconds of small frees.
  bool release_some(std::size_t count);

  // Information entries that go with a work node to the hooks of its commits
  // and to the children split from it, but not into the stored state: a box
  // taken up again makes them afresh. name is one from now on.
  void leave_unstored(std::string name) { unstored_info_.push_back(std::move(name)); }

  // Keeps a copy of hook; from now on every new or committed node gets the
  // hook's values in its row of "search info".
  void register_hook(work_node_comp_hook const& hook);
  std::vector<work_node_comp_hook> const& hooks() const { return hooks_; }
  // Drops the hooks with the engines they hold; no node gets their values
  // any more.
  void drop_hooks() { hooks_.clear(); }

  // The graph's view of the database (all rows of every table).
  kelp::viewdbase& view() const { return *view_; }
  gptr<kelp::database>& database() const { return *dbase_; }
  // The model of the problem; it grows with the Karush-John system.
  model& problem_model() const { return **model_; }

 private:
  // A node holding state, stored beside parent's box when there is one.
  search_graph_node& new_node(work_node const& state, search_graph_node const* parent);
  // Renews n's row of "search info" from the hooks, which add the changes
  // they propose for the box, each with its certificate.
  void record_info_row(search_graph_node& n, work_node const& state, std::list<delta>& proposed,
                       std::list<certificate>& certificates);
  void apply_proposals(search_graph_node& n, std::list<delta> const& proposed) const;
  void apply_in_scratch(search_graph_node& n, std::list<delta> const& proposed) const;
  void drop_info_row(search_graph_node& n);
  // n leaves the graph with its row of "search info".
  void discard(std::unique_ptr<search_graph_node> n);
  // n's children become children of n's parents, in n's place.
  void move_children_up(search_graph_node& n);
  // The leaves in creation order, each found at once by a split or a
  // removal, however many are open.
  void add_leaf(search_graph_node* n);
  void drop_leaf(search_graph_node* n);
  // Ranks n anew in every ranking when it is a leaf (its keys may have
  // changed).
  void rerank(search_graph_node const& n);
  // The model's topological order, computed again only when its graph has
  // changed: every extraction into a fresh work node needs one.
  std::vector<unsigned> const& node_order() const;

  std::unique_ptr<gptr<kelp::database>> dbase_;
  std::unique_ptr<gptr<model>> model_;
  unsigned user_id_ = 0;
  std::vector<annotation> visible_;
  unsigned last_id_ = 0;
  unsigned root_id_ = 0;
  node_table nodes_;
  // The node the last split released, out of the graph.
  std::unique_ptr<search_graph_node> released_;
  leaf_list leaves_{nodes_};
  std::map<std::string, std::unique_ptr<leaf_ranking>> rankings_;
  std::vector<std::string> unstored_info_;
  std::vector<work_node_comp_hook> hooks_;
  std::unique_ptr<kelp::_KELP_context> context_;
  std::unique_ptr<kelp::viewdbase> view_;
  mutable std::vector<unsigned> order_;
  mutable std::uint64_t order_version_ = 0;
  mutable bool order_known_ = false;
};

}  // namespace zeph
