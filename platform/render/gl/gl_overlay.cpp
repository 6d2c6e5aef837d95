/*
 * Turns recent frame times into an on-screen graph and a caption line, by one of two routes that
 * share the same caption text. SubmitImGuiOverlay draws through Dear ImGui and returns false when
 * no ImGui frame is open. BuildOverlayTriangles needs no ImGui and fills a vertex list with
 * coloured triangles in pixels. Nothing is kept between calls except a static scratch buffer for
 * the text quads, so calls to BuildOverlayTriangles must not overlap.
 */
#include "platform/render/gl/gl_overlay.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include <imgui.h>
#include <imgui_internal.h>
#include <stb_easy_font.h>

namespace fl {
namespace {

struct Summary {
  float last = 0, average = 0, worst = 0;
};

// Average and worst cover at most the newest 60 frames: with 200 recorded, the tail starts at
// index 140. An empty history returns zeros, which also keeps the division by n valid.
Summary Summarise(const OverlayData& o) {
  Summary s;
  if (o.frameMilliseconds.empty()) return s;
  s.last = o.frameMilliseconds.back();
  size_t n = std::min<size_t>(o.frameMilliseconds.size(), 60);
  auto tail = o.frameMilliseconds.subspan(o.frameMilliseconds.size() - n);
  s.average = std::accumulate(tail.begin(), tail.end(), 0.0f) / static_cast<float>(n);
  s.worst = *std::max_element(tail.begin(), tail.end());
  return s;
}

void Caption(const OverlayData& o, char* buf, size_t size) {
  Summary s = Summarise(o);
  // The rate comes from the averaged time, so 20 ms reads as 50 FPS. A zero average gives 0
  // instead of a division by zero.
  float fps = s.average > 0 ? 1000.0f / s.average : 0;
  int draws = o.stats ? o.stats->drawCalls : 0;
  float cpu = o.stats ? o.stats->cpuMilliseconds : 0;
  std::snprintf(buf, size, "%.0f FPS  %.1f ms (worst %.1f)  render %.2f ms  %d draws", fps, s.average,
                s.worst, cpu, draws);
}

void AddRect(std::vector<OverlayVertex>& out, float x0, float y0, float x1, float y1, const uint8_t c[4]) {
  OverlayVertex a{x0, y0, {c[0], c[1], c[2], c[3]}}, b{x1, y0, {c[0], c[1], c[2], c[3]}};
  OverlayVertex d{x0, y1, {c[0], c[1], c[2], c[3]}}, e{x1, y1, {c[0], c[1], c[2], c[3]}};
  out.insert(out.end(), {a, b, e, a, e, d});
}

}  // namespace

bool SubmitImGuiOverlay(const OverlayData& o) {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  // WithinFrameScope comes from ImGui's internal header. Opening a window outside a frame is an
  // ImGui usage error, so this must be tested first.
  if (!ctx || !ctx->WithinFrameScope) return false;
  char caption[160];
  Caption(o, caption, sizeof caption);
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.6f);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                           ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
  if (ImGui::Begin("##frametime", nullptr, flags)) {
    ImGui::TextUnformatted(caption);
    if (!o.frameMilliseconds.empty())
      ImGui::PlotHistogram("##ms", o.frameMilliseconds.data(), static_cast<int>(o.frameMilliseconds.size()), 0,
                           nullptr, 0.0f, 50.0f, ImVec2(360, 60));
  }
  // ImGui requires End after Begin even when Begin returned false, so this stays outside the if.
  ImGui::End();
  return true;
}

void BuildOverlayTriangles(const OverlayData& o, int width, int height, std::vector<OverlayVertex>& out) {
  out.clear();
  const float x0 = 8, y0 = 8, graphW = 360, graphH = 60, textH = 14;
  const float scaleMs = graphH / 50.0f;  // the graph shows 0..50 ms
  const uint8_t back[4] = {0, 0, 0, 150}, good[4] = {90, 220, 90, 230}, fair[4] = {235, 200, 60, 230};
  const uint8_t bad[4] = {235, 70, 60, 230}, guide[4] = {255, 255, 255, 90};
  AddRect(out, x0, y0, x0 + graphW + 8, y0 + graphH + textH + 12, back);
  float base = y0 + textH + 8 + graphH;
  auto frames = o.frameMilliseconds;
  size_t n = std::min<size_t>(frames.size(), 180);
  float barW = graphW / 180.0f;
  for (size_t i = 0; i < n; ++i) {
    // Picks from the newest n frames, oldest first. Until 180 exist, the bars fill the graph from
    // the left.
    float ms = frames[frames.size() - n + i];
    const uint8_t* c = ms <= 17.0f ? good : (ms <= 34.0f ? fair : bad);
    // Bars are cut at the graph's height: 25 ms gives 30 pixels, while 80 ms would give 96 and
    // stops at 60.
    float h = std::min(graphH, ms * scaleMs);
    float x = x0 + 4 + static_cast<float>(i) * barW;
    AddRect(out, x, base - h, x + barW * 0.8f, base, c);
  }
  for (float ms : {16.667f, 33.333f}) {
    float y = base - ms * scaleMs;
    AddRect(out, x0 + 4, y, x0 + 4 + graphW, y + 1, guide);
  }
  // The caption, from stb_easy_font's quads (x, y, z, colour per vertex, four per quad).
  char caption[160];
  Caption(o, caption, sizeof caption);
  // Room for 600 quads of four 16-byte vertices. The font writer stops at the size it is given, so
  // longer text loses its end.
  static char quads[16 * 4 * 600];
  unsigned char white[4] = {255, 255, 255, 255};
  int count = stb_easy_font_print(x0 + 4, y0 + 4, caption, white, quads, sizeof quads);
  for (int q = 0; q < count; ++q) {
    OverlayVertex p[4];
    for (int k = 0; k < 4; ++k) {
      const float* vk = reinterpret_cast<const float*>(quads + q * 64 + k * 16);
      p[k] = {vk[0], vk[1], {255, 255, 255, 255}};
    }
    // Splits each quad along its first diagonal into two triangles, because the output is a plain
    // triangle list without indices.
    out.insert(out.end(), {p[0], p[1], p[2], p[0], p[2], p[3]});
  }
  (void)width;
  (void)height;
}

}  // namespace fl
