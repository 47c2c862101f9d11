#include "nodelist/open_list.h"

#include <cerrno>
#include <new>
#include <vector>

#include "base/text.h"
#include "dos/error.h"
#include "dos/path.h"
#include "failures/failures.h"
#include "nodelist/numbered_list.h"

namespace tolvane {
namespace {

constexpr std::string_view kNotRegular = "Not A Regular File";

void WarnDosError(ReadStatus& status, const std::string& path, std::uint16_t error) {
  const std::string_view text = IoFailureText(error);
  status.Warn({path, error, text.empty() ? "Error " + std::to_string(error) : std::string(text)});
}

std::optional<OpenedList> OpenFile(const std::string& path, ReadStatus& status, HostFs& fs) {
  OpenedList opened;
  opened.Path = path;
  if (const int error = fs.OpenRegular(path, &opened.Reader, &opened.Status); error != 0) {
    if (error == EINVAL) {
      status.Warn({path, 0, std::string(kNotRegular)});
    } else {
      WarnHostError(status, path, error);
    }
    return std::nullopt;
  }
  return opened;
}

// The numbered lists of `base` in `folder`: regular files only.
int ListNumbered(HostFs& fs, const std::string& folder, std::string_view base, ReadStatus& status,
                 std::vector<NumberedList>* lists) {
  std::unique_ptr<HostDirectory> dir;
  if (const int error = fs.OpenDirectory(folder, &dir); error != 0) return error;
  std::string_view name;
  bool at_end = false;
  for (;;) {
    status.CheckStop();
    if (const int error = dir->Next(&name, &at_end); error != 0) return error;
    if (at_end) return 0;
    const auto day = ListDayNumber(name, base);
    HostStat entry;
    if (!day || dir->StatEntry(std::string(name), &entry) != 0 ||
        entry.Kind != HostKind::kRegular) {
      continue;
    }
    lists->push_back({std::string(name), *day, entry.Modified.Seconds});
  }
}

std::optional<OpenedList> OpenNewest(const std::string& path, ReadStatus& status, HostFs& fs) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<NumberedList> lists;
  if (const int error = ListNumbered(fs, folder, base, status, &lists); error != 0) {
    WarnHostError(status, folder, error);
    return std::nullopt;
  }
  if (lists.empty()) {
    status.Warn({path, 0, "No " + base + ".nnn Found"});
    return std::nullopt;
  }
  return OpenFile(JoinHostPath(folder, lists[NewestList(lists)].Name), status, fs);
}

}  // namespace

void WarnHostError(ReadStatus& status, const std::string& path, int host_error) {
  // A host call that Ctrl-C cut short fails too; the stop is what the user asked for.
  status.CheckStop();
  // Memory running out is the run's failure, whatever was being read.
  if (host_error == ENOMEM) throw std::bad_alloc();
  WarnDosError(status, path, DosErrorFromOpen(host_error));
}

void WarnReadError(ReadStatus& status, const std::string& path, int host_error) {
  status.CheckStop();
  if (host_error == ENOMEM) throw std::bad_alloc();
  WarnDosError(status, path, dos_error::kDiskReadError);
}

std::optional<OpenedList> OpenList(std::string_view configured, ReadStatus& status,
                                   const Host& host) {
  const ResolvedPath resolved = ResolveDosPath(configured, host.Env, host.Fs);
  if (resolved.Error != 0) {
    // No host path to name: the line's own.
    WarnDosError(status, std::string(configured), resolved.Error);
    return std::nullopt;
  }
  if (resolved.Found) {
    HostStat found;
    if (const int error = host.Fs.Stat(resolved.HostPath, &found); error != 0) {
      WarnHostError(status, resolved.HostPath, error);
      return std::nullopt;
    }
    if (found.Kind == HostKind::kRegular) return OpenFile(resolved.HostPath, status, host.Fs);
    if (found.Kind != HostKind::kDirectory) {
      status.Warn({resolved.HostPath, 0, std::string(kNotRegular)});
      return std::nullopt;
    }
  }
  // A name with an extension names a file; a base name of numbered lists has none.
  if (!resolved.Found && BaseName(resolved.HostPath).find('.') != std::string_view::npos) {
    WarnDosError(status, resolved.HostPath, dos_error::kFileNotFound);
    return std::nullopt;
  }
  return OpenNewest(resolved.HostPath, status, host.Fs);
}

}  // namespace tolvane
