// Qt's font handling keeps fontconfig's caches, and Qt WebEngine its engine,
// for the life of the process; leak reports from there say nothing about our
// code. Qt test programs link this through TestApplication().
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libQt6WebEngineCore.so\n";
}

void KeepQtLeakSuppressions() {}
