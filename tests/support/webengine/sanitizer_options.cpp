// Qt WebEngine's own code (not built with the sanitizer) frees some objects
// through a base of another size and keeps process-lifetime objects it never
// frees; neither is ours to report. Only this program, which runs the real
// engine, turns the size check off. Builds without the sanitizer never call
// these hooks.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
