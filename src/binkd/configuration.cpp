#include "binkd/configuration.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/text.h"
#include "binkd/address.h"
#include "binkd/words.h"
#include "dos/error.h"
#include "dos/path.h"
#include "failures/failures.h"

namespace tolvane {
namespace {

// binkd refuses an include nested deeper than this.
constexpr int kMaxIncludeDepth = 8;
// binkd reads a longer line as several, this many bytes each.
constexpr std::size_t kMaxLineBytes = 1024;
constexpr std::size_t kReadBlock = std::size_t{64} * 1024;
// A node line's fields: address, hosts, password, flavour, outbound box, inbound box.
constexpr std::size_t kNodeFields = 6;
constexpr std::size_t kNodeFlavour = 3;
constexpr std::size_t kNodeBox = 4;

using Words = std::span<const std::string>;

struct Place {
  std::string File;
  std::uint32_t Line = 0;
};

struct OwnAddress {
  FtnAddress Address;
  std::string Domain;
};

// What the node lines of one address say of its box, the later lines over the earlier.
struct NodeRecord {
  FtnAddress Address;
  std::string Domain;
  Flavour BoxFlavour = Flavour::kNormal;
  std::string Box;  // host path; empty for none
  Place Where;      // the line that named the box
};

struct ResolvedBinkdPath {
  std::string Host;         // empty when it cannot be resolved
  std::uint16_t Error = 0;  // the DOS error that says why
};

std::string ErrnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::string DosErrorText(std::uint16_t error) {
  const std::string_view text = IoFailureText(error);
  return text.empty() ? "Error " + std::to_string(error) : std::string(text);
}

// binkd drops the separators that end a folder's path.
std::string_view TrimTrailingSeparators(std::string_view path) {
  while (!path.empty() && IsPathSeparator(path.back())) path.remove_suffix(1);
  return path;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The flavour letters binkd takes, by the first character of the field.
std::optional<Flavour> FlavourOfLetter(char letter) {
  switch (UpperAscii(letter)) {
    case 'I':
      return Flavour::kImmediate;
    case 'C':
      return Flavour::kCrash;
    case 'D':
      return Flavour::kDirect;
    case 'O':
    case 'F':
      return Flavour::kNormal;
    case 'H':
      return Flavour::kHold;
    default:
      return std::nullopt;
  }
}

std::optional<std::uint16_t> ParseZone(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  std::uint32_t zone = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    zone = zone * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (zone == 0 || zone > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(zone);
}

std::string AddressWithDomain(const FtnAddress& address, const std::string& domain) {
  return AddressText(address, AddressShown::kUnsigned) + "@" + domain;
}

// The lines of a file as binkd reads them: each with its line end, at most kMaxLineBytes.
class LineReader {
 public:
  explicit LineReader(HostReader& reader) : reader_(reader) {}

  // 0 and a line, or 0 and `*at_end`, or the errno value of a failed read.
  int Next(std::string_view* line, bool* at_end) {
    while (true) {
      const std::string_view rest = std::string_view(buffer_).substr(start_);
      const std::size_t end = rest.substr(0, kMaxLineBytes).find('\n');
      if (end != std::string_view::npos || rest.size() >= kMaxLineBytes ||
          (ended_ && !rest.empty())) {
        const std::size_t size =
            end != std::string_view::npos ? end + 1 : std::min(rest.size(), kMaxLineBytes);
        *line = rest.substr(0, size);
        start_ += size;
        *at_end = false;
        return 0;
      }
      if (ended_) {
        *at_end = true;
        return 0;
      }
      if (const int error = Fill(); error != 0) return error;
    }
  }

 private:
  int Fill() {
    buffer_.erase(0, start_);
    start_ = 0;
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + kReadBlock);
    std::size_t got = 0;
    const int error = reader_.Read(buffer_.data() + kept, kReadBlock, &got);
    buffer_.resize(kept + (error == 0 ? got : 0));
    ended_ = error == 0 && got == 0;
    return error;
  }

  HostReader& reader_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool ended_ = false;
};

class ConfigReader {
 public:
  ConfigReader(const Environment& env, HostFs& fs) : env_(env), fs_(fs) {}

  BinkdRead Read(const std::string& path) {
    place_ = {path, 0};
    if (ReadFile(path, 0)) Finish(path);
    BinkdRead read;
    if (error_) {
      read.Error = std::move(error_);
    } else {
      read.Queues = std::move(queues_);
    }
    return read;
  }

 private:
  using Handler = bool (ConfigReader::*)(Words, int);
  struct Keyword {
    std::string_view Name;
    Handler Take;
  };

  bool Fail(std::string problem) {
    error_ = BinkdError{place_.File, place_.Line, std::move(problem)};
    return false;
  }

  bool ReadFile(const std::string& path, int depth) {
    std::unique_ptr<HostReader> reader;
    HostStat status;
    if (const int error = fs_.OpenRegular(path, &reader, &status); error != 0) {
      const std::string why = error == EINVAL ? "not a regular file" : ErrnoText(error);
      // The main file's error names it already.
      return Fail(depth == 0 ? "cannot open it: " + why : "cannot open " + path + ": " + why);
    }
    const std::pair<std::uint64_t, std::uint64_t> identity{status.Device, status.Inode};
    if (std::find(reading_.begin(), reading_.end(), identity) != reading_.end()) {
      return Fail("include loop: " + path + " is already being read");
    }
    const Place outer = std::exchange(place_, Place{path, 0});
    std::string outer_folder = std::exchange(folder_, FolderOf(path));
    reading_.push_back(identity);
    if (!ReadLines(*reader, depth)) return false;
    reading_.pop_back();
    if (depth == 0) main_lines_ = place_.Line;
    place_ = outer;
    folder_ = std::move(outer_folder);
    return true;
  }

  bool ReadLines(HostReader& reader, int depth) {
    LineReader lines(reader);
    while (true) {
      std::string_view line;
      bool at_end = false;
      if (const int error = lines.Next(&line, &at_end); error != 0) {
        return Fail("cannot read " + place_.File + ": " + ErrnoText(error));
      }
      if (at_end) return true;
      ++place_.Line;
      if (!TakeLine(BinkdWords(line, env_), depth)) return false;
    }
  }

  bool TakeLine(const std::vector<std::string>& words, int depth) {
    static constexpr std::array<Keyword, 6> kKeywords = {{
        {"include", &ConfigReader::Include},
        {"domain", &ConfigReader::Domain},
        {"address", &ConfigReader::Address},
        {"node", &ConfigReader::Node},
        {"filebox", &ConfigReader::FileBox},
        {"brakebox", &ConfigReader::BrakeBox},
    }};
    if (words.empty()) return true;
    for (const Keyword& keyword : kKeywords) {
      if (EqualIgnoringAsciiCase(words[0], keyword.Name)) {
        return (this->*keyword.Take)(Words(words).subspan(1), depth);
      }
    }
    return true;
  }

  bool Include(Words args, int depth) {
    if (args.size() != 1) return Fail("include takes one file name");
    if (depth >= kMaxIncludeDepth) {
      return Fail("includes nested more than " + std::to_string(kMaxIncludeDepth) + " deep");
    }
    const ResolvedBinkdPath file = Resolve(args[0]);
    if (file.Host.empty()) return Fail("cannot open " + args[0] + ": " + DosErrorText(file.Error));
    return ReadFile(file.Host, depth + 1);
  }

  bool Domain(Words args, int /*depth*/) {
    if (args.size() != 3 && args.size() != 4) return Fail("domain takes 3 or 4 words");
    BinkdDomain domain;
    domain.Name = args[0].substr(0, kMaxBinkdDomain);
    if (FindDomain(domain.Name) != nullptr) return Fail(domain.Name + ": domain named before");
    if (EqualIgnoringAsciiCase(args[1], "alias-for")) {
      const BinkdDomain* target = FindDomain(args[2]);
      if (target == nullptr) return Fail(args[2] + ": no domain of that name before this line");
      if (args.size() != 3) return Fail("alias-for takes one domain");
      domain.AliasOf = target->AliasOf.empty() ? target->Name : target->AliasOf;
      domain.Outbound = target->Outbound;
      domain.Zone = target->Zone;
    } else if (!TakeOutbound(args, domain)) {
      return false;
    }
    queues_.Domains.push_back(std::move(domain));
    return true;
  }

  bool TakeOutbound(Words args, BinkdDomain& domain) {
    const std::optional<std::uint16_t> zone = ParseZone(args[2]);
    if (!zone) return Fail(args[2] + ": not a zone (1 to 65535)");
    const std::string_view path = TrimTrailingSeparators(args[1]);
    const std::size_t separator = path.find_last_of("/\\");
    const std::string_view base =
        separator == std::string_view::npos ? path : path.substr(separator + 1);
    if (base.empty()) return Fail("domain " + domain.Name + " names no outbound folder");
    if (base.find('.') != std::string_view::npos) {
      return Fail(std::string(base) + ": an outbound's base folder has no extension");
    }
    domain.Outbound = ResolveOrWarn(path);
    domain.Zone = *zone;
    return true;
  }

  bool Address(Words args, int /*depth*/) {
    if (args.empty()) return Fail("address takes one address or more");
    for (const std::string& text : args) {
      const std::optional<BinkdAddressText> parsed = ParseBinkdAddress(text);
      if (!parsed) return Fail(text + ": not an FTN address");
      if (!parsed->Zone || !parsed->Net || !parsed->Node) {
        return Fail(text + ": an address needs its zone, net and node");
      }
      if (parsed->Domain.empty() && queues_.Domains.empty()) {
        return Fail("a domain line must come before the address");
      }
      OwnAddress own{{*parsed->Zone, *parsed->Net, *parsed->Node, parsed->Point}, {}};
      own.Domain =
          parsed->Domain.empty() ? MatchedDomain(own.Address.Zone) : Canonical(parsed->Domain);
      if (std::none_of(own_.begin(), own_.end(), [&own](const OwnAddress& known) {
            return known.Address == own.Address && EqualIgnoringAsciiCase(known.Domain, own.Domain);
          })) {
        own_.push_back(std::move(own));
      }
    }
    return true;
  }

  bool Node(Words args, int /*depth*/) {
    std::vector<std::optional<std::string>> fields;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& word = args[i];
      if (word.size() > 1 && word[0] == '-') {
        // An option; these two take the next word with them.
        if (EqualIgnoringAsciiCase(word, "-pipe") || EqualIgnoringAsciiCase(word, "-bw")) ++i;
        continue;
      }
      if (fields.size() == kNodeFields) return Fail("a node line has 6 fields at most");
      fields.push_back(word == "-" ? std::nullopt : std::optional<std::string>(word));
    }
    const auto field = [&fields](std::size_t i) {
      return i < fields.size() ? fields[i] : std::nullopt;
    };
    if (!field(kNodeFlavour) && !field(kNodeBox)) return true;  // nothing of a queue
    return TakeNodeBox(field(0), field(kNodeFlavour), field(kNodeBox));
  }

  bool TakeNodeBox(const std::optional<std::string>& address_text,
                   const std::optional<std::string>& flavour_text,
                   const std::optional<std::string>& box_text) {
    if (!address_text) return Fail("the node line names no address");
    const std::optional<BinkdAddressText> parsed = ParseBinkdAddress(*address_text);
    if (!parsed) return Fail(*address_text + ": not an FTN address");
    if (own_.empty()) return Fail("an address line must come before a node line");
    std::optional<Flavour> flavour;
    if (flavour_text) {
      flavour = flavour_text->empty() ? std::nullopt : FlavourOfLetter(flavour_text->front());
      if (!flavour) return Fail(*flavour_text + ": not a flavour (i, c, d, o, f or h)");
    }
    NodeRecord& record = Record(*parsed);
    if (flavour) record.BoxFlavour = *flavour;
    if (box_text) {
      const std::string_view box = TrimTrailingSeparators(*box_text);
      record.Box = box.empty() ? std::string() : ResolveOrWarn(box);
      record.Where = place_;
    }
    return true;
  }

  bool FileBox(Words args, int /*depth*/) { return BoxRoot(args, "filebox", queues_.FileBox); }
  bool BrakeBox(Words args, int /*depth*/) { return BoxRoot(args, "brakebox", queues_.BrakeBox); }

  bool BoxRoot(Words args, std::string_view keyword, std::string& root) {
    if (args.size() != 1) return Fail(std::string(keyword) + " takes one folder");
    const std::string_view folder = TrimTrailingSeparators(args[0]);
    if (folder.empty()) return Fail(std::string(keyword) + " names no folder");
    root = ResolveOrWarn(folder);
    return true;
  }

  // The record of a node line's address, made with binkd's defaults when it is new.
  NodeRecord& Record(const BinkdAddressText& parsed) {
    const std::string domain = parsed.Domain.empty() ? std::string() : Canonical(parsed.Domain);
    // An address written with a domain has its zone written too.
    const FtnAddress& own = own_.front().Address;
    const FtnAddress address{parsed.Zone.value_or(own.Zone), parsed.Net.value_or(own.Net),
                             parsed.Node.value_or(own.Node), parsed.Point};
    NodeRecord record{
        address, domain.empty() ? MatchedDomain(address.Zone) : domain, Flavour::kNormal, {}, {}};
    const auto same = [&record](const NodeRecord& other) {
      return other.Address == record.Address && EqualIgnoringAsciiCase(other.Domain, record.Domain);
    };
    const auto found = std::find_if(nodes_.begin(), nodes_.end(), same);
    if (found != nodes_.end()) return *found;
    return nodes_.emplace_back(std::move(record));
  }

  [[nodiscard]] const BinkdDomain* FindDomain(std::string_view name) const {
    const auto found = std::find_if(
        queues_.Domains.begin(), queues_.Domains.end(),
        [name](const BinkdDomain& domain) { return EqualIgnoringAsciiCase(domain.Name, name); });
    return found == queues_.Domains.end() ? nullptr : &*found;
  }

  // A domain's name as an address carries it: an alias's own domain, an unknown one as
  // written.
  [[nodiscard]] std::string Canonical(const std::string& name) const {
    const BinkdDomain* domain = FindDomain(name);
    if (domain == nullptr) return name;
    return domain->AliasOf.empty() ? domain->Name : domain->AliasOf;
  }

  // The domain binkd gives an address written without one.
  [[nodiscard]] std::string MatchedDomain(std::uint16_t zone) const {
    for (const BinkdDomain& domain : queues_.Domains) {
      if (domain.AliasOf.empty() && domain.Zone == zone) return domain.Name;
    }
    for (const OwnAddress& own : own_) {
      if (own.Address.Zone == zone) return own.Domain;
    }
    return own_.empty() ? queues_.Domains.front().Name : own_.front().Domain;
  }

  [[nodiscard]] ResolvedBinkdPath Resolve(std::string_view written) const {
    const bool dos_form = HasDrive(written) || written.find('\\') != std::string_view::npos;
    const bool relative = !HasDrive(written) && (written.empty() || !IsPathSeparator(written[0]));
    const std::string path = relative ? JoinHostPath(folder_, written) : std::string(written);
    if (!dos_form) return {path, 0};
    const ResolvedPath resolved = ResolveDosPath(path, env_, fs_);
    if (resolved.Error != 0) return {{}, resolved.Error};
    return {resolved.HostPath, 0};
  }

  std::string ResolveOrWarn(std::string_view written) {
    ResolvedBinkdPath resolved = Resolve(written);
    if (resolved.Host.empty()) {
      queues_.Warnings.push_back(
          {std::string(written), resolved.Error, DosErrorText(resolved.Error), true});
    }
    return std::move(resolved.Host);
  }

  void Finish(const std::string& path) {
    if (queues_.Domains.empty()) {
      error_ = BinkdError{path, main_lines_, "no domain line: binkd needs one at least"};
      return;
    }
    for (NodeRecord& record : nodes_) {
      if (record.Box.empty()) continue;
      for (const BinkdDomain& domain : queues_.Domains) {
        if (domain.AliasOf.empty() && domain.Outbound == record.Box) {
          error_ = BinkdError{record.Where.File, record.Where.Line,
                              "the box of " + AddressWithDomain(record.Address, record.Domain) +
                                  " is the outbound of domain " + domain.Name};
          return;
        }
      }
      queues_.NodeBoxes.push_back(
          {record.Address, std::move(record.Domain), std::move(record.Box), record.BoxFlavour});
    }
  }

  const Environment& env_;
  HostFs& fs_;
  Place place_;                                                   // the line being read
  std::string folder_;                                            // of the file being read
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reading_;  // the files being read
  std::uint32_t main_lines_ = 0;
  BinkdQueues queues_;
  std::vector<OwnAddress> own_;
  std::vector<NodeRecord> nodes_;
  std::optional<BinkdError> error_;
};

}  // namespace

std::string BinkdErrorText(const BinkdError& error) {
  if (error.Line == 0) return error.File + ": " + error.Problem;
  return error.File + ": line " + std::to_string(error.Line) + ": " + error.Problem;
}

BinkdRead ReadBinkdConfiguration(const std::string& path, const Environment& env, HostFs& fs) {
  return ConfigReader(env, fs).Read(path);
}

}  // namespace tolvane
