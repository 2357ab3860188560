# What every QEMU test shares: the machine table of machines.py, read at
# configure time, and the wrappers that add boots and target programs as
# tests. A machine is named by its key in the table; the table gives its
# QEMU machine, CPU and -kernel load address. Included by every folder
# that adds such tests: the variables it sets are the folder's own.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(QEMU_SYSTEM_ARM qemu-system-arm REQUIRED)
if(NOT DEFINED TARGET_BUILD_DIR)
  set(TARGET_BUILD_DIR ${CMAKE_SOURCE_DIR}/build)
endif()

set(QEMU_MACHINE_TABLE ${CMAKE_CURRENT_LIST_DIR}/machines.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QEMU_MACHINE_TABLE})
get_property(machine_table_read GLOBAL PROPERTY QEMU_MACHINE_TABLE_READ)
if(NOT machine_table_read)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${QEMU_MACHINE_TABLE} --cmake
                  OUTPUT_FILE ${CMAKE_BINARY_DIR}/qemu_machines.cmake
                  RESULT_VARIABLE machine_table_status)
  if(NOT machine_table_status EQUAL 0)
    message(FATAL_ERROR "${QEMU_MACHINE_TABLE} --cmake failed")
  endif()
  set_property(GLOBAL PROPERTY QEMU_MACHINE_TABLE_READ TRUE)
endif()
include(${CMAKE_BINARY_DIR}/qemu_machines.cmake)

# boot_test(NAME boot_run.py-arguments...)
# Boots an image (or a raw kernel) through tests/boot/boot_run.py, which
# checks what the kernel reports.
set(BOOT_RUN ${CMAKE_CURRENT_LIST_DIR}/boot_run.py)
set(BOOT_TRAMPOLINE ${TARGET_BUILD_DIR}/boot/trampoline.bin)
function(boot_test name)
  add_test(NAME ${name}
           COMMAND ${Python3_EXECUTABLE} ${BOOT_RUN} --trampoline ${BOOT_TRAMPOLINE} ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 30 LABELS qemu)
endfunction()

# add_target_test(NAME PROGRAM MACHINE [MACHINE_OPTIONS option...]
#                 [CPU_OPTIONS option...] [RUNNER command...] [AT_KERNEL_LOAD]
#                 [QEMU_ARGS argument...])
# Runs $(BUILD)/target/PROGRAM.bin with -kernel on MACHINE (a key of the
# table), options appended to its -M and -cpu values; the program's
# semihosting exit code is the test's result. RUNNER (default
# run_target_test.sh) is called with the program, with the table's -kernel
# load address when AT_KERNEL_LOAD is given, then the QEMU command.
function(add_target_test name program machine)
  cmake_parse_arguments(PARSE_ARGV 3 arg "AT_KERNEL_LOAD" "" "MACHINE_OPTIONS;CPU_OPTIONS;RUNNER;QEMU_ARGS")
  if(NOT DEFINED QEMU_MACHINE_${machine}_M)
    message(FATAL_ERROR "${name}: no machine ${machine} in ${QEMU_MACHINE_TABLE}")
  endif()
  set(runner ${arg_RUNNER})
  if(NOT runner)
    set(runner ${CMAKE_SOURCE_DIR}/tests/target/common/run_target_test.sh)
  endif()
  set(load)
  if(arg_AT_KERNEL_LOAD)
    set(load ${QEMU_MACHINE_${machine}_KERNEL_LOAD})
  endif()
  string(JOIN "," qemu_machine ${QEMU_MACHINE_${machine}_M} ${arg_MACHINE_OPTIONS})
  string(JOIN "," qemu_cpu ${QEMU_MACHINE_${machine}_CPU} ${arg_CPU_OPTIONS})
  add_test(NAME ${name}
    COMMAND ${runner} ${TARGET_BUILD_DIR}/target/${program}.bin ${load}
            ${QEMU_SYSTEM_ARM} -M ${qemu_machine} -cpu ${qemu_cpu} ${QEMU_MACHINE_${machine}_EXTRA_ARGS}
            -nographic -semihosting ${arg_QEMU_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 60 LABELS target)
endfunction()
