#include "support/browser/shown_table.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>

#include "screen/cp437.h"
#include "support/report_text.h"

namespace tolvane::testing {
namespace {

std::string Collapsed(std::string_view text) {
  std::istringstream words{std::string(text)};
  std::string result;
  for (std::string word; words >> word;) result += (result.empty() ? "" : " ") + word;
  return result;
}

// Splits at runs of two blanks or more: "System Address        Netmail" is two headings.
std::vector<std::string> Headings(std::string_view line) {
  std::vector<std::string> headings;
  std::size_t at = line.find_first_not_of(' ');
  while (at != std::string_view::npos) {
    std::size_t end = line.find("  ", at);
    if (end == std::string_view::npos) end = line.size();
    headings.push_back(Collapsed(line.substr(at, end - at)));
    at = line.find_first_not_of(' ', end);
  }
  return headings;
}

// Inside a box line's two vertical bars.
std::string_view BoxInside(std::string_view line) {
  const std::string bar = Cp437ToUtf8("\xB3");
  if (line.starts_with(bar)) line.remove_prefix(bar.size());
  if (line.ends_with(bar)) line.remove_suffix(bar.size());
  return line;
}

// A row's six columns at their fixed places: address, netmail, Xmail, A/F, size, date.
std::vector<std::string> RowCells(std::string_view line) {
  constexpr std::array<std::size_t, 6> kStarts = {0, 24, 34, 44, 48, 58};
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < kStarts.size(); ++i) {
    const std::size_t start = std::min(kStarts.at(i), line.size());
    const std::size_t end = i + 1 < kStarts.size() ? kStarts.at(i + 1) : std::string_view::npos;
    cells.push_back(
        Collapsed(line.substr(start, end == std::string_view::npos ? end : end - start)));
  }
  return cells;
}

std::vector<std::string> TotalsCells(std::string_view line) {
  constexpr std::string_view kLabel = "Total Entries :";
  const std::size_t at = line.find(kLabel);
  if (at == std::string_view::npos) return {};
  std::istringstream numbers{std::string(line.substr(at + kLabel.size()))};
  std::vector<std::string> cells;
  for (std::string number; numbers >> number;) {
    cells.push_back(cells.empty() ? std::string(kLabel) + " " + number : number);
  }
  return cells;
}

using Gumbo = std::unique_ptr<GumboOutput, std::function<void(GumboOutput*)>>;

Gumbo Parse(const std::string& html) {
  return {gumbo_parse(html.c_str()),
          [](GumboOutput* output) { gumbo_destroy_output(&kGumboDefaultOptions, output); }};
}

std::string TagName(const GumboNode* node) {
  const GumboElement& element = node->v.element;
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece original = element.original_tag;
  gumbo_tag_from_original_text(&original);
  std::string name(original.data, original.length);
  std::transform(name.begin(), name.end(), name.begin(), ::tolower);
  return name;
}

void Visit(const GumboNode* node, const std::function<void(const GumboNode*)>& visit) {
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return;
  visit(node);
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    Visit(static_cast<const GumboNode*>(children.data[i]), visit);
  }
}

std::string RawText(const GumboNode* node) {
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
      node->type == GUMBO_NODE_CDATA) {
    return node->v.text.text;
  }
  if (node->type != GUMBO_NODE_ELEMENT) return {};
  std::string text;
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    text += RawText(static_cast<const GumboNode*>(children.data[i]));
  }
  return text;
}

std::string Text(const GumboNode* node) {
  return Collapsed(RawText(node));
}

std::string ClassOf(const GumboNode* node) {
  const GumboAttribute* attribute = gumbo_get_attribute(&node->v.element.attributes, "class");
  return attribute != nullptr ? attribute->value : "";
}

std::vector<const GumboNode*> Find(const GumboNode* root, const std::string& tag) {
  std::vector<const GumboNode*> found;
  Visit(root, [&](const GumboNode* node) {
    if (TagName(node) == tag) found.push_back(node);
  });
  return found;
}

// The texts of a row's cells, header cells included.
std::vector<std::string> CellTexts(const GumboNode* row) {
  std::vector<std::string> cells;
  const GumboVector& children = row->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* cell = static_cast<const GumboNode*>(children.data[i]);
    if (cell->type != GUMBO_NODE_ELEMENT) continue;
    const std::string tag = TagName(cell);
    if (tag == "th" || tag == "td") cells.push_back(Text(cell));
  }
  return cells;
}

