#include "tests/kernel/chosen.h"

namespace {

constexpr uint32_t kBeginNode = 1, kEndNode = 2, kProp = 3, kNop = 4;

uint32_t be32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint64_t be_number(const uint8_t *p, uint32_t len) {
  return len == 8 ? uint64_t(be32(p)) << 32 | be32(p + 4) : be32(p);
}

bool equal(const char *a, const char *b) {
  while (*a && *a == *b) {
    a++;
    b++;
  }
  return *a == *b;
}

uint32_t crc32(const uint8_t *p, uint32_t n) {
  uint32_t crc = 0xffffffff;
  while (n--) {
    crc ^= *p++;
    for (int i = 0; i < 8; i++) crc = (crc >> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc;
}

void put_hex64(Console &out, uint64_t v) {
  char text[19];
  text[0] = '0';
  text[1] = 'x';
  for (int i = 0; i < 16; i++) {
    const uint32_t digit = uint32_t(v >> (60 - 4 * i)) & 0xf;
    text[2 + i] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
  }
  text[18] = 0;
  out.put(text);
}

void put_text(Console &out, const uint8_t *p, uint32_t len) {
  for (uint32_t i = 0; i < len && p[i]; i++) {
    const char c = char(p[i]);
    if (c <= ' ' || c == '%' || c > '~') {
      const char *digits = "0123456789abcdef";
      char escaped[4];
      escaped[0] = '%';
      escaped[1] = digits[p[i] >> 4];
      escaped[2] = digits[p[i] & 15];
      escaped[3] = 0;
      out.put(escaped);
    } else {
      char one[2];
      one[0] = c;
      one[1] = 0;
      out.put(one);
    }
  }
}

}  // namespace

void report_chosen(Console &out, const uint8_t *tree) {
  const uint32_t total = be32(tree + 4);
  const uint8_t *structure = tree + be32(tree + 8);
  const char *strings = reinterpret_cast<const char *>(tree + be32(tree + 12));
  const uint8_t *end = tree + total;
  int depth = 0;
  bool in_chosen = false;
  uint64_t initrd_start = 0, initrd_end = 0;
  bool have_start = false, have_end = false;

  for (const uint8_t *p = structure; p + 4 <= end;) {
    const uint32_t token = be32(p);
    p += 4;
    if (token == kBeginNode) {
      const char *name = reinterpret_cast<const char *>(p);
      depth++;
      in_chosen = depth == 2 && equal(name, "chosen");
      while (p < end && *p) p++;
      p = reinterpret_cast<const uint8_t *>((uintptr_t(p) + 4) & ~uintptr_t(3));
    } else if (token == kEndNode) {
      if (in_chosen) break;
      depth--;
    } else if (token == kProp) {
      const uint32_t len = be32(p);
      const char *name = strings + be32(p + 4);
      const uint8_t *value = p + 8;
      p = value + ((len + 3) & ~3u);
      if (!in_chosen) continue;
      out.begin_line();
      out.put("chosen.");
      out.put(name);
      out.put("=");
      if (len == 4 || len == 8) {
        const uint64_t v = be_number(value, len);
        if (len == 8) put_hex64(out, v);
        else out.put_hex(uint32_t(v));
        if (equal(name, "dravo,initrd-start")) initrd_start = v, have_start = true;
        if (equal(name, "dravo,initrd-end")) initrd_end = v, have_end = true;
      } else {
        put_text(out, value, len);
      }
      out.end_line();
    } else if (token != kNop) {
      break;
    }
  }

  if (have_start && have_end && initrd_end >= initrd_start) {
    out.begin_line();
    out.put("initrd.crc=");
    out.put_hex(crc32(reinterpret_cast<const uint8_t *>(uintptr_t(initrd_start)),
                      uint32_t(initrd_end - initrd_start)));
    out.end_line();
  }
}
