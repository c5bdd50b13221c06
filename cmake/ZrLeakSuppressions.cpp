// Built into every executable of the AddressSanitizer build: LeakSanitizer skips what Qt's
// libraries and the platform plugin they load keep until the process exits. Nothing of ours.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libQt5Core.so\n"
           "leak:libQt5Gui.so\n"
           "leak:libQt5Widgets.so\n"
           "leak:libQt5Multimedia.so\n"
           "leak:libqoffscreen.so\n"
           "leak:libfontconfig.so\n";
}

// The table of suppressions used would follow a program's own last line on its error output.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
