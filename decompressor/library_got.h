// The device-tree library is prebuilt position-independent code: it reaches
// its stack-protector guard through a slot of the linker's GOT, which holds
// a link-time address. Code that calls the library before (or without) the
// decompressor's own table fix-up first points those slots at the running
// image.
#pragma once

extern "C" {
// Rebases the library's GOT slots to the image's current position. Safe to
// call any number of times, also from a relocated copy: it remembers the
// offset it applied. Uses no global but the slots and that record (.data).
void rebase_library_got(void);
}
