// The standard view of one table.

#include "api/kelp_standardview.hpp"

#include <algorithm>
#include <memory>

#include "api/exceptions.hpp"

namespace kelp {

namespace {

// State of a row iterator: whether it walks the visible-row list or the whole
// table, and its place in the list.
struct row_walk {
  // False when the view shows the whole table: the walk then asks the table for the neighbour of
  // the current row and does not read place.
  bool list_mode;
  // Index into visible_. rows_end sets it to the size of the list, one past the last row.
  std::size_t place;
};

// Column and default iterators carry a bare index into col_list_ behind their void pointer; row
// iterators carry a row_walk. The two must not be mixed, since the casts check nothing.
std::size_t* place_of(void* data) { return static_cast<std::size_t*>(data); }
row_walk* walk_of(void* data) { return static_cast<row_walk*>(data); }

// Takes the pointer by reference to null it, so that a second call deletes null, which does
// nothing.
void destroy_place(void*& data) {
  delete place_of(data);
  data = nullptr;
}

// Each iterator copy needs its own place: with a shared one, stepping one copy would move the
// other.
void* copy_place(void* data) { return data ? new std::size_t(*place_of(data)) : nullptr; }

// Defaults show the columns that have one; a row's columns also show the
// columns the row holds a value for.
auto with_default(_KELP_table const* table) {
  return [table](unsigned long long col) { return table->has_default(col); };
}

auto in_row(_KELP_table const* table, unsigned long long row) {
  return [table, row](unsigned long long col) { return table->has_default(col) || table->row_has_col(row, col); };
}

}  // namespace

// Keeps pointers to the table and the context, so both must outlive the view. The column list is
// read once here; the places of column iterators are indexes into it.
_KELP_standardview::_KELP_standardview(unsigned const& table_id, _KELP_table* table, _KELP_context const& context,
                                       _V_enum kind, std::vector<unsigned long long> const& rows)
    : kind_(kind), table_id_(table_id), table_(table), context_(&context), visible_(rows) {
  // Checked before the loop below, which is the first use of the table.
  if (!table_) throw zeph::api_exception(zeph::api_data_error, "kelp::_KELP_standardview: view of a missing table");
  for (auto const& [name, id] : table_->column_list()) {
    col_names_.emplace(name, id);
    col_list_.push_back(id);
  }
  // is_visible, insert and remove search this list by halves, so it must be ascending.
  std::sort(visible_.begin(), visible_.end());
}

_KELP_standardview::_KELP_standardview(unsigned const& table_id, _KELP_table* table, _KELP_context const& context,
                                       _V_enum kind)
    : _KELP_standardview(table_id, table, context, kind, {}) {
  // These two kinds keep the list empty, which shows_all_rows reads as the whole table. The other
  // kinds get a list of the rows the table has now; rows it gains later join through add_visible.
  if (kind_ == V_writable || kind_ == V_readonly) return;
  for (auto row = table_->first_row(); row != 0; row = table_->next_row(row)) visible_.push_back(row);
}

// An empty list means the whole table for the writable and read-only kinds, but no rows at all for
// the other kinds.
bool _KELP_standardview::shows_all_rows() const {
  return (kind_ == V_writable || kind_ == V_readonly) && visible_.empty();
}

bool _KELP_standardview::is_visible(unsigned long long row) const {
  return shows_all_rows() || std::binary_search(visible_.begin(), visible_.end(), row);
}

// Walks col_list_ from the neighbour of from in direction dir until accept takes a column. Passing
// -1 with dir 1 starts at the first column, and the size with dir -1 starts at the last. With
// three columns of which only index 2 is accepted, a forward walk from -1 tries 0, 1 and 2, then
// stores 2. When nothing is accepted, place keeps its old value.
template <class Accept>
position _KELP_standardview::step_cols(std::ptrdiff_t from, int dir, std::size_t& place, Accept accept) const {
  auto const size = static_cast<std::ptrdiff_t>(col_list_.size());
  for (std::ptrdiff_t i = from + dir; i >= 0 && i < size; i += dir) {
    if (accept(col_list_[i])) {
      place = static_cast<std::size_t>(i);
      return position(table_id_, col_list_[i]);
    }
  }
  return null_position;
}

// Defaults

position _KELP_standardview::_next_def_col(unsigned const&, unsigned long long const& col, void* data) const {
  // Column 0 marks the end position, and there is nothing after it.
  if (col == 0 || !data) return null_position;
  // from is passed by value, so the same place can serve as both start and result.
  return step_cols(*place_of(data), 1, *place_of(data), with_default(table_));
}

position _KELP_standardview::_prev_def_col(unsigned const&, unsigned long long const& col, void* data) const {
  if (!data) return null_position;
  // A forward step off the end leaves the place at the last column shown, so the end is known by
  // column 0 and not by the place. Stepping back from it starts at the size, and that last column
  // comes up again.
  auto from = col == 0 ? col_list_.size() : *place_of(data);
  return step_cols(from, -1, *place_of(data), with_default(table_));
}

void _KELP_standardview::_destroy_def_data(void*& data) const { destroy_place(data); }

void* _KELP_standardview::_copy_def_data(void* data) const { return copy_place(data); }

_KELP_view::_default_iterator_base _KELP_standardview::defaults_begin() const {
  // The unique_ptr owns the place while step_cols runs, in case a look-up throws; release then
  // hands it to the iterator, and _destroy_def_data is what deletes it.
  auto place = std::make_unique<std::size_t>(0);
  auto pos = step_cols(-1, 1, *place, with_default(table_));
  return _default_iterator_base(pos, 0, this, place.release());
}

_KELP_view::_default_iterator_base _KELP_standardview::defaults_end() const {
  // The place is one past the last column, matching the null position.
  return _default_iterator_base(null_position, 0, this, new std::size_t(col_list_.size()));
}

// Columns of a row

position _KELP_standardview::_next_col(unsigned const&, unsigned long long const& row, unsigned long long const& col,
                                       void* data) const {
  if (col == 0 || !data) return null_position;
  // Works as for the defaults, but the test also takes the row, so two rows of one table can show
  // different columns.
  return step_cols(*place_of(data), 1, *place_of(data), in_row(table_, row));
}

position _KELP_standardview::_prev_col(unsigned const&, unsigned long long const& row, unsigned long long const& col,
                                       void* data) const {
  if (!data) return null_position;
  // As in _prev_def_col, column 0 means the end, whatever the place says.
  auto from = col == 0 ? col_list_.size() : *place_of(data);
  return step_cols(from, -1, *place_of(data), in_row(table_, row));
}

void _KELP_standardview::_destroy_col_data(void*& data) const { destroy_place(data); }

void* _KELP_standardview::_copy_col_data(void* data) const { return copy_place(data); }

_KELP_view::_col_iterator_base _KELP_standardview::cols_begin(unsigned long long const& row) const {
  auto place = std::make_unique<std::size_t>(0);
  auto pos = step_cols(-1, 1, *place, in_row(table_, row));
  return _col_iterator_base(pos, row, this, place.release());
}

_KELP_view::_col_iterator_base _KELP_standardview::cols_end(unsigned long long const& row) const {
  return _col_iterator_base(null_position, row, this, new std::size_t(col_list_.size()));
}

// Rows

position _KELP_standardview::_next_row(unsigned const&, unsigned long long const& row, void* data) const {
  if (row == 0 || !data) return null_position;
  row_walk& walk = *walk_of(data);
  if (!walk.list_mode) {
    // The table gives 0 when no row follows, which becomes the null position.
    auto next = table_->next_row(row);
    return next == 0 ? null_position : position(table_id_, next);
  }
  // The place stays on the last row here, so it remains a valid index. The test adds one to the
  // place instead of subtracting one from the size, which would wrap round for an empty list.
  if (walk.place + 1 >= visible_.size()) return null_position;
  ++walk.place;
  return position(table_id_, visible_[walk.place]);
}

position _KELP_standardview::_prev_row(unsigned const&, unsigned long long const& row, void* data) const {
  if (!data) return null_position;
  row_walk& walk = *walk_of(data);
  if (!walk.list_mode) {
    // From the end position row is 0, and the table is asked for the row before 0.
    auto prev = table_->prev_row(row);
    return prev == 0 ? null_position : position(table_id_, prev);
  }
  // Row 0 means the end, so the walk starts from the size. The min guards against a list that has
  // shrunk since the iterator was made: with place 6 and 4 rows left, the walk goes to index 3.
  auto from = row == 0 ? visible_.size() : std::min(walk.place, visible_.size());
  if (from == 0) return null_position;
  walk.place = from - 1;
  return position(table_id_, visible_[walk.place]);
}

void _KELP_standardview::_destroy_row_data(void*& data) const {
  delete walk_of(data);
  data = nullptr;
}

void* _KELP_standardview::_copy_row_data(void* data) const { return data ? new row_walk(*walk_of(data)) : nullptr; }

_KELP_view::_row_iterator_base _KELP_standardview::rows_begin() const {
  // The mode is fixed when the iterator is made and travels with it; a later change of the list
  // does not switch it.
  bool list_mode = !shows_all_rows();
  position pos = null_position;
  if (list_mode && !visible_.empty()) pos = position(table_id_, visible_.front());
  if (!list_mode && table_->first_row() != 0) pos = position(table_id_, table_->first_row());
  return _row_iterator_base(pos, 0, this, new row_walk{list_mode, 0});
}

_KELP_view::_row_iterator_base _KELP_standardview::rows_end() const {
  return _row_iterator_base(null_position, 0, this, new row_walk{!shows_all_rows(), visible_.size()});
}

// Copies

_KELP_view* _KELP_standardview::new_copy() const { return new _KELP_standardview(*this); }

// Counterpart of new_copy, which allocates with new: deletes the view passed in, not this one.
void _KELP_standardview::destroy_copy(_KELP_view* view) const { delete view; }

// Columns by name

std::type_info const& _KELP_standardview::get_colinfo(std::string const& name, colinfo& info) const {
  // Only names known when the view was built reach the table. For others info is reset, so no old
  // content stays in it, and the type is void.
  if (col_names_.count(name)) return table_->get_colinfo(name, info);
  info = colinfo(false, 0, _KELP_colflags(false, false));
  return typeid(void);
}

std::type_info const& _KELP_standardview::get_coltype(std::string const& name) const {
  colinfo scratch;
  return get_colinfo(name, scratch);
}

bool _KELP_standardview::has_col(std::string const& name) const { return col_names_.count(name) > 0; }

position _KELP_standardview::get_col_id(std::string const& name) const {
  auto c = col_names_.find(name);
  return c == col_names_.end() ? null_position : position(table_id_, c->second);
}

std::string _KELP_standardview::get_col_name(unsigned long long const& col) const {
  // The map runs from name to id, so the reverse look-up tries the entries one by one; an unknown
  // id gives an empty string.
  for (auto const& [name, id] : col_names_)
    if (id == col) return name;
  return {};
}

// Rows and values

_KELP_row const& _KELP_standardview::get_row(position const& row, bool& error) const {
  // In a view of all rows any id passes this test, and it is left to the table to report one it
  // does not hold.
  if (is_visible(row.second)) return table_->get_row(row.second, error);
  error = true;
  return ___empty_row_return;
}

_KELP_col const& _KELP_standardview::get_def(position const& col, bool& error) const {
  return table_->get_def(col.second, error);
}

_KELP_col const& _KELP_standardview::get_raw_col(position const& row, unsigned long long const& col,
                                                 _KELP_row const*& row_out, bool& error) const {
  // error is tested right after this call, so callers should pass it in as false, as print_col
  // does.
  _KELP_row const& stored = get_row(row, error);
  if (error) return ___empty_col_return;
  row_out = &stored;
  auto value = stored.columns.find(col);
  // A row without a value of its own falls back to the default of the column, and row_out still
  // names the row.
  if (value == stored.columns.end()) return table_->get_def(col, error);
  // raw_ is one slot shared by all look-ups of this view: the reference returned is good only
  // until the next look-up that finds a stored value.
  raw_ = _KELP_col(value->second);
  return raw_;
}

std::ostream& _KELP_standardview::print_col(std::ostream& out, position const& row, unsigned long long const& col,
                                            bool& printed) const {
  _KELP_row const* row_out = nullptr;
  bool error = false;
  _KELP_col const& raw = get_raw_col(row, col, row_out, error);
  // Nothing to print when the look-up failed or found a handle without a column.
  printed = !error && !raw.empty();
  if (!printed) return out;
  // The context is set on a private copy, so printing leaves the stored column as it was.
  std::unique_ptr<__KELP_colbase> copy(raw.get()->new_copy());
  copy->setcontext(context_, row_out);
  return copy->print_contents(out);
}

// Changes

bool _KELP_standardview::insert(std::vector<std::pair<std::string, _KELP_col>> const& row) {
  // Only writable views change the table; the list itself can be changed for other kinds through
  // add_visible and rm_visible.
  if (kind_ != V_writable) return false;
  std::vector<named_col> entries;
  entries.reserve(row.size());
  // The entries hold pointers into row, so they are valid only while the caller's vector stands,
  // which covers the insert below.
  for (auto const& [name, column] : row) entries.emplace_back(&name, &column);
  unsigned long long new_id = 0;
  if (!table_->insert(entries, new_id)) return false;
  // A listed view shows what it inserts; a view of all rows already does.
  if (!visible_.empty()) visible_.insert(std::upper_bound(visible_.begin(), visible_.end(), new_id), new_id);
  return true;
}

bool _KELP_standardview::remove(position row) {
  if (!is_visible(row.second) || kind_ != V_writable) return false;
  // The table goes first: if it refuses, the list still shows the row.
  if (!table_->remove(row.second)) return false;
  auto listed = std::lower_bound(visible_.begin(), visible_.end(), row.second);
  if (listed != visible_.end() && *listed == row.second) visible_.erase(listed);
  return true;
}

bool _KELP_standardview::add_visible(std::vector<unsigned long long> const& rows) {
  // Adding ids to the empty list of such a view would narrow it from the whole table to just those
  // ids.
  if (shows_all_rows()) return true;
  // An offset and not an iterator, since the insert may move the storage. With {2, 9} and new ids
  // {7, 4}, the tail is sorted to {4, 7} and the merge gives {2, 4, 7, 9}.
  auto old_end = static_cast<std::ptrdiff_t>(visible_.size());
  visible_.insert(visible_.end(), rows.begin(), rows.end());
  std::sort(visible_.begin() + old_end, visible_.end());
  std::inplace_merge(visible_.begin(), visible_.begin() + old_end, visible_.end());
  return true;
}

bool _KELP_standardview::rm_visible(std::vector<unsigned long long> const& rows) {
  if (shows_all_rows()) return true;
  // std::erase drops each copy of an id, as add_visible does not filter duplicates, and keeps the
  // others in order.
  for (auto id : rows) std::erase(visible_, id);
  return true;
}

}  // namespace kelp