// The cells of a table section's first row.
std::vector<std::string> FirstRowTexts(const GumboNode* section) {
  const std::vector<const GumboNode*> rows = Find(section, "tr");
  return rows.empty() ? std::vector<std::string>{} : CellTexts(rows.front());
}

}  // namespace

void PrintTo(const ShownTable& view, std::ostream* out) {
  const auto line = [out](const std::string& what, const std::vector<std::string>& texts) {
    *out << "\n  " << what << ":";
    for (const std::string& text : texts) *out << " [" << text << "]";
  };
  line("title", {view.Title});
  line("system", {view.SystemLine});
  line("headings", view.Headings);
  for (const std::vector<std::string>& row : view.Rows) line("row", row);
  line("totals", view.Totals);
  line("empty", {view.Empty});
}

ShownTable ReadBulletin(const std::string& plain) {
  const std::vector<std::string> lines = SplitReportLines(plain);
  ShownTable view;
  if (lines.size() < 7) return view;
  view.Title = Collapsed(lines.at(1));
  view.SystemLine = Collapsed(lines.at(3));
  view.Headings = Headings(BoxInside(Cp437ToUtf8(lines.at(5))));
  const char box_top = '\xDA';
  std::size_t i = 7;
  for (; i < lines.size() && !lines.at(i).starts_with(box_top); ++i) {
    if (Collapsed(lines.at(i)).empty()) continue;
    if (Collapsed(lines.at(i)) == "No Outbound Queue Entries Found") {
      view.Empty = Collapsed(lines.at(i));
    } else {
      view.Rows.push_back(RowCells(lines.at(i)));
    }
  }
  if (i + 1 < lines.size()) view.Totals = TotalsCells(BoxInside(Cp437ToUtf8(lines.at(i + 1))));
  return view;
}

ShownTable ReadPage(const std::string& html) {
  const Gumbo parsed = Parse(html);
  const GumboNode* root = parsed->root;
  ShownTable view;
  for (const GumboNode* h1 : Find(root, "h1")) view.Title = Text(h1);
  for (const GumboNode* p : Find(root, "p")) {
    if (ClassOf(p) == "system") view.SystemLine = Text(p);
  }
  for (const GumboNode* head : Find(root, "thead")) view.Headings = FirstRowTexts(head);
  for (const GumboNode* body : Find(root, "tbody")) {
    for (const GumboNode* row : Find(body, "tr")) {
      const std::vector<const GumboNode*> cells = Find(row, "td");
      if (cells.size() == 1 && ClassOf(cells.front()) == "empty") {
        view.Empty = Text(cells.front());
      } else {
        view.Rows.push_back(CellTexts(row));
      }
    }
  }
  for (const GumboNode* foot : Find(root, "tfoot")) view.Totals = FirstRowTexts(foot);
  return view;
}

ShownTable BulletinPart(ShownTable page) {
  constexpr std::size_t kColumns = 6;
  constexpr std::size_t kTotals = 5;
  if (page.Headings.size() > kColumns) page.Headings.resize(kColumns);
  for (std::vector<std::string>& row : page.Rows) {
    if (row.size() > kColumns) row.resize(kColumns);
  }
  if (page.Totals.size() > kTotals) page.Totals.resize(kTotals);
  return page;
}

std::vector<std::string> ElementNames(const std::string& html) {
  const Gumbo parsed = Parse(html);
  std::set<std::string> names;
  Visit(parsed->root, [&names](const GumboNode* node) { names.insert(TagName(node)); });
  return {names.begin(), names.end()};
}

std::vector<std::string> AttributeNames(const std::string& html) {
  const Gumbo parsed = Parse(html);
  std::set<std::string> names;
  Visit(parsed->root, [&names](const GumboNode* node) {
    const GumboVector& attributes = node->v.element.attributes;
    for (unsigned i = 0; i < attributes.length; ++i) {
      names.insert(static_cast<const GumboAttribute*>(attributes.data[i])->name);
    }
  });
  return {names.begin(), names.end()};
}

std::string StyleText(const std::string& html) {
  const Gumbo parsed = Parse(html);
  std::string text;
  for (const GumboNode* style : Find(parsed->root, "style")) text += RawText(style);
  return text;
}

}  // namespace tolvane::testing
