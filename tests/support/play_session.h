// The play session put back to its state at program start between tests: the
// game allocator installed, the current stage mode and every task freed, the
// stage session and the sequence reset.
#pragma once

namespace testplay {

void ResetPlaySession();

}  // namespace testplay
