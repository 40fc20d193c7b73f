// A loadable library that is not a UI application: it has no app_main.
extern "C" __attribute__((visibility("default"))) int not_an_entry_point() { return 0; }
