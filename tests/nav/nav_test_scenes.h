// Small levels for the navigation tests, built as bake input in code.
#pragma once

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/nav/navigation.h"

namespace fl::navtest {

// A 20 m x 20 m floor slab whose top is at y = 0, centred on the origin.
inline NavMeshBuildInput Floor(float size = 20.0f) {
  NavMeshBuildInput in;
  in.AddBox({0, -0.25f, 0}, {size, 0.5f, size});
  return in;
}

// The floor with a 12 m wall across it along X at z = 0 (gaps of 4 m on both sides).
inline NavMeshBuildInput FloorWithWall() {
  NavMeshBuildInput in = Floor();
  in.AddBox({0, 1.5f, 0}, {12.0f, 3.0f, 0.4f}, Quaternion::Identity(), NavArea::NotWalkable);
  return in;
}

// The floor with a 4 m x 4 m block 3 m high at (5, 0, 5): its roof is walkable but out of reach.
inline NavMeshBuildInput FloorWithIsland() {
  NavMeshBuildInput in = Floor();
  in.AddBox({5, 1.5f, 5}, {4.0f, 3.0f, 4.0f});
  return in;
}

// Collects log lines while alive.
class LogCapture {
 public:
  LogCapture() {
    id_ = AddLogSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
  }
  ~LogCapture() { RemoveLogSink(id_); }
  bool Contains(const std::string& text) const {
    for (const auto& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;

 private:
  int id_;
};

}  // namespace fl::navtest
