# add_target_test(NAME PROGRAM MACHINE CPU [extra qemu arguments...])
# Runs $(BUILD)/target/PROGRAM.bin under qemu-system-arm with -kernel; the
# program's semihosting exit code is the test's result.
find_program(QEMU_SYSTEM_ARM qemu-system-arm REQUIRED)
function(add_target_test name program machine cpu)
  set(binary ${TARGET_BUILD_DIR}/target/${program}.bin)
  set(net)
  if(machine MATCHES "^virt")
    set(net -nic none)
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/target/common/run_target_test.sh ${binary}
            ${QEMU_SYSTEM_ARM} -M ${machine} -cpu ${cpu} ${net} -nographic -semihosting ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 60 LABELS target)
endfunction()
