// A small nodelist and pointlist in the distribution format, made by the tests: three
// zones with regions, hosts, a hub, Pvt, Hold and Down nodes, names in code page 437, and
// a Boss-format pointlist. The CRCs in their first lines were computed apart from this
// program (Python's binascii.crc_hqx over the lines after the first, each with CR LF).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::testing {

inline const std::vector<std::string> kNodelistBody = {
    ";S Test lists for the queue's names: three zones, regions, hosts, hubs, Pvt, Hold, Down",
    ";S",
    "Zone,1,Zone_One_Coordinator,North_America,Zed_One,-Unpublished-,300,CM",
    ",10,Zone_Level_Node,Toronto_ON,Ann_Ten,-Unpublished-,300,CM",
    "Region,17,Pacific_Northwest,Seattle_WA,Reg_Seventeen,-Unpublished-,300,CM",
    ",5,Independent_Five,Tacoma_WA,Ind_Five,-Unpublished-,300,CM",
    "Host,340,Net_340_Host,Vancouver_BC,Hal_Host,-Unpublished-,300,CM,IBN",
    "Hub,100,Hub_Hundred,Burnaby_BC,Hub_Person,-Unpublished-,300,CM",
    ",101,Plain_Node,Surrey_BC,Pat_Plain,-Unpublished-,300,CM,IBN:plain.example",
    "Pvt,102,Private_Node,Richmond_BC,Pri_Vate,-Unpublished-,300,CM",
    "Hold,103,Holiday_BBS,Delta_BC,Hol_Day,-Unpublished-,300,CM",
    "Down,104,Broken_BBS,Langley_BC,Dee_Own,-Unpublished-,300,CM",
    "Zone,2,Zone_Two_Coordinator,Europe,Zed_Two,-Unpublished-,300,CM",
    "Region,24,Germany,Germany,Reg_Vier,-Unpublished-,300,CM",
    "Host,2448,Berlin_Net,Berlin,Host_Berlin,-Unpublished-,300,CM",
    ",1,M\x81nchner_Kindl,Z\x81rich,J\x94rg_M\x81ller,-Unpublished-,300,CM",
    "Host,5020,Moscow_Net,Moscow,Host_Moscow,-Unpublished-,300,CM",
    ",1042,Point_Boss,Moscow,Boss_Sysop,-Unpublished-,300,CM",
    "Zone,3,Zone_Three_Coordinator,Oceania,Zed_Three,-Unpublished-,300,CM",
    "Host,633,Melbourne_Net,Melbourne,Host_Mel,-Unpublished-,300,CM",
    ",384,Last_Node,Geelong,Last_Sysop,-Unpublished-,300,CM",
};
inline constexpr std::string_view kNodelistHeader =
    ";A Testnet Nodelist for Friday, January 3, 2025 -- Day number 003 : 02272";

inline const std::vector<std::string> kPointlistBody = {
    ";S Boss format",
    "Boss,2:5020/1042",
    ",1,Point_One,Moscow,Pointy_One,-Unpublished-,300,",
    "Hold,2,Point_Two,Moscow,Pointy_Two,-Unpublished-,300,",
    "Boss,1:340/101",
    ",7,Seven,Surrey_BC,Sev_En,-Unpublished-,300,",
};
inline constexpr std::string_view kPointlistHeader =
    ";A Testnet Pointlist for Friday, January 3, 2025 -- Day number 003 : 59225";

// The header, then each line with `line_end`, then the end-of-file byte.
inline std::string ListText(std::string_view header, const std::vector<std::string>& body,
                            std::string_view line_end = "\r\n") {
  std::string text(header);
  text.append(line_end);
  for (const std::string& line : body) text.append(line).append(line_end);
  return text + '\x1A';
}

}  // namespace tolvane::testing
