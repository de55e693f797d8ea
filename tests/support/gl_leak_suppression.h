// The off-screen GL library keeps a few context blocks until process exit; the
// leak checker of the sanitizer build is told to leave them out. Weak, so a
// program-wide list elsewhere takes precedence; a header, so the test files of
// one program that compile together define it once.
#pragma once

extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }
