// Freestanding string and memory routines carried by the image.
// The image has no C library: these are the only implementations. Host
// builds use the C library's, which have the same contracts.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if __STDC_HOSTED__ && !defined(COMMON_STRING_UNDER_TEST)
#include <stdlib.h>
#include <string.h>
#else
#ifdef COMMON_STRING_UNDER_TEST
// Host tests build our own routines under prefixed names, beside libc's.
#define COMMON_NAME(name) common_##name
#else
#define COMMON_NAME(name) name
#endif

extern "C" {
size_t COMMON_NAME(strlen)(const char *s);
size_t COMMON_NAME(strnlen)(const char *s, size_t max);
void *COMMON_NAME(memset)(void *dst, int c, size_t n);
void *COMMON_NAME(memcpy)(void *dst, const void *src, size_t n);
void *COMMON_NAME(memmove)(void *dst, const void *src, size_t n);
int COMMON_NAME(memcmp)(const void *a, const void *b, size_t n);
void *COMMON_NAME(memchr)(const void *s, int c, size_t n);
int COMMON_NAME(strcmp)(const char *a, const char *b);
int COMMON_NAME(strncmp)(const char *a, const char *b, size_t n);
char *COMMON_NAME(strchr)(const char *s, int c);
char *COMMON_NAME(strrchr)(const char *s, int c);
char *COMMON_NAME(strstr)(const char *haystack, const char *needle);
}
#endif
