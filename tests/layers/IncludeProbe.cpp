// Compiled only by the layer tests, as a file of one layer with that layer's include directories:
// the build defines MORAVIK_PROBE_HEADER as the header it tries.
#include MORAVIK_PROBE_HEADER
