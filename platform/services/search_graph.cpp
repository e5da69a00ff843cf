// The search graph keeps each node's committed box; the work node is a
// separate object that is loaded from a node and committed back to it.

#include "platform/services/search_graph.hpp"

#include <algorithm>
#include <utility>

#include "api/delta_bound.hpp"
#include "api/delta_undo.hpp"
#include "api/exceptions.hpp"
#include "api/kelp_viewdbase.hpp"
#include "api/work_node.hpp"
#include "platform/core/kelp_database.hpp"
#include "platform/core/problem_tables.hpp"
#include "platform/services/box_volume.hpp"

namespace zeph {

namespace {

void erase_one(std::vector<search_graph_node*>& v, search_graph_node const* n) {
  v.erase(std::remove(v.begin(), v.end(), n), v.end());
}

void add_unique(std::vector<search_graph_node*>& v, search_graph_node* n) {
  if (std::find(v.begin(), v.end(), n) == v.end()) v.push_back(n);
}

}  // namespace

// Nodes without entries share one static empty map, so reading never creates the rarely held part.
datamap const& search_graph_node::info() const {
  static datamap const none;
  return rare_ && rare_->info ? *rare_->info : none;
}

std::vector<search_graph_node*> const& search_graph_node::child_nodes() const {
  static std::vector<search_graph_node*> const none;
  return rare_ ? rare_->children : none;
}

std::vector<search_graph_node*> const& search_graph_node::parent_nodes() const {
  static std::vector<search_graph_node*> const none;
  return rare_ ? rare_->parents : none;
}

search_graph_node::rarely_held& search_graph_node::rare() {
  if (!rare_) rare_ = std::make_unique<rarely_held>();
  return *rare_;
}

// Frees the edge lists with the part, so a reference got from child_nodes or parent_nodes must not
// be used after a call that empties the node.
void search_graph_node::release_if_bare() {
  if (rare_ && !rare_->info && rare_->children.empty() && rare_->parents.empty()) rare_.reset();
}

void search_graph_node::set_info(std::unique_ptr<datamap> info) {
  if (info) {
    rare().info = std::move(info);
  } else if (rare_) {
    rare_->info.reset();
    release_if_bare();
  }
}

// Id 0 can stand for "no neighbour" because new_node counts ids from 1.
search_graph_node* leaf_list::earlier(search_graph_node const& n) const {
  return n.earlier_leaf_ == 0 ? nullptr : nodes_->find(n.earlier_leaf_);
}

search_graph_node* leaf_list::later(search_graph_node const& n) const {
  return n.later_leaf_ == 0 ? nullptr : nodes_->find(n.later_leaf_);
}

void leaf_list::push_back(search_graph_node* n) {
  n->earlier_leaf_ = last_ != nullptr ? last_->node_id : 0;
  n->later_leaf_ = 0;
  if (last_ != nullptr)
    last_->later_leaf_ = n->node_id;
  else
    first_ = n;
  last_ = n;
  ++size_;
}

// Both neighbours are looked up by id, so they must still be in the node table. With leaves 3, 5,
// 8, erasing 5 sets the later link of 3 to 8 and the earlier link of 8 to 3; erasing 3 instead
// makes 5 the first leaf.
void leaf_list::erase(search_graph_node* n) {
  search_graph_node* const before = earlier(*n);
  search_graph_node* const after = later(*n);
  if (before != nullptr)
    before->later_leaf_ = n->later_leaf_;
  else
    first_ = after;
  if (after != nullptr)
    after->earlier_leaf_ = n->earlier_leaf_;
  else
    last_ = before;
  n->earlier_leaf_ = n->later_leaf_ = 0;
  --size_;
}

// The handles and user id are set before new_node, whose commit uses the model. The closing
// extract then overwrites root_box from the stored root, so its state must have been committed by
// then.
search_graph::search_graph(work_node& root_box) {
  if (!root_box.dbase || !root_box.model_handle)
    throw api_exception(api_data_error, "search_graph: the root box needs a database and a model");
  dbase_ = std::make_unique<ptr<kelp::database>>(&**root_box.dbase);
  model_ = std::make_unique<ptr<model>>(&**root_box.model_handle);
  user_id_ = root_box.user_id;
  visible_ = root_box.visible;
  context_ = std::make_unique<kelp::_KELP_context>();
  view_ = std::make_unique<kelp::viewdbase>(**dbase_, user_id_, *context_, std::vector<annotation>{},
                                            kelp::V_readonly);
  search_graph_node& root = new_node(root_box, nullptr);
  root_id_ = root.node_id;
  add_leaf(&root);
  extract(root_box, search_graph_walker(&root));
}

// The nodes go before the view and the database rows they name.
search_graph::~search_graph() {
  // The nodes are discarded below without being dropped from the rankings or the leaf list, so the
  // rankings go first.
  rankings_.clear();
  while (!nodes_.empty()) discard(nodes_.take_any());
  released_.reset();
}

search_graph_walker search_graph::find(unsigned id) const {
  search_graph_node* const kept = nodes_.find(id);
  return kept == nullptr ? search_graph_walker() : search_graph_walker(kept);
}

std::vector<search_graph_node const*> search_graph::nodes() const {
  std::vector<search_graph_node const*> all;
  all.reserve(nodes_.size());
  nodes_.for_each([&all](search_graph_node const& n) { all.push_back(&n); });
  // Ids rise with creation, so sorting by id gives creation order whatever order the table visits
  // its nodes in.
  std::sort(all.begin(), all.end(), [](auto const* a, auto const* b) { return a->node_id < b->node_id; });
  return all;
}

// Makes a node that is in the table and committed but is not yet a leaf and has no edges; the
// constructor and add_child link it afterwards.
search_graph_node& search_graph::new_node(work_node const& state, search_graph_node const* parent) {
  auto n = std::make_unique<search_graph_node>();
  // The parent's ranges, for the child's to be stored beside.
  if (parent != nullptr) n->ranges = parent->ranges;
  n->node_id = ++last_id_;
  n->user_id = user_id_;
  search_graph_node& made = *n;
  nodes_.emplace(std::move(n));
  commit(search_graph_walker(&made), state);
  return made;
}

std::unique_ptr<work_node> search_graph::extract(search_graph_walker const& w) const {
  auto node = std::make_unique<work_node>();
  extract(*node, w);
  return node;
}

// Every piece of box state in the work node is replaced or cleared, so nothing of the box it held
// before carries over.
void search_graph::extract(work_node& into, search_graph_walker const& w) const {
  if (w.empty()) throw api_exception(api_data_error, "search_graph::extract: the walker stands on no node");
  search_graph_node const& n = *w;
  if (!n.holds_box_)
    throw api_exception(api_data_error, "search_graph::extract: node " + std::to_string(n.node_id) +
                                            " was split, and its children hold its box");
  // The deltas of the box left behind are committed or dropped; their rows
  // would only grow the delta table.
  if (into.delta_table != nullptr)
    for (unsigned long long id : into.applied) into.delta_table->remove(id);
  // Only the full_node part is assigned as a whole; the work node's own members are set one by one
  // below.
  into.full_node::operator=(n);
  // What every node of the graph shares, the graph holds once, and its
  // nodes hold no annotations: the work node's name the node's row.
  into.graph_node = std::make_unique<ptr<search_node>>(const_cast<search_graph_node*>(&n));
  into.dbase = std::make_unique<ptr<kelp::database>>(&**dbase_);
  into.model_handle = std::make_unique<ptr<model>>(&**model_);
  into.visible = visible_;
  if (n.info_row != full_node::no_row)
    into.annotations.emplace_back((**dbase_).table_id(search_info_table_name), n.info_row);
  into.applied.clear();
  // Set again after the clear, since an iterator to a removed entry would dangle.
  into.deltanew_it = into.applied.end();
  into.undeltas.clear();
  into.pending_splits.clear();
  into.split_of_delta.clear();
  into.split_counter = 0;
  n.ranges.expand_into(into.ranges);
  into.infeasible = n.infeasible;
  into.log_volume = n.log_volume;
  into.info = n.info();
  // An index list that already has an entry for each model node is kept, which saves the copy when
  // the same work node is used again.
  if (into.index_list.size() != (**model_).number_of_nodes()) into.index_list = node_order();
  into.delta_table = (**dbase_).table(delta_table_name);
  into.refresh_view();
}

std::vector<unsigned> const& search_graph::node_order() const {
  model const& m = **model_;
  // The flag is needed beside the version: order_version_ starts at 0, and a model whose version
  // is also 0 would otherwise get the empty order_.
  if (!order_known_ || order_version_ != m.graph_version()) {
    order_ = m.topological_order();
    order_version_ = m.graph_version();
    order_known_ = true;
  }
  return order_;
}

void search_graph::commit(search_graph_walker const& w, work_node const& node) {
  search_graph_node& n = *w;
  // The old n.ranges is handed over as the box to store beside: the parent's ranges for a new
  // child, the node's own last box on a later commit.
  n.ranges = stored_box(**model_, node.ranges, n.ranges);
  n.holds_box_ = true;
  n.infeasible = node.infeasible;
  datamap kept;
  // Only the stored copy loses the unstored entries; the hooks below are given node itself and
  // still see them.
  kept.assign_without(node.info, unstored_info_);
  if (kept.holds_nothing())
    n.set_info(nullptr);
  else
    n.set_info(std::make_unique<datamap>(std::move(kept)));
  std::list<delta> proposed;
  std::list<certificate> certificates;
  record_info_row(n, node, proposed, certificates);
  // The volume of the box as stored: the hooks' proposals, when there are
  // any, narrow it and measure it anew (a logarithm for each variable).
  if (proposed.empty())
    n.log_volume = box_log_volume(**model_, node.ranges);
  else
    apply_proposals(n, proposed);
  // Does nothing for a new child, which add_leaf ranks once it is linked; a leaf committed again
  // may have changed keys.
  rerank(n);
}

// The hooks' changes narrow the committed box (bound changes, infeasibility).
// Bound changes of listed nodes narrow the stored box itself; any other
// proposal takes all of them to a scratch node holding the committed state,
// so other kinds of delta change nothing here.
void search_graph::apply_proposals(search_graph_node& n, std::list<delta> const& proposed) const {
  // With 10 model nodes, a bound change listing nodes 3 and 7 with two ranges yields two entries
  // in changes. One listing node 12, or listing two nodes with one range, sends the whole list to
  // the scratch node.
  std::size_t const nodes = (**model_).number_of_nodes();
  std::vector<std::pair<unsigned, interval>> changes;
  for (delta const& d : proposed) {
    auto const* b = dynamic_cast<bound_delta const*>(&*d);
    bool const listed = b != nullptr && !b->indices.empty() && b->indices.size() == b->new_ranges.size() &&
                        std::all_of(b->indices.begin(), b->indices.end(), [nodes](unsigned k) { return k < nodes; });
    if (!listed) {
      // Nothing has touched n yet, so the scratch node starts from the committed box and each
      // proposal is applied once, those already collected in changes included.
      apply_in_scratch(n, proposed);
      return;
    }
    for (std::size_t i = 0; i < b->indices.size(); ++i) changes.emplace_back(b->indices[i], b->new_ranges[i]);
  }
  bool emptied = false;
  n.ranges = n.ranges.narrowed(changes, emptied);
  // Narrowing can only set the flag: a box committed as infeasible stays so.
  n.infeasible = n.infeasible || emptied;
  n.log_volume = n.ranges.log_volume();
}

// Only the ranges and the infeasible flag are read back; whatever else a delta changes in the
// scratch node is dropped with it.
void search_graph::apply_in_scratch(search_graph_node& n, std::list<delta> const& proposed) const {
  work_node scratch;
  scratch.ranges = n.ranges.expand();
  scratch.infeasible = n.infeasible;
  for (delta const& d : proposed) apply_for_good(*d, scratch);
  n.ranges = stored_box(**model_, scratch.ranges, n.ranges);
  n.infeasible = scratch.infeasible;
  n.log_volume = box_log_volume(**model_, scratch.ranges);
}

search_graph_walker search_graph::add_child(search_graph_walker const& parent, work_node const& box) {
  if (parent.empty() || !holds(parent->node_id))
    throw api_exception(api_data_error, "search_graph::add_child: the parent is not a node of the graph");
  search_graph_node& p = *parent;
  // The child is committed before it is linked, so the hooks' narrowing is done when add_leaf
  // ranks it.
  search_graph_node& child = new_node(box, &p);
  // Asked before the edge is added: the first child takes the parent off the leaves, and for later
  // children it is off already.
  if (p.child_nodes().empty()) drop_leaf(&p);
  p.rare().children.push_back(&child);
  child.rare().parents.push_back(&p);
  add_leaf(&child);
  return search_graph_walker(&child);
}

// The node must have children; add_child took it off the leaves when the first was made, so no
// leaf needs dropping here.
void search_graph::release_split(search_graph_walker const& w) {
  if (w.empty() || !holds(w->node_id) || w->child_nodes().empty())
    throw api_exception(api_data_error, "search_graph::release_split: the walker stands on no split node");
  search_graph_node& n = *w;
  drop_info_row(n);
  n.ranges = stored_box();
  n.set_info(nullptr);
  n.holds_box_ = false;
  // Leaves n's own list of children as it is, which lets a walker on the released node still read
  // them.
  move_children_up(n);
  // The assignment frees the node released before, so walkers still standing on that one dangle
  // from here. The new one is out of the table, and holds is false for its id.
  released_ = nodes_.take(n.node_id);
}

// If 1 has child 2 and 2 has children 4 and 5, moving up from 2 makes 4 and 5 children of 1 and
// takes 2 off that list. When n has no parents, its children end up with none.
void search_graph::move_children_up(search_graph_node& n) {
  std::vector<search_graph_node*> const& parents = n.parent_nodes();
  for (search_graph_node* c : n.child_nodes()) {
    erase_one(c->rare().parents, &n);
    for (search_graph_node* p : parents) {
      // A child may already hang from p by another edge; a second one would leave a stale pointer
      // count in neither list only if both stay unique.
      add_unique(c->rare().parents, p);
      add_unique(p->rare().children, c);
    }
    // A child left with no parent (the usual case: every split node goes)
    // gives back its edges.
    c->release_if_bare();
  }
  for (search_graph_node* p : parents) {
    erase_one(p->rare().children, &n);
    p->release_if_bare();
  }
  // Cleared last, because parents refers to this very list and both loops read it.
  if (n.rare_) n.rare_->parents.clear();
}

void search_graph::remove(search_graph_walker const& w, bool just_this, search_graph_node const* keep) {
  if (w.empty() || !holds(w->node_id)) return;
  search_graph_node* n = w.get();
  // A copy, since move_children_up clears the node's own list and the node itself is freed before
  // the loop.
  std::vector<search_graph_node*> const parents = n->parent_nodes();
  // The children's boxes are still to be explored: they take n's place.
  move_children_up(*n);
  // The last released node may still list n as a child; without this a walker on it would reach a
  // freed node.
  if (released_ && released_->rare_) erase_one(released_->rare_->children, n);
  // Must come before the node leaves the table, while the list can still follow its links and the
  // rankings can still read it.
  drop_leaf(n);
  discard(nodes_.take(n->node_id));
  for (search_graph_node* p : parents) {
    // A parent with other children, or with those just moved up from n, still has boxes below it
    // and stays.
    if (!p->child_nodes().empty()) continue;
    if (p == keep || just_this) {
      add_leaf(p);
    } else {
      // Climbs on: in a chain 1, 2, 3 with no node to keep, removing 3 removes 2 and then 1, and
      // the graph is empty.
      remove(search_graph_walker(p), false, keep);
    }
  }
}

bool search_graph::release_some(std::size_t count) {
  released_.reset();
  // Unlinking a leaf uses up one of count but frees no node. With 5 nodes, 3 of them leaves, and a
  // count of 4, the first call unlinks 3 leaves and frees 1 node; the second frees the other 4 and
  // returns true.
  for (; count > 0 && !leaves_.empty(); --count) drop_leaf(leaves_.front().get());
  for (; count > 0 && !nodes_.empty(); --count) discard(nodes_.take_any());
  return leaves_.empty() && nodes_.empty();
}

void search_graph::add_leaf(search_graph_node* n) {
  // Linking a node twice would overwrite its links and break the list, so a second call does
  // nothing.
  if (n->is_leaf_) return;
  leaves_.push_back(n);
  n->is_leaf_ = true;
  for (auto& [name, r] : rankings_) r->add(*n);
}

void search_graph::drop_leaf(search_graph_node* n) {
  if (!n->is_leaf_) return;
  leaves_.erase(n);
  n->is_leaf_ = false;
  for (auto& [name, r] : rankings_) r->drop(*n);
}

void search_graph::rerank(search_graph_node const& n) {
  if (!n.is_leaf_) return;
  for (auto& [name, r] : rankings_) r->add(n);
}

// key_of is used only when the name is new; later calls return the ranking already made and ignore
// it.
leaf_ranking& search_graph::ranking(std::string const& name, leaf_ranking::key_function const& key_of) {
  std::unique_ptr<leaf_ranking>& r = rankings_[name];
  if (!r) {
    r = std::make_unique<leaf_ranking>(key_of);
    // Leaves that came before the ranking are added here; add_leaf, drop_leaf and rerank keep it
    // current from then on.
    for (search_graph_walker const& leaf : leaves_) r->add(*leaf);
  }
  return *r;
}

void search_graph::register_hook(work_node_comp_hook const& hook) {
  if (hook.empty()) throw api_exception(api_data_error, "search_graph::register_hook: empty hook");
  hooks_.push_back(hook);
  kelp::standard_table* table = (**dbase_).table(search_info_table_name);
  if (table == nullptr)
    throw api_exception(api_data_error, "search_graph::register_hook: the database has no table \"search info\"");
  // The columns must exist before any commit inserts a row with this hook's values. Rows already
  // written are not filled in here; a node gets the values at its next commit.
  hooks_.back()->init_columns(*table);
  for (search_graph_walker const& leaf : leaves_) rerank(*leaf);
  // A view knows the columns its table had when it was made; make the graph's
  // view anew so that readers of the search-info rows see the hook's columns.
  view_ = std::make_unique<kelp::viewdbase>(**dbase_, user_id_, *context_, std::vector<annotation>{},
                                            kelp::V_readonly);
}

void search_graph::drop_info_row(search_graph_node& n) {
  if (n.info_row == full_node::no_row) return;
  unsigned const table_id = (**dbase_).table_id(search_info_table_name);
  (**dbase_).remove_row(table_id, n.info_row);
  // Marks the row as gone, so a second call does nothing and an extraction names no removed row.
  n.info_row = full_node::no_row;
}

// The row is removed first; the node is freed when n goes out of scope.
void search_graph::discard(std::unique_ptr<search_graph_node> n) {
  if (n) drop_info_row(*n);
}

void search_graph::record_info_row(search_graph_node& n, work_node const& state, std::list<delta>& proposed,
                                   std::list<certificate>& certificates) {
  if (hooks_.empty()) return;
  // The row is replaced, not updated, so its id changes with each commit; work nodes extracted
  // earlier still name the old one.
  drop_info_row(n);
  dbt_row row;
  // The hooks fill one shared row in the order they were registered, so a later hook is handed
  // what earlier ones wrote.
  for (work_node_comp_hook const& hook : hooks_) (*hook)(state, row, &proposed, &certificates);
  unsigned const table_id = (**dbase_).table_id(search_info_table_name);
  unsigned long long id = 0;
  if (!(**dbase_).table(table_id)->insert(std::move(row), id))
    throw api_exception(api_data_error, "search_graph: the hooks' row was refused by \"search info\"");
  n.info_row = id;
}

}  // namespace zeph
