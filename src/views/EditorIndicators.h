#pragma once

namespace views {

/// The editing control's indicators that the program draws over the editor's text, each a
/// number of its own among the container indicators (8 to 31): the found text of the find
/// bar, the statement being sent by a run at the cursor, and the statements of the last script
/// run that failed.
enum EditorIndicator : int {
    kFoundIndicator = 20,
    kSentIndicator = 21,
    kFailedIndicator = 22,
};

} // namespace views
