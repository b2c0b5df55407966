"""The constructors of the launcher's exception classes, and the texts of any exception."""

import builtins
import os
import traceback
from pathlib import Path


class MissingKeyError(KeyError):
    """A KeyError whose text is its message, without quotation marks."""

    __str__ = LookupError.__str__


class Cancelled(Exception):
    """The launcher is quitting, or has no more use for the result."""


class SectionError(ValueError):
    """What is wrong with one section of the settings."""

    def __init__(self, text, problems):
        super().__init__(text)
        self._problems = problems

    def errors(self):
        return list(self._problems)


def _launcher(self, message=None, *, user_message=None):
    Exception.__init__(self, message or user_message or type(self).user_message)
    if user_message is not None:
        self.user_message = user_message


def _http(self, message=None, status_code=None, *, user_message=None):
    _launcher(self, message, user_message=user_message)
    self.status_code = status_code


def _hash_mismatch(self, hash_name, got_hash, expected_hash, filepath):
    if isinstance(filepath, os.PathLike):
        filepath = Path(filepath).absolute().as_posix()
    self.message = f"File {filepath} hash mismatch. Expected hash {expected_hash}. Got hash {got_hash} ({hash_name})"
    Exception.__init__(self, self.message)


def _config_validation(self, errors):
    self.errors = dict(errors)
    blocks = "\n".join(f"[{section}]\n{error}" for section, error in self.errors.items())
    _launcher(self, f"Invalid settings configuration:\n{blocks}")


def _unsupported_version(self, loader_name, target_version):
    self.loader_name = loader_name
    self.target_version = target_version
    _launcher(self, f"{loader_name} does not support Minecraft {target_version}.")


_CONSTRUCTORS = {
    "LauncherException": _launcher,
    "LauncherHTTPException": _http,
    "HashMismatchException": _hash_mismatch,
    "ConfigValidationError": _config_validation,
    "LoaderUnsupportedSpecificVersion": _unsupported_version,
}


def define(module, name, base, user_message):
    members = {"__module__": module.__name__}
    if user_message is not None:
        members["user_message"] = user_message
    if name in _CONSTRUCTORS:
        members["__init__"] = _CONSTRUCTORS[name]
    setattr(module, name, type(name, (getattr(module, base, None) or getattr(builtins, base),), members))


def rebuild(kind, message, fields):
    """The Python form of an exception that native code has built already."""
    if kind is OSError and "errno" in fields:
        kind = type(OSError(fields["errno"], message))
    error = kind.__new__(kind)
    error.args = (message,)
    for name, value in fields.items():
        setattr(error, name, value)
    return error


def _printable(text):
    return text.encode(errors="backslashreplace").decode()


def text_of(error):
    try:
        return _printable(str(error))
    except Exception:
        return type(error).__name__


def traceback_of(error):
    return _printable("".join(traceback.format_exception(error)))


def log_text_of(error):
    """What the log gets for the "error" of an error report."""
    if isinstance(error, BaseException):
        return traceback_of(error)
    if isinstance(error, list):
        return "".join(error)
    return error if isinstance(error, str) else None
