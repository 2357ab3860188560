// The device-tree library's environment header asks for the C library's
// string functions: the image's own take their place.
#pragma once
#include "common/string.h"
