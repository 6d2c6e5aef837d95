// A stable sort that reuses a buffer the caller keeps.
//
// Contract:
// - StableSort(items, scratch, less) orders `items` by `less` exactly as std::stable_sort does:
//   elements that compare equal keep their relative order.
// - std::stable_sort takes a temporary buffer from the heap on every call; this one merges through
//   `scratch`, so a sort repeated every frame allocates nothing once `scratch` has grown to the
//   largest list sorted. Elements must be default-constructible (to fill `scratch`) and movable;
//   `scratch` holds moved-from elements afterwards, its contents mean nothing.
// - Lists of up to 16 elements are sorted in place by insertion and never touch `scratch`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace fl {

namespace stable_sort_detail {

template <class T, class Less>
void InsertionSort(T* first, T* last, Less& less) {
  for (T* i = first + 1; i < last; ++i) {
    if (!less(*i, *(i - 1))) continue;
    T moving = std::move(*i);
    T* j = i;
    do {
      *j = std::move(*(j - 1));
      --j;
    } while (j > first && less(moving, *(j - 1)));
    *j = std::move(moving);
  }
}

// Merges the sorted runs [first, middle) and [middle, last) into `out`; ties take the left run.
template <class T, class Less>
void MergeRuns(T* first, T* middle, T* last, T* out, Less& less) {
  T* left = first;
  T* right = middle;
  while (left < middle && right < last) *out++ = less(*right, *left) ? std::move(*right++) : std::move(*left++);
  while (left < middle) *out++ = std::move(*left++);
  while (right < last) *out++ = std::move(*right++);
}

}  // namespace stable_sort_detail

template <class T, class Less>
void StableSort(std::vector<T>& items, std::vector<T>& scratch, Less less) {
  constexpr std::size_t kRun = 16;
  const std::size_t n = items.size();
  if (n < 2) return;
  for (std::size_t start = 0; start < n; start += kRun)
    stable_sort_detail::InsertionSort(items.data() + start, items.data() + std::min(start + kRun, n), less);
  if (n <= kRun) return;
  if (scratch.size() < n) scratch.resize(n);
  T* from = items.data();
  T* to = scratch.data();
  for (std::size_t width = kRun; width < n; width *= 2) {
    for (std::size_t start = 0; start < n; start += 2 * width) {
      std::size_t middle = std::min(start + width, n);
      std::size_t end = std::min(start + 2 * width, n);
      stable_sort_detail::MergeRuns(from + start, from + middle, from + end, to + start, less);
    }
    std::swap(from, to);
  }
  if (from != items.data()) std::move(from, from + n, items.data());
}

}  // namespace fl
