// Built into every executable of the ThreadSanitizer build, so that it also holds for the programs
// the tests and the installation check start as processes. Each entry is a system library built
// without the sanitizer: TSan does not see the locks and atomics inside it, so the memory it
// allocates, copies and frees through the C library on its own threads (Qt's D-Bus connection,
// network bearer, Multimedia sample cache and file information threads, GLib's and GStreamer's,
// PulseAudio's main loop) looks like races. called_from_lib leaves out only what such a library
// does through the C library; every access our code makes, also to what a library hands it, stays
// checked. Nothing of ours is named here: a report in our code is a race to mend.
extern "C" __attribute__((used, visibility("default"))) const char* __tsan_default_suppressions()
{
    return
        // Qt: events, strings, connections and watchers handed between its threads and the main
        // thread under Qt's own mutexes.
        "called_from_lib:libQt5Core.so\n"
        "called_from_lib:libQt5Gui.so\n"
        "called_from_lib:libQt5Widgets.so\n"
        "called_from_lib:libQt5DBus.so\n"
        "called_from_lib:libQt5Network.so\n"
        "called_from_lib:libqnmbearer.so\n"
        "called_from_lib:libQt5Multimedia.so\n"
        // GLib's main loop (Qt's event dispatcher) and GStreamer's pipeline threads, which Qt
        // Multimedia plays music and sounds through, and PulseAudio's threaded main loop below it.
        "called_from_lib:libglib-2.0.so\n"
        "called_from_lib:libgstreamer-1.0.so\n"
        "called_from_lib:libpulse.so\n"
        "called_from_lib:libpulsecommon\n"
        // The C library's time zone state, which its time conversions (reached from Qt's date and
        // time) set under a lock of its own.
        "race:tzset\n";
}
