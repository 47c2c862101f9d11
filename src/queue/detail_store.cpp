#include "queue/detail_store.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tolvane {
namespace {

constexpr std::size_t kReadBlock = 65536;

}  // namespace

void DetailStore::Put(std::string_view bytes) {
  pending_.append(bytes);
}

// Seven bits a byte, the lowest first; a set top bit says that more follow.
void DetailStore::PutNumber(std::uint64_t value) {
  constexpr unsigned kLow = 0x7F;
  constexpr unsigned kMore = 0x80;
  while (value > kLow) {
    pending_.push_back(static_cast<char>((value & kLow) | kMore));
    value >>= 7U;
  }
  pending_.push_back(static_cast<char>(value));
}

void DetailStore::PutText(std::string_view text) {
  PutNumber(text.size());
  Put(text);
}

void DetailStore::PutTime(const HostTime& time) {
  std::array<char, sizeof(HostTime)> bytes{};
  std::memcpy(bytes.data(), &time, sizeof(HostTime));
  Put({bytes.data(), bytes.size()});
}

void DetailStore::Add(const QueueItem& item) {
  pending_.push_back(static_cast<char>(DetailKind::kItem));
  pending_.push_back(static_cast<char>(item.Origin));
  pending_.push_back(static_cast<char>(item.Kind));
  pending_.push_back(item.ItemFlavour ? static_cast<char>(*item.ItemFlavour) : '\xFF');
  pending_.push_back(static_cast<char>(item.Action));
  PutText(item.Path);
  PutNumber(static_cast<std::uint64_t>(item.Size));
  PutTime(item.Modified);
  PutText(item.FlowFile);
  pending_.push_back(static_cast<char>(item.Style));
  PutText(item.Box);
  Spill();
}

void DetailStore::Add(const SkippedLine& skipped) {
  pending_.push_back(static_cast<char>(DetailKind::kSkipped));
  pending_.push_back(static_cast<char>(skipped.Reason));
  PutText(skipped.Path);
  PutText(skipped.FlowFile);
  Spill();
}

void DetailStore::AddText(DetailKind kind, std::string_view text) {
  pending_.push_back(static_cast<char>(kind));
  PutText(text);
  Spill();
}

void DetailStore::Spill() {
  if (pending_.size() < kMemoryBytes) return;
  if (error_ == 0 && !scratch_) error_ = fs_->CreateScratch(&scratch_);
  if (error_ == 0) error_ = scratch_->Append(pending_);
  flushed_ += pending_.size();
  pending_.clear();
}

void DetailStore::Reader::Seek(std::uint64_t offset) {
  offset_ = offset;
}

bool DetailStore::Reader::Bytes(char* out, std::size_t size) {
  while (size > 0) {
    std::size_t taken = 0;
    if (offset_ >= store_.flushed_) {
      const std::uint64_t at = offset_ - store_.flushed_;
      if (at + size > store_.pending_.size()) return false;
      std::memcpy(out, store_.pending_.data() + at, size);
      taken = size;
    } else {
      if (offset_ < block_start_ || offset_ >= block_start_ + block_.size()) {
        if (!store_.scratch_) return false;
        block_.resize(kReadBlock);
        std::size_t got = 0;
        const auto want = static_cast<std::size_t>(
            std::min<std::uint64_t>(kReadBlock, store_.flushed_ - offset_));
        if ((error_ = store_.scratch_->ReadAt(offset_, block_.data(), want, &got)) != 0 ||
            got == 0) {
          block_.clear();
          return false;
        }
        block_.resize(got);
        block_start_ = offset_;
      }
      const std::uint64_t at = offset_ - block_start_;
      taken = std::min<std::size_t>(size, block_.size() - at);
      std::memcpy(out, block_.data() + at, taken);
    }
    out += taken;
    size -= taken;
    offset_ += taken;
  }
  return true;
}

bool DetailStore::Reader::Number(std::uint64_t* value) {
  *value = 0;
  for (unsigned shift = 0; shift < 64; shift += 7) {
    char byte = 0;
    if (!Bytes(&byte, 1)) return false;
    const auto bits = static_cast<unsigned char>(byte);
    *value |= static_cast<std::uint64_t>(bits & 0x7FU) << shift;
    if ((bits & 0x80U) == 0) return true;
  }
  return false;
}

bool DetailStore::Reader::Text(std::string* text) {
  std::uint64_t size = 0;
  if (!Number(&size)) return false;
  text->resize(static_cast<std::size_t>(size));
  return Bytes(text->data(), text->size());
}

bool DetailStore::Reader::Next(Detail* detail) {
  std::array<char, 5> head{};
  if (!Bytes(head.data(), 1)) return false;
  detail->Kind = static_cast<DetailKind>(head[0]);
  switch (detail->Kind) {
    case DetailKind::kItem: {
      QueueItem& item = detail->Item;
      if (!Bytes(head.data() + 1, 4)) return false;
      item.Origin = static_cast<ItemOrigin>(head[1]);
      item.Kind = static_cast<ItemKind>(head[2]);
      item.ItemFlavour =
          head[3] == '\xFF' ? std::nullopt : std::optional(static_cast<Flavour>(head[3]));
      item.Action = static_cast<FlowAction>(head[4]);
      std::uint64_t size = 0;
      std::array<char, sizeof(HostTime)> time{};
      if (!Text(&item.Path) || !Number(&size) || !Bytes(time.data(), time.size()) ||
          !Text(&item.FlowFile) || !Bytes(head.data(), 1) || !Text(&item.Box)) {
        return false;
      }
      item.Style = static_cast<BoxStyle>(head[0]);
      item.Size = static_cast<std::int64_t>(size);
      std::memcpy(&item.Modified, time.data(), sizeof(HostTime));
      return true;
    }
    case DetailKind::kSkipped:
      if (!Bytes(head.data() + 1, 1)) return false;
      detail->Skipped.Reason = static_cast<SkipReason>(head[1]);
      return Text(&detail->Skipped.Path) && Text(&detail->Skipped.FlowFile);
    default:
      return Text(&detail->Text);
  }
}

}  // namespace tolvane
