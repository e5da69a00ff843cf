#include "platform/services/gams_reader.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "api/exceptions.hpp"
#include "platform/services/gams_lexer.hpp"
#include "platform/services/gams_model_builder.hpp"
#include "platform/services/gams_parser.hpp"

namespace zeph::gams {

namespace {

std::string slurp(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored))
    throw api_exception(api_data_error, path + ": is a directory, not a problem file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw api_exception(api_data_error, path + ": cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw api_exception(api_data_error, path + ": cannot read the file");
  return text.str();
}

}  // namespace

std::unique_ptr<model> read_model_text(std::string_view text, const std::string& name, load_poll poll) {
  const problem p = parse(text, name, &poll);
  poll.check();
  return build_model(p, &poll);
}

std::unique_ptr<model> read_model(const std::string& path, load_poll poll) {
  return read_model_text(slurp(path), path, std::move(poll));
}

void read_known_optimum(model& m, const std::string& path, int key) {
  const auto levels = parse_levels(slurp(path), path);
  std::vector<double> point(m.number_of_variables(), 0.0);
  const auto& names = m.variable_names();
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (auto it = levels.find(lower(names[k])); it != levels.end()) point[k] = it->second;
  }
  m.known_optima()[key] = std::move(point);
}

}  // namespace zeph::gams
