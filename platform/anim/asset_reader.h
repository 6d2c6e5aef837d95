// AssetReader: strict reading of the animation content files (clips and controllers) with error
// messages that name the file and the place in it.
//
// Contract:
// - Internal to platform/anim; gameplay never includes it.
// - A place is a chain of parts such as `layers[1] > states[2] "Reload" > transitions[0]`; every
//   failure sets one message "<file>: <place>: <what is wrong>" and returns false, so a parser
//   stops at the first error.
// - Unknown keys are errors (a misspelt key must not be silently ignored).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/core/value.h"

namespace fl::anim {

class AssetReader {
 public:
  AssetReader(std::string file, std::string& error) : file_(std::move(file)), error_(error) {}

  const std::string& file() const { return file_; }

  // Sets the message and returns false.
  bool Fail(std::string_view place, std::string_view message);
  // The value must be an object whose keys are all in `allowed`.
  bool CheckObject(const Value& v, std::string_view place, std::initializer_list<std::string_view> allowed);

  // Optional members: absent leaves `out` untouched; a wrong kind fails.
  bool Number(const Value& obj, std::string_view key, std::string_view place, float& out);
  bool Bool(const Value& obj, std::string_view key, std::string_view place, bool& out);
  bool String(const Value& obj, std::string_view key, std::string_view place, std::string& out);
  // A member that must be an array (nullptr when absent).
  bool Array(const Value& obj, std::string_view key, std::string_view place, const Value*& out);

  // `place > key` and `place > key[i]`.
  static std::string Join(std::string_view place, std::string_view part);
  static std::string Index(std::string_view place, std::string_view key, size_t i);
  static std::string Quote(std::string_view s);

 private:
  std::string file_;
  std::string& error_;
};

// Names of content assets are file names under the content root, nothing more.
bool IsValidAssetName(std::string_view name);

}  // namespace fl::anim
