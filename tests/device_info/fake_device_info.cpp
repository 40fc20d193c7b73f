// A stand-in device-information library with canned facts, for the binding's tests.
extern "C" __attribute__((visibility("default"))) const char* GetSystemInfoJson() {
  return R"({"cpu":{"Name":"Fake CPU","NumberOfCores":4},"baseboard":{"Product":"Fake Board"},)"
         R"("os":{"Caption":"统信 UOS 专业版","Version":"5.10.0-amd64-desktop",)"
         R"("UUID":"01234567-89AB-CDEF-0123-456789ABCDEF"}})";
}
