/* clang-format off */
/* Byte offsets that the Arm symbol loop (xz_lzma_symbols_arm.S) uses to
   reach the probability tables and its state record; xz_dec_lzma2.cpp
   checks every one against the C++ layout. Plain macros, so that the
   assembler can include this file too. */
#pragma once

/* Probability tables (uint16_t counters), from the start of the tables. */
#define LZMA_PROBS_IS_MATCH 0
#define LZMA_PROBS_IS_REP0_LONG 384
#define LZMA_PROBS_IS_REP 768
#define LZMA_PROBS_IS_REP0 792
#define LZMA_PROBS_IS_REP1 816
#define LZMA_PROBS_IS_REP2 840
#define LZMA_PROBS_DIST_SLOT 864
#define LZMA_PROBS_DIST_SPECIAL 1376
#define LZMA_PROBS_DIST_ALIGN 1604
#define LZMA_PROBS_MATCH_LEN 1636
#define LZMA_PROBS_REP_LEN 2664
#define LZMA_PROBS_LITERAL 3692

/* Inside one length coder. */
#define LZMA_LEN_CHOICE 0
#define LZMA_LEN_CHOICE2 2
#define LZMA_LEN_LOW 4
#define LZMA_LEN_MID 260
#define LZMA_LEN_HIGH 516

/* The symbol loop's record (struct xz_lzma_loop) on a 32-bit target. */
#define LZMA_LOOP_IN 0
#define LZMA_LOOP_IN_END 4
#define LZMA_LOOP_RANGE 8
#define LZMA_LOOP_CODE 12
#define LZMA_LOOP_DICT 16
#define LZMA_LOOP_OUT 20
#define LZMA_LOOP_OUT_END 24
#define LZMA_LOOP_STATE 28
#define LZMA_LOOP_REP0 32
#define LZMA_LOOP_REP1 36
#define LZMA_LOOP_REP2 40
#define LZMA_LOOP_REP3 44
#define LZMA_LOOP_LC 48
#define LZMA_LOOP_LP_MASK 52
#define LZMA_LOOP_PB_MASK 56
#define LZMA_LOOP_PROBS 60
