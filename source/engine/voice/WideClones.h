#pragma once

// VDR_WIDE_CLONES before a function builds it for the baseline and for processors with AVX2 and
// FMA, the build chosen once when the program loads. The choice runs while the library is being
// relocated, before a sanitizer's runtime knows the thread, so sanitized builds use the baseline
// only. The two builds may round differently (the wider one fuses multiply-adds), so a function
// whose results must match another function's to the bit is either cloned with it or not at all.
//
// VDR_WIDE_EXACT_CLONES builds for the baseline and for processors with AVX2 without fused
// multiply-adds: wider vectors, the same rounding as the baseline.
//
// VDR_WIDEST_CLONES adds a build for processors with AVX-512 to VDR_WIDE_CLONES' two.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) \
    && ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
 #define VDR_WIDE_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
 #define VDR_WIDE_EXACT_CLONES __attribute__ ((target_clones ("avx2", "default")))
 #define VDR_WIDEST_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
 #define VDR_WIDE_CLONES
 #define VDR_WIDE_EXACT_CLONES
 #define VDR_WIDEST_CLONES
#endif
