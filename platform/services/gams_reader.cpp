#include "platform/services/gams_reader.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "api/exceptions.hpp"
#include "platform/services/gams_lexer.hpp"
#include "platform/services/gams_model_builder.hpp"
#include "platform/services/gams_parser.hpp"

namespace zeph::gams {

namespace {

// The file's bytes, read in pieces with the poll asked after each: a device
// or a pipe may never end, and a huge file is to meet the time and memory
// limits as it comes in, not once it is all held. The pieces are joined at
// the end, so that no growing buffer is copied (twice its size held) while
// the limits are watched.
std::string slurp(const std::string& path, const load_poll& poll) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored))
    throw api_exception(api_data_error, path + ": is a directory, not a problem file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw api_exception(api_data_error, path + ": cannot open the file");
  constexpr std::size_t piece = std::size_t{1} << 22;
  // A regular file smaller than a piece is read into a piece of its own size
  // (one byte more ends the read at once): a whole piece, zeroed and faulted
  // in page by page, was most of the processor time of a small run. The
  // size of a device or a pipe is unknown (-1): whole pieces. A size is only
  // a first guess (a file may grow, a /proc file says 0): each read fills
  // its own piece, no more.
  std::uintmax_t const known = std::filesystem::file_size(path, ignored);
  std::size_t next = known < piece ? static_cast<std::size_t>(known) + 1 : piece;
  std::vector<std::string> pieces;
  std::size_t total = 0;
  while (in) {
    std::string& p = pieces.emplace_back(std::exchange(next, piece), '\0');
    in.read(p.data(), static_cast<std::streamsize>(p.size()));
    p.resize(static_cast<std::size_t>(in.gcount()));
    total += p.size();
    poll.check();
  }
  if (in.bad()) throw api_exception(api_data_error, path + ": cannot read the file");
  if (pieces.size() == 1) return std::move(pieces.front());
  std::string text;
  text.reserve(total);
  for (std::string& p : pieces) {
    text += p;
    std::string().swap(p);
  }
  return text;
}

}  // namespace

std::unique_ptr<model> read_model_text(std::string_view text, const std::string& name, load_poll poll) {
  auto p = std::make_unique<const problem>(parse(text, name, &poll));
  try {
    poll.check();
    return build_model(*p, &poll);
  } catch (...) {
    // The parsed statements of a large file take a tenth of a second to free.
    if (poll.leaves_to_exit()) static_cast<void>(p.release());
    throw;
  }
}

std::unique_ptr<model> read_model(const std::string& path, load_poll poll) {
  const std::string text = slurp(path, poll);
  return read_model_text(text, path, std::move(poll));
}

void read_known_optimum(model& m, const std::string& path, int key) {
  const auto levels = parse_levels(slurp(path, load_poll{}), path);
  std::vector<double> point(m.number_of_variables(), 0.0);
  const auto& names = m.variable_names();
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (auto it = levels.find(lower(names[k])); it != levels.end())
      point[k] = it->second - m.anchor(static_cast<unsigned>(k));
  }
  m.known_optima()[key] = std::move(point);
}

}  // namespace zeph::gams
