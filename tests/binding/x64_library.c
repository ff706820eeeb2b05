/* A 64-bit Windows DLL with one of the operations' names, for
 * check-corapi.sh to refuse: a 32-bit Fennick.dll cannot load it whatever it
 * exports.  Built with clang and lld-link, which need no 64-bit runtime. */
int CorManOpen(void) { return 0; }
