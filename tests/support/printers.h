// Readable failure messages for the program's records.
#pragma once

#include <ostream>

#include "dbridge/queue_table.h"

namespace tolvane {

inline void PrintTo(const NodeAddress& a, std::ostream* os) {
  *os << a.Zone << ':' << a.Net << '/' << a.Node << '.' << a.Point;
}

inline void PrintTo(const QueueEntry& e, std::ostream* os) {
  PrintTo(e.Address, os);
  *os << " netmail HNCI " << int{e.NetmailH} << int{e.NetmailN} << int{e.NetmailC}
      << int{e.NetmailI} << " xmail HNCI " << int{e.XmailH} << int{e.XmailN} << int{e.XmailC}
      << int{e.XmailI} << " A " << int{e.FlagA} << " size " << e.Size << " latest 0x" << std::hex
      << e.Latest << std::dec;
}

}  // namespace tolvane
