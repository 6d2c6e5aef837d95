// Bake and queries on real Recast/Detour meshes: paths, partial paths, samples, rays, components.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

#include "nav_test_scenes.h"

namespace fl {
namespace {

using navtest::FloorWithIsland;
using navtest::FloorWithWall;
using navtest::LogCapture;

// Whether the segment a-b passes through the wall's footprint (|x| < 6, z = 0), grown by `margin`.
bool CrossesWall(Vector3 a, Vector3 b, float margin) {
  if ((a.z > 0) == (b.z > 0)) return false;
  float t = a.z / (a.z - b.z);
  float x = a.x + (b.x - a.x) * t;
  return std::fabs(x) < 6.0f + margin;
}

TEST(NavMeshBake, FloorBakesOneConnectedMeshAndLogsTimeAndPolygons) {
  LogCapture log;
  NavMeshPtr mesh = NavMesh::Bake(navtest::Floor(), {});
  ASSERT_TRUE(mesh);
  EXPECT_GT(mesh->polygonCount(), 0);
  EXPECT_EQ(mesh->componentCount(), 1);
  std::regex line(R"(Navigation mesh baked in \d+\.\d\d s \(\d+ polygons\))");
  bool found = false;
  for (const auto& l : log.lines) found |= std::regex_search(l, line);
  EXPECT_TRUE(found);
  // The edge is eroded by the agent radius (0.5 m, rounded up to whole 0.3 m cells).
  Bounds b = mesh->bounds();
  EXPECT_NEAR(b.max.x, 10.0f - 0.6f, 0.31f);
  EXPECT_NEAR(b.min.z, -10.0f + 0.6f, 0.31f);
  EXPECT_NEAR(b.max.y, 0.0f, 0.25f);
}

TEST(NavMeshBake, WindingOfInputTrianglesDoesNotMatter) {
  NavMeshBuildInput up, down;
  up.AddTriangle({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5});
  up.AddTriangle({-5, 0, -5}, {5, 0, 5}, {5, 0, -5});
  down.AddTriangle({-5, 0, -5}, {5, 0, 5}, {-5, 0, 5});
  down.AddTriangle({-5, 0, -5}, {5, 0, -5}, {5, 0, 5});
  NavMeshPtr a = NavMesh::Bake(up, {}), b = NavMesh::Bake(down, {});
  ASSERT_TRUE(a && b);
  EXPECT_GT(a->polygonCount(), 0);
  EXPECT_EQ(a->polygonCount(), b->polygonCount());
}

TEST(NavMeshBake, SteepAndNotWalkableSurfacesStayOffTheMesh) {
  NavMeshBuildInput in;
  in.AddBox({0, -0.25f, 0}, {10, 0.5f, 10}, Quaternion::Identity(), NavArea::NotWalkable);
  // A 60-degree ramp: steeper than the 45-degree limit.
  in.AddBox({20, 0, 0}, {10, 0.2f, 10}, Quaternion::Euler(0, 0, 60));
  NavMeshPtr mesh = NavMesh::Bake(in, {});
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->polygonCount(), 0);
  EXPECT_FALSE(mesh->SamplePosition({0, 0, 0}, 2));
  EXPECT_EQ(mesh->CalculatePath({0, 0, 0}, {1, 0, 1}).status, NavMeshPathStatus::Invalid);
}

TEST(NavMeshBake, EmptyInputGivesAnEmptyMeshAndBadSettingsFail) {
  NavMeshPtr empty = NavMesh::Bake({}, {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->polygonCount(), 0);
  NavMeshSettings bad;
  bad.cellSize = 0;
  LogCapture log;
  EXPECT_FALSE(NavMesh::Bake(navtest::Floor(), bad));
  EXPECT_TRUE(log.Contains("Navigation mesh bake failed"));
}

TEST(NavMeshBake, OutOfRangeIndicesAreDroppedNotRead) {
  NavMeshBuildInput in = navtest::Floor();
  in.indices.insert(in.indices.end(), {0, 1, 999999});
  NavMeshPtr mesh = NavMesh::Bake(in, {});
  ASSERT_TRUE(mesh);
  EXPECT_GT(mesh->polygonCount(), 0);
}

TEST(NavMeshBake, HugeOrNotANumberGeometryFailsWithAReason) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Vector3 corner;  // one more walkable triangle from the floor's origin to here
    const char* reason;
  };
  const Case cases[] = {
      {{1e12f, 0, 1e12f}, "level too large for one tile"},  // the grid width would overflow an int
      {{3e9f, 0, 1}, "level too large for one tile"},
      {{nan, 0, 1}, "non-finite vertex"},  // NaN slips past a min/max of the bounds
      {{1, nan, 1}, "non-finite vertex"},
  };
  for (const Case& c : cases) {
    NavMeshBuildInput in = navtest::Floor();
    in.AddTriangle({0, 0, 0}, {c.corner.x, c.corner.y, 0}, c.corner);
    LogCapture log;
    EXPECT_FALSE(NavMesh::Bake(in, {})) << c.reason;
    EXPECT_TRUE(log.Contains(c.reason)) << c.reason;
  }
}

