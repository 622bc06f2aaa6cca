// Memory for the scenes' images, kept by the process from the start. Every
// scene change frees megabytes of surfaces and allocates new ones; memory the
// allocator hands back to the system and takes again costs a page fault per
// 4 KB page on the next touch, which in a virtual machine can reach tens of
// microseconds each: milliseconds per image, at the moment of a scene change.
#pragma once

// Once per process, before the first scene loads: lets the allocator serve
// image-sized blocks from its own heap and keep what is freed, and sets aside
// what the largest scene needs, with huge pages where the system grants them.
// Cheap: nothing is touched yet. Does nothing where the C library offers no
// such control, or on later calls.
void ReserveImageMemory();

// Touches the next 2 MB of the reserve (one fault where a huge page is
// granted); once all of it is touched, hands it to the allocator for the
// scenes' images. Meant to be called once per frame, so that the faults are
// spread over the first frames instead of delaying the first one. Returns true
// while some of the reserve is left to touch.
bool WarmImageMemory();
