// Runs independent jobs on a few worker threads. Each job writes only its own slot of the
// caller's result storage, so the outcome does not depend on scheduling.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace fl::gen {

inline void RunParallel(size_t count, const std::function<void(size_t)>& job) {
  unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < count; i = next++) job(i);
  };
  std::vector<std::thread> threads;
  for (unsigned w = 1; w < workers; ++w) threads.emplace_back(worker);
  worker();
  for (std::thread& t : threads) t.join();
}

}  // namespace fl::gen
