/*
 * Keeps one process-wide map from engine title to maker, which register_engine changes and
 * make_engine reads.
 */
#include "platform/services/hcs_plugins.hpp"

#include <map>

namespace zeph_hcs {

namespace {

std::map<std::string, engine_maker>& makers() {
  static std::map<std::string, engine_maker> registered;
  return registered;
}

}  // namespace

void register_engine(std::string const& title, engine_maker make) {
  if (make)
    makers()[title] = std::move(make);
  else
    makers().erase(title);
}

std::unique_ptr<zeph::inference_engine> make_engine(std::string const& title, gptr<zeph::work_node> const& node) {
  // find, unlike operator[], adds no empty maker for an unknown title; calling one would throw.
  auto const it = makers().find(title);
  return it == makers().end() ? nullptr : it->second(node);
}

}  // namespace zeph_hcs
