// Part of the python layer in the sanitizer build only.

// PyQt never frees the meta-object that it builds for a Python subclass of QObject, nor the `bytes` of that class's
// name. Python has no frame pointers, so the second is known only by its allocator.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:PyQt6/QtCore\n"
           "leak:QMetaObjectBuilder::toMetaObject\n"
           "leak:PyBytes_FromStringAndSize\n";
}

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
