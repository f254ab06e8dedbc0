#pragma once
// The processor's multiply-add peaks, measured on `threads` threads: multiply-adds per second, or 0
// where the processor lacks the instructions.
namespace velmora::bench {

// Floats: AVX2 FMA, AVX-512 FMA, AVX-512 BF16 dot products.
double fmaPeakPerSecond(unsigned threads);
double avx512PeakPerSecond(unsigned threads);
double bfloat16PeakPerSecond(unsigned threads);

// Integer dot products: AVX2 pairs of 16-bit values (vpmaddwd), AVX2 bytes (vpmaddubsw, then vpmaddwd
// to widen), AVX-512 VNNI bytes (vpdpbusd).
double pairProductPeakPerSecond(unsigned threads);
double byteProductPeakPerSecond(unsigned threads);
double vnniPeakPerSecond(unsigned threads);

}  // namespace velmora::bench
