#include "dos/path.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "base/text.h"
#include "dos/error.h"

namespace tolvane {
namespace {

std::string_view TrimTrailingBlanks(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsPathSeparator(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Blanks after a name are not part of it, so ".. " is "..".
bool IsDots(std::string_view component, std::string_view dots) {
  return TrimTrailingBlanks(component) == dots;
}

// How many directories the current directory lies below the host root; -1 when that is
// not known.
int CurrentDirectoryDepth(HostFs& fs) {
  const std::string cwd = fs.CurrentDirectory();
  if (cwd.empty() || cwd[0] != '/') return -1;
  return static_cast<int>(SplitComponents(cwd).size());
}

// Applies "." and ".." as text, as DOS does, before anything is looked up: ".." takes
// back the component before it, whether that exists or not, and never climbs above the
// root the path starts from (a drive's root, the host root, or for a relative path the
// host root above the current directory). Symbolic links are not looked into: a link
// followed by ".." goes back to the link's own directory. False for a climb above the
// root.
bool ApplyDots(std::vector<std::string_view>* components, bool relative, HostFs& fs) {
  std::vector<std::string_view> kept;
  int climbs = 0;  // leading ".." of a relative path, left to the host
  for (const std::string_view component : *components) {
    if (IsDots(component, ".")) continue;
    if (!IsDots(component, "..")) {
      kept.push_back(component);
    } else if (kept.size() > static_cast<std::size_t>(climbs)) {
      kept.pop_back();
    } else if (relative) {
      kept.emplace_back("..");
      ++climbs;
    } else {
      return false;
    }
  }
  if (climbs > 0) {
    const int depth = CurrentDirectoryDepth(fs);
    if (depth >= 0 && climbs > depth) return false;
  }
  *components = std::move(kept);
  return true;
}

// The first name in byte order that equals `wanted` but for ASCII case.
int FindIgnoringCase(HostFs& fs, const std::string& base, std::string_view wanted,
                     std::optional<std::string>* match) {
  std::unique_ptr<HostDirectory> dir;
  if (const int error = fs.OpenDirectory(base.empty() ? "." : base, &dir); error != 0) {
    return error;
  }
  std::string_view name;
  bool at_end = false;
  while (true) {
    if (const int error = dir->Next(&name, &at_end); error != 0) return error;
    if (at_end) return 0;
    if (EqualIgnoringAsciiCase(name, wanted) && (!match->has_value() || name < **match)) {
      *match = std::string(name);
    }
  }
}

// Finds one component inside `base`: 0 and the host name, ENOENT, or another errno value.
int LookupComponent(HostFs& fs, const std::string& base, std::string_view component,
                    std::string* found) {
  if (const int error = fs.Exists(JoinHostPath(base, component)); error != ENOENT) {
    if (error == 0) *found = std::string(component);
    return error;
  }
  const std::string_view trimmed = TrimTrailingBlanks(component);
  if (trimmed.empty()) return ENOENT;
  if (trimmed.size() != component.size() && fs.Exists(JoinHostPath(base, trimmed)) == 0) {
    *found = std::string(trimmed);
    return 0;
  }
  std::optional<std::string> match;
  if (const int error = FindIgnoringCase(fs, base, trimmed, &match); error != 0) return error;
  if (!match) return ENOENT;
  *found = std::move(*match);
  return 0;
}

bool HasDrive(std::string_view dos_path) {
  return dos_path.size() >= 2 && dos_path[1] == ':' &&
         ((dos_path[0] >= 'A' && dos_path[0] <= 'Z') || (dos_path[0] >= 'a' && dos_path[0] <= 'z'));
}

// The host directory a path starts from, and the rest of the path; false for an
// unmapped drive.
bool StartingPoint(std::string_view dos_path, const Environment& env, std::string* base,
                   std::string_view* rest) {
  if (HasDrive(dos_path)) {
    const auto root = env.Get(DriveVariable(dos_path[0]));
    if (!root || root->empty()) return false;
    *base = *root;
    *rest = dos_path.substr(2);
    return true;
  }
  *base = !dos_path.empty() && IsPathSeparator(dos_path[0]) ? "/" : "";
  *rest = dos_path;
  return true;
}

}  // namespace

std::string JoinHostPath(const std::string& base, std::string_view name) {
  if (base.empty()) return std::string(name);
  if (base.back() == '/') return base + std::string(name);
  return base + "/" + std::string(name);
}

std::string DriveVariable(char letter) {
  return std::string("TOLVANE_DRIVE_") + UpperAscii(letter);
}

std::string UnmappedDriveLine(std::string_view dos_path, const Environment& env) {
  if (!HasDrive(dos_path)) return {};
  std::string variable = DriveVariable(dos_path[0]);
  const auto root = env.Get(variable);
  if (root && !root->empty()) return {};
  return variable + " is not set";
}

ResolvedPath ResolveDosPath(std::string_view dos_path, const Environment& env, HostFs& fs) {
  ResolvedPath result;
  std::string_view rest;
  if (!StartingPoint(dos_path, env, &result.HostPath, &rest)) {
    result.Error = dos_error::kInvalidDrive;
    return result;
  }
  auto components = SplitComponents(rest);
  if (!ApplyDots(&components, result.HostPath.empty(), fs)) {
    result.Error = dos_error::kPathNotFound;
    return result;
  }
  if (components.empty() && result.HostPath.empty()) result.HostPath = ".";
  result.Found = true;
  for (std::size_t i = 0; i < components.size(); ++i) {
    std::string name;
    const int error = LookupComponent(fs, result.HostPath, components[i], &name);
    const bool last = i + 1 == components.size();
    if (error == ENOENT && last) {
      const std::string_view trimmed = TrimTrailingBlanks(components[i]);
      if (trimmed.empty()) result.Error = dos_error::kPathNotFound;
      result.HostPath = JoinHostPath(result.HostPath, trimmed);
      result.Found = false;
      return result;
    }
    if (error != 0) {
      result.Error = error == ENOENT ? dos_error::kPathNotFound : DosErrorFromOpen(error);
      result.HostError = error;
      result.Found = false;
      return result;
    }
    result.HostPath = JoinHostPath(result.HostPath, name);
  }
  return result;
}

std::string CurrentDirectoryText(const Environment& env, HostFs& fs) {
  std::string cwd = fs.CurrentDirectory();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto root = env.Get(DriveVariable(letter));
    if (!root || root->empty()) continue;
    std::string_view base = *root;
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    const bool inside = cwd == base || (cwd.starts_with(base) && cwd.size() > base.size() &&
                                        cwd[base.size()] == '/');
    if (!inside) continue;
    std::string text{letter, ':', '\\'};
    std::string_view rest = std::string_view(cwd).substr(base.size());
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    for (const char c : rest) text.push_back(c == '/' ? '\\' : c);
    return text;
  }
  return cwd;
}

std::string WithTrailingSeparator(std::string_view text) {
  std::string out(text);
  if (!out.empty() && IsPathSeparator(out.back())) return out;
  const bool slash_style =
      out.find('/') != std::string::npos && out.find('\\') == std::string::npos;
  out.push_back(slash_style ? '/' : '\\');
  return out;
}

}  // namespace tolvane
