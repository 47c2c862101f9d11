// The host file system through POSIX calls.
#pragma once

#include "platform/host_fs.h"

namespace tolvane {

class PosixHostFs final : public HostFs {
 public:
  int Exists(const std::string& path) override;
  int OpenDirectory(const std::string& path, std::unique_ptr<HostDirectory>* out) override;
  int OpenRead(const std::string& path, std::unique_ptr<HostReader>* out) override;
  int OpenRegular(const std::string& path, std::unique_ptr<HostReader>* out,
                  HostStat* status) override;
  int CreateNew(const std::string& path, std::unique_ptr<HostWriter>* out) override;
  int CreateUnique(const std::string& prefix, const std::string& suffix, std::string* path,
                   std::unique_ptr<HostWriter>* out) override;
  int OpenExisting(const std::string& path, std::unique_ptr<HostWriter>* out) override;
  int OpenStandardOutput(std::unique_ptr<HostWriter>* out) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  int RemoveAbandoned(const std::string& path) override;
  int Stat(const std::string& path, HostStat* out) override;
  int LinkStat(const std::string& path, HostStat* out) override;
  int ReadLink(const std::string& path, std::string* target) override;
  int CreateScratch(std::unique_ptr<HostScratch>* out) override;
  std::uint32_t ProcessUser() override;
  std::string CurrentDirectory() override;
};

// Gives each standard stream that the process was started without (`>&-`) a placeholder
// that takes no byte: otherwise the next file opened would get its number, and what is
// meant for the stream would go into that file. Writes to such a stream fail (EBADF), and
// OpenStandardOutput tells it is closed. To be called before any file is opened.
void ReserveClosedStandardStreams();

}  // namespace tolvane
