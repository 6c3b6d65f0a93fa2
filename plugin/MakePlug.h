// The one way both deliverables create a plug-in object.
#pragma once

class Tolvane;

// Any thread: creates one Tolvane under a process-wide lock, so no two plug-in objects are ever
// constructed at the same time. Null when no object could be made; an exception from the
// constructor leaves with the memory freed and the lock released.
Tolvane* MakePlug();
