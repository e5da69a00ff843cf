/*
 * Looks up and inserts named values in the map base, and keeps in indices_ a separate record of
 * the integer indices each name has. The two are not tied together here: sinsert leaves indices_
 * alone, so a value stored under encode(name, i) shows in check_index only after update_index.
 */
#include "api/datamap.hpp"

#include <algorithm>
#include <utility>

namespace zeph {

const basic_alltype& datamap::sfind(std::string_view name) const {
  auto it = find(name);
  return it == entries::end() ? basic_alltype_empty() : it->second;
}

// An absent name and an empty value both give def, and the result is true either way.
bool datamap::retrieve(const std::string& name, std::string& out, const std::string& def) const {
  const basic_alltype& v = sfind(name);
  out = v.empty() ? def : v.s();
  return true;
}

bool datamap::sinsert(std::string_view name, const basic_alltype& v, bool keep_old) {
  return sinsert(name, basic_alltype(v), keep_old);
}

bool datamap::sinsert(std::string_view name, basic_alltype&& v, bool keep_old) {
  auto it = find(name);
  if (it == entries::end()) {
    emplace(std::string(name), std::move(v));
    return true;
  }
  // v has not been moved from at this point, so a refused insert leaves it intact.
  if (keep_old) return false;
  it->second = std::move(v);
  return true;
}

void datamap::assign_without(const datamap& from, const std::vector<std::string>& left_out) {
  // Clearing comes first, so from must be a different map.
  entries::clear();
  for (const auto& [name, value] : from)
    if (std::find(left_out.begin(), left_out.end(), name) == left_out.end()) emplace(name, value);
  // Indices are copied whole, including those of left-out names.
  indices_ = from.indices_;
}

std::string datamap::encode(const std::string& name, int i) const {
  return name + "[" + std::to_string(i) + "]";
}

void datamap::update_index(const std::string& name, int i, bool present) {
  if (present) {
    indices_[name].insert(i);
    return;
  }
  auto family = indices_.find(name);
  if (family == indices_.end()) return;
  family->second.erase(i);
  // Dropping an emptied set keeps only names with at least one index.
  if (family->second.empty()) indices_.erase(family);
}

bool datamap::check_index(const std::string& name, int i) const {
  auto family = indices_.find(name);
  return family != indices_.end() && family->second.count(i) > 0;
}

const basic_alltype& control_data::required(const char* name) const {
  const basic_alltype& v = sfind(name);
  // A stored but empty value counts as missing too.
  if (v.empty())
    throw api_exception(api_missing_parameter,
                        std::string("required control data entry '") + name + "' is missing");
  return v;
}

}  // namespace zeph
