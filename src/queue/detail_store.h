// The records of every destination's queue, kept apart from the destinations: a flow file
// of a million lines would otherwise hold a million records in memory. Records are
// appended destination by destination; past a mebibyte they go to a scratch file that has
// no name and vanishes with the process, and the outputs read each destination's records
// back as they write it. Memory then grows with the number of destinations only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_fs.h"
#include "queue/item.h"

namespace tolvane {

// Where one destination's records lie: [Begin, End) in the store.
struct DetailRange {
  std::uint64_t Begin = 0;
  std::uint64_t End = 0;
};

class DetailStore {
 public:
  static constexpr std::size_t kMemoryBytes = std::size_t{1} << 20;

  // `fs` makes the scratch file once the records outgrow memory.
  explicit DetailStore(HostFs& fs) : fs_(&fs) {}

  [[nodiscard]] std::uint64_t Size() const { return flushed_ + pending_.size(); }
  void Add(const QueueItem& item);
  void Add(const SkippedLine& skipped);
  void AddText(DetailKind kind, std::string_view text);

  // 0, or the errno value of the first failure to make or write the scratch file; the
  // records from then on are lost.
  [[nodiscard]] int Error() const { return error_; }

  // Calls `take` with each record of `ranges`, in order; `take` gets a record it may not
  // keep beyond the call. 0, or the errno value of a failed read.
  template <typename Take>
  [[nodiscard]] int ForEach(std::span<const DetailRange> ranges, Take take) const {
    Reader reader(*this);
    Detail detail;
    for (const DetailRange& range : ranges) {
      reader.Seek(range.Begin);
      while (reader.Offset() < range.End) {
        if (!reader.Next(&detail)) return reader.Error();
        take(static_cast<const Detail&>(detail));
      }
    }
    return 0;
  }

 private:
  // Reads records back from wherever they lie.
  class Reader {
   public:
    explicit Reader(const DetailStore& store) : store_(store) {}
    void Seek(std::uint64_t offset);
    [[nodiscard]] std::uint64_t Offset() const { return offset_; }
    bool Next(Detail* detail);
    [[nodiscard]] int Error() const { return error_; }

   private:
    bool Bytes(char* out, std::size_t size);
    bool Number(std::uint64_t* value);
    bool Text(std::string* text);

    const DetailStore& store_;
    std::uint64_t offset_ = 0;
    std::string block_;  // the scratch file's bytes from block_start_
    std::uint64_t block_start_ = 0;
    int error_ = 0;
  };

  void Put(std::string_view bytes);
  void PutNumber(std::uint64_t value);
  void PutText(std::string_view text);
  void PutTime(const HostTime& time);
  void Spill();

  HostFs* fs_;
  std::unique_ptr<HostScratch> scratch_;
  std::uint64_t flushed_ = 0;  // bytes in the scratch file
  std::string pending_;        // the bytes after them
  int error_ = 0;
};

}  // namespace tolvane
