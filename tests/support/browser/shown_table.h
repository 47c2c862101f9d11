// What the plain bulletin and the web page show of the queue, read back from each the same
// way, so that a test can hold one against the other. Texts have their runs of blanks made
// one and no blanks at either end.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tolvane::testing {

struct ShownTable {
  std::string Title;
  std::string SystemLine;
  std::vector<std::string> Headings;
  std::vector<std::vector<std::string>> Rows;  // one a destination, a text a cell
  std::vector<std::string> Totals;             // "Total Entries : 14", then the numbers
  std::string Empty;                           // what an empty queue shows instead of rows
  friend bool operator==(const ShownTable&, const ShownTable&) = default;
};
// For the test framework's messages: every text, one a line.
void PrintTo(const ShownTable& view, std::ostream* out);

// Tolvane.Asc as written (code page 437, CR LF).
ShownTable ReadBulletin(const std::string& plain);
// The page, as written or as the browser serialised its document.
ShownTable ReadPage(const std::string& html);
// A page's view cut to the bulletin's six columns and five totals.
ShownTable BulletinPart(ShownTable page);

// The page's elements and attributes, each name once, sorted.
std::vector<std::string> ElementNames(const std::string& html);
std::vector<std::string> AttributeNames(const std::string& html);
// The text of the page's style elements.
std::string StyleText(const std::string& html);

}  // namespace tolvane::testing
