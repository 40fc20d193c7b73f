// A library that loads but lacks the export the binding looks for.
extern "C" __attribute__((visibility("default"))) const char* GetSystemInfo() { return "{}"; }
