// Fixture for stub tests: a fresh fake firmware behind system_table, the
// stub's globals at their load-time values, and a check that the firmware
// was used cleanly (no leaks, double frees or open events).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "efi_stub/stub_globals.h"
#include "fake_firmware.h"

void reset_stub_globals();

class stub_test : public ::testing::Test {
protected:
    fake_firmware fw;

    void SetUp() override
    {
        reset_stub_globals();
        system_table = fw.system_table();
    }

    void TearDown() override
    {
        for (const std::string &problem : fw.problems())
            ADD_FAILURE() << "firmware misuse: " << problem;
        system_table = nullptr;
    }
};
