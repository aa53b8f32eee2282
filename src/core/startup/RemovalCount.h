#pragma once
class QLabel;

namespace vnk {

// While folders left by a killed copy are removed beside the window (see
// RemoveLater), `label` shows how many files and folders have gone; its
// text comes back at the end. A text someone else puts there meanwhile
// stays, and the count is no longer shown.
void ShowRemovalCount(QLabel* label);

} // namespace vnk
