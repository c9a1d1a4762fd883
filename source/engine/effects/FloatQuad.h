#pragma once

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define VDR_FLOAT_QUAD_SSE 1
#else
 #define VDR_FLOAT_QUAD_SSE 0
#endif

namespace vdr
{
/** Four floats worked as one: each operation is the plain IEEE single-precision operation on every
    lane, so four independent sums or products come out bit for bit as four scalar ones would. SSE
    registers where the target has them, plain floats elsewhere. Any thread. */
struct FloatQuad
{
#if VDR_FLOAT_QUAD_SSE
    __m128 v;

    static FloatQuad load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    static FloatQuad of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    static FloatQuad all (float x) noexcept { return { _mm_set1_ps (x) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

    friend FloatQuad operator+ (FloatQuad a, FloatQuad b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend FloatQuad operator- (FloatQuad a, FloatQuad b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend FloatQuad operator* (FloatQuad a, FloatQuad b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }

    /** Rows become columns: a[k] of lane j becomes a[j] of lane k. */
    static void transpose (FloatQuad& a, FloatQuad& b, FloatQuad& c, FloatQuad& d) noexcept { _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v); }
#else
    float v[4];

    static FloatQuad load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    static FloatQuad of (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    static FloatQuad all (float x) noexcept { return { { x, x, x, x } }; }
    void store (float* p) const noexcept
    {
        for (int k = 0; k < 4; ++k)
            p[k] = v[k];
    }

    friend FloatQuad operator+ (FloatQuad a, FloatQuad b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3] } }; }
    friend FloatQuad operator- (FloatQuad a, FloatQuad b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3] } }; }
    friend FloatQuad operator* (FloatQuad a, FloatQuad b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3] } }; }

    static void transpose (FloatQuad& a, FloatQuad& b, FloatQuad& c, FloatQuad& d) noexcept
    {
        FloatQuad* rows[] = { &a, &b, &c, &d };
        for (int j = 0; j < 4; ++j)
            for (int k = j + 1; k < 4; ++k)
            {
                const auto t = rows[j]->v[k];
                rows[j]->v[k] = rows[k]->v[j];
                rows[k]->v[j] = t;
            }
    }
#endif
};
} // namespace vdr
