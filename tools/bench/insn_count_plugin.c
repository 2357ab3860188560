/* QEMU TCG plugin (plugin API 1, QEMU 7.2): counts the guest instructions
 * executed by a single-vCPU run. With stop=ADDR the run ends as soon as the
 * instruction at ADDR is about to execute (the count excludes it): that is
 * how a boot is measured up to the kernel's first instruction. The count goes
 * to $INSN_COUNT_OUT as "insns N" (stderr when unset). Debian ships no plugin
 * header, so the few entry points used are declared here. */
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS };

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t,
                                           void (*)(qemu_plugin_id_t, struct qemu_plugin_tb *));
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *, size_t);
uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn *);
void qemu_plugin_register_vcpu_insn_exec_inline(struct qemu_plugin_insn *, enum qemu_plugin_op,
                                                void *, uint64_t);
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn *,
                                            void (*)(unsigned int, void *),
                                            enum qemu_plugin_cb_flags, void *);

static uint64_t count;
static uint64_t stop_pc;
static int have_stop;
static int reported;

static void report(void)
{
    if (reported)
        return;
    reported = 1;
    const char *path = getenv("INSN_COUNT_OUT");
    FILE *f = path ? fopen(path, "w") : stderr;
    if (!f)
        return;
    fprintf(f, "insns %" PRIu64 "\n", count);
    if (f != stderr)
        fclose(f);
}

static void reached_stop(unsigned int vcpu, void *data)
{
    (void)vcpu;
    (void)data;
    report();
    _exit(0);
}

static void tb_trans(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    for (size_t i = 0; i < n; i++) {
        struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
        if (have_stop && qemu_plugin_insn_vaddr(insn) == stop_pc)
            qemu_plugin_register_vcpu_insn_exec_cb(insn, reached_stop, QEMU_PLUGIN_CB_NO_REGS, NULL);
        qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64, &count, 1);
    }
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id,
                                                               const struct qemu_info_t *info,
                                                               int argc, char **argv)
{
    (void)info;
    for (int i = 0; i < argc; i++) {
        if (!strncmp(argv[i], "stop=", 5)) {
            stop_pc = strtoull(argv[i] + 5, NULL, 0);
            have_stop = 1;
        } else {
            fprintf(stderr, "insn_count_plugin: unknown argument %s\n", argv[i]);
            return -1;
        }
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, tb_trans);
    /* A semihosting exit ends QEMU through exit(). */
    atexit(report);
    return 0;
}
