// The "video=efifb:" item grammar: mode=<n>, <w>x<h>[-rgb|-bgr|-<depth>],
// auto, list; comma-separated, the last accepted item wins.
#pragma once

// Records the request of the accepted items of text in fb_request;
// anything malformed is skipped silently. text is not modified.
void parse_fb_options(const char *text);

// The grammar's own word test, not a general string routine: 1 when text
// begins with word (an empty word always matches), else 0.
int has_prefix(const char *text, const char *word);
