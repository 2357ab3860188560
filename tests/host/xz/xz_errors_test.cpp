#include <gtest/gtest.h>
#include "tests/host/xz/xz_test_support.h"
