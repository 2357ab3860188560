#pragma once

#include "tests/target/hyp/entry_mailbox.h"

// Sets up one entry case (the mode is the one QEMU started in) and enters
// the image; returns only when the set-up found something wrong.
int run_entry_case(entry_test::Entry entry);
