import ast


def is_function_in_file(file_path, function_name):
    """Returns whether the file could be parsed, and whether it has a top-level `def` of that name. Runs nothing."""
    try:
        with open(file_path, encoding="utf-8-sig") as file:
            source = file.read()
    except FileNotFoundError:
        return False, False
    try:
        module = ast.parse(source, filename=str(file_path))
    except (SyntaxError, ValueError):
        # The parser refuses a NUL byte with a ValueError: that file is no Python source either.
        return False, False
    return True, any(isinstance(node, ast.FunctionDef) and node.name == function_name for node in module.body)
