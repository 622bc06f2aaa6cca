// Memory for the scenes' images, kept by the process from the start. Every
// scene change frees megabytes of surfaces and allocates new ones; memory the
// allocator hands back to the system and takes again costs a page fault per
// 4 KB page on the next touch, which in a virtual machine can reach tens of
// microseconds each: milliseconds per image, at the moment of a scene change.
#pragma once

// Once per process, before the first scene loads: lets the allocator serve
// image-sized blocks from its own heap and keep what is freed, and grows that
// heap to what the largest scene needs, touched once (with huge pages where
// the system grants them, one fault per 2 MB). Does nothing where the C
// library offers no such control, or on later calls.
void ReserveImageMemory();
