// Opt-in for target test programs: an exception taken from here on (an
// alignment fault, an abort, an undefined instruction) ends the program at
// once with a failure message instead of running into whatever lies at the
// vectors until the time limit.
#pragma once

// On ARMv7 the vectors move to a table of the program's (VBAR); on older
// cores the table is written at address 0, which is RAM on the boards these
// programs run on.
void install_fault_report();

// Sets SCTLR.A after install_fault_report: from here on an unaligned word
// access faults, as on hardware with the MMU off, and ends the test.
void enable_alignment_faults();
