// The one merge of every outbound's destinations into the rows of the outputs.
#pragma once

#include <vector>

#include "queue/destination.h"

namespace tolvane {

// Folds the destinations of one address into one, the first one read standing before the
// others (its mailer state stands where both say something). The order: ascending
// address; read signed when every destination is shown signed (D'Bridge's outbound
// alone), else read as the true values. Equal addresses keep the order they were read in.
void MergeDestinations(std::vector<Destination>& all);

// Folds `more` into `into`: flavours and file attach joined, sizes and counts summed,
// the later date kept, the item times spanned, the details appended.
void Fold(Destination& into, const Destination& more);

}  // namespace tolvane
