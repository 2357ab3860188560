// Forced into every target object (-include): all symbols are local to the
// image, so -fpic code reaches even external data pc-relative, never
// through a global offset table slot.
#pragma GCC visibility push(hidden)
