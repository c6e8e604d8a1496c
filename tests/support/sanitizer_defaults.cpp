// Defaults for the sanitizers in every test binary: leaks inside system
// libraries (Mesa, SDL, OpenAL, fontconfig) are suppressed; our code never is.
extern "C" {
const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa\nleak:libEGL_mesa\nleak:libgallium\nleak:swrast_dri\nleak:libLLVM\n"
         "leak:libSDL2\nleak:libopenal\nleak:libfontconfig\nleak:libdbus\nleak:libX11\nleak:libxcb\n";
}
// Mesa's driver keeps dynamic thread-local blocks whose bounds the leak
// checker can misread at exit and crash on; static TLS, where our own
// thread-locals live, is still scanned. The table of suppressions used is
// left out, so that a clean run leaves stderr empty.
const char* __lsan_default_options() { return "intercept_tls_get_addr=0:print_suppressions=0"; }
const char* __ubsan_default_options() { return "print_stacktrace=1"; }
}