TEST(NavMeshPath, GoesAroundAWall) {
  NavMeshPtr mesh = NavMesh::Bake(FloorWithWall(), {});
  ASSERT_TRUE(mesh);
  NavMeshPath path = mesh->CalculatePath({0, 0, -5}, {0, 0, 5});
  ASSERT_EQ(path.status, NavMeshPathStatus::Complete);
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(path.corners.front().z, -5.0f, 0.05f);
  EXPECT_NEAR(path.corners.back().z, 5.0f, 0.05f);
  for (size_t i = 1; i < path.corners.size(); ++i) {
    EXPECT_FALSE(CrossesWall(path.corners[i - 1], path.corners[i], 0.4f)) << "segment " << i;
  }
  // Around either end of the wall, keeping the agent radius: at least 2 * sqrt(6.5^2 + 5^2).
  EXPECT_GT(path.Length(), 16.0f);
  EXPECT_LT(path.Length(), 18.5f);
}

TEST(NavMeshPath, StraightWhenNothingIsInTheWay) {
  NavMeshPtr mesh = NavMesh::Bake(FloorWithWall(), {});
  NavMeshPath path = mesh->CalculatePath({-8, 0, -5}, {8, 0, -5});
  ASSERT_EQ(path.status, NavMeshPathStatus::Complete);
  EXPECT_EQ(path.corners.size(), 2u);
  EXPECT_NEAR(path.Length(), 16.0f, 0.05f);
}

TEST(NavMeshPath, DestinationOffTheMeshGivesPartialPathToNearestPoint) {
  NavMeshPtr mesh = NavMesh::Bake(FloorWithWall(), {});
  struct Case {
    Vector3 to;
    Vector3 nearest;  // expected end, within a cell
  };
  const Case cases[] = {
      {{30, 0, -5}, {9.4f, 0, -5}},   // far beyond the east edge
      {{0, 0, -30}, {0, 0, -9.4f}},   // beyond the south edge
      {{0, 0, -0.1f}, {0, 0, -0.8f}}, // inside the wall's footprint
  };
  for (const Case& c : cases) {
    NavMeshPath path = mesh->CalculatePath({-3, 0, -5}, c.to);
    EXPECT_EQ(path.status, NavMeshPathStatus::Partial) << c.to.x << "," << c.to.z;
    ASSERT_FALSE(path.corners.empty());
    EXPECT_LT(Vector3::Distance(path.corners.back(), c.nearest), 0.35f) << c.to.x << "," << c.to.z;
  }
}

