#include "zephos/report_names.hpp"

#include <filesystem>
#include <map>
#include <set>

#include "platform/strategy/problem_files.hpp"

namespace {

// The path relative to the current folder, extension dropped, folders
// joined by "_".
std::string flattened_path(std::string const& input) {
  std::error_code failed;
  std::filesystem::path relative = std::filesystem::proximate(input, failed);
  if (failed) relative = std::filesystem::path(input).lexically_normal();
  std::string name;
  for (std::filesystem::path const& part : relative.parent_path()) name += part.string() + "_";
  return name + problem_base_name(relative.filename().string());
}

// Whether writing the report file name would write over the input: the same
// file (through a link or another spelling of its path) or, for an input
// not there yet, the same path.
bool is_input(std::string const& name, std::string const& input) {
  std::error_code failed;
  if (std::filesystem::equivalent(name, input, failed)) return true;
  auto const resolved = [&failed](std::string const& path) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, failed), failed).lexically_normal();
  };
  std::filesystem::path const a = resolved(name);
  if (failed) return false;
  std::filesystem::path const b = resolved(input);
  return !failed && a == b;
}

bool names_an_input(std::string const& name, std::vector<std::string> const& inputs) {
  for (std::string const& input : inputs)
    if (is_input(name, input)) return true;
  return false;
}

}  // namespace

std::vector<std::string> report_names(std::vector<std::string> const& inputs) {
  std::map<std::string, std::set<std::string>> inputs_of_base;
  for (std::string const& input : inputs) inputs_of_base[problem_base_name(input)].insert(input);
  std::map<std::string, std::string> name_of_input;
  std::set<std::string> taken;
  std::vector<std::string> names;
  for (std::string const& input : inputs) {
    if (auto const known = name_of_input.find(input); known != name_of_input.end()) {
      names.push_back(known->second);
      continue;
    }
    std::string const base = problem_base_name(input);
    std::string const stem = inputs_of_base[base].size() > 1 ? flattened_path(input) : base;
    std::string name = stem + ".res";
    for (int k = 2; taken.count(name) != 0 || names_an_input(name, inputs); ++k) name = stem + "-" + std::to_string(k) + ".res";
    taken.insert(name);
    name_of_input[input] = name;
    names.push_back(name);
  }
  return names;
}
