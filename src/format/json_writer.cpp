#include "format/json_writer.h"

#include <rapidjson/prettywriter.h>

#include <array>
#include <memory>

namespace tolvane {
namespace {

constexpr std::size_t kBlockBytes = 4096;

// RapidJSON's output stream over a byte sink, a block at a time.
class SinkStream {
 public:
  using Ch = char;
  explicit SinkStream(ByteSink& sink) : sink_(sink) { block_.reserve(kBlockBytes); }
  void Put(char c) {
    block_.push_back(c);
    if (block_.size() >= kBlockBytes) Flush();
  }
  void Flush() {
    if (!block_.empty()) sink_.Write(block_);
    block_.clear();
  }

 private:
  ByteSink& sink_;
  std::string block_;
};

}  // namespace

struct JsonWriter::State {
  explicit State(ByteSink& sink) : Stream(sink), Writer(Stream) { Writer.SetIndent(' ', 2); }
  SinkStream Stream;
  rapidjson::PrettyWriter<SinkStream> Writer;
};

std::string JsonStringText(std::string_view utf8) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string text = "\"";
  text.reserve(utf8.size() + 2);
  for (const char c : utf8) {
    switch (c) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\b':
        text += "\\b";
        break;
      case '\f':
        text += "\\f";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\t':
        text += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          text += "\\u00";
          text += kHex.at(static_cast<unsigned char>(c) >> 4U);
          text += kHex.at(static_cast<unsigned char>(c) & 0xFU);
        } else {
          text += c;
        }
    }
  }
  return text + "\"";
}

JsonWriter::JsonWriter(ByteSink& sink) : state_(std::make_unique<State>(sink)) {}

JsonWriter::~JsonWriter() = default;

void JsonWriter::StartObject() {
  state_->Writer.StartObject();
}

void JsonWriter::EndObject() {
  state_->Writer.EndObject();
}

void JsonWriter::StartArray() {
  state_->Writer.StartArray();
}

void JsonWriter::EndArray() {
  state_->Writer.EndArray();
}

void JsonWriter::Key(std::string_view name) {
  state_->Writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
}

void JsonWriter::String(std::string_view utf8) {
  const std::string text = JsonStringText(utf8);
  state_->Writer.RawValue(text.data(), text.size(), rapidjson::kStringType);
}

void JsonWriter::Number(std::int64_t value) {
  state_->Writer.Int64(value);
}

void JsonWriter::Unsigned(std::uint64_t value) {
  state_->Writer.Uint64(value);
}

void JsonWriter::Bool(bool value) {
  state_->Writer.Bool(value);
}

void JsonWriter::Null() {
  state_->Writer.Null();
}

void JsonWriter::Finish() {
  state_->Stream.Put('\n');
  state_->Stream.Flush();
}

void JsonWriter::Member(std::string_view name, const std::optional<std::string>& value) {
  Key(name);
  if (value) {
    String(*value);
  } else {
    Null();
  }
}

}  // namespace tolvane
