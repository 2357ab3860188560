#include "tests/host/support/host_files.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

std::vector<uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

namespace {

// The command's standard output and its exit status.
std::string run(const std::string &command, int &status)
{
    status = -1;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

} // namespace

std::string command_output(const std::string &command)
{
    int status;
    return run(command, status);
}

std::vector<uint8_t> xz_compress(const std::vector<uint8_t> &data, const std::string &options)
{
    char path[] = "/tmp/xz_compress.XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        ADD_FAILURE() << "mkstemp";
        return {};
    }
    EXPECT_EQ(write(fd, data.data(), data.size()), ssize_t(data.size()));
    close(fd);
    const std::string command = std::string(XZ_PROGRAM) + " --format=xz --threads=1 " + options +
                                " --stdout " + path;
    int status;
    const std::string out = run(command, status);
    unlink(path);
    EXPECT_EQ(status, 0) << command;
    return std::vector<uint8_t>(out.begin(), out.end());
}
