// Frontline: starts the game (see --help).
#include <string>
#include <vector>

#include "platform/app/app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return fl::RunFrontline(args);
}
