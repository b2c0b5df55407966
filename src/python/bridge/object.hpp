#pragma once

// The interpreter lock, and references that are safe to keep without it.

#include <pybind11/pybind11.h>

#include <memory>

namespace brackwood::python {

namespace py = pybind11;

/// Holds the interpreter lock. Works on any thread, and may be nested.
class Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { PyGILState_Release(state_); }

private:
    PyGILState_STATE state_ = PyGILState_Ensure();
};

/// Lets other Python threads run while native code does.
class Unlock {
public:
    Unlock() = default;
    Unlock(const Unlock&) = delete;
    Unlock& operator=(const Unlock&) = delete;
    ~Unlock() { PyEval_RestoreThread(state_); }

private:
    PyThreadState* state_ = PyEval_SaveThread();
};

/// A Python object that native code may copy and drop on any thread, without the lock.
class Shared {
public:
    Shared() = default;
    explicit Shared(py::handle object);

    /// Using the object still needs the lock.
    py::handle get() const { return object_.get(); }
    explicit operator bool() const { return object_ != nullptr; }

private:
    std::shared_ptr<PyObject> object_;
};

/// An attribute of a module, which is imported if need be: `imported("pathlib", "Path")`.
py::object imported(const char* module, const char* name);

/// Raises "expected <expected>, not <the value's type>" as a `TypeError`.
[[noreturn]] void throw_wrong_type(std::string_view expected, py::handle value);

} // namespace brackwood::python
