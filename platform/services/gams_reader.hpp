#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/model.hpp"
#include "platform/core/load_poll.hpp"

namespace zeph::gams {

// Reads a GAMS scalar model. A missing or unreadable file, a syntax error or
// an unsupported construct raises api_exception (data error) with
// "file:line: message". The poll's check is asked as the file is read and
// built; whatever it throws ends the load.
std::unique_ptr<model> read_model(const std::string& path, load_poll poll = {});
// The same for a model held in memory; `name` stands for the file in messages.
std::unique_ptr<model> read_model_text(std::string_view text, const std::string& name, load_poll poll = {});

// Reads a point file (levels "x.L = v;") as known optimum `key` of m: one
// value per variable of m, 0 for variables the file does not name.
void read_known_optimum(model& m, const std::string& path, int key = 0);

}  // namespace zeph::gams
