// ThreadSanitizer's suppressions for the suite, built into the ThreadSanitizer
// build only.  GLib, GObject, GIO and Aravis are not instrumented: they
// synchronise their own threads with futexes and eventfds that the checker
// cannot see, so what their own threads do to their own memory and file
// descriptors looks racy to it.  Reports from calls inside those libraries
// are dropped; everything our code does, the backend included, stays
// checked.
extern "C" const char *__tsan_default_suppressions() {
  return "called_from_lib:libglib-2.0.so.0\n"
         "called_from_lib:libgobject-2.0.so.0\n"
         "called_from_lib:libgio-2.0.so.0\n"
         "called_from_lib:libaravis-0.8.so.0\n";
}
