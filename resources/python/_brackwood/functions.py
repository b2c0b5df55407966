"""Gives native functions their Python signatures, and calls patches by the same signatures.

A layout has one entry for each C++ parameter: the field names if it is an option struct, else None.
"""

import inspect
from inspect import Parameter


def _distribute(signature, names, layout, exact=True):
    """For each C++ parameter, the name that fills it, or the list of names that fill its fields."""
    options = {name for fields in layout if fields for name in fields}
    plain = [name for name in names if name not in options]
    if len(plain) < layout.count(None) or (exact and len(plain) > layout.count(None)):
        raise TypeError(f"{signature}: {plain} do not fit the {layout.count(None)} plain C++ parameters")
    remaining = iter(plain)
    return [[name for name in fields if name in names] if fields else next(remaining) for fields in layout]


def make_function(module, signature, native, layout):
    name = signature.partition("(")[0]
    origin = f"<{module.__name__}>"

    def define(body):
        scope = {}
        exec(compile(f"def bind(_native):\n def {signature}: {body}\n return {name}", origin, "exec"), vars(module), scope)
        return scope["bind"](native)

    sources = _distribute(signature, list(inspect.signature(define("pass")).parameters), layout)
    arguments = (
        source if isinstance(source, str) else "{" + ", ".join(f"{field!r}: {field}" for field in source) + "}"
        for source in sources
    )
    function = define(f"return _native({', '.join(arguments)})")
    function.__qualname__ = name
    return function


def _is_default(value, parameter):
    return parameter.default is not Parameter.empty and value == parameter.default


def _arrange(parameters, given, by_name):
    """The arguments as Python code would pass them: those that have their default are left out, and with `by_name`
    each of the others is named."""
    positional, named = [], {}
    for index, parameter in enumerate(parameters):
        value = given.get(parameter.name, parameter.default)
        if parameter.kind is Parameter.VAR_POSITIONAL:
            positional.extend(value)
        elif parameter.kind is Parameter.VAR_KEYWORD:
            named.update(value)
        elif _is_default(value, parameter):
            continue
        elif not by_name and parameter.kind is not Parameter.KEYWORD_ONLY and index == len(positional):
            positional.append(value)
        else:
            named[parameter.name] = value
    return positional, named


def make_patch_caller(target, name, layout, by_name):
    parameters = list(inspect.signature(getattr(type(target), name)).parameters.values())[1:]
    sources = _distribute(name, [parameter.name for parameter in parameters], layout, exact=False)

    def call(values):
        given = {}
        for source, value in zip(sources, values):
            given.update({source: value} if isinstance(source, str) else value)
        positional, named = _arrange(parameters, given, by_name)
        return getattr(target, name)(*positional, **named)

    return call
