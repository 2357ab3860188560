// Byte-at-a-time string and memory routines. The image runs them with the
// MMU off on strongly-ordered memory, where unaligned word accesses fault,
// so memcpy and memset only use word accesses on aligned addresses.
#include "common/string.h"

extern "C" {

size_t COMMON_NAME(strlen)(const char *s)
{
    const char *p = s;
    while (*p)
        p++;
    return (size_t)(p - s);
}

size_t COMMON_NAME(strnlen)(const char *s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n])
        n++;
    return n;
}

void *COMMON_NAME(memset)(void *dst, int c, size_t n)
{
    uint8_t *d = (uint8_t *)dst;
    const uint8_t byte = (uint8_t)c;
    while (n && ((uintptr_t)d & 3)) {
        *d++ = byte;
        n--;
    }
    const uint32_t word = byte * 0x01010101u;
    while (n >= 4) {
        *(uint32_t *)d = word;
        d += 4;
        n -= 4;
    }
    while (n--)
        *d++ = byte;
    return dst;
}

void *COMMON_NAME(memcpy)(void *dst, const void *src, size_t n)
{
    uint8_t *d = (uint8_t *)dst;
    const uint8_t *s = (const uint8_t *)src;
    if ((((uintptr_t)d ^ (uintptr_t)s) & 3) == 0) {
        while (n && ((uintptr_t)d & 3)) {
            *d++ = *s++;
            n--;
        }
        while (n >= 16) {
            uint32_t *dw = (uint32_t *)d;
            const uint32_t *sw = (const uint32_t *)s;
            dw[0] = sw[0];
            dw[1] = sw[1];
            dw[2] = sw[2];
            dw[3] = sw[3];
            d += 16;
            s += 16;
            n -= 16;
        }
        while (n >= 4) {
            *(uint32_t *)d = *(const uint32_t *)s;
            d += 4;
            s += 4;
            n -= 4;
        }
    }
    while (n--)
        *d++ = *s++;
    return dst;
}

void *COMMON_NAME(memmove)(void *dst, const void *src, size_t n)
{
    uint8_t *d = (uint8_t *)dst;
    const uint8_t *s = (const uint8_t *)src;
    // Copying upwards is safe unless the destination starts inside the source.
    if ((uintptr_t)d - (uintptr_t)s >= n)
        return COMMON_NAME(memcpy)(dst, src, n);
    while (n--)
        d[n] = s[n];
    return dst;
}

int COMMON_NAME(memcmp)(const void *a, const void *b, size_t n)
{
    const uint8_t *x = (const uint8_t *)a;
    const uint8_t *y = (const uint8_t *)b;
    for (size_t i = 0; i < n; i++) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

void *COMMON_NAME(memchr)(const void *s, int c, size_t n)
{
    const uint8_t *p = (const uint8_t *)s;
    for (size_t i = 0; i < n; i++) {
        if (p[i] == (uint8_t)c)
            return (void *)(p + i);
    }
    return nullptr;
}

int COMMON_NAME(strcmp)(const char *a, const char *b)
{
    const uint8_t *x = (const uint8_t *)a;
    const uint8_t *y = (const uint8_t *)b;
    while (*x && *x == *y) {
        x++;
        y++;
    }
    return (int)*x - (int)*y;
}

int COMMON_NAME(strncmp)(const char *a, const char *b, size_t n)
{
    const uint8_t *x = (const uint8_t *)a;
    const uint8_t *y = (const uint8_t *)b;
    for (size_t i = 0; i < n; i++) {
        if (x[i] != y[i] || !x[i])
            return (int)x[i] - (int)y[i];
    }
    return 0;
}

char *COMMON_NAME(strchr)(const char *s, int c)
{
    for (;; s++) {
        if (*s == (char)c)
            return (char *)s;
        if (!*s)
            return nullptr;
    }
}

char *COMMON_NAME(strrchr)(const char *s, int c)
{
    const char *found = nullptr;
    for (;; s++) {
        if (*s == (char)c)
            found = s;
        if (!*s)
            return (char *)found;
    }
}

char *COMMON_NAME(strstr)(const char *haystack, const char *needle)
{
    const size_t len = COMMON_NAME(strlen)(needle);
    for (; *haystack; haystack++) {
        if (COMMON_NAME(strncmp)(haystack, needle, len) == 0)
            return (char *)haystack;
    }
    return len == 0 ? (char *)haystack : nullptr;
}

} // extern "C"
