// The stub's own words on the command line, and the number routines
// offered for options that take numbers.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

// Applies "nokaslr", "quiet", "noinitrd", "efi=<list>" and
// "video=efifb:<items>" to the option flags, log_threshold and fb_request;
// a bare "--" ends parsing. Works on a pool copy; the command line is not
// modified. EFI_SUCCESS (also for NULL), or AllocatePool's status with
// nothing changed.
EFI_STATUS apply_command_line_options(const char *command_line);

// Splits the argument at position (not blank) in place into name and
// value (NULL without "="), removing the opening quote, a value's opening
// quote and one closing quote at the end. Returns the next argument's
// position (blanks skipped).
char *split_next_argument(char *position, char **name, char **value);

// 1 when an item of the comma list equals word exactly, else 0.
int option_list_contains(const char *list, const char *word);

// First byte at or after text that is not blank; the NUL ends the skip.
char *skip_whitespace(char *text);

// Reads one number (optionally negated) of a comma list at *text into
// *value (when not NULL). 0: no number; 1: number at the end; 2: number and
// a comma, which is skipped; 3: number and a '-' (range), left in place.
int parse_int_list_item(const char **text, int32_t *value);

// Fills values[1] onwards from a list of numbers and ranges (a-b stands
// for a to b), at most slot_count - 1 of them, and stores their count in
// values[0]. With slot_count 0 only the count is produced (in values[0]).
// Returns where parsing stopped.
const char *parse_int_list(const char *text, int32_t slot_count, int32_t *values);

// A number with an optional K, M, G, T, P or E suffix (either case), a
// binary multiple. *end (when not NULL) receives the position after it.
uint64_t parse_size_with_suffix(const char *text, const char **end);

// 1 while spare_option_flag is 0, else 0.
int spare_flag_query(void);
