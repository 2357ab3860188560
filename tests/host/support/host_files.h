// Files and programs of the host, as the host tests use them: whole files
// read into memory, a command's output, and streams made by the host xz.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// The whole file; empty when it cannot be read.
std::vector<uint8_t> read_file(const std::string &path);

// What the shell command writes to its standard output.
std::string command_output(const std::string &command);

// Runs `xz --format=xz --threads=1 <options> --stdout` over data (from a
// file, so that xz sizes its dictionary to the input). A failing xz fails
// the running test.
std::vector<uint8_t> xz_compress(const std::vector<uint8_t> &data, const std::string &options);
