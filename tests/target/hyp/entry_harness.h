#pragma once

// Sets up one re-entry case (the mode is QEMU's) and enters the image;
// returns only when the set-up found something wrong.
int run_reentry_case(bool mmu_on);
