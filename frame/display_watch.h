// A display that goes away (its server killed, the connection cut) ends the
// program at once with status 1 and one line saying so: the normal shutdown
// would wait on the dead connection.
#pragma once

// Once the display is open.
void WatchForLostDisplay();
