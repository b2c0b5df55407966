"""The Python half of the launcher's bindings. Plugins have no need of it."""
