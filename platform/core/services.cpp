#include "platform/core/services.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#ifndef FL_GENERATED_DIR
#define FL_GENERATED_DIR "generated"
#endif

namespace fl {
namespace {
std::vector<std::tuple<int, std::string, ServiceInstaller>>& Installers() {
  static std::vector<std::tuple<int, std::string, ServiceInstaller>> list;
  return list;
}
}  // namespace

void RegisterServiceInstaller(std::string name, int order, ServiceInstaller installer) {
  Installers().emplace_back(order, std::move(name), std::move(installer));
}

std::vector<std::string> InstallServices(Engine& engine, const RunConfig& config) {
  auto list = Installers();
  std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return std::get<0>(a) < std::get<0>(b); });
  std::vector<std::string> names;
  for (auto& [order, name, fn] : list) {
    fn(engine, config);
    names.push_back(name);
  }
  return names;
}

std::string DefaultGeneratedRoot() {
  if (const char* env = std::getenv("FRONTLINE_GENERATED")) return env;
  return FL_GENERATED_DIR;
}

}  // namespace fl
