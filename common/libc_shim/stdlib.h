// The device-tree library's environment header includes <stdlib.h>; the
// image has no C library and the library's calls need nothing from it.
#pragma once
#include <stddef.h>
