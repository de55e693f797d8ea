// The test programs' shared precompiled header is built with this file: it
// holds nothing of its own.
