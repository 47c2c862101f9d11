// A JSON document written as it is made: RapidJSON's writer, indented by two blanks, into
// a byte sink. Strings are escaped as the JSON of earlier versions had them (control
// characters as \u00xx in lower case), so that a reader comparing bytes sees no change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_sink.h"

namespace tolvane {

class JsonWriter {
 public:
  explicit JsonWriter(ByteSink& sink);
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;
  JsonWriter(JsonWriter&&) = delete;
  JsonWriter& operator=(JsonWriter&&) = delete;

  void StartObject();
  void EndObject();
  void StartArray();
  void EndArray();
  // An object member's name; its value follows.
  void Key(std::string_view name);
  void String(std::string_view utf8);
  void Number(std::int64_t value);
  void Unsigned(std::uint64_t value);
  void Bool(bool value);
  void Null();
  // The rest of the document's bytes go out; a line end ends it.
  void Finish();

  // A member whose value is a string, or null without one.
  void Member(std::string_view name, const std::optional<std::string>& value);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A string's text as a JSON string, quotes included.
[[nodiscard]] std::string JsonStringText(std::string_view utf8);

}  // namespace tolvane
