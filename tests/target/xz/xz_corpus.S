/*
 * The decoder's corpus: streams made by the host xz from small generated
 * inputs, each beside the bytes it must decode to. The listing is written
 * by tests/target/xz/make_corpus.py at build time.
 */
#include XZ_CORPUS_LISTING
