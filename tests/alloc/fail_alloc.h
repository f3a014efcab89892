// The allocation shim's entry for a test program that links it (and, under a sanitizer, is
// started with it preloaded).
#pragma once

extern "C" {

// Counting starts anew: allocation n from now fails, every other one succeeds; 0 fails none.
void fail_alloc_from_here(unsigned long n);
}