TEST(NavMeshPath, UnreachableIslandGivesPartialPathOnTheGround) {
  NavMeshPtr mesh = NavMesh::Bake(FloorWithIsland(), {});
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->componentCount(), 2);
  Vector3 roof(5, 3, 5);
  ASSERT_TRUE(mesh->SamplePosition(roof, 0.5f));  // the roof is mesh, just not connected
  EXPECT_FALSE(mesh->AreConnected({-5, 0, -5}, roof));
  EXPECT_TRUE(mesh->AreConnected({-5, 0, -5}, {8, 0, -8}));

  NavMeshPath path = mesh->CalculatePath({-5, 0, -5}, roof);
  EXPECT_EQ(path.status, NavMeshPathStatus::Partial);
  ASSERT_FALSE(path.corners.empty());
  Vector3 end = path.corners.back();
  EXPECT_NEAR(end.y, 0.0f, 0.3f);
  // Against one side of the block: 2 m half size plus the agent radius (0.6 m in whole cells) from
  // its centre, give or take a cell.
  float side = std::max(std::fabs(end.x - 5), std::fabs(end.z - 5));
  EXPECT_NEAR(side, 2.6f, 0.35f);

  // From the roof itself, the roof is reachable and the ground is not.
  EXPECT_EQ(mesh->CalculatePath(roof, {6, 3, 6}).status, NavMeshPathStatus::Complete);
  EXPECT_EQ(mesh->CalculatePath(roof, {-5, 0, -5}).status, NavMeshPathStatus::Partial);
}

TEST(NavMeshPath, StartOffTheMeshIsInvalid) {
  NavMeshPtr mesh = NavMesh::Bake(FloorWithWall(), {});
  NavMeshPath path = mesh->CalculatePath({40, 0, 40}, {0, 0, -5});
  EXPECT_EQ(path.status, NavMeshPathStatus::Invalid);
  EXPECT_TRUE(path.corners.empty());
}

TEST(NavMeshQuery, SamplePositionFindsNearestPointWithinDistance) {
  NavMeshPtr mesh = NavMesh::Bake(FloorWithWall(), {});
  auto above = mesh->SamplePosition({3, 1.5f, -4}, 2.0f);
  ASSERT_TRUE(above);
  EXPECT_NEAR(above->position.y, 0.0f, 0.25f);
  EXPECT_NEAR(above->distance, 1.5f, 0.25f);
  EXPECT_GT(above->normal.y, 0.99f);
  EXPECT_FALSE(mesh->SamplePosition({3, 5, -4}, 2.0f));
  EXPECT_FALSE(mesh->SamplePosition({15, 0, -4}, 2.0f));
  auto edge = mesh->SamplePosition({11, 0, -4}, 2.0f);
  ASSERT_TRUE(edge);
  EXPECT_NEAR(edge->position.x, 9.4f, 0.31f);
}

TEST(NavMeshQuery, RaycastStopsAtTheWallAndPassesOpenGround) {
  NavMeshPtr mesh = NavMesh::Bake(FloorWithWall(), {});
  auto hit = mesh->Raycast({0, 0, -5}, {0, 0, 5});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->position.z, -0.8f, 0.31f);  // wall face minus the agent radius
  EXPECT_NEAR(hit->distance, 4.2f, 0.31f);
  EXPECT_LT(hit->normal.z, -0.9f);
  EXPECT_FALSE(mesh->Raycast({-8, 0, -5}, {8, 0, -5}));
  EXPECT_TRUE(mesh->Raycast({40, 0, 0}, {41, 0, 0}));  // start off the mesh
}

TEST(NavMeshQuery, TriangulationCoversTheWalkableArea) {
  NavMeshPtr mesh = NavMesh::Bake(navtest::Floor(), {});
  NavMeshTriangulation tri = mesh->Triangulate();
  ASSERT_EQ(tri.indices.size() % 3, 0u);
  EXPECT_EQ(tri.areas.size(), tri.indices.size() / 3);
  float area = 0;
  for (size_t i = 0; i < tri.indices.size(); i += 3) {
    Vector3 a = tri.vertices[tri.indices[i]], b = tri.vertices[tri.indices[i + 1]], c = tri.vertices[tri.indices[i + 2]];
    area += Vector3::Cross(b - a, c - a).Magnitude() * 0.5f;
  }
  EXPECT_NEAR(area, 18.8f * 18.8f, 18.8f * 4 * 0.3f);
}

}  // namespace
}  // namespace fl
