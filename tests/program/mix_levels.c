/* mix_levels.c - what a recording of the mixer's output holds: signed
 * 16-bit little-endian samples, as SDL's disk audio driver writes them.
 *
 *   mix_levels FILE
 *
 * prints "samples N peak P full F": N samples in all, P the loudest (its
 * magnitude), F of them at full scale (32767 or -32768), where a mix that
 * went past full scale was clipped.
 */
#include <stdio.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: mix_levels FILE\n");
        return 2;
    }
    FILE *f = fopen(argv[1], "rb");
    if (f == NULL) {
        perror(argv[1]);
        return 1;
    }
    unsigned char bytes[2 * 4096];
    long long samples = 0, full = 0;
    int peak = 0;
    size_t got;
    while ((got = fread(bytes, 2, sizeof bytes / 2, f)) > 0) {
        for (size_t i = 0; i < got; i++) {
            const int v = (short)(bytes[2 * i] | bytes[2 * i + 1] << 8);
            const int magnitude = v < 0 ? -v : v;
            if (magnitude > peak) peak = magnitude;
            if (v == 32767 || v == -32768) full++;
        }
        samples += (long long)got;
    }
    const int failed = ferror(f);
    fclose(f);
    if (failed) {
        perror(argv[1]);
        return 1;
    }
    printf("samples %lld peak %d full %lld\n", samples, peak, full);
    return 0;
}
